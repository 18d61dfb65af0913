// The reference for start-up: a bare Qt Widgets window of the main window's size, shown
// as soon as the application exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(312, 446);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    return app.exec();
}
