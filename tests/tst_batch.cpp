// norvale --convert: the options it reads, the pages it writes (the window's, byte for
// byte), and what it says and exits with when a text cannot be converted.
#include "app/batch_options.h"
#include "gui_fixture.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"

#include <sys/resource.h>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

namespace {

// The body tag that the design colours give. The attributes stand in the order of the colour codes
// in --colors and in summary(): background, text, link, visited link, active link. A case that
// looks for it must pass --no-settings, or colours from a settings file could replace these.
const QByteArray design_body =
    "<body bgcolor=\"#CCCC99\" text=\"#330033\" link=\"#003333\" vlink=\"#336666\" "
    "alink=\"#99FFFF\">\r\n";

// What one run of the program left behind. An exit_code of -1 means it did not start or did not
// end in time, and -2 that it ended by a signal, so neither can pass for a code the program
// returned. The output stays raw bytes because pages are compared as bytes, while the messages are
// decoded from UTF-8 to compare with Japanese text.
struct run_result {
    int exit_code = -1;
    QByteArray out;
    QString err;
};

}  // namespace

// The cases work in two ways: some call read_batch_command() in this process and look at the
// request, others start the real program through run() and look at its exit code, messages and
// files. A slot ending in _data fills the table for the slot of the same name, which runs once per
// row with init() and cleanup() around it, so no row sees files of another.
class tst_batch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void options_become_the_request_data();
    void options_become_the_request();
    void the_settings_file_is_read_not_written();
    void wrong_options_data();
    void wrong_options();
    void same_bytes_as_the_window_data();
    void same_bytes_as_the_window();
    void failures_are_told_data();
    void failures_are_told();
    void pages_go_beside_or_into_a_folder();
    void one_page_for_two_texts_is_refused_data();
    void one_page_for_two_texts_is_refused();
    void an_existing_page_is_replaced_or_kept_data();
    void an_existing_page_is_replaced_or_kept();
    void standard_input_to_standard_output();
    void ctrl_c_leaves_no_half_page();

private:
    // Runs the program with arguments in the test's folder, in the given language.
    run_result run(const QStringList& arguments, const QByteArray& input = {},
                   const QString& language = QStringLiteral("C"), rlim_t file_limit = 0);
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Hidden files are listed too, so that a temporary file left with a leading dot makes a
    // comparison fail. Folders are left out, and the names come sorted, which lets the cases
    // compare with a fixed list.
    QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden); }

    // Owns the folder of the current row. Deleting the object removes the folder with all it
    // holds.
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_batch::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_batch::cleanup() {
    dir_.reset();
}

