// A stand-in for a file manager in the end-to-end tests: a small window that drags the
// file it is given (as text/uri-list, with the link as text too) once the mouse is
// pressed on it, so that a real XDND drop reaches the program under test.
//   drag_source FILE
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {
class source : public QLabel {
public:
    explicit source(const QString& file) : QLabel(QStringLiteral("drag me")), file_(file) {
        setWindowTitle(QStringLiteral("drag source"));
        setMinimumSize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file_)});
        mime->setText(QUrl::fromLocalFile(file_).toString());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }

private:
    QString file_;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) return 2;
    source window(app.arguments().at(1));
    window.move(600, 40);
    window.show();
    return app.exec();
}
