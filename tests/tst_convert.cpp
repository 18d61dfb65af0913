/*
 * Drives the conversion command of the main window through its real widgets and checks what a user
 * would meet: the prompts, the box that gets the focus, the label colours and the bytes of the
 * written page. A typical test writes an input file to a temporary folder, fills in the path
 * boxes, queues answers in prompt_seam, presses the button, and then takes the recorded prompts
 * and reads the page. Answers have to be queued before the press, because the conversion and its
 * prompts are over when the press returns. Two tests of pure functions, for failure texts and
 * title trimming, use no widgets.
 */
#include "core/convert/messages.h"
#include "core/page/page_writer.h"
#include "gui_fixture.h"
#include "ui/frm_main.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

// Lets failure_texts_data put a file_error in a test column and QFETCH take it out again. The
// macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(norvale::file_error)

namespace {

// The prompts, as the user reads them.
const QString done_text =
    QStringLiteral("終了したようです。書き出しファイルをご確認いただけますか？");
// Used for a missing file and for an empty path. Other read failures have a text of their own that
// names the file and the reason.
const QString input_missing_text =
    QStringLiteral("指定されたテキストファイルが見つからないようです。ご確認いただけますか？");
const QString color_error_text =
    QStringLiteral("色の設定がおかしいようです。ご確認いただけますか？");
const QString output_is_input_text =
    QStringLiteral("書き出しファイルが読み込みファイルと同じです。別の名前を指定してください。");
// The overwrite question and the left-over backup question carry their own window titles; the
// other prompts checked here come under program_title.
const QString overwrite_title_text = QStringLiteral("どうする？");
const QString overwrite_text = QStringLiteral(
    "書き出しファイルと同じ名前のファイルがあります。\r\n上書きしてよろしいですか？");
// %1 takes the full path of the page, not just its file name.
const QString page_not_opened_text = QStringLiteral("ページ「%1」をブラウザで開けませんでした。");

const QString left_half_written_title_text = QStringLiteral("元に戻す？");
// %1 is the page and %2 its backup. Both are filled by one arg(a, b) call, so a "%2" inside the
// first path would not be taken for the second place.
const QString left_half_written_text = QStringLiteral(
    "前回、ページ「%1」を書き出している途中で norvale "
    "が止まったため、このページは書きかけかもしれません。\r\n"
    "元のページは「%2」に残っています。\r\n"
    "元のページに戻しますか？\r\n"
    "（「いいえ」のときはどちらもそのまま残し、このバックアップがある間は次回もお尋ねします）");
const QString put_back_done_text = QStringLiteral("ページ「%1」を元に戻しました。");
const QString put_back_failed_text = QStringLiteral(
    "ページ「%1」を元に戻せませんでした。\r\n元のページは「%2」にそのまま残っています。");

// The start of a page when no HTML type has been chosen, so it also pins the type the window
// starts with. Its line ends in CR LF like the rest of the page.
const QByteArray html401_prologue =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n";

// Cuts out what stands between the title tags; 7 is the length of "<title>". The end is searched
// for with its CR LF, so a page without a line break right after the closing tag does not give the
// expected title. For "<title>word</title>\r\n" the result is the four bytes "word".
QByteArray title_line(const QByteArray& page) {
    const qsizetype start = page.indexOf("<title>") + 7;
    return page.mid(start, page.indexOf("</title>\r\n") - start);
}

}  // namespace

// The private slots are what Qt Test runs, with init and cleanup around each data row. A slot
// ending in _data fills the table for the test of the same name and runs before init, so it must
// not call path(): the folder for its rows does not exist yet. That is why the tables hold bare
// file names, which the tests join to the folder themselves.
class tst_convert : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writes_the_page_and_reports_the_end();
    void done_prompt_opens_the_page_data();
    void done_prompt_opens_the_page();
    void done_prompt_keeps_ok_the_default();
    void bad_colour_stops_at_its_box();
    void code_with_other_characters_stops_at_its_box_data();
    void code_with_other_characters_stops_at_its_box();
    void short_and_empty_codes_pass_as_typed();
    void unreadable_input_stops_data();
    void unreadable_input_stops();
    void existing_output_asks_data();
    void existing_output_asks();
    void output_naming_the_input_stops_data();
    void output_naming_the_input_stops();
    void another_users_link_is_not_followed_data();
    void another_users_link_is_not_followed();
    void title_choice_data();
    void title_choice();
    void markup_check_shows_the_text_as_written_data();
    void markup_check_shows_the_text_as_written();
    void done_prompt_tells_of_unreadable_parts_data();
    void done_prompt_tells_of_unreadable_parts();
    void done_prompt_points_at_hidden_markup_data();
    void done_prompt_points_at_hidden_markup();
    void files_that_are_not_texts_are_refused_data();
    void files_that_are_not_texts_are_refused();
    void options_choose_flavour_and_breaks();
    void html5_and_ruby_reach_the_page();
    void write_failure_is_reported_data();
    void write_failure_is_reported();
    void a_text_gone_before_the_page_is_told_at_its_box();
    void failure_texts_data();
    void failure_texts();
    void trim_title_spaces_data();
    void trim_title_spaces();
    void left_half_written_page_is_offered_data();
    void left_half_written_page_is_offered();
    void failed_put_back_is_told();

private:
    // From here on the members are not slots, which keeps Qt Test from running the helpers as
    // tests.
    void press_convert();
    // Takes the object name of the box; boxes that form a group carry their index in parentheses,
    // as in "txt_color(2)".
    QLineEdit* edit(const char* name) { return child<QLineEdit>(w(), name); }
    QWidget* w() { return window_.get(); }
    // Takes names relative to the temporary folder. QTemporaryDir refuses an absolute name and
    // returns an empty string, and an empty name gives the folder itself, so a test that wants
    // such a path must use it without this helper.
    QString path(const QString& name) const { return dir_->filePath(name); }
    // A page left half written, as a write in place that was killed leaves it: the page torn,
    // its old bytes in a backup with the note naming the page.
    QString leave_half_written(const QString& page);

    std::unique_ptr<frm_main> window_;
    // Replaced by the next init, which deletes the previous folder with its contents. After a test
    // has ended its files are therefore still there until the next one starts.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Builds a new folder and window for each row, so no text, option or file carries over. When a