// Runs the program to its end and returns what it said. Failures to start or to finish are not
// checked here: they come back as exit code -1, which the caller's own comparison then reports.
run_result tst_batch::run(const QStringList& arguments, const QByteArray& input,
                          const QString& language, rlim_t file_limit) {
    QProcess process;
    // Relative names in the arguments are looked up here, and the messages can be compared with
    // short names such as in.txt and not the folder's changing path.
    process.setWorkingDirectory(dir_->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL comes before LANG and the single LC_ variables, so the language of the machine
    // running the test does not decide the language of the messages.
    env.insert("LC_ALL", language);
    env.insert("LANG", language);
    env.remove("DISPLAY");  // nothing of the GUI is started
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    if (file_limit) {
        // The modifier runs in the child between fork and exec, so the limit binds the converter
        // and leaves this test process free to write its own files. Only calls that are allowed
        // after a fork belong in it. The limit counts for files and not for pipes, so the messages
        // still get through.
        process.setChildProcessModifier([file_limit] {
            rlimit limit{file_limit, file_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // --convert is put in front here, so callers pass only what follows it.
    process.start(QStringLiteral(NORVALE_PROGRAM), QStringList{"--convert"} + arguments);
    run_result result;
    if (!process.waitForStarted()) return result;
    process.write(input);
    // Closes the input once the bytes are written. A program reading "-" waits for the end of its
    // input, and without this it would wait until the timeout below.
    process.closeWriteChannel();
    // On a timeout the result still holds -1, and the destructor of QProcess kills the child.
    if (!process.waitForFinished(60000)) return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void tst_batch::options_become_the_request_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // html, breaks, markup, title, colours
    // The expected texts are written as summary() prints them. This one is the request with no
    // option given, and other rows differ from it only in the parts their options touch.
    const QString design = "html401 markers markup typed() CCCC99,330033,003333,336666,99FFFF";
    QTest::newRow("design values") << QStringList{} << design;
    QTest::newRow("xhtml and pre")
        << QStringList{"--xhtml", "--pre"}
        << "xhtml10 preformatted markup typed() CCCC99,330033,003333,336666,99FFFF";
    // Each later option undoes the earlier one of its pair: --html4 after --xhtml, --br after
    // --pre, --no-escape after --escape. What remains is the design request.
    QTest::newRow("the last of a pair wins")
        << QStringList{"--xhtml", "--html4", "--pre", "--br", "--escape", "--no-escape"} << design;
    QTest::newRow("html5 with ruby")
        << QStringList{"--html5", "--ruby"}
        << "html5+ruby markers markup typed() CCCC99,330033,003333,336666,99FFFF";
    QTest::newRow("ruby, then not") << QStringList{"--ruby", "--no-ruby"} << design;
    QTest::newRow("escape") << QStringList{"--escape"}
                            << "html401 markers text typed() CCCC99,330033,003333,336666,99FFFF";
    QTest::newRow("typed title")
        << QStringList{"--title", "メモ"}
        << "html401 markers markup typed(メモ) CCCC99,330033,003333,336666,99FFFF";
    QTest::newRow("first line, trimmed")
        << QStringList{"--first-line", "--trim"}
        << "html401 markers markup first(trim) CCCC99,330033,003333,336666,99FFFF";
    // The codes are kept as typed: 0000ff stays in small letters and is not turned into 0000FF.
    QTest::newRow("colours") << QStringList{"--colors", "000000,FFFFFF,0000ff,ABCDEF,123456"}
                             << "html401 markers markup typed() 000000,FFFFFF,0000ff,ABCDEF,123456";
}

namespace {
// Puts a request into one line, so that a row can state it as text and a failure shows the part
// that differs. For example, --xhtml --pre gives "xhtml10 preformatted markup typed() " and then
// the five colours. Trimming shows only together with the first-line title, and a typed title only
// without it, so a row cannot check the one that is hidden.
QString summary(const convert_request& r) {
    // Whatever is neither html401 nor xhtml10 prints as html5, so a further version would need a
    // branch of its own here.
    const char* flavour = r.html_mode == html_version::html401   ? "html401"
                          : r.html_mode == html_version::xhtml10 ? "xhtml10"
                                                                 : "html5";
    return QStringList{r.ruby ? QString(flavour) + "+ruby" : QString(flavour),
                       r.breaks == break_kind::markers ? "markers" : "preformatted",
                       r.markup == markup_handling::as_markup ? "markup" : "text",
                       r.title_from_first_line ? QString(r.trim_title ? "first(trim)" : "first()")
                                               : "typed(" + r.typed_title + ")",
                       QStringList(r.colors.begin(), r.colors.end()).join(',')}
        .join(' ');
}
}  // namespace

void tst_batch::options_become_the_request() {
    // The options go before the file name, so an option that takes a value must bring it in the
    // row, or it would swallow a.txt.
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const batch_command command = read_batch_command(
        QStringList{"norvale", "--convert", "--no-settings"} + arguments + QStringList{"a.txt"},
        path("none.ini"), 3, false);
    QCOMPARE(int(command.what), int(batch_command::action::convert));
    QCOMPARE(summary(command.batch.options), expected);
    QCOMPARE(command.batch.files, QStringList{"a.txt"});
    QCOMPARE(command.batch.jobs, 3);  // the cores, unless -j says otherwise
}

void tst_batch::the_settings_file_is_read_not_written() {
    // Every value set here differs from the design one, so each would be missed in the summary if
    // it were not read from the file. Colour 2 counts from zero: it is the third code, 003333,
    // that becomes ABCDEF.
    plain_options saved;
    saved.select_html_type(html_version::xhtml10);
    saved.set_markup_as_text(true);
    saved.set_title_checks(true, true);
    saved.set_color_text(2, "ABCDEF");
    // The result is true-like on failure, hence the negation.
    QVERIFY(!write_settings(saved, path("norvale.ini")));
    const QByteArray before = read_file(path("norvale.ini"));
    const QStringList given{"norvale", "--convert", "a.txt"};
    // The break kind was not set above, so "markers" is still the design value, while the other
    // parts come from the file.
    QCOMPARE(summary(read_batch_command(given, path("norvale.ini"), 1, false).batch.options),
             "xhtml10 markers text first(trim) CCCC99,330033,ABCDEF,336666,99FFFF");
    // An option given wins over the file; --no-settings takes none of it.
    QCOMPARE(summary(read_batch_command(given + QStringList{"--html4", "--title", "t"},
                                        path("norvale.ini"), 1, false)
                         .batch.options),
             "html401 markers text typed(t) CCCC99,330033,ABCDEF,336666,99FFFF");
    // Here the same file lies at the same path, yet the summary is the plain design line, so the
    // option really sets the file aside.
    QCOMPARE(summary(read_batch_command(given + QStringList{"--no-settings"}, path("norvale.ini"),
                                        1, false)
                         .batch.options),
             "html401 markers markup typed() CCCC99,330033,003333,336666,99FFFF");
    // Comparing the bytes shows that reading, even with options that override the file, does not
    // store anything back.
    QCOMPARE(read_file(path("norvale.ini")), before);
}

void tst_batch::wrong_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("first_line");
    QTest::newRow("unknown option")
        << QStringList{"--colour", "x", "a.txt"} << false << "norvale: Unknown option 'colour'.";
    // The language is handed to read_batch_command() as a flag, so these rows need no locale and
    // no child process.
    QTest::newRow("unknown option, Japanese")
        << QStringList{"--colour", "x", "a.txt"} << true
        << "norvale: 「colour」というオプションはありません。";
    QTest::newRow("five colours")
        << QStringList{"--colors", "000000,111111,222222,333333", "a.txt"} << false
        << "norvale: --colors: A colour code is not right; please check it.";
    // The number of codes is right here and only the length of the first is wrong. The next two
    // rows do the same with a code too long and with a letter outside the hex digits.
    QTest::newRow("a code of five digits, Japanese")
        << QStringList{"--colors", "00000,111111,222222,333333,444444", "a.txt"} << true
        << "norvale: --colors: 色の設定がおかしいようです。ご確認いただけますか？";
    QTest::newRow("a code of seven digits")
        << QStringList{"--colors", "0000000,111111,222222,333333,444444", "a.txt"} << false
        << "norvale: --colors: A colour code is not right; please check it.";
    QTest::newRow("no hex digit")
        << QStringList{"--colors", "00000G,111111,222222,333333,444444", "a.txt"} << false
        << "norvale: --colors: A colour code is not right; please check it.";
    // The short -j is reported under its long name, --jobs.
    QTest::newRow("jobs not a number") << QStringList{"-j", "many", "a.txt"} << false
                                       << "norvale: the value \"many\" of --jobs is not right";
    // Zero is a number but is refused like a word: at least one job is needed.
    QTest::newRow("no jobs") << QStringList{"-j", "0", "a.txt"} << true
                             << "norvale: --jobs の値「0」が正しくありません。";
    QTest::newRow("title and first line")
        << QStringList{"--title", "t", "--first-line", "a.txt"} << false
        << "norvale: --title and --first-line exclude each other";
    QTest::newRow("no file") << QStringList{"--pre"} << false << "norvale: no text file given";
    QTest::newRow("standard input twice")
        << QStringList{"-", "-"} << false << "norvale: standard input (-) can be given once only";
    QTest::newRow("standard output for several")
        << QStringList{"-o", "-", "a.txt", "b.txt"} << false
        << "norvale: standard output (-o -) takes one "
           "page only";
    // x.htm must not be a folder in the working folder of this test process, since the arguments
    // are read here and not through run(). If such a folder existed, the request would be a valid
    // one.
    QTest::newRow("several into a file") << QStringList{"-o", "x.htm", "a.txt", "b.txt"} << false
                                         << "norvale: with several texts, -o names a folder that "
                                            "exists";
}

void tst_batch::wrong_options() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, japanese);
    QFETCH(QString, first_line);
    const batch_command command =
        read_batch_command(QStringList{"norvale", "--convert"} + arguments, {}, 1, japanese);
    // A wrong option is found while the arguments are read, so there is no request to run: the
    // command carries the text to print and exit code 2. A text that fails in conversion gives 1
    // instead, as failures_are_told() checks.
    QCOMPARE(int(command.what), int(batch_command::action::fail));
    QCOMPARE(command.exit_code, 2);
    QCOMPARE(command.output.section('\n', 0, 0), first_line);
    // With the usage after it.
    QVERIFY(command.output.contains(japanese ? "使い方: norvale --convert"
                                             : "Usage: norvale --convert"));
}

void tst_batch::same_bytes_as_the_window_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("arguments");
    const QByteArray sjis = "\x83\x81\x83\x82 <b>&amp;</b>\r\n\x81\x40 second \x81\x40\r\nthird";
    // Lines end in a bare line feed here and in a carriage return and line feed in the other text.
    // The blanks around the first line give --trim something to remove.
    const QByteArray utf8 = "  見出し  \n本文 <i>a</i> & b\n\nend\n";
    QTest::newRow("code page 932, design values") << sjis << QStringList{};
    QTest::newRow("code page 932, xhtml pre escaped")
        << sjis << QStringList{"--xhtml", "--pre", "--escape"};
    QTest::newRow("UTF-8, first line trimmed") << utf8 << QStringList{"--first-line", "--trim"};
    QTest::newRow("UTF-8, first line escaped") << utf8 << QStringList{"--first-line", "--escape"};
    QTest::newRow("typed title escaped")
        << utf8 << QStringList{"--title", "<題> & é", "--escape", "--xhtml"};
    QTest::newRow("colours") << sjis
                             << QStringList{"--colors", "000000,FFFFFF,abcdef,123456,FEDCBA"};
    // The length is given because the text holds zero bytes, and a constructor that counts by
    // itself would stop at the first one: two bytes of mark and four characters of two bytes make
    // 10. The literal is split after the mark because the letter a is a hex digit and would be
    // read as part of the \xFE escape.
    QTest::newRow("UTF-16 with a mark") << QByteArray(
                                               "\xFF\xFE"
                                               "a\0<\0\n\0b\0",
                                               10)
                                        << QStringList{"--escape"};
    // There is no first line to take the title from, and both ways must still write the same page.
    QTest::newRow("empty text") << QByteArray() << QStringList{"--first-line"};
    const QByteArray ruby = "｜漢字《かんじ》の本文、東京《とうきょう》\n二行目 <b>\n";
    QTest::newRow("HTML5 from UTF-8 with ruby, first line")
        << ruby << QStringList{"--html5", "--ruby", "--first-line", "--escape"};
    QTest::newRow("HTML5 from code page 932, typed title")
        << sjis << QStringList{"--html5", "--title", "題 & <x>"};
    QTest::newRow("ruby in a classic page") << ruby << QStringList{"--ruby", "--xhtml"};
    QTest::newRow("unreadable byte") << QByteArray("\x83\x81\x83\x20\r\n") << QStringList{};
}

// Converts one text twice, first through the window's controls and then by the command with the
// matching options, and compares the two pages. No expected page is written down, so a change made
// to both ways alike passes here.
void tst_batch::same_bytes_as_the_window() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    write_file(path("in.txt"), text);

    // Started before the window exists, so the prompt at the end of the conversion is recorded for
    // the check below and does not wait for a user.
    prompt_seam::begin();
    {
        frm_main window;
        window.load();
        // Each option as the control it stands for.
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            // An option with a value takes the next argument by ++i, so the loop steps over it and
            // a title that looks like an option is not read as one. An option without a line here
            // would be left out silently, and the pages would then differ.
            const QString& a = arguments[i];
            if (a == "--xhtml") window.select_html_type(html_version::xhtml10);
            if (a == "--html5") window.select_html_type(html_version::html5);
            if (a == "--ruby") window.set_ruby_notation(true);
            if (a == "--pre") window.select_break_markers(false);
            if (a == "--escape") window.set_markup_as_text(true);
            // set_title_checks() sets both checks at once, so each of these two lines hands back
            // the present state of the other check. With --first-line --trim, the second call
            // passes true for the first line again. A plain false there would undo the first
            // option.
            if (a == "--first-line") window.set_title_checks(true, window.trim_title());
            if (a == "--trim") window.set_title_checks(window.title_from_first_line(), true);
            if (a == "--title") window.set_text(text_box::title, arguments[++i]);
            if (a == "--colors") {
                const QStringList codes = arguments[++i].split(',');
                // The row must give a code for each colour box, as the list is indexed without a
                // check of its length.
                for (int c = 0; c < color_box_count; ++c)
                    window.set_color_text(c, codes[c]);
            }
        }
        window.set_text(text_box::input, path("in.txt"));
        window.set_text(text_box::output, path("window.htm"));
        // The click returns when the conversion is over, so the page is complete when the window
        // is destroyed at the end of this block.
        child<QPushButton>(&window, "cmd_exec")->click();
    }
    // Exactly one prompt is expected. A failure would show one prompt as well, so the end of the
    // page is checked further down.
    QCOMPARE(prompt_seam::take_shown().size(), 1);  // done
    end_gui_test();

    // --no-settings keeps a settings file out of the command's page. The output has a name of its
    // own, so both pages exist for the comparison.
    const run_result r = run(QStringList{"--no-settings"} + arguments +
                             QStringList{"-o", path("command.htm"), path("in.txt")});
    QCOMPARE(r.exit_code, 0);
    const QByteArray page = read_file(path("window.htm"));
    // Without this check, two pages that were both missing would compare as equal, since
    // read_file() gives the same text for any missing file.
    QVERIFY(page.endsWith("</html>\r\n"));
    QCOMPARE(read_file(path("command.htm")), page);
}

