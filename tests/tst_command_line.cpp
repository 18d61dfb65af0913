// The command line: the text to open, help, version and wrong options, in both languages.
#include "app/command_line.h"

#include <QDir>
#include <QTest>
#include <vector>

using namespace norvale;
using action = command_line::action;

Q_DECLARE_METATYPE(norvale::command_line::action)

class tst_command_line : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void usage_speaks_the_users_language();
};

void tst_command_line::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<action>("what");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("file");    // absolute, or empty for none
    QTest::addColumn<QString>("output");  // the start of what is printed
    const QString here = QDir::currentPath();
    QTest::newRow("no arguments") << QStringList{} << action::run << 0 << ""
                                  << "";
    QTest::newRow("absolute file")
        << QStringList{"/d/memo.txt"} << action::run << 0 << "/d/memo.txt"
        << "";
    QTest::newRow("relative file made absolute")
        << QStringList{"memo.txt"} << action::run << 0 << here + "/memo.txt"
        << "";
    QTest::newRow("missing file is still taken")
        << QStringList{"/no/such/file.txt"} << action::run << 0 << "/no/such/file.txt"
        << "";
    QTest::newRow("two files: the first")
        << QStringList{"/d/a.txt", "/d/b.txt"} << action::run << 0 << "/d/a.txt"
        << "";
    QTest::newRow("Qt's own options pass")
        << QStringList{"-platform", "offscreen", "-reverse", "/d/a.txt"} << action::run << 0
        << "/d/a.txt"
        << "";
    QTest::newRow("--help") << QStringList{"--help"} << action::print_and_exit << 0 << ""
                            << "Usage: norvale [FILE]\n";
    QTest::newRow("-h") << QStringList{"-h"} << action::print_and_exit << 0 << ""
                        << "Usage: norvale [FILE]\n";
    QTest::newRow("--version") << QStringList{"--version"} << action::print_and_exit << 0 << ""
                               << "norvale 1.1\n";
    QTest::newRow("file named like an option is one")
        << QStringList{"-memo.txt"} << action::fail << 2 << ""
        << "norvale: Unknown option 'memo.txt'.\nUsage: norvale";
    QTest::newRow("a file after --")
        << QStringList{"--", "-memo.txt"} << action::run << 0 << here + "/-memo.txt"
        << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << action::fail << 2 << ""
                                    << "norvale: Unknown option 'frobnicate'.\nUsage: norvale";
}

void tst_command_line::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(action, what);
    QFETCH(int, exit_code);
    QFETCH(QString, file);
    QFETCH(QString, output);
    const command_line given = read_command_line(QStringList{"norvale"} + arguments, false);
    QCOMPARE(given.what, what);
    QCOMPARE(given.exit_code, exit_code);
    QCOMPARE(given.file.value_or(QString()), file);
    QVERIFY2(output.isEmpty() ? given.output.isEmpty() : given.output.startsWith(output),
             qPrintable(given.output));

    // A start without options is taken for a run before the line is read.
    std::vector<QByteArray> bytes{"norvale"};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    QVERIFY(has_options(int(argv.size()), argv.data()) || what == action::run);
}

void tst_command_line::usage_speaks_the_users_language() {
    const command_line ja = read_command_line({"norvale", "--help"}, true);
    QVERIFY(ja.output.startsWith(QStringLiteral("使い方: norvale [ファイル]\n")));
    const command_line en = read_command_line({"norvale", "--help"}, false);
    QVERIFY(en.output.startsWith(QStringLiteral("Usage: norvale [FILE]\n")));
}

QTEST_GUILESS_MAIN(tst_command_line)
#include "tst_command_line.moc"