// check in here fails, Qt Test skips the body of the test.
void tst_convert::init() {
    // Comes before the window is built, so a prompt raised while it loads meets the recorder and
    // not a real message box waiting for a click.
    prompt_seam::begin();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Backups of pages left half written are looked for here, not in the user's folder.
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
    // Built after the environment variable is set, so that nothing the window does on loading can
    // look in the user's own state folder.
    window_ = std::make_unique<frm_main>();
    window_->load();
    // The window has to be active, not just visible: QApplication::focusWidget() is null without
    // an active window, and many tests compare it with a box.
    QVERIFY(show_active(w()));
}

// The window is destroyed first, while its temporary folder still exists, so nothing it holds
// outlives the files it was working with.
void tst_convert::cleanup() {
    window_.reset();
    end_gui_test();
}

// Clicks the button and comes back once the command has finished. A failed QVERIFY in here leaves
// just this helper: the calling test goes on, so seams it has set are still reset by its later
// lines.
void tst_convert::press_convert() {
    QTest::mouseClick(child(w(), "cmd_exec"), Qt::LeftButton);
    QVERIFY(!QGuiApplication::overrideCursor());  // the busy cursor is gone again
}

// Compares the complete page, byte for byte, for a conversion with no option touched. It fixes the
// starting colours, the empty title and the Shift_JIS charset. The two-byte characters pass
// through unchanged, and each line of the text comes out with "<br>" in front of its CR LF.
void tst_convert::writes_the_page_and_reports_the_end() {
    write_file(path("memo.txt"), "\x83\x81\x83\x82\r\nline two\r\n");
    edit("txt_text")->setText(path("memo.txt"));
    edit("txt_output")->setText(path("memo.htm"));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    // The count is checked before the first element is used: QCOMPARE returns from the test on a
    // mismatch, so an empty list is not indexed.
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], done_text, prompt_kind::ok_or_open_page, program_title);
    QCOMPARE(
        read_file(path("memo.htm")),
        html401_prologue +
            "<html lang=\"ja\">\r\n"
            "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
            "<title></title>\r\n"
            "<meta name=\"GENERATOR\" content=\"velmarch\">\r\n"
            "</head>\r\n"
            "<body bgcolor=\"#CCCC99\" text=\"#330033\" link=\"#003333\" vlink=\"#336666\" "
            "alink=\"#99FFFF\">\r\n"
            "\x83\x81\x83\x82<br>\r\nline two<br>\r\n"
            "</body>\r\n</html>\r\n");
}

// The columns tie the answer to the done prompt to its effects: which pages the opener is asked
// for, and how many prompts appear in total. Only the failing browser adds a second prompt.
void tst_convert::done_prompt_opens_the_page_data() {
    QTest::addColumn<prompt_answer>("answer");
    QTest::addColumn<bool>("opens");  // what the browser answers
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<int>("prompts");
    QTest::newRow("OK opens nothing") << prompt_answer::ok << true << QStringList{} << 1;
    QTest::newRow("ページを開く opens the page")
        << prompt_answer::open_page << true << QStringList{"memo.htm"} << 1;
    QTest::newRow("a browser that fails is reported")
        << prompt_answer::open_page << false << QStringList{"memo.htm"} << 2;
}

void tst_convert::done_prompt_opens_the_page() {
    QFETCH(prompt_answer, answer);
    QFETCH(bool, opens);
    QFETCH(QStringList, opened);
    QFETCH(int, prompts);
    write_file(path("memo.txt"), "text");
    edit("txt_text")->setText(path("memo.txt"));
    edit("txt_output")->setText(path("memo.htm"));
    QStringList asked;
    // The opener stands in for the browser and captures locals of this test by reference. It must
    // be reset to nullptr before the test returns, or a later call would reach variables that are
    // gone.
    page_opener_seam::open = [&](const QString& page) {
        // Keeps the bare file name, since the table cannot know the temporary folder.
        asked << QFileInfo(page).fileName();
        return opens;
    };
    prompt_seam::answer_next(answer);
    press_convert();
    page_opener_seam::open = nullptr;
    QCOMPARE(asked, opened);
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), prompts);
    QCOMPARE(shown[0].text, done_text);
    // The second prompt names the page by its full path, so the user can still open it by hand.
    if (prompts == 2) {
        NORVALE_CHECK_PROMPT(shown[1], page_not_opened_text.arg(path("memo.htm")),
                             prompt_kind::ok_only, program_title);
    }
}

// Checks the real message box, which the recorder hides from the other tests. prompt() blocks in
// its own event loop, so the checks are put in a timer beforehand and run inside that loop while
// the box is open.
void tst_convert::done_prompt_keeps_ok_the_default() {
    prompt_seam::end();  // the real message box
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // Waits for the box, since the timer may fire before it has become the active modal
        // window. The macros return from the lambda, not from the test, which is why the flag is
        // needed to tell that the checks were passed.
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QCOMPARE(box->text(), done_text);
        QCOMPARE(box->buttons().size(), 2);
        // QCOMPARE wants both sides of one type: defaultButton() gives a QPushButton pointer and
        // button() a QAbstractButton pointer.
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
        QStringList captions;
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        QVERIFY(captions.contains(QStringLiteral("ページを開く")));
        // Set before the key press, as that press closes the box and lets prompt() return.
        seen = true;
        QTest::keyClick(box, Qt::Key_Return);  // Enter: OK, as before
    });
    // If Enter chose the other button, the program would stop here at once. The return statement
    // gives the lambda the bool result that the seam expects.
    page_opener_seam::open = [](const QString&) {
        qFatal("Enter opened the page");
        return false;
    };
    QCOMPARE(window_->prompt(done_text, prompt_kind::ok_or_open_page), prompt_answer::ok);
    page_opener_seam::open = nullptr;
    QVERIFY(seen);
    // Puts back the recorder that init had started, so cleanup finds the state it has after other
    // tests.
    prompt_seam::begin();
}