void tst_batch::failures_are_told_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("file_limit");  // bytes a file may have, 0 for no limit
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("err");
    QTest::newRow("missing file") << QStringList{"missing.txt"} << "C" << qint64(0) << 1
                                  << "norvale: missing.txt: The text file given cannot be found; "
                                     "please check it.\n";
    QTest::newRow("missing file, Japanese")
        << QStringList{"missing.txt"} << "ja_JP.UTF-8" << qint64(0) << 1
        << "norvale: missing.txt: "
           "指定されたテキストファイルが見つからないようです。ご確認いただけますか？\n";
    // "sub" is the folder that the test makes before the run.
    QTest::newRow("a folder") << QStringList{"sub"} << "C" << qint64(0) << 1
                              << "norvale: sub: The text file \"sub\" could not be read. It is a "
                                 "folder or another thing that is not a regular file.\n";
    QTest::newRow("a text that is its own output, Japanese")
        << QStringList{"-o", "in.txt", "in.txt"} << "ja_JP.UTF-8" << qint64(0) << 1
        << "norvale: in.txt: 書き出しファイルが読み込みファイルと同じです。"
           "別の名前を指定してください。\n";
    QTest::newRow("a bad colour") << QStringList{"--colors", "1,2,3,4,5", "in.txt"} << "C"
                                  << qint64(0) << 2
                                  << "norvale: --colors: A colour code is not right; please check "
                                     "it.\n";
    QTest::newRow("a wrong option") << QStringList{"--brr", "in.txt"} << "C" << qint64(0) << 2
                                    << "norvale: Unknown option 'brr'.\n";
    // The text has 65536 bytes and the page may have 4096, so writing must fail on the way, as it
    // does when a disk fills up.
    QTest::newRow("a full disk")
        << QStringList{"in.txt", "-o", "out.htm"} << "C" << qint64(4096) << 1
        << "norvale: in.txt: The page \"out.htm\" could not be written. The file would be larger "
           "than may be written.\n";
    // One failure is enough for exit code 1, but it does not stop the remaining texts: in.htm is
    // expected all the same.
    QTest::newRow("one of two fails, the other is written")
        << QStringList{"missing.txt", "in.txt"} << "C" << qint64(0) << 1
        << "norvale: missing.txt: The text file given cannot be found; please check it.\n";
    // Bytes that cannot be read are a remark and no failure: the exit code stays 0.
    QTest::newRow("unreadable parts are told, and the page written")
        << QStringList{"odd.txt"} << "ja_JP.UTF-8" << qint64(0) << 0
        << "norvale: odd.txt: ただし、文字コードを判別できない部分がありました。\n";
}

