/*
 * Builds the batch_command that run_batch_command either prints or hands to run_batch. The values
 * of a conversion come in three layers, each written over the one before: the design values a
 * plain_options starts with, the settings file read into it, then the options of the command line
 * in the order given. plain_options::request() is the step between the second and the third,
 * turning the window's state into a convert_request. A wrong option or combination leaves through
 * one local function that adds the usage and exit status 2, before any text is opened. The
 * request's paths stay empty here, as run_batch fills them in for each text.
 */
#include "app/batch_options.h"

#include "core/page/color_code.h"
#include "settings/settings_file.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstring>

namespace norvale {

// Looks at the raw argv by exact comparison, so no Qt object is needed yet. Whichever of the two
// words comes first decides: `norvale -- --convert` gives false, because after "--" the word is a
// file name. argv[0], the program, is skipped.
bool asks_to_convert(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--convert") == 0) return true;
    }
    return false;
}

// Translates the two-way checks into the enums convert() takes. The colours go over as text and
// are not checked here. Of the three texts only the title is copied.
convert_request plain_options::request() const {
    convert_request request;
    for (int i = 0; i < color_box_count; ++i)
        request.colors[i] = colors_[i];
    request.html_mode = type_;
    request.breaks = markers_ ? break_kind::markers : break_kind::preformatted;
    request.markup = as_text_ ? markup_handling::as_text : markup_handling::as_markup;
    request.ruby = ruby_;
    request.title_from_first_line = first_line_;
    request.trim_title = trim_;
    request.typed_title = texts_[int(text_box::title)];
    return request;
}