// The boxes are examined in index order, and a label is recoloured as soon as its code passes. So
// boxes 0 and 1 have changed their labels by the time box 2 stops the command, and "zz" in box 3
// is not reached.
void tst_convert::bad_colour_stops_at_its_box() {
    write_file(path("in.txt"), "x");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    // Five characters and fewer: the boxes' own live preview leaves them alone, so what
    // the labels show afterwards is the command's doing.
    edit("txt_color(0)")->setText("FFF");
    // Codes shorter than six characters are legal. "00G00" below fails for its letter, not for its
    // length.
    edit("txt_color(1)")->setText("12");
    edit("txt_color(2)")->setText("00G00");
    edit("txt_color(3)")->setText("zz");
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], color_error_text, prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_color(2)"));
    // The expected numbers are the last two characters, the third and fourth, and the first two,
    // joined as text and read as hexadecimal. "FFF" gives "FF" + "F" + "FF", that is 0x0FFFFF, and
    // "12" gives "12" + "" + "12", that is 0x1212. A full code comes out with its pairs reversed,
    // so 003333 is 0x333300.
    QCOMPARE(back_color(child(w(), "lbl_color(0)")), 0x0FFFFF);
    QCOMPARE(back_color(child(w(), "lbl_color(4)")), 0x0FFFFF);    // background of all five
    QCOMPARE(fore_color(child(w(), "lbl_color(1)")), 0x001212);    // "12": head and tail
    QCOMPARE(fore_color(child(w(), "lbl_color(2)")), 0x00333300);  // kept its colour
    QCOMPARE(fore_color(child(w(), "lbl_color(3)")), 0x00666633);  // not examined
    QVERIFY(!QFile::exists(path("out.htm")));
}

// The code has to be checked as a whole, because it goes into an attribute of the body tag as
// typed. The raw string needs a delimiter of its own, since the markup contains a closing
// parenthesis followed by a quote, which would end a plain raw string.
void tst_convert::code_with_other_characters_stops_at_its_box_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    // Its first four and last two characters convert: only the rest would end up in the page.
    const QString markup = R"code(FFFF" onload="alert(1)" x="FF)code";
    // One row per box, so that a check left out for a single colour is noticed.
    for (int i = 0; i < 5; ++i)
        QTest::addRow("markup in box %d", i) << i << markup;
    // Of "1122g344" the colour of the label uses "11", "22" and "44"; the pair "g3" is the part it
    // skips.
    QTest::newRow("lower-case g in the unused middle") << 2 << "1122g344";
    // Here the space is the fourth character, so it falls in the middle pair that the colour does
    // use.
    QTest::newRow("space in the middle") << 3 << "CCC C99";
}

// Pressed as a screen reader does, with the focus left in the box: its own check on leaving
// never runs, so the command's check is all there is.
void tst_convert::code_with_other_characters_stops_at_its_box() {
    QFETCH(int, index);
    QFETCH(QString, code);
    write_file(path("in.txt"), "x");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    // The string made by qPrintable lives until the end of this statement, which is long enough
    // for the lookup of the box.
    QLineEdit* box = edit(qPrintable(QString("txt_color(%1)").arg(index)));
    box->setText(code);
    box->setFocus(Qt::TabFocusReason);
    // A click with no key or mouse event, as an activate action arrives.
    child<QPushButton>(w(), "cmd_exec")->click();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], color_error_text, prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), box);
    // The wrong code stays in the box, so the user can correct it and need not type it again.
    QCOMPARE(box->text(), code);
    QVERIFY(!QFile::exists(path("out.htm")));
}

// Codes that are too short are not padded or refused: "abc" reaches the page as "#abc" and an
// empty box as a bare "#". The single prompt is the done prompt, as the page has been written.
void tst_convert::short_and_empty_codes_pass_as_typed() {
    write_file(path("in.txt"), "x");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    edit("txt_color(0)")->setText("abc");
    edit("txt_color(1)")->setText("");
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    QVERIFY(read_file(path("out.htm")).contains("<body bgcolor=\"#abc\" text=\"#\" link="));
    QCOMPARE(fore_color(child(w(), "lbl_color(1)")), 0);  // an empty code shows black
}

// An input cannot be read for several reasons, and each has its own words. The star between the
// brackets is a placeholder that the test replaces with the path it typed, because the temporary
// folder is not known while the table is built.
void tst_convert::unreadable_input_stops_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");  // empty: the command's own words for a missing text
    const QString cannot_read = QStringLiteral("テキストファイル「*」を読み込めませんでした。\r\n");
    QTest::newRow("missing file") << "missing.txt" << QString();
    QTest::newRow("empty path") << "" << QString();
    QTest::newRow("folder") << "."
                            << cannot_read + "フォルダなど、ふつうのファイルではないようです。";
    // An absolute path, used as it stands. It is refused with the same words as a folder, without
    // being read to an end.
    QTest::newRow("endless kernel file")
        << "/proc/self/pagemap" << cannot_read + "フォルダなど、ふつうのファイルではないようです。";
    // Linux takes paths of up to 4096 bytes. The test also puts the temporary folder in front, so
    // the 4100 characters are over the limit wherever that folder is.
    QTest::newRow("path longer than the system takes")
        << QString(4100, u'a')
        << cannot_read + "フォルダとファイル名を合わせたパスが長すぎるようです。";
    if (geteuid() != 0) {  // root reads every file
        QTest::newRow("no permission")
            << "locked.txt" << cannot_read + "ファイルを開く権限がないようです。";
    }
}

// Whatever the reason, the outcome is the same: one prompt, the focus in the input box and no
// page.
void tst_convert::unreadable_input_stops() {
    QFETCH(QString, input);
    QFETCH(QString, text);
    write_file(path("locked.txt"), "secret");
    // An empty permission set takes reading away from the owner too. The file can still be deleted
    // with its folder, as that depends on the rights of the folder.
    QFile::setPermissions(path("locked.txt"), {});
    // Empty and absolute inputs bypass path(), which would turn the first into the folder and the
    // second into an empty string.
    const QString typed = input.isEmpty() || input.startsWith('/') ? input : path(input);
    edit("txt_text")->setText(typed);
    edit("txt_output")->setText(path("out.htm"));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    // Does nothing to an empty text, which then selects the prompt for a missing file below.
    text.replace(QStringLiteral("「*」"), "「" + typed + "」");
    NORVALE_CHECK_PROMPT(shown[0], text.isEmpty() ? input_missing_text : text, prompt_kind::ok_only,
                         program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_text"));
    QVERIFY(!QFile::exists(path("out.htm")));
}

void tst_convert::existing_output_asks_data() {
    QTest::addColumn<prompt_answer>("answer");
    QTest::newRow("no keeps the file") << prompt_answer::no;
    QTest::newRow("yes replaces it") << prompt_answer::yes;
}

// The old page must not be touched before the question is answered, so "no" leaves it byte for
// byte and puts the focus in the output box, ready for another name.
void tst_convert::existing_output_asks() {
    QFETCH(prompt_answer, answer);
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    prompt_seam::answer_next(answer);
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    NORVALE_CHECK_PROMPT(shown[0], overwrite_text, prompt_kind::yes_no, overwrite_title_text);
    if (answer == prompt_answer::no) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(read_file(path("out.htm")), QByteArray("old"));
        QCOMPARE(QApplication::focusWidget(), edit("txt_output"));
    } else {
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, done_text);
        // The text has no line break at its end, yet its last line is closed with "<br>" and CR LF
        // like the others.
        QVERIFY(read_file(path("out.htm")).contains("new<br>\r\n</body>"));
    }
}