void tst_batch::failures_are_told() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(qint64, file_limit);
    QFETCH(int, exit_code);
    QFETCH(QString, err);
    write_file(path("in.txt"), QByteArray(64 * 1024, 'a'));
    write_file(path("odd.txt"), "\x83\x81\x83\x20\r\n");
    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    const run_result r = run(arguments, {}, language, rlim_t(file_limit));
    QCOMPARE(r.exit_code, exit_code);
    // Only the first line is compared, because a wrong option has the usage after it. section()
    // drops the line break, so it is put back to match the rows.
    QCOMPARE(r.err.section('\n', 0, 0) + '\n', err);
    QCOMPARE(read_file(path("in.txt")), QByteArray(64 * 1024, 'a'));  // never replaced
    if (exit_code == 2) QVERIFY(r.err.contains("Usage: norvale --convert"));
    // A failed page leaves nothing; a text that could be converted has its page.
    const bool converted = exit_code == 0 || arguments.first() == "missing.txt";
    // For missing.txt with in.txt the exit code is 1, yet the first argument makes converted true
    // and in.htm must exist. For missing.txt alone converted is true too, but in.txt was not asked
    // for, so no page may exist. In the full disk row converted is false.
    QCOMPARE(files().contains("in.htm"), converted && arguments.contains("in.txt"));
    // Only the full disk row names out.htm, and there the part written before the limit must be
    // gone.
    QVERIFY(!files().contains("out.htm"));
}

