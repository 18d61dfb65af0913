#include "ui/accessible_text.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace norvale {

namespace {

// Every boundary of kind in text, 0 and the end included.
QList<int> boundaries(const QString& text, QTextBoundaryFinder::BoundaryType kind) {
    QList<int> found{0};
    QTextBoundaryFinder finder(kind, text);
    // toNextBoundary gives -1 past the end; the end itself is its last answer.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (at > found.back()) found.append(int(at));
    }
    if (found.back() != text.size()) found.append(int(text.size()));
    return found;
}

}  // namespace

text_range text_item_at(const QString& text, int offset, QAccessible::TextBoundaryType kind) {
    const int length = int(text.size());
    if (offset == -1) offset = length;
    if (offset < 0 || offset > length) return {};
    QTextBoundaryFinder::BoundaryType finder_kind;
    switch (kind) {
        case QAccessible::CharBoundary:
            if (offset == length) return {length, length};
            finder_kind = QTextBoundaryFinder::Grapheme;
            break;
        case QAccessible::WordBoundary:
            finder_kind = QTextBoundaryFinder::Word;
            break;
        case QAccessible::SentenceBoundary:
            finder_kind = QTextBoundaryFinder::Sentence;
            break;
        default:  // a box holds one line: its line and paragraph are all of it
            return {0, length};
    }
    if (length == 0) return {0, 0};
    const QList<int> at = boundaries(text, finder_kind);
    // The item whose start is the last boundary at or before offset; at the end, the last.
    const int probe = std::min(offset, length - 1);
    const auto next = std::upper_bound(at.begin(), at.end(), probe);
    return {*(next - 1), *next};
}

namespace {

// A line edit as a screen reader's text: the text interfaces Qt's own one has, with the
// items and attribute runs of text_item_at.
class text_box_accessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit text_box_accessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
        edit()->setText(text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // Selections.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText()) return;
        *start = edit()->selectionStart();
        *end = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) edit()->setSelection(start, end - start);
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString text(int start, int end) const override {
        const QString all = shown();
        if (start < 0 || end > all.size() || start > end) return {};
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int* start,
                             int* end) const override {
        const QString all = shown();
        const text_range at = item(all, offset, kind);
        text_range before = at;
        if (at.start > 0)
            before = text_item_at(all, at.start - 1, kind);
        else if (at.start == 0)
            before = {0, 0};
        return piece(all, before, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int* start,
                            int* end) const override {
        const QString all = shown();
        const text_range at = item(all, offset, kind);
        text_range after = at;
        if (at.end >= 0) {
            after = at.end < all.size() ? text_item_at(all, at.end, kind)
                                        : text_range{int(all.size()), int(all.size())};
        }
        return piece(all, after, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int* start,
                         int* end) const override {
        const QString all = shown();
        return piece(all, item(all, offset, kind), start, end);
    }

    // The box has no attributes of its own; its whole text is one run, so that a screen
    // reader that reads run by run reads all of it.
    QString attributes(int offset, int* start, int* end) const override {
        const int length = characterCount();
        if (offset < 0 || offset > length) {
            *start = *end = -1;
        } else {
            *start = 0;
            *end = length;
        }
        return {};
    }

    QRect characterRect(int offset) const override {
        const QString all = shown();
        if (offset < 0 || offset >= all.size()) return {};
        // Measured from the caret, the one position whose place Qt tells.
        const QFontMetrics metrics(edit()->font());
        const int caret = edit()->cursorPosition();
        const QRect caret_rect = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret_rect.center().x() + metrics.horizontalAdvance(all.left(offset)) -
                      metrics.horizontalAdvance(all.left(caret));
        const QRect local(x, caret_rect.top(), metrics.horizontalAdvance(all.mid(offset, 1)),
                          caret_rect.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local)) return -1;
        return edit()->cursorPositionAt(local);
    }
    void scrollToSubstring(int start, int end) override {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

    // Editing, as typing would: the box's own checks of what it may hold apply.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (edit()->isReadOnly()) return;
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(object()); }
    // What the box shows: a password box's stand-in characters, not what was typed.
    QString shown() const {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText();
    }
    // -2 asks for the caret.
    text_range item(const QString& all, int offset, QAccessible::TextBoundaryType kind) const {
        return text_item_at(all, offset == -2 ? cursorPosition() : offset, kind);
    }
    static QString piece(const QString& all, const text_range& range, int* start, int* end) {
        *start = range.start;
        *end = range.end;
        if (range.start < 0) return {};
        return all.mid(range.start, range.end - range.start);
    }
};

QAccessibleInterface* text_box_factory(const QString&, QObject* object) {
    if (auto* edit = qobject_cast<QLineEdit*>(object)) return new text_box_accessible(edit);
    return nullptr;
}

// The control the screen reader was last told has the focus.
QPointer<QObject>& announced_focus() {
    static QPointer<QObject> announced;
    return announced;
}

}  // namespace

void install_accessible_text() {
    static const bool installed = [] {
        QAccessible::installFactory(text_box_factory);
        return true;
    }();
    Q_UNUSED(installed);
}

bool announce_in_order(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::Focus:
            announced_focus() = event->object();
            return true;
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
            // Qt moves the caret of a box the focus enters before it says the box has the
            // focus; once it has said so, the caret is where the box shows it.
            if (auto* edit = qobject_cast<QLineEdit*>(event->object())) {
                return !edit->hasFocus() || announced_focus() == edit;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace norvale
