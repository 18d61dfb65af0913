// Long work off the window's thread: the window keeps painting and answering, a progress
// dialog shows after half a second, and Cancel (or closing the window) stops the work.
#include "ui/frm_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QShortcut>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

namespace norvale {

namespace {

constexpr int show_after_ms = 500;     // shorter work looks as if there were none
constexpr int poll_ms = 25;            // how often the window looks at the work
constexpr int answer_within_ms = 100;  // a stop the work does not answer by then is left

// What the window and the worker share; the worker may outlive the window's wait.
struct shared_work {
    work_progress progress;
    std::optional<file_error> result;
    std::atomic<bool> finished{false};
};

// Swallows the user's input to the main window while work runs and before the progress
// dialog is up, so nothing starts twice; Ctrl+Q still asks to close.
class input_blocker : public QObject {
public:
    explicit input_blocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~input_blocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
                    window_->close();
                }
                return true;
            }
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                return true;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
};

}  // namespace

std::optional<file_error> frm_main::run_in_background(const QString& input_path,
                                                      background_work work) {
    auto shared = std::make_shared<shared_work>();
    const QFileInfo input(input_path);
    shared->progress.set_total(input.size());
    std::thread([shared, work = std::move(work)] {
        shared->result = work(shared->progress);
        shared->finished.store(true, std::memory_order_release);
    }).detach();

    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    input_blocker blocker(this);
    QEventLoop loop;
    QElapsedTimer since_start, since_stop;
    since_start.start();
    bool abandoned = false;
    std::unique_ptr<QProgressDialog> dialog;

    stop_work = [&] {
        if (since_stop.isValid()) return;
        // Past the last moment to stop, the work's own result stands: wait for it.
        if (shared->progress.request_stop()) since_stop.start();
    };
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (shared->finished.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (since_stop.isValid() && since_stop.elapsed() >= answer_within_ms) {
            abandoned = true;  // a read that never returns: the worker ends on its own
            loop.quit();
            return;
        }
        if (!dialog && since_start.elapsed() >= show_after_ms) {
            dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("「%1」をHTMLにしています…").arg(input.fileName()),
                QStringLiteral("キャンセル"), 0, 1000, this);
            dialog->setObjectName(QStringLiteral("progress"));
            dialog->setWindowTitle(program_title);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            // Escape and the dialog's close box come here as well.
            connect(dialog.get(), &QProgressDialog::canceled, &loop, [&] { stop_work(); });
            auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), dialog.get());
            connect(quit, &QShortcut::activated, this, &QWidget::close);
            dialog->show();
        }
        // However the dialog went (its button, Escape, its close box), that is a Cancel.
        if (dialog && (dialog->wasCanceled() || !dialog->isVisible())) stop_work();
        if (dialog) {
            const qint64 total = std::max<qint64>(shared->progress.total(), 1);
            dialog->setValue(int(std::min<qint64>(shared->progress.done(), total) * 1000 / total));
        }
    });
    poll.start(poll_ms);
    loop.exec();
    poll.stop();
    stop_work = nullptr;
    dialog.reset();
    QGuiApplication::restoreOverrideCursor();

    if (abandoned) {
        return file_error{file_role::output,
                          file_reason::cancelled,
                          text(text_box::output),
                          old_file::unchanged,
                          {}};
    }
    return shared->result;
}

}  // namespace norvale
