// The command line: the text to open, help, version and wrong options, in both languages.
#include "app/command_line.h"
#include "app/display_check.h"

#include <QDir>
#include <QTest>
#include <vector>

using namespace norvale;
using action = command_line::action;

// Lets the enum travel through the test table, where QFETCH reads it back by type. The macro has
// to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(norvale::command_line::action)

class tst_command_line : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void speaks_the_users_language_data();
    void speaks_the_users_language();
    void unusable_display_data();
    void unusable_display();
};

void tst_command_line::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<action>("what");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("file");    // absolute, or empty for none
    QTest::addColumn<QString>("output");  // the start of what is printed
    // Relative names are expected under the directory the test was started in, so the table holds
    // wherever it runs.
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
    // The word offscreen belongs to -platform and must be taken along with it, or it would count
    // as the first file. -reverse takes no value, so the path after it is still the file.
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
    // A single dash followed by several letters is read as one long option, not as a row of
    // one-letter ones, so the message names memo.txt whole.
    QTest::newRow("file named like an option is one")
        << QStringList{"-memo.txt"} << action::fail << 2 << ""
        << "norvale: Unknown option 'memo.txt'.\nUsage: norvale";
    // The double dash ends the options, so the same name is now a file and is made absolute like
    // any other.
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
    // Every text starts with the empty text, so a row that expects no output needs its own check
    // for emptiness.
    QVERIFY2(output.isEmpty() ? given.output.isEmpty() : given.output.startsWith(output),
             qPrintable(given.output));

    // A start without options is taken for a run before the line is read.
    std::vector<QByteArray> bytes{"norvale"};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    // argv only borrows the pointers, so bytes is complete before the first one is taken and lives
    // until the call is over.
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    // The rule runs one way. has_options() is allowed to report options for a line that turns out
    // to be a run, such as one with Qt's own -platform, but when it reports none the line must not
    // be one that prints or fails.
    QVERIFY(has_options(int(argv.size()), argv.data()) || what == action::run);
}

void tst_command_line::speaks_the_users_language_data() {
    QTest::addColumn<QStringList>("arguments");
    // The language is passed in as a flag and not read from the system, so both are tested on any
    // machine.
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("output");  // its start
    QTest::newRow("help, English") << QStringList{"--help"} << false << "Usage: norvale [FILE]\n";
    QTest::newRow("help, Japanese")
        << QStringList{"--help"} << true << "使い方: norvale [ファイル]\n";
    QTest::newRow("unknown option, Japanese")
        << QStringList{"--frobnicate"} << true
        << "norvale: 「frobnicate」というオプションはありません。\n使い方: norvale [ファイル]\n";
    QTest::newRow("missing value, Japanese")
        << QStringList{"-platform"} << true
        << "norvale: オプションの指定が正しくありません（Missing value after '-platform'.）\n"
           "使い方: norvale [ファイル]\n";
}

void tst_command_line::speaks_the_users_language() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, japanese);
    QFETCH(QString, output);
    const command_line given = read_command_line(QStringList{"norvale"} + arguments, japanese);
    QVERIFY2(given.output.startsWith(output), qPrintable(given.output));
}

// What Qt 6.4 says while it fails to reach a display, as measured, and the one line made of it.
void tst_command_line::unusable_display_data() {
    // held lists the messages in the order they came; x11 and wayland are the display names that
    // the line puts beside DISPLAY and WAYLAND_DISPLAY, empty when there is none.
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("line");
    // Ends every list below but adds nothing to the expected lines, which rest on the more
    // specific messages before it.
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. "
        "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
        "xcb.");
    const QStringList no_x_server{
        "could not connect to display :99",
        "Could not load the Qt platform plugin \"xcb\" in \"\" even though "
        "it was found.",
        fatal};
    // Two platforms were tried here, Wayland first and then xcb. The X11 message ends without a
    // display name, matching the empty x11 column of the rows that use this list.
    const QStringList no_compositor{
        "Failed to create wl_display (No such file or directory)",
        "Could not load the Qt platform plugin \"wayland\" in \"\" even "
        "though it was found.",
        "could not connect to display ",
        "Could not load the Qt platform plugin \"xcb\" in \"\" even though "
        "it was found.",
        fatal};
    // "Could not find" against "Could not load" is what separates a plugin that is not installed
    // from one that is there but has no display.
    const QStringList no_plugin{"Could not find the Qt platform plugin \"wayland\" in \"\"",
                                "could not connect to display ",
                                "Could not load the Qt platform plugin \"xcb\" in \"\" even though "
                                "it was found.",
                                fatal};
    QTest::newRow("no X server") << no_x_server << ":99"
                                 << "" << false
                                 << "norvale: the X11 display :99 (DISPLAY) cannot be reached.\n";
    QTest::newRow("no X server, Japanese")
        << no_x_server << ":99"
        << "" << true << "norvale: X11 のディスプレイ :99（DISPLAY）に接続できません。\n";
    // The messages report X11 as well, but with no X11 display named the line speaks of Wayland
    // alone.
    QTest::newRow("no compositor")
        << no_compositor << ""
        << "wayland-9" << false
        << "norvale: the Wayland display wayland-9 (WAYLAND_DISPLAY) cannot be reached.\n";
    QTest::newRow("no Wayland plugin")
        << no_plugin << ""
        << "wayland-9" << false
        << "norvale: the Wayland display wayland-9 (WAYLAND_DISPLAY) cannot be used: Qt's "
           "Wayland plugin (package qt6-wayland) is not installed.\n";
    QTest::newRow("no Wayland plugin, Japanese")
        << no_plugin << ""
        << "wayland-9" << true
        << "norvale: Wayland のディスプレイ wayland-9（WAYLAND_DISPLAY）を使えません。Qt の "
           "Wayland 用プラグイン（パッケージ qt6-wayland）が入っていません。\n";
    QStringList neither = no_compositor;
    // Index 2 is the X11 message in the copied list; it now names :98 to agree with the x11
    // column.
    neither.replace(2, "could not connect to display :98");
    QTest::newRow("neither display")
        << neither << ":98"
        << "wayland-9" << false
        << "norvale: the Wayland display wayland-9 (WAYLAND_DISPLAY) cannot be reached; the X11 "
           "display :98 (DISPLAY) cannot be reached.\n";
    QTest::newRow("neither display, Japanese")
        << neither << ":98"
        << "wayland-9" << true
        << "norvale: Wayland のディスプレイ wayland-9（WAYLAND_DISPLAY）に接続できません。"
           "X11 のディスプレイ :98（DISPLAY）に接続できません。\n";
    // An X11 display is given, but no message blames it. The first message is then quoted as it
    // stands, without the fatal text.
    QTest::newRow("another platform")
        << QStringList{"Could not find the Qt platform plugin \"foo\" in \"\"", fatal} << ":0"
        << "" << false
        << "norvale: no window can be opened (Could not find the Qt platform plugin "
           "\"foo\" in \"\")\n";
}

void tst_command_line::unusable_display() {
    QFETCH(QStringList, held);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, japanese);
    QFETCH(QString, line);
    // Compared whole, including the line feed at the end, and made from plain strings, so the test
    // needs no display.
    QCOMPARE(unusable_display_text(held, x11, wayland, japanese), line);
}

QTEST_GUILESS_MAIN(tst_command_line)
#include "tst_command_line.moc"
