// The progress dialog of long work: what is being done, how far it is, and キャンセル.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace norvale {

// It never hides on its own: Cancel, Escape and its close box only ask on_cancel, and
// the window that runs the work takes it away when the work has ended.
class work_dialog : public QDialog {
    Q_OBJECT
public:
    work_dialog(const QString& what, QWidget* parent);

    std::function<void()> on_cancel;

    void set_permille(int value);
    // What is being done now, when that changes as the work goes on.
    void set_what(const QString& what);
    // The work is past its last moment to stop: the page is being saved. Cancelling is
    // no longer offered.
    void show_saving();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

private:
    void ask_to_cancel();

    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool saving_ = false;
};

}  // namespace norvale