// The three names lead to one file. Comparing the paths finds the first, resolving links finds the
// second, but a hard link has a path of its own and is found only by the identity of the file.
void tst_convert::output_naming_the_input_stops_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("same path") << "memo.txt";
    QTest::newRow("symbolic link to the text") << "link.htm";
    QTest::newRow("second name of the text") << "hard.htm";
}

void tst_convert::output_naming_the_input_stops() {
    QFETCH(QString, output);
    write_file(path("memo.txt"), "text\r\n");
    // Both links are made for each row, and the output column picks the name that is typed.
    QVERIFY(QFile::link(path("memo.txt"), path("link.htm")));
    // The system call takes bytes, so the names go through encodeName, the encoding Qt itself uses
    // for file names; 0 means success.
    QCOMPARE(::link(QFile::encodeName(path("memo.txt")).constData(),
                    QFile::encodeName(path("hard.htm")).constData()),
             0);
    edit("txt_text")->setText(path("memo.txt"));
    edit("txt_output")->setText(path(output));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);  // no overwrite question: the text is never replaced
    NORVALE_CHECK_PROMPT(shown[0], output_is_input_text, prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_output"));
    QCOMPARE(read_file(path("memo.txt")), QByteArray("text\r\n"));
}

void tst_convert::another_users_link_is_not_followed_data() {
    QTest::addColumn<bool>("target_exists");
    QTest::newRow("to the user's file") << true;
    QTest::newRow("dangling") << false;
}

// In a folder everyone may write to, with the sticky bit, as /tmp is.
void tst_convert::another_users_link_is_not_followed() {
    QFETCH(bool, target_exists);
    // The link must belong to somebody else, and changing the owner of a file takes root, so for
    // other users the case is skipped and not failed.
    if (geteuid() != 0) QSKIP("only root can give a link away");
    write_file(path("in.txt"), "new");
    if (target_exists) write_file(path("mine.htm"), "my own file");
    QVERIFY(QDir(dir_->path()).mkdir("shared"));
    const QByteArray link = QFile::encodeName(path("shared/page.htm"));
    QCOMPARE(::symlink(QFile::encodeName(path("mine.htm")).constData(), link.constData()), 0);
    // lchown changes the owner of the link itself; chown would follow it to the file it points at.
    QCOMPARE(::lchown(link.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(path("shared")).constData(), 01777), 0);
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("shared/page.htm"));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);  // refused before the overwrite question
    NORVALE_CHECK_PROMPT(shown[0],
                         "書き出しファイル「" + path("shared/page.htm") +
                             "」に書き込めませんでした。\r\n「" + path("shared/page.htm") +
                             "」はほかのユーザーのリンクで、「" + path("mine.htm") +
                             "」を指しています。だれでも書き込めるフォルダにあるリンクなので、"
                             "たどらずに止めました。何も書き込んでいません。",
                         prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_output"));
    // In the dangling case the target must still be missing: opening the link for writing would
    // have created it.
    QCOMPARE(read_file(path("mine.htm")), target_exists ? "my own file" : "<missing>");
}

// The table covers where the title comes from, the first line or the title box, and whether spaces
// around it go. It has rows with ASCII spaces, with the two-byte ideographic space 81 40, and with
// an empty file, which is converted like any other.
void tst_convert::title_choice_data() {
    QTest::addColumn<bool>("first_line");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("title");
    const QByteArray spaced = "  word \r\nrest\r\n";
    QTest::newRow("first line trimmed") << true << true << spaced << "" << QByteArray("word");
    QTest::newRow("first line as it stands")
        << true << false << spaced << "" << QByteArray("  word ");
    QTest::newRow("ideographic spaces trimmed")
        << true << true << QByteArray("\x81\x40 \x83\x81\x81\x40\r\n") << ""
        << QByteArray("\x83\x81");
    // The character é is not in the code page of the page, so it becomes the reference &#233;. The
    // "&" stays as typed, because the option that shows markup as text is off.
    QTest::newRow("typed title, first line still in the body")
        << false << true << spaced << "メモ & é" << QByteArray("\x83\x81\x83\x82 & &#233;");
    QTest::newRow("empty file gives an empty title")
        << true << true << QByteArray() << "" << QByteArray();
}

void tst_convert::title_choice() {
    QFETCH(bool, first_line);
    QFETCH(bool, trim);
    QFETCH(QByteArray, text);
    QFETCH(QString, typed);
    QFETCH(QByteArray, title);
    write_file(path("in.txt"), text);
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    edit("txt_title")->setText(typed);
    window_->set_title_checks(first_line, trim);
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    const QByteArray page = read_file(path("out.htm"));
    QCOMPARE(title_line(page), title);
    // Trimming is for the title alone: the body still has the first line with its spaces, as in "
    // word <br>". The empty file has no first line to look for.
    if (!text.isEmpty()) QVERIFY(page.contains(text.left(text.indexOf('\r')) + "<br>\r\n"));
}