void tst_batch::pages_go_beside_or_into_a_folder() {
    QVERIFY(QDir(dir_->path()).mkpath("texts"));
    QVERIFY(QDir(dir_->path()).mkpath("pages"));
    write_file(path("texts/one.txt"), "1");
    write_file(path("texts/two.log"), "2");
    // A name that begins with its only dot counts as all extension, so its page is named just
    // .htm, as the list below expects.
    write_file(path("texts/.profile"), "3");
    QCOMPARE(run({"texts/one.txt", "texts/two.log"}).exit_code, 0);
    // Without -o the page lies beside its text, and .htm takes the place of the extension,
    // whatever it was: two.log gives two.htm.
    QVERIFY(read_file(path("texts/one.htm")).contains("1<br>"));
    QVERIFY(read_file(path("texts/two.htm")).contains("2<br>"));
    QCOMPARE(run({"-o", "pages", "texts/one.txt", "texts/.profile"}).exit_code, 0);
    // two.htm is absent, since only the texts of this run go into the folder. Hidden files must be
    // listed here, or .htm would not show.
    QCOMPARE(QDir(path("pages")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{".htm", "one.htm"}));
    // single.htm is no folder, so with one text the name is taken as the page itself. The same
    // text under another page name must give the same bytes.
    QCOMPARE(run({"-o", "single.htm", "texts/one.txt"}).exit_code, 0);
    QCOMPARE(read_file(path("single.htm")), read_file(path("texts/one.htm")));
}

