/*
 * A line edit that tells its owner about dropped files, focus moving between controls and requests
 * for a drop-down. Each handler picks out its own case and leaves the rest to QLineEdit. The three
 * drag handlers test the same condition, so while on_file_drop stays set, a drag with URLs never
 * reaches QLineEdit's own handling.
 */
#include "ui/text_box.h"

#include "core/text/cp932.h"
#include "ui/file_drop.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QValidator>

namespace norvale {

namespace {
// Switching windows or opening a popup, such as the context menu, takes the focus without the user
// moving to another control.
bool is_move_between_controls(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

namespace {
// Lets every text through with its line breaks made spaces.
class one_line_validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const QString flat = one_line(input);
        if (flat.size() != input.size()) {
            // The cursor moves back by as many characters as flattening removed before it: with
            // one removed before position 5, pos becomes 4.
            pos -= int(input.left(pos).size() - one_line(input.left(pos)).size());
        }
        input = flat;
        return Acceptable;
    }
};
}  // namespace

text_box_widget::text_box_widget(QWidget* parent) : QLineEdit(parent) {
    setValidator(new one_line_validator(this));
}

void text_box_widget::dragEnterEvent(QDragEnterEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dragEnterEvent(event);
    answer_link_drag(event);
}

void text_box_widget::dragMoveEvent(QDragMoveEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dragMoveEvent(event);
    answer_link_drag(event);
}

void text_box_widget::dropEvent(QDropEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dropEvent(event);
    if (const auto path = dropped_file(event->mimeData())) {
        event->acceptProposedAction();
        on_file_drop(*path);
    } else {
        event->ignore();
    }
}

void text_box_widget::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (is_move_between_controls(event->reason())) emit got_focus(event->reason());
}

void text_box_widget::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (is_move_between_controls(event->reason())) emit lost_focus(event->reason());
}

void text_box_widget::keyPressEvent(QKeyEvent* event) {
    const bool alt_down = event->key() == Qt::Key_Down &&
                          (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    // F4 counts only without modifiers, so Alt+F4 still goes on to QLineEdit.
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    if (alt_down || f4) {
        event->accept();
        emit drop_down_requested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace norvale