// Both texts are written by hand and nothing ties them to the parser, so an option added to
// read_batch_command must be added to each of them too. arg() fills in %1, so a percent sign
// followed by a digit elsewhere in the text would be taken for a place to fill.
QString batch_usage(const QString& settings_path, bool japanese) {
    // An empty path means that no settings file is read, and the usage then shows "-" in its
    // place.
    const QString settings = settings_path.isEmpty() ? QStringLiteral("-") : settings_path;
    if (japanese) {
        return QStringLiteral(
                   "使い方: norvale --convert [オプション]... ファイル...\n"
                   "テキストファイルを、ウィンドウを開かずに HTML のページにします。ページは"
                   "ウィンドウが書くものとバイト単位で同じです。\n"
                   "指定しないオプションは、ウィンドウが読む設定ファイル（%1）の値になります。"
                   "設定ファイルには書き込みません。\n"
                   "\n"
                   "  --html4, --xhtml, --html5\n"
                   "                          HTML 4.01、XHTML 1.0（シフトJIS）または "
                   "HTML5（UTF-8）\n"
                   "  --br, --pre             改行を <br> にする、または <pre> で囲む\n"
                   "  --title 文字列          ページのタイトル\n"
                   "  --first-line            テキストの一行目をタイトルにする\n"
                   "  --trim                  一行目の前後の空白を削除する\n"
                   "  --colors 背景,テキスト,リンク,既読リンク,アクティブリンク\n"
                   "                          色（それぞれ 16 進数 6 桁、例: CCCC99）\n"
                   "  --escape, --no-escape   <、>、& を文字として表示する、しない\n"
                   "  --ruby, --no-ruby       ルビの記法（｜漢字《かんじ》）をルビにする、しない\n"
                   "  -o, --output パス       ページ（ファイルが一つのとき）またはフォルダ。"
                   "- は標準出力\n"
                   "                          指定しなければ、ページはテキストの隣に"
                   "置かれます（名前.htm）\n"
                   "  -j, --jobs 数           同時に変換するテキストの数（既定: コアの数）\n"
                   "  -q, --quiet             進み具合と、飛ばしたページを表示しない\n"
                   "  --no-clobber            すでにあるページを置き換えずに飛ばす\n"
                   "  --no-settings           設定ファイルを読まず、最初の値を使う\n"
                   "  -h, --help              この説明を表示して終了します\n"
                   "\n"
                   "ファイルが - のときは標準入力を読みます（ページは -o がなければ標準出力へ）。\n"
                   "終了コード: 0 すべて書けた、1 変換できないテキストがあった、"
                   "2 オプションの誤り、130 Ctrl+C で中止した\n"
                   "\n"
                   "例:\n"
                   "  norvale --convert *.txt\n"
                   "  find . -name '*.txt' -print0 | xargs -0 norvale --convert -o pages/\n")
            .arg(settings);
    }
    return QStringLiteral(
               "Usage: norvale --convert [OPTION]... FILE...\n"
               "Turns text files into HTML pages without opening the window; each page is byte "
               "for byte the one the window writes.\n"
               "An option not given takes its value from the settings file the window reads "
               "(%1), which is never written.\n"
               "\n"
               "  --html4, --xhtml, --html5\n"
               "                          HTML 4.01, XHTML 1.0 (Shift_JIS) or HTML5 (UTF-8)\n"
               "  --br, --pre             line breaks as <br>, or the text inside <pre>\n"
               "  --title TEXT            the page's title\n"
               "  --first-line            the text's first line is the title\n"
               "  --trim                  without the spaces around the first line\n"
               "  --colors BG,TEXT,LINK,VLINK,ALINK\n"
               "                          the colours, six hex digits each (CCCC99)\n"
               "  --escape, --no-escape   show <, > and & as text, or take them as markup\n"
               "  --ruby, --no-ruby       ruby notation (｜漢字《かんじ》) becomes ruby, or not\n"
               "  -o, --output PATH       the page (for one FILE) or a folder; - is standard "
               "output\n"
               "                          without it each page goes beside its text (NAME.htm)\n"
               "  -j, --jobs N            texts converted side by side (default: the cores)\n"
               "  -q, --quiet             no progress line, no word of pages skipped\n"
               "  --no-clobber            skip a page that is there already\n"
               "  --no-settings           the design values instead of the settings file\n"
               "  -h, --help              show this help and exit\n"
               "\n"
               "FILE - reads standard input (its page goes to standard output unless -o).\n"
               "Exit status: 0 every page written, 1 a text failed, 2 a wrong option, "
               "130 stopped by Ctrl+C.\n"
               "\n"
               "Examples:\n"
               "  norvale --convert *.txt\n"
               "  find . -name '*.txt' -print0 | xargs -0 norvale --convert -o pages/\n")
        .arg(settings);
}

namespace {

// The numbers, not the order in the sentence, pair the arguments: %1 is the option and %2 the
// value in both languages. The two are passed in one arg() call, so a typed value that itself
// contains "%1" is printed as it stands and not filled in again.
QString wrong_value(const QString& option, const QString& value, bool japanese) {
    return japanese ? QStringLiteral("%1 の値「%2」が正しくありません。").arg(option, value)
                    : QStringLiteral("the value \"%2\" of %1 is not right").arg(option, value);
}

}  // namespace

