// A stand-in for a file manager in the end-to-end tests: a small window that drags the
// files it is given (as text/uri-list, with the link as text too) once the mouse is
// pressed on it, so that a real XDND drop reaches the program under test. It tells each
// step on its standard output, a line each, for the test to wait on: "shown" once its
// window is up, "dragging" as the drag begins, "accepted" when the window under the
// pointer takes the drop, "dropped" when the drop is sent (or "refused").
//   drag_source FILE...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {
void say(const char* step) {
    std::printf("%s\n", step);
    std::fflush(stdout);
}

class source : public QLabel {
public:
    explicit source(const QStringList& files) : QLabel(QStringLiteral("drag me")), files_(files) {
        setWindowTitle(QStringLiteral("drag source"));
        setMinimumSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!shown_) say("shown");
        shown_ = true;
    }
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        QStringList lines;
        for (const QString& file : files_) {
            urls << QUrl::fromLocalFile(file);
            lines << urls.last().toString();
        }
        mime->setUrls(urls);
        mime->setText(lines.join(u'\n'));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, drag, [](Qt::DropAction action) {
            if (action != Qt::IgnoreAction) say("accepted");
        });
        say("dragging");
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        // Kept running: the program fetches the dropped data from here after the drop.
        say(done == Qt::IgnoreAction ? "refused" : "dropped");
    }

private:
    QStringList files_;
    bool shown_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) return 2;
    source window(app.arguments().mid(1));
    window.move(600, 40);
    window.show();
    return app.exec();
}