// With the option on, <, > and & are escaped in title and body alike, so "&copy;" becomes
// "&amp;copy;" and is shown as written. The reference made for é keeps its own "&": the result is
// "&#233;", not "&amp;#233;".
void tst_convert::markup_check_shows_the_text_as_written_data() {
    QTest::addColumn<bool>("as_text");
    QTest::addColumn<bool>("first_line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("typed title, as text")
        << true << false << "<b> & é" << QByteArray("&lt;b&gt; &amp; &#233;")
        << QByteArray("#include &lt;stdio.h&gt; &amp;copy;<br>\r\n");
    QTest::newRow("first line, as text")
        << true << true << "" << QByteArray("#include &lt;stdio.h&gt; &amp;copy;")
        << QByteArray("#include &lt;stdio.h&gt; &amp;copy;<br>\r\n");
    QTest::newRow("unchecked: markup, as before")
        << false << false << "<b> & é" << QByteArray("<b> & &#233;")
        << QByteArray("#include <stdio.h> &copy;<br>\r\n");
}

void tst_convert::markup_check_shows_the_text_as_written() {
    QFETCH(bool, as_text);
    QFETCH(bool, first_line);
    QFETCH(QString, typed);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, body);
    write_file(path("in.txt"), "#include <stdio.h> &copy;\r\n");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    edit("txt_title")->setText(typed);
    window_->set_title_checks(first_line, false);
    // The starting state is checked before the click, which toggles the box; a box that started
    // checked would turn the meaning of the rows round.
    auto* check = child<QCheckBox>(w(), "chk_markup");
    QCOMPARE(check->isChecked(), false);  // off unless asked for
    if (as_text) check->click();
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    const QByteArray page = read_file(path("out.htm"));
    QCOMPARE(title_line(page), title);
    // The line break in front makes sure that the line begins with the expected bytes and nothing
    // stands before them.
    QVERIFY2(page.contains("\r\n" + body), page.constData());
}

// The second sentence of the done prompt depends on how surely the encoding was found. Text that
// reads without doubt gets the plain prompt.
void tst_convert::done_prompt_tells_of_unreadable_parts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("clean text") << QByteArray("\x83\x81\x83\x82\r\n") << done_text;
    // 0x83 starts a two-byte character, but 0x20 cannot be its second byte, so no character can be
    // made of the two.
    QTest::newRow("a byte no encoding reads")
        << QByteArray("\x83\x81\x83\x20\r\n")
        << done_text + "\r\nただし、文字コードを判別できない部分がありました。";
    // C3 DE B0 C0 can be four single-byte katakana in Shift_JIS or two pairs in EUC-JP. Nothing in
    // the text decides between them, so the prompt says which reading was used.
    QTest::newRow("half-width katakana that are also euc-jp kanji")
        << QByteArray("\xC3\xDE\xB0\xC0\r\n")
        << done_text + "\r\nただし、文字コードがはっきりしないため、シフトJISとして読みました。";
    // One control character among text gives no warning and does not make the file count as
    // binary. The row "control bytes" in the table of refused files has eight of them in twelve
    // bytes.
    QTest::newRow("a stray control character")
        << QByteArray("\x83\x81\x07\x83\x82\r\n") << done_text;
}

// Lists what a browser would swallow and what it would show, by HTML type. The prompt quotes just
// the first such place with its line number and names the option that would show it.
void tst_convert::done_prompt_points_at_hidden_markup_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("flavour");  // the HTMLタイプ option: 0 HTML 4.01, 1 XHTML, 2 HTML5
    QTest::addColumn<bool>("as_text");
    QTest::addColumn<QString>("prompt");
    // The line number is filled in first and the quoted place last, so a percent sign in the
    // quoted text would not be taken for a place to fill.
    auto tag = [](int line, const QString& place) {
        return done_text +
               QStringLiteral(
                   "\r\nただし、%1行目の「%2」はタグとみなされ、ページには表示されません。"
                   "「<、>、& を文字として表示する」を選ぶと、そのまま表示されます。")
                   .arg(line)
                   .arg(place);
    };
    const QByteArray eleven = QByteArray("line\r\n").repeated(11);
    QTest::newRow("mail address on line 12")
        << eleven + "\x98\x41\x97\x8D\x90\xE6 <info@example.jp>\r\n"
        << 0 << false << tag(12, "<info@example.jp>");
    QTest::newRow("include in a program, lf breaks")
        << QByteArray("/* x */\n#include <stdio.h>\nint main;\n") << 0 << false
        << tag(2, "<stdio.h>");
    QTest::newRow("closing tag of no element, cr breaks")
        << QByteArray("a\rb\r</note>") << 2 << false << tag(3, "</note>");
    // Element names in XHTML are lower case and case matters there. The closing tag is as unknown
    // as the opening one, but the prompt names the first.
    QTest::newRow("upper case is no xhtml element")
        << QByteArray("<B>bold</B>\r\n") << 1 << false << tag(1, "<B>");
    // A reference ends in a semicolon and "&T" has none, so this prompt speaks of a reference that
    // is not shown correctly, not of a hidden tag.
    QTest::newRow("xhtml, & that starts no reference")
        << QByteArray("AT&T\r\n") << 1 << false
        << done_text +
               "\r\nただし、1行目の「&T」は文字参照とみなされ、ページには正しく表示されません。"
               "「<、>、& を文字として表示する」を選ぶと、そのまま表示されます。";
    QTest::newRow("real tags")
        << QByteArray("<b>x</b> <a href=\"a.htm\">y</a> <font color=red>z</font><br>\r\n") << 0
        << false << done_text;
    QTest::newRow("xhtml references")
        << QByteArray("&amp; &#233; &#x3042; <br />\r\n") << 1 << false << done_text;
    // A tag name has to start with a letter, so a "<" before a space or a digit is plain text and
    // needs no warning.
    QTest::newRow("a < before a space or a digit shows")
        << QByteArray("a < b, 1<2\r\n") << 0 << false << done_text;
    QTest::newRow("comments") << QByteArray("<!-- note -->\r\n") << 0 << false << done_text;
    QTest::newRow("shown as text") << QByteArray("<info@example.jp>\r\n") << 0 << true << done_text;
}

// Clicks the type even when it is chosen already, which changes nothing for a radio button. The
// check box is clicked only when its state differs, because a click there toggles it.
void tst_convert::done_prompt_points_at_hidden_markup() {
    QFETCH(QByteArray, text);
    QFETCH(int, flavour);
    QFETCH(bool, as_text);
    QFETCH(QString, prompt);
    write_file(path("in.txt"), text);
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    child<QRadioButton>(w(), QString("chk_htmlmode(%1)").arg(flavour).toLatin1())->click();
    auto* check = child<QCheckBox>(w(), "chk_markup");
    if (check->isChecked() != as_text) check->click();
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], prompt, prompt_kind::ok_or_open_page, program_title);
}