batch_command read_batch_command(const QStringList& arguments, const QString& settings_path,
                                 int default_jobs, bool japanese) {
    // The parser keeps its default mode, in which letters after a single dash are short options
    // run together: -qh is -q -h, and -j4 is -j with the value 4. read_command_line uses the other
    // mode.
    QCommandLineParser parser;
    auto flag = [&](QStringList names) {
        QCommandLineOption option(names);
        parser.addOption(option);
        return option;
    };
    // The non-empty value name is what makes an option take a value; the word itself appears
    // nowhere in the usage.
    auto valued = [&](QStringList names) {
        QCommandLineOption option(names, QString(), QStringLiteral("value"));
        parser.addOption(option);
        return option;
    };
    // The option has done its work in asks_to_convert. It is registered only because parse() would
    // otherwise reject it as unknown.
    flag({QStringLiteral("convert")});
    const auto help = flag({QStringLiteral("h"), QStringLiteral("help")});
    // Each pair is one control of the window: the last one given wins.
    flag({QStringLiteral("html4")});
    flag({QStringLiteral("xhtml")});
    flag({QStringLiteral("html5")});
    flag({QStringLiteral("br")});
    flag({QStringLiteral("pre")});
    flag({QStringLiteral("first-line")});
    flag({QStringLiteral("trim")});
    flag({QStringLiteral("escape")});
    flag({QStringLiteral("no-escape")});
    flag({QStringLiteral("ruby")});
    flag({QStringLiteral("no-ruby")});
    const auto title = valued({QStringLiteral("title")});
    const auto colors = valued({QStringLiteral("colors")});
    const auto output = valued({QStringLiteral("o"), QStringLiteral("output")});
    const auto jobs = valued({QStringLiteral("j"), QStringLiteral("jobs")});
    const auto quiet = flag({QStringLiteral("q"), QStringLiteral("quiet")});
    const auto no_clobber = flag({QStringLiteral("no-clobber")});
    const auto no_settings = flag({QStringLiteral("no-settings")});

    // Starts as a conversion with exit status 0, so only the help and the failures have to change
    // what. After a failure batch may be partly filled, and a caller must look at what first.
    batch_command result;
    // Fills the shared result and returns a copy of it, so each check can end the function with
    // `return fail(...)`.
    auto fail = [&](const QString& why) {
        result.what = batch_command::action::fail;
        result.output =
            QStringLiteral("norvale: ") + why + u'\n' + batch_usage(settings_path, japanese);
        result.exit_code = 2;
        return result;
    };
    // parse() reports an error by returning false, where process() would print it and end the
    // program itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The list is empty for other errors, such as a missing value. Those fall through to the
        // general message below, which carries Qt's own words.
        if (japanese && !unknown.isEmpty()) {
            return fail(
                QStringLiteral("「%1」というオプションはありません。").arg(unknown.first()));
        }
        return fail(
            japanese
                ? QStringLiteral("オプションの指定が正しくありません（%1）").arg(parser.errorText())
                : parser.errorText());
    }
    // Answered before the settings are read and the files are checked, so `norvale --convert
    // --help` works with no file named.
    if (parser.isSet(help)) {
        result.what = batch_command::action::print_and_exit;
        result.output = batch_usage(settings_path, japanese);
        return result;
    }

    // Only a holder for values, with no window behind it. With --no-settings or an empty path the
    // design values simply stay.
    plain_options window;
    if (!parser.isSet(no_settings) && !settings_path.isEmpty()) {
        read_settings(window, settings_path, QString());
    }
    batch_options& batch = result.batch;
    batch.options = window.request();
    // Both references point into result, so what is written through them is already in the value
    // returned at the end.
    convert_request& r = batch.options;
    bool title_given = false;
    // optionNames() keeps the order and the repeats of the command line, which isSet() would lose:
    // --html4 --html5 ends as HTML5, and --br --pre ends as preformatted. It gives each name as it
    // was typed, so an option with a short and a long form would have to be compared under both;
    // those handled in this loop have one form each.
    for (const QString& name : parser.optionNames()) {
        if (name == u"html4") r.html_mode = html_version::html401;
        if (name == u"xhtml") r.html_mode = html_version::xhtml10;
        if (name == u"html5") r.html_mode = html_version::html5;
        if (name == u"ruby") r.ruby = true;
        if (name == u"no-ruby") r.ruby = false;
        if (name == u"br") r.breaks = break_kind::markers;
        if (name == u"pre") r.breaks = break_kind::preformatted;
        if (name == u"first-line") r.title_from_first_line = true;
        // Can only switch trimming on. A settings file that has it on is overruled by
        // --no-settings, not by an option of its own.
        if (name == u"trim") r.trim_title = true;
        if (name == u"escape") r.markup = markup_handling::as_text;
        if (name == u"no-escape") r.markup = markup_handling::as_markup;
        if (name == u"title") title_given = true;
    }
    if (title_given) {
        // Asks what was typed, not what r holds: title_from_first_line may also be on from the
        // settings file, and then --title overrules it instead of failing. The order of the two
        // options makes no difference.
        if (parser.optionNames().contains(QStringLiteral("first-line"))) {
            return fail(japanese ? QStringLiteral("--title と --first-line は一緒に使えません。")
                                 : QStringLiteral("--title and --first-line exclude each other"));
        }
        r.title_from_first_line = false;
        // When --title is repeated, value() gives the last one.
        r.typed_title = parser.value(title);
    }
    if (parser.isSet(colors)) {
        // split() keeps empty parts, so "CCCC99,,003333,336666,99FFFF" still counts as five and is
        // refused for its empty second code. The order is that of the usage: background, text,
        // link, visited link, active link.
        const QStringList codes = parser.value(colors).split(u',');
        bool right = codes.size() == color_box_count;
        // The rule of the colour boxes: six characters that read as a colour.
        for (const QString& code : codes)
            right = right && has_whole_length(code) && code_to_color(code);
        if (!right) {
            // Made only to borrow the sentence a conversion gives for a bad colour, so that the
            // wording is kept in one place.
            convert_outcome bad;
            bad.reason = convert_reason::bad_color;
            return fail(
                QStringLiteral("--colors: ") +
                outcome_text(bad, japanese ? text_language::japanese : text_language::english));
        }
        // The size check above guarantees that codes[i] exists for every box.
        for (int i = 0; i < color_box_count; ++i)
            r.colors[i] = codes[i];
    }
    // Taken as it comes: run_batch raises a number below one to one and caps it at the number of
    // texts, so 8 jobs for 3 texts start 3 workers.
    batch.jobs = default_jobs;
    if (parser.isSet(jobs)) {
        bool number = false;
        batch.jobs = parser.value(jobs).toInt(&number);
        // toInt() clears number for "4x", for an empty value and for one too large for an int. "0"
        // and "-2" are numbers, and the second test refuses them.
        if (!number || batch.jobs < 1) {
            return fail(wrong_value(QStringLiteral("--jobs"), parser.value(jobs), japanese));
        }
    }
    batch.quiet = parser.isSet(quiet);
    batch.no_clobber = parser.isSet(no_clobber);
    // Empty when -o is not given, which output_for reads as "beside the text".
    batch.output = parser.value(output);
    // Qt counts a lone "-" among the positional arguments, so standard input arrives here like a
    // file name.
    batch.files = parser.positionalArguments();
    if (batch.files.isEmpty()) {
        return fail(japanese ? QStringLiteral("変換するテキストファイルが指定されていません。")
                             : QStringLiteral("no text file given"));
    }
    // The stream is read to its end for the first "-", and run_batch saves it under one fixed
    // name, so a second one would have no text of its own.
    if (batch.files.count(QStringLiteral("-")) > 1) {
        return fail(japanese ? QStringLiteral("標準入力（-）は一度だけ指定できます。")
                             : QStringLiteral("standard input (-) can be given once only"));
    }
    // Pages for standard output pass through one scratch file and one stream. `a.txt -` without -o
    // is still allowed: only the page of "-" goes to standard output, the other beside its text.
    if (batch.output == u"-" && batch.files.size() > 1) {
        return fail(japanese ? QStringLiteral("標準出力（-o -）に書けるのは一つのページだけです。")
                             : QStringLiteral("standard output (-o -) takes one page only"));
    }
    // A single text may name a page or a folder with -o. With several, output_for joins each
    // page's name to the path, so it has to be a folder already; none is created here.
    if (batch.files.size() > 1 && !batch.output.isEmpty() && batch.output != u"-" &&
        !QFileInfo(batch.output).isDir()) {
        return fail(
            japanese
                ? QStringLiteral("テキストが複数のとき、-o には既存のフォルダを指定してください。")
                : QStringLiteral("with several texts, -o names a folder that exists"));
    }
    return result;
}

}  // namespace norvale
