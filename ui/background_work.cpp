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
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <new>

namespace norvale {

namespace {

constexpr int busy_after_ms = 25;      // work that ends at once shows no busy cursor
constexpr int show_after_ms = 500;     // shorter work looks as if there were none
constexpr int refresh_ms = 50;         // how often the dialog shows how far the work is
constexpr int answer_within_ms = 100;  // a stop the work does not answer by then is left

// The threads of the window's work. Never destroyed, and never waited for: a read that
// hangs is left to end on its own, even when the program ends first. Each hung worker
// keeps its thread, so there is always room for one more.
QThreadPool& work_threads() {
    static QThreadPool* const pool = new QThreadPool;
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), pool->activeThreadCount() + 1));
    return *pool;
}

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
                                                      background_work work,
                                                      std::function<QString()> describe,
                                                      std::function<bool()> stop_part) {
    const QString output_path = text(text_box::output);
    // One piece of work at a time, however a second one is asked for.
    if (stop_work) {
        return file_error{file_role::output, file_reason::busy, output_path, {}, {}, {}};
    }
    // Shared with the worker, which may outlive the window's wait.
    auto progress = std::make_shared<work_progress>(work_seams);
    const QFileInfo input(input_path);
    progress->set_total(input.size());
    QFutureWatcher<std::optional<file_error>> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    ++*workers_running_;
    watcher.setFuture(QtConcurrent::run(
        &work_threads(),
        [progress, work = std::move(work), input_path, output_path, running = workers_running_] {
            auto result = run_guarded(work, *progress, input_path, output_path);
            --*running;
            return result;
        }));

    button_off_for_work();
    input_blocker blocker(this);
    bool abandoned = false;
    std::unique_ptr<work_dialog> dialog;
    QTimer busy, show, refresh, answer;
    for (QTimer* timer : {&busy, &show, &answer})
        timer->setSingleShot(true);

    // Once a stop is granted, the work's result is a cancel whatever the work returns:
    // it may have finished reading in the meantime, but nothing of it is final.
    bool stopped = false;
    auto stop = [&] {
        if (stopped) return;
        // Past the last moment to stop, the work's own result stands: wait for it.
        stopped = progress->request_stop();
        if (stopped && (!stop_part || stop_part())) answer.start(answer_within_ms);
    };
    stop_work = stop;
    connect(&answer, &QTimer::timeout, &loop, [&] {
        abandoned = true;  // a read that never returns: the worker ends on its own
        loop.quit();
    });
    bool busy_cursor = false;
    connect(&busy, &QTimer::timeout, &loop, [&] {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        busy_cursor = true;
    });
    auto show_progress = [&] {
        if (describe) dialog->set_what(describe());
        if (progress->committing()) dialog->show_saving();
        const qint64 total = std::max<qint64>(progress->total(), 1);
        dialog->set_permille(int(std::min<qint64>(progress->done(), total) * 1000 / total));
    };
    connect(&refresh, &QTimer::timeout, &loop, show_progress);
    connect(&show, &QTimer::timeout, &loop, [&] {
        dialog = std::make_unique<work_dialog>(
            describe ? describe() : window_texts::converting.arg(input.fileName()), this);
        dialog->on_cancel = stop;
        auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), dialog.get());
        connect(quit, &QShortcut::activated, this, &QWidget::close);
        blocker.hand_activation_to(dialog.get());
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        show_progress();
        refresh.start(refresh_ms);
    });
    busy.start(busy_after_ms);
    show.start(show_after_ms);
    if (!watcher.isFinished()) loop.exec();
    for (QTimer* timer : {&busy, &show, &refresh, &answer})
        timer->stop();
    stop_work = nullptr;
    button_back_after_work();  // before the dialog goes and the window is active again
    dialog.reset();
    if (busy_cursor) QGuiApplication::restoreOverrideCursor();

    if (abandoned || stopped) {
        return file_error{
            file_role::output, file_reason::cancelled, output_path, old_file::unchanged, {}, {}};
    }
    return watcher.result();
}

int frm_main::workers_running() const {
    return *workers_running_;
}

}  // namespace norvale