// Some rows are known by the signature at their start, others by the bytes themselves. The PDF row
// holds no NUL and no control byte except line feeds, so counting such bytes would not find it.
void tst_convert::files_that_are_not_texts_are_refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the block contains a NUL, at which a plain literal would be cut
    // off. Repeated 16 times, it makes 64 bytes.
    const QByteArray padding = QByteArray("\x01\x00\x10\x20", 4).repeated(16);
    QTest::newRow("png") << "\x89PNG\r\n\x1A\n" + padding;
    QTest::newRow("jpeg") << "\xFF\xD8\xFF\xE0" + padding;
    QTest::newRow("pdf") << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n" + QByteArray("1 0 obj\n");
    // The literal is split after "\x7F" because a hexadecimal escape takes in all the hex digits
    // that follow, and the E of "ELF" is one.
    QTest::newRow("elf program") << "\x7F"
                                    "ELF\x02\x01\x01" +
                                        padding;
    QTest::newRow("gzip") << "\x1F\x8B\x08\x00" + padding;
    QTest::newRow("zip") << "PK\x03\x04\x14\x00" + padding;
    // The explicit length of 10 keeps the NUL bytes, and the two last bytes, in the array.
    QTest::newRow("nul bytes in no utf-16") << QByteArray("ab\0\0\0cd\0\xFF\x81", 10);
    QTest::newRow("control bytes") << QByteArray("\x01\x02\x03\x04\x05\x06text\x10\x11");
}

// The old page is there on purpose: a single prompt shows that the refusal comes before the
// overwrite question, and the page keeps its bytes.
void tst_convert::files_that_are_not_texts_are_refused() {
    QFETCH(QByteArray, bytes);
    write_file(path("in.txt"), bytes);
    write_file(path("out.htm"), "old");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], "「" + path("in.txt") + "」はテキストファイルではないようです。",
                         prompt_kind::ok_only, program_title);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old"));
    QCOMPARE(QApplication::focusWidget(), edit("txt_text"));
}

// A doubt about the encoding is a remark on the done prompt and does not stop the conversion. The
// input rows end in CR LF, which is cut off before the line is looked for in the page with its
// "<br>".
void tst_convert::done_prompt_tells_of_unreadable_parts() {
    QFETCH(QByteArray, text);
    QFETCH(QString, prompt);
    write_file(path("in.txt"), text);
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], prompt, prompt_kind::ok_or_open_page, program_title);
    // The page is written all the same, the bytes as they stand.
    QVERIFY(read_file(path("out.htm")).contains(text.chopped(2) + "<br>\r\n"));
}

// The second choice in both groups gives an XHTML page with the text in a pre block. The lines
// there have no "<br>", and the bare LF of the input comes out as CR LF, with one added after the
// last line.
void tst_convert::options_choose_flavour_and_breaks() {
    write_file(path("in.txt"), "a\nb");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    child<QRadioButton>(w(), "chk_htmlmode(1)")->click();
    child<QRadioButton>(w(), "chk_br(1)")->click();
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    const QByteArray page = read_file(path("out.htm"));
    QVERIFY(page.startsWith("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"));
    QVERIFY(page.endsWith("<pre>\r\na\r\nb\r\n</pre></body>\r\n</html>\r\n"));
}

// Three options work together here. With markup shown as text, the "&" of the title is escaped,
// but the ruby tags that the program makes itself are not. The bytes 81 62 open the base text, and
// 81 73 and 81 74 enclose its reading; none of these marks is left in the page.
void tst_convert::html5_and_ruby_reach_the_page() {
    // A code page 932 text with a ruby in its first line, a typed title the code page lacks.
    write_file(path("in.txt"), "\x81\x62\x8A\xBF\x8E\x9A\x81\x73\x82\xA9\x82\xF1\x82\xB6\x81\x74");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    edit("txt_title")->setText(QStringLiteral("é & ☃"));
    child<QRadioButton>(w(), "chk_htmlmode(2)")->click();
    child<QCheckBox>(w(), "chk_ruby")->click();
    child<QCheckBox>(w(), "chk_markup")->click();
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    // Read as UTF-8, unlike the Shift_JIS pages of the other types, which is why the typed title
    // keeps its characters and needs no references for them.
    const QString page = QString::fromUtf8(read_file(path("out.htm")));
    QVERIFY(page.startsWith("<!DOCTYPE html>\r\n<html lang=\"ja\">\r\n"));
    QVERIFY(page.contains("<title>é &amp; ☃</title>"));
    QVERIFY(page.contains("<ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby><br>\r\n"));
}

void tst_convert::write_failure_is_reported_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");
    // No file stood at either path, so no word of one being kept.
    QTest::newRow("missing folder") << "none/out.htm"
                                    << "保存先のフォルダが見つからないようです。";
    // The output path is itself a folder. It exists, but the test expects no overwrite question
    // for it.
    QTest::newRow("folder in the way") << "sub"
                                       << "フォルダなど、ふつうのファイルではないようです。";
    // 300 characters are more than the 255 bytes that Linux file systems usually allow for one
    // name, while the path as a whole is still short enough.
    QTest::newRow("name too long") << QString(300, 'n') << "ファイル名が長すぎるようです。";
}

void tst_convert::write_failure_is_reported() {
    QFETCH(QString, output);
    QFETCH(QString, reason);
    write_file(path("in.txt"), "x");
    // Made for each row, although only "folder in the way" uses it as the output.
    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path(output));
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);  // no done prompt after a failure
    NORVALE_CHECK_PROMPT(
        shown[0], "書き出しファイル「" + path(output) + "」に書き込めませんでした。\r\n" + reason,
        prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_output"));
}