void tst_batch::one_page_for_two_texts_is_refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QByteArray>("page");  // what pages/x.htm holds after
    // The slash after the folder does not show up doubled in the message, which names the page as
    // the next row does.
    QTest::newRow("one name from two folders into one")
        << QStringList{"-o", "pages/", "a/x.txt", "b/x.txt"} << "C" << 1
        << "norvale: b/x.txt: The page \"pages/x.htm\" is the page of a/x.txt already: not "
           "converted.\n"
        << QByteArray("first<br>");
    QTest::newRow("the same, Japanese")
        << QStringList{"-o", "pages", "a/x.txt", "b/x.txt"} << "ja_JP.UTF-8" << 1
        << "norvale: b/x.txt: ページ「pages/x.htm」は「a/x.txt」のページと同じになるため、"
           "変換しませんでした。\n"
        << QByteArray("first<br>");
    // The clash lies in the page and not in the text: both texts lead to pages/x.htm however their
    // own path is spelt. The message repeats the path as it was typed.
    QTest::newRow("the folder spelt another way")
        << QStringList{"-o", "pages", "a/x.txt", "./a/../b/x.txt"} << "C" << 1
        << "norvale: ./a/../b/x.txt: The page \"pages/x.htm\" is the page of a/x.txt already: "
           "not converted.\n"
        << QByteArray("first<br>");
    QTest::newRow("different names into one folder")
        << QStringList{"-o", "pages", "a/x.txt", "b/y.txt"} << "C" << 0 << ""
        << QByteArray("first<br>");
    // Without -o the pages are a/x.htm and b/x.htm, which do not clash. "<missing>" is what
    // read_file() gives for a file that is not there, here pages/x.htm.
    QTest::newRow("beside their texts")
        << QStringList{"a/x.txt", "b/x.txt"} << "C" << 0 << "" << QByteArray("<missing>");
}

