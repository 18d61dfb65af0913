// Long work off the window's thread: the window keeps painting and answering, a progress
// dialog shows after half a second, and Cancel (or closing the window) stops the work.
#include "ui/frm_main.h"
#include "ui/messages.h"
#include "ui/work_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace norvale {

namespace {

constexpr int show_after_ms = 500;     // shorter work looks as if there were none
constexpr int poll_ms = 25;            // how often the window looks at the work
constexpr int answer_within_ms = 100;  // a stop the work does not answer by then is left

// What the window and the worker share; the worker may outlive the window's wait.
struct shared_work {
    explicit shared_work(work_hooks hooks) : progress(std::move(hooks)) {}

    work_progress progress;
    std::optional<file_error> result;
    std::atomic<bool> finished{false};
    // The window's wait, to be ended the moment the work is done rather than at the next
    // look; none once the window has stopped waiting.
    std::mutex waiting_mutex;
    QEventLoop* waiting = nullptr;

    void wait_in(QEventLoop* loop) {
        const std::lock_guard lock(waiting_mutex);
        waiting = loop;
    }
    void finish() {
        finished.store(true, std::memory_order_release);
        const std::lock_guard lock(waiting_mutex);
        // Queued to the loop's thread; a loop gone first takes its queued calls with it.
        if (waiting) QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
    }
};

// Swallows the user's input to the main window while work runs, so nothing starts twice;
// Ctrl+Q still asks to close. The progress dialog is not modal, so that the window
// manager's close reaches the main window (Qt drops it for a window a modal dialog
// blocks); activating the main window hands the activation on to the dialog instead.
class input_blocker : public QObject {
public:
    explicit input_blocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~input_blocker() override { qApp->removeEventFilter(this); }
    void hand_activation_to(QWidget* dialog) { dialog_ = dialog; }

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
            case QEvent::WindowActivate:
                if (dialog_ && widget == window_) {
                    QTimer::singleShot(0, dialog_, [d = dialog_] { d->activateWindow(); });
                }
                return false;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
    QPointer<QWidget> dialog_;
};

// Runs work, keeping every exception inside: one that leaves a thread ends the program.
std::optional<file_error> run_guarded(const frm_main::background_work& work,
                                      work_progress& progress, const QString& input_path,
                                      const QString& output_path) {
    try {
        return work(progress);
    } catch (const std::bad_alloc&) {
        return file_error{file_role::input, file_reason::too_large, input_path, {}, {}, {}};
    } catch (...) {
        return file_error{
            file_role::output, file_reason::cannot_write, output_path, old_file::unchanged, {}, {}};
    }
}

}  // namespace

std::optional<file_error> frm_main::run_in_background(const QString& input_path,
                                                      background_work work) {
    const QString output_path = text(text_box::output);
    // One piece of work at a time, however a second one is asked for.
    if (stop_work) {
        return file_error{file_role::output, file_reason::busy, output_path, {}, {}, {}};
    }
    auto shared = std::make_shared<shared_work>(work_seams);
    const QFileInfo input(input_path);
    shared->progress.set_total(input.size());
    auto run = [shared, work = std::move(work), input_path, output_path] {
        shared->result = run_guarded(work, shared->progress, input_path, output_path);
        shared->finish();
        --work_seam::running;
    };
    ++work_seam::running;
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        run();  // no thread to be had: the work runs here, and the window waits for it
    }

    input_blocker blocker(this);
    QEventLoop loop;
    shared->wait_in(&loop);
    QElapsedTimer since_start, since_stop;
    since_start.start();
    bool abandoned = false;
    bool busy_cursor = false;
    std::unique_ptr<work_dialog> dialog;

    // Once a stop is granted, the work's result is a cancel whatever the work returns:
    // it may have finished reading in the meantime, but nothing of it is final.
    auto stop = [&] {
        if (since_stop.isValid()) return;
        // Past the last moment to stop, the work's own result stands: wait for it.
        if (shared->progress.request_stop()) since_stop.start();
    };
    stop_work = stop;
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
        // Work that ends at once shows no busy cursor, which would only flicker.
        if (!busy_cursor) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            busy_cursor = true;
        }
        if (!dialog && since_start.elapsed() >= show_after_ms) {
            dialog =
                std::make_unique<work_dialog>(window_texts::converting.arg(input.fileName()), this);
            dialog->on_cancel = stop;
            auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), dialog.get());
            connect(quit, &QShortcut::activated, this, &QWidget::close);
            blocker.hand_activation_to(dialog.get());
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
        if (dialog) {
            if (shared->progress.committing()) dialog->show_saving();
            const qint64 total = std::max<qint64>(shared->progress.total(), 1);
            dialog->set_permille(
                int(std::min<qint64>(shared->progress.done(), total) * 1000 / total));
        }
    });
    poll.start(poll_ms);
    if (!shared->finished.load(std::memory_order_acquire)) loop.exec();
    shared->wait_in(nullptr);
    poll.stop();
    stop_work = nullptr;
    dialog.reset();
    if (busy_cursor) QGuiApplication::restoreOverrideCursor();

    if (abandoned || since_stop.isValid()) {
        return file_error{
            file_role::output, file_reason::cancelled, output_path, old_file::unchanged, {}, {}};
    }
    return shared->result;
}

}  // namespace norvale
