#pragma once

#include <QLineEdit>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace norvale {

// A text box that reports GotFocus and LostFocus for moves between controls only: a
// window losing or regaining activation (a prompt, the palette, another program) and
// popups are neither. Alt+Down and F4 ask for its drop-down, as in a combo box. A line
// break typed, pasted or dropped into it becomes a space: it holds one line.
class text_box_widget : public QLineEdit {
    Q_OBJECT
public:
    explicit text_box_widget(QWidget* parent = nullptr);

    // Set for a box that takes files dropped on it: given the dropped file's local path.
    // A dropped link that is no local file is then refused; a text drop stays Qt's.
    std::function<void(const QString& path)> on_file_drop;

signals:
    void got_focus(Qt::FocusReason reason);
    void lost_focus(Qt::FocusReason reason);
    void drop_down_requested();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace norvale