void tst_batch::one_page_for_two_texts_is_refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(int, exit_code);
    QFETCH(QString, err);
    QFETCH(QByteArray, page);
    for (const char* folder : {"a", "b", "pages"})
        QVERIFY(QDir(dir_->path()).mkpath(folder));
    write_file(path("a/x.txt"), "first");
    write_file(path("b/x.txt"), "second");
    write_file(path("b/y.txt"), "other");
    const run_result r = run(arguments, {}, language);
    QCOMPARE(r.exit_code, exit_code);
    // The whole of the messages is compared, so a row with an empty text also proves that nothing
    // else was said.
    QCOMPARE(r.err, err);
    const QByteArray written = read_file(path("pages/x.htm"));
    // The two texts have different contents, so "first<br>" shows that the earlier argument kept
    // the page and the later one did not overwrite it. A missing page must match exactly. On
    // failure the page itself is printed.
    QVERIFY2(page == "<missing>" ? written == page : written.contains(page), written.constData());
}

void tst_batch::an_existing_page_is_replaced_or_kept_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("err");
    QTest::newRow("replaced, as cp does") << QStringList{} << true << "";
    QTest::newRow("kept with --no-clobber, and said")
        << QStringList{"--no-clobber"} << false
        << "norvale: in.txt: A page is there already: not converted.\n";
    QTest::newRow("kept quietly") << QStringList{"--no-clobber", "-q"} << false << "";
}

