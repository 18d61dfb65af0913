#include "ui/show_when_up.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QExposeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace norvale {

namespace {
// Holds back, while a window waits to be up, the drawing and the close the window system
// asks for; ends the wait once the window is exposed.
class held_exposure : public QObject {
public:
    explicit held_exposure(QEventLoop& loop) : loop(loop) {}
    bool exposed_meanwhile = false, close_meanwhile = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Expose:
                exposed_meanwhile = true;
                if (static_cast<QWindow*>(watched)->isExposed()) loop.quit();
                return true;
            case QEvent::Paint:
                return true;
            case QEvent::Close:
                close_meanwhile = true;
                event->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    QEventLoop& loop;
};
}  // namespace

void show_and_wait_until_up(QWidget* window, std::chrono::milliseconds longest) {
    window->show();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->isExposed()) return;
    QEventLoop loop;
    held_exposure held(loop);
    handle->installEventFilter(&held);
    QTimer::singleShot(longest, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&held);
    // The whole window is drawn then, as at any first exposure.
    if (held.exposed_meanwhile) {
        QCoreApplication::postEvent(handle, new QExposeEvent(QRect(QPoint(0, 0), handle->size())));
    }
    if (held.close_meanwhile) QTimer::singleShot(0, window, [window] { window->close(); });
}

}  // namespace norvale
