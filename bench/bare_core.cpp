// A bare QtCore program that starts and exits: what a command-line run cannot do faster.
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}