void tst_batch::an_existing_page_is_replaced_or_kept() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, replaced);
    QFETCH(QString, err);
    write_file(path("in.txt"), "new");
    write_file(path("in.htm"), "old page");
    const run_result r = run(arguments + QStringList{"in.txt"});
    // A page that is kept is no failure: the code is 0 in all rows, and only the message and the
    // page tell them apart.
    QCOMPARE(r.exit_code, 0);
    QCOMPARE(r.err, err);
    QCOMPARE(read_file(path("in.htm")).contains("new<br>"), replaced);
}

void tst_batch::standard_input_to_standard_output() {
    const run_result r = run({"--no-settings", "--first-line", "-"}, "Title\nbody\n");
    QCOMPARE(r.exit_code, 0);
    // The page must start at the very first byte, so nothing else may be printed to standard
    // output before it.
    QVERIFY(r.out.startsWith("<!DOCTYPE HTML PUBLIC"));
    QVERIFY(r.out.contains("<title>Title</title>\r\n"));
    // The first line serves as the title and still stays in the body. The input had bare line
    // feeds, and the page has a carriage return and line feed after each break.
    QVERIFY(r.out.contains(design_body + "Title<br>\r\nbody<br>\r\n</body>"));
    QCOMPARE(files(), QStringList());  // nothing left behind
    // Into a file with -o.
    QCOMPARE(run({"-", "-o", "page.htm"}, "x").exit_code, 0);
    QVERIFY(read_file(path("page.htm")).contains("x<br>\r\n"));
}

void tst_batch::ctrl_c_leaves_no_half_page() {
    // One text at a time: a small one, a large one that is being converted when Ctrl+C
    // comes, and one that is never begun.
    write_file(path("a.txt"), "small");
    // 18 bytes repeated 12582912 times make 216 MiB, and --escape has three characters to replace
    // in each line, so the conversion is still likely to be running when the signal comes.
    write_file(path("b.txt"), QByteArray("line <&> of text\r\n").repeated(12 << 20));
    write_file(path("b.htm"), "old page");
    write_file(path("c.txt"), "never");
    QProcess process;
    process.setWorkingDirectory(dir_->path());
    process.start(QStringLiteral(NORVALE_PROGRAM),
                  {"--convert", "--escape", "-j", "1", "a.txt", "b.txt", "c.txt"});
    QVERIFY(process.waitForStarted());
    // With one job the texts are taken in turn, so the page of a.txt is the sign that b.txt is
    // next. Waiting for that file and not for a fixed time keeps the signal from coming before any
    // page is done.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("a.htm")), 20000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(20000));
    // The program must catch the signal and end by itself. Left to the default action, SIGINT
    // would kill it and this would read CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 130 is the shell's usual code for an interrupted program: 128 plus 2, the number of SIGINT.
    QCOMPARE(process.exitCode(), 130);
    // b's page is the old one, or the whole new one if it was done before the stop came.
    const QByteArray b = read_file(path("b.htm"));
    QVERIFY(b == "old page" || b.endsWith("</html>\r\n"));
    QVERIFY(!QFile::exists(path("c.htm")));
    // The full list, hidden files included, shows that the stopped conversion left no partial or
    // temporary file beside the old page.
    QCOMPARE(files(), (QStringList{"a.htm", "a.txt", "b.htm", "b.txt", "c.txt"}));
}

// This makes a QApplication when the widgets module is in use, which the window in
// same_bytes_as_the_window() needs. The programs started by run() are processes of their own and
// do not share it.
QTEST_MAIN(tst_batch)
#include "tst_batch.moc"