// The text is read twice when its first line becomes the title. It is there for the first reading
// and gone for the second, so the failure comes up during the work and not in the check at the
// start. The prompt therefore names the file and is not the plain one for a missing text.
void tst_convert::a_text_gone_before_the_page_is_told_at_its_box() {
    write_file(path("in.txt"), "first\r\nsecond\r\n");
    edit("txt_text")->setText(path("in.txt"));
    edit("txt_output")->setText(path("out.htm"));
    // Removed once its first line has been read for the title: the page's own reading
    // finds nothing.
    window_->set_title_checks(true, false);
    // The hook may run more than once; removing a file that has gone just returns false.
    window_->work_seams.after_chunk = [this] { QFile::remove(path("in.txt")); };
    press_convert();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0],
                         "テキストファイル「" + path("in.txt") +
                             "」を読み込めませんでした。\r\nファイルが見つからないようです。",
                         prompt_kind::ok_only, program_title);
    QCOMPARE(QApplication::focusWidget(), edit("txt_text"));
    QVERIFY(!QFile::exists(path("out.htm")));
}

// Compares the wording for failures that are hard to bring about in a test, such as a full disk.
// The text is put together from the role of the file, the reason, and a last sentence on what
// became of the old file.
void tst_convert::failure_texts_data() {
    QTest::addColumn<file_error>("error");
    QTest::addColumn<QString>("text");
    const QString out = "書き出しファイル「/d/out.htm」に書き込めませんでした。\r\n";
    const QString kept = "\r\n元のファイルはそのまま残っています。";
    // The braces fill file_error by position, so a field added or moved in that type affects this
    // lambda and the rows that spell it out. The default state is "unchanged", for which the
    // sentence on the kept file is expected.
    auto output = [](file_reason reason, old_file old = old_file::unchanged) {
        return file_error{file_role::output, reason, "/d/out.htm", old, {}, {}};
    };
    QTest::newRow("name too long")
        << output(file_reason::name_too_long) << out + "ファイル名が長すぎるようです。" + kept;
    QTest::newRow("read-only file system")
        << output(file_reason::read_only) << out + "保存先が読み取り専用のようです。" + kept;
    QTest::newRow("no permission")
        << output(file_reason::no_permission) << out + "書き込む権限がないようです。" + kept;
    QTest::newRow("disk full") << output(file_reason::disk_full)
                               << out + "ディスクの空きが足りないようです。" + kept;
    QTest::newRow("file too large") << output(file_reason::file_too_large)
                                    << out + "ファイルが大きすぎて書き込めないようです。" + kept;
    QTest::newRow("i/o error") << output(file_reason::io_error)
                               << out + "ディスクの読み書きでエラーが起きたようです。" + kept;
    QTest::newRow("other write failure")
        << output(file_reason::cannot_write) << out + "書き込みの途中で失敗しました。" + kept;
    QTest::newRow("path too long")
        << output(file_reason::path_too_long)
        << out + "フォルダとファイル名を合わせたパスが長すぎるようです。" + kept;
    QTest::newRow("another writer")
        << output(file_reason::busy)
        << out +
               "ほかのプログラムが同じファイルに書き込んでいるところのようです。"
               "しばらくしてからもう一度お試しください。" +
               kept;
    // A named work folder puts an extra sentence before the reason, so the user frees space in the
    // right place and not where the page is saved.
    file_error in_temp = output(file_reason::disk_full);
    in_temp.work_folder = "/tmp";
    QTest::newRow("fault of the temporary folder")
        << in_temp
        << out + "作業用のフォルダ「/tmp」で問題が起きました。ディスクの空きが足りないようです。" +
               kept;
    // Without an old file there is nothing to reassure the user about, so the text ends after the
    // reason.
    QTest::newRow("no old file") << output(file_reason::disk_full, old_file::none)
                                 << out + "ディスクの空きが足りないようです。";
    // The old file could not be put back, so the usual last sentence would be untrue. It gives way
    // to one that names the place where the old contents are.
    file_error lost = output(file_reason::disk_full, old_file::lost);
    lost.kept_at = "/tmp/out.htm.norvale-AbC123";
    QTest::newRow("old file lost")
        << lost
        << out +
               "ディスクの空きが足りないようです。\r\n"
               "元のファイルを元に戻せませんでした。元の内容は「/tmp/out.htm.norvale-AbC123」に"
               "残っています。";
    // Input failures have no sentence on a kept file. This reason brings its own remark that the
    // output has not been changed.
    QTest::newRow("text that keeps growing")
        << file_error{file_role::input,
                      file_reason::kept_growing,
                      "/d/in.txt",
                      old_file::none,
                      {},
                      {}}
        << "テキストファイル「/d/in.txt」を読み込めませんでした。\r\n"
           "読み込んでいるあいだも大きくなり続けているので、読み込みを止めました。"
           "書き出しファイルは変更していません。";
    // The replacement character U+FFFD stands where the name could not be decoded, so the prompt
    // can still show the rest of it.
    QTest::newRow("name that is not utf-8")
        << file_error{file_role::input,
                      file_reason::name_unreadable,
                      "/d/\uFFFD.txt",
                      old_file::none,
                      {},
                      {}}
        << "テキストファイル「/d/\uFFFD.txt」を読み込めませんでした。\r\n"
           "ファイル名に文字として読めない部分があるため、開けないようです。"
           "ファイル名を変えてからお試しください。";
    QTest::newRow("input") << file_error{file_role::input,
                                         file_reason::read_failed,
                                         "/d/in.txt",
                                         old_file::none,
                                         {},
                                         {}}
                           << "テキストファイル「/d/"
                              "in.txt」を読み込めませんでした。\r\n読み込みの途中で失敗しました。";
    QTest::newRow("settings, first save")
        << file_error{file_role::settings,
                      file_reason::read_only,
                      "/p/norvale.ini",
                      old_file::none,
                      {},
                      {}}
        << "設定ファイル「/p/norvale.ini」を保存できませんでした。\r\n"
           "保存先が読み取り専用のようです。";
}

void tst_convert::failure_texts() {
    QFETCH(file_error, error);
    QFETCH(QString, text);
    QCOMPARE(file_error_text(error), text);
}

// Spaces go from both ends, and the ones between words stay. The two-byte text has to be read from
// its start to know where characters begin: a look at just the last two bytes of 88 81 40 would
// find 81 40 and cut a kanji in half.
void tst_convert::trim_title_spaces_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::newRow("ascii spaces") << QByteArray("  a b  ") << QByteArray("a b");
    QTest::newRow("only spaces") << QByteArray(" \x81\x40 ") << QByteArray();
    QTest::newRow("tab is not a space") << QByteArray("\ta\t") << QByteArray("\ta\t");
    // 0x88 0x81 is one kanji; the 0x40 after it is "@", not half an ideographic space.
    QTest::newRow("kanji then at sign") << QByteArray("\x88\x81\x40") << QByteArray("\x88\x81\x40");
    // The space here is not at the end, because a byte follows it, even though that byte is half a
    // character.
    QTest::newRow("lone lead byte at the end") << QByteArray("a \x81") << QByteArray("a \x81");
}

