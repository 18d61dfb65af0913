/*
 * Reads the command line of a start with the window: it yields the file to open, or a text to
 * print together with an exit status. Options meant for QApplication are accepted so that they
 * cause no error, but their values are not used here. has_options and missing_display look only at
 * argv and the environment, so they need no application object.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QtGlobal>

namespace norvale {

namespace {

// Written by hand in both languages, so a new option has to be added to each text. Both end with a
// line break and can be printed as they are.
QString usage(bool japanese) {
    if (japanese) {
        return QStringLiteral(
            "使い方: norvale [ファイル]\n"
            "テキストファイルを HTML のページにします。操作はウィンドウで行います。\n"
            "\n"
            "  ファイル       読み込むテキストファイル。書き出しファイルはその隣に提案されます\n"
            "  --convert      ウィンドウを開かずに変換します（norvale --convert --help）\n"
            "  -h, --help     この説明を表示して終了します\n"
            "  -v, --version  バージョンを表示して終了します\n");
    }
    return QStringLiteral(
        "Usage: norvale [FILE]\n"
        "Turns a plain text file into an HTML page; the work is done in a window.\n"
        "\n"
        "  FILE           the text file to read; the page is proposed beside it\n"
        "  --convert      convert without the window (norvale --convert --help)\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n");
}

// QApplication's own options, so that they reach it and are no unknown ones here.
void add_qt_options(QCommandLineParser& parser) {
    // These take a value, and must be registered so: in `-platform xcb a.txt` the word xcb would
    // otherwise count as the first positional argument and be opened as the file.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                             "style", "stylesheet", "session", "qwindowgeometry", "qwindowicon",
                             "qwindowtitle", "geometry", "title", "name", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These stand alone. Given a value name, -reverse would swallow the file name that follows it.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Qt's parser words its errors in English only.
QString parse_error(const QCommandLineParser& parser, bool japanese) {
    if (!japanese) return parser.errorText();
    // Only the first unknown option is named. Other errors, such as a missing value, give an empty
    // list and keep Qt's English text in the brackets below.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("「%1」というオプションはありません。").arg(unknown.first());
    return QStringLiteral("オプションの指定が正しくありません（%1）").arg(parser.errorText());
}

}  // namespace

command_line read_command_line(const QStringList& arguments, bool japanese) {
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform xcb); ours have both forms.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    add_qt_options(parser);
    // Serves Qt's own description of the arguments; it neither demands a file nor limits how many
    // are given.
    parser.addPositionalArgument(QStringLiteral("file"), QString());

    command_line result;
    // A false return leaves the printing and the exit to the caller, through output and exit_code.
    if (!parser.parse(arguments)) {
        result.what = command_line::action::fail;
        result.output =
            QStringLiteral("norvale: ") + parse_error(parser, japanese) + u'\n' + usage(japanese);
        result.exit_code = 2;
        return result;
    }
    // Tested before the version, so `norvale -v -h` prints the usage.
    if (parser.isSet(help)) {
        result.what = command_line::action::print_and_exit;
        result.output = usage(japanese);
        return result;
    }
    if (parser.isSet(version)) {
        result.what = command_line::action::print_and_exit;
        // NORVALE_VERSION has to be a macro that expands to a plain string literal, because
        // QStringLiteral works on literals at compile time.
        result.output = QStringLiteral("norvale %1\n").arg(QStringLiteral(NORVALE_VERSION));
        return result;
    }
    // More than one: the first is taken, as a file manager that passes several expects.
    if (!parser.positionalArguments().isEmpty()) {
        // Resolved against the current folder at this moment, so a later change of folder does not
        // matter: a.txt given in /tmp becomes /tmp/a.txt. Whether the file exists is not checked.
        result.file = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    }
    return result;
}

// Judges only the first character, so "-", "--" and a dashed name after "--" all count as options.
// An empty argument does not.
bool has_options(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') return true;
    }
    return false;
}

// Gives the message to print when no window could be opened for want of a display, and nullopt
// when there is no such obstacle.
std::optional<QString> missing_display(bool japanese) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // An empty QT_QPA_PLATFORM leaves the choice to Qt, which is taken to need a display. The
    // prefix test also covers names such as wayland-egl, while offscreen needs none.
    const bool needs_one =
        platform.isEmpty() || platform.startsWith(u"xcb") || platform.startsWith(u"wayland");
    // Either display is enough, whichever platform is named. A variable that is set but empty
    // counts as not set.
    if (!needs_one || x11 || wayland) return std::nullopt;
    return japanese ? QStringLiteral(
                          "norvale: 画面（X11 または Wayland のディスプレイ）が必要です。"
                          "DISPLAY も WAYLAND_DISPLAY も設定されていません。\n")
                    : QStringLiteral(
                          "norvale: a graphical display (X11 or Wayland) is needed; "
                          "neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
#else
    // On other systems a window does not depend on these variables, so nothing is looked at.
    Q_UNUSED(japanese);
    return std::nullopt;
#endif
}

}  // namespace norvale
