// The colour boxes of the main window: live preview, the check on leaving a box, and
// the palette opened from a preview label.
#include "core/page/color_code.h"
#include "ui/colors.h"
#include "ui/frm_main.h"
#include "ui/messages.h"
#include "ui/mod_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace norvale {

namespace {

// Eats the mouse press that is being delivered, then goes away. When a click on another
// control moved the focus out of a box and the leave prompt answered it, the click
// belongs to the prompt: the button must not go on to act as well.
class press_eater : public QObject {
public:
    press_eater() {
        qApp->installEventFilter(this);
        // Nothing pending for it: gone at the next turn of the event loop.
        QTimer::singleShot(0, this, [this] { delete this; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            deleteLater();
            qApp->removeEventFilter(this);
            return true;
        }
        return false;
    }
};

}  // namespace

void frm_main::txt_color_got_focus(int index) {
    // The leave check's own move back into the box is not an entry: the code held on
    // entry stays what Yes restores.
    if (!leave_check_armed) return;
    focus_color_code = txt_color[index]->text();
}

void frm_main::txt_color_change(int index) {
    const QString code = txt_color[index]->text();
    if (!has_whole_length(code) || mod_main::is_loading) return;
    if (const auto value = code_to_color(code)) show_color(index, *value);
}

void frm_main::txt_color_lost_focus(int index, Qt::FocusReason reason) {
    if (!leave_check_armed) return;
    const QString code = txt_color[index]->text();
    const auto value = code_to_color(code);
    if (value && has_whole_length(code)) {
        show_color(index, *value);
        return;
    }
    // The box holds the focus while the prompt is up: the prompt gives the focus back to
    // it when it closes, and a screen reader hears of no move that did not happen. The
    // move goes on only after Yes.
    QPointer<QWidget> target = QApplication::focusWidget();
    leave_check_armed = false;
    txt_color[index]->setFocus(Qt::OtherFocusReason);
    leave_check_armed = true;
    const prompt_answer answer = prompt(window_texts::bad_color_left, prompt_kind::yes_no,
                                        window_texts::bad_color_left_title);
    // After the prompt, whose own buttons take presses while it is up.
    if (reason == Qt::MouseFocusReason) new press_eater;
    if (answer == prompt_answer::yes) {
        txt_color[index]->setText(focus_color_code);
        if (target && target != txt_color[index]) target->setFocus(reason);
    }
}

void frm_main::show_color(int index, std::int32_t value) {
    if (index == 0) {
        for (click_label* label : lbl_color)
            set_label_colors(label, value, std::nullopt);
    } else {
        set_label_colors(lbl_color[index], std::nullopt, value);
    }
    describe_previews();
}

void frm_main::lbl_color_click(int index) {
    mod_main::picker_field_index = std::int16_t(index);
    mod_main::picker_color_code = txt_color[index]->text();
    if (open_color_picker) open_color_picker(*this);
}

}  // namespace norvale