void tst_convert::trim_title_spaces() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(norvale::trim_title_spaces(line), trimmed);
}

// The folder has to match the XDG_STATE_HOME set in init. The note beside the backup holds the
// path of the page in file name bytes and the figure 8, which equals the length of "old page", so
// the two should change together. A failure is returned as an empty string and checked by the
// caller, as QVERIFY cannot return from a function that gives a QString.
QString tst_convert::leave_half_written(const QString& page) {
    const QString folder = path("state/norvale/backup");
    if (!QDir().mkpath(folder)) return {};
    const QString backup = folder + u'/' + QFileInfo(page).fileName() + ".norvale-backup-Ab12Cd";
    write_file(page, "new page, torn");
    write_file(backup, "old page");
    write_file(backup + ".page", QFile::encodeName(page) + "\n8\n");
    return backup;
}

// When converting, the page ends up with the new text after either answer; what differs is whether
// the backup is still there. At the start the answer decides the contents too.
void tst_convert::left_half_written_page_is_offered_data() {
    QTest::addColumn<bool>("converting");  // told at a conversion to the page, not at the start
    QTest::addColumn<prompt_answer>("answer");
    QTest::addColumn<QByteArray>("page");  // what the page holds afterwards
    QTest::addColumn<bool>("backup_kept");
    QTest::newRow("at the start, はい")
        << false << prompt_answer::yes << QByteArray("old page") << false;
    QTest::newRow("at the start, いいえ")
        << false << prompt_answer::no << QByteArray("new page, torn") << true;
    QTest::newRow("converting to it, はい")
        << true << prompt_answer::yes << QByteArray("new text<br>") << false;
    QTest::newRow("converting to it, いいえ")
        << true << prompt_answer::no << QByteArray("new text<br>") << true;
}

void tst_convert::left_half_written_page_is_offered() {
    QFETCH(bool, converting);
    QFETCH(prompt_answer, answer);
    QFETCH(QByteArray, page);
    QFETCH(bool, backup_kept);
    const QString backup = leave_half_written(path("out.htm"));
    QVERIFY(!backup.isEmpty());
    const QString question = left_half_written_text.arg(path("out.htm"), backup);
    // Answers are queued in the order of the questions: the one about the backup comes before the
    // one about overwriting.
    prompt_seam::answer_next(answer);
    if (converting) {
        write_file(path("memo.txt"), "new text");
        edit("txt_text")->setText(path("memo.txt"));
        edit("txt_output")->setText(path("out.htm"));
        prompt_seam::answer_next(prompt_answer::yes);  // over the page, once asked
        press_convert();
    } else {
        // The backup was made after init had loaded the window, so the question is raised by
        // calling for it directly.
        window_->offer_left_backups();
    }
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QVERIFY2(!shown.isEmpty(), "nothing asked");
    NORVALE_CHECK_PROMPT(shown[0], question, prompt_kind::yes_no, left_half_written_title_text);
    // Index of the next prompt to check. "Yes" adds the put back message and moves it to 2, so
    // converting gives 4 prompts in total and the start gives 2; with "no" it stays at 1, for 3
    // and 1.
    qsizetype next = 1;
    if (answer == prompt_answer::yes) {
        QVERIFY(shown.size() > next);
        NORVALE_CHECK_PROMPT(shown[next], put_back_done_text.arg(path("out.htm")),
                             prompt_kind::ok_only, program_title);
        ++next;
    }
    if (converting) {
        QCOMPARE(shown.size(), next + 2);
        // Putting the old page back does not replace the overwrite question, since the page exists
        // after either answer.
        NORVALE_CHECK_PROMPT(shown[next], overwrite_text, prompt_kind::yes_no,
                             overwrite_title_text);
        QCOMPARE(shown[next + 1].text, done_text);
    } else {
        QCOMPARE(shown.size(), next);
    }
    // Looks for a part and not for equality, because a converted page has its head and body tags
    // around the text.
    QVERIFY2(read_file(path("out.htm")).contains(page), read_file(path("out.htm")).constData());
    QCOMPARE(QFileInfo::exists(backup), backup_kept);
    // The backup and its note go or stay together.
    QCOMPARE(QFileInfo::exists(backup + ".page"), backup_kept);

    // Kept: asked again next time; gone: never again. A conversion to another page asks
    // nothing about this one.
    write_file(path("memo.txt"), "new text");
    edit("txt_text")->setText(path("memo.txt"));
    edit("txt_output")->setText(path("other.htm"));
    press_convert();
    QCOMPARE(prompt_seam::take_shown().size(), 1);  // its done prompt
    // Queued only where a question is expected, so no unused answer is left over.
    if (backup_kept) prompt_seam::answer_next(prompt_answer::no);
    window_->offer_left_backups();
    const QList<shown_prompt> again = prompt_seam::take_shown();
    QCOMPARE(again.size(), backup_kept ? 1 : 0);
    if (backup_kept) QCOMPARE(again[0].text, question);
}

// The folder is needed for a moment, so that the page can be written, and is then removed. The
// backup lies under the state folder and is not touched by that. After the failure it must still
// hold the old page, as it is the last copy.
void tst_convert::failed_put_back_is_told() {
    // The page's folder has gone since: the old page cannot go back, and stays in the backup.
    QVERIFY(QDir().mkpath(path("gone")));
    const QString backup = leave_half_written(path("gone/out.htm"));
    QVERIFY(!backup.isEmpty());
    QVERIFY(QDir(path("gone")).removeRecursively());
    prompt_seam::answer_next(prompt_answer::yes);
    window_->offer_left_backups();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, left_half_written_text.arg(path("gone/out.htm"), backup));
    NORVALE_CHECK_PROMPT(shown[1], put_back_failed_text.arg(path("gone/out.htm"), backup),
                         prompt_kind::ok_only, program_title);
    QCOMPARE(read_file(backup), QByteArray("old page"));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_convert)
#include "tst_convert.moc"
