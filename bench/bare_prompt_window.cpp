// The reference for a click's answer: a bare Qt Widgets window of the main window's size
// with one button where the main window's 変換を開始します stands, which shows a prompt.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(312, 446);
    window.setWindowTitle(QStringLiteral("bare"));
    QPushButton button(QStringLiteral("go"), &window);
    button.setGeometry(32, 376, 113, 33);
    QObject::connect(&button, &QPushButton::clicked, &window, [&window] {
        QMessageBox::information(&window, QStringLiteral("bare"), QStringLiteral("done"));
    });
    window.show();
    return app.exec();
}
