// Several texts dropped on the window: one question, each text into the page beside it,
// one progress dialog, and one prompt at the end that names every text that went wrong.
#include "gui_fixture.h"
#include "ui/frm_main.h"
#include "ui/program_identity.h"
#include "ui/work_dialog.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace norvale;
using namespace norvale::testing;

namespace {
const QString title = QStringLiteral("どうする？");

// Looks for the dialog afresh at each call and gives null while none is visible, so it can be
// polled before the dialog appears.
work_dialog* progress_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<work_dialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}
}  // namespace

class tst_set_drop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dropped_texts_become_pages_data();
    void dropped_texts_become_pages();
    void one_local_file_among_links_fills_the_boxes();
    void several_chosen_with_browse_become_pages();

private:
    frm_main* w() { return window_.get(); }
    QString path(const QString& name) const { return dir_->filePath(name); }

    // The window works on files in the folder, so cleanup() destroys it first. The folder stays
    // until the next init() replaces it, which deletes the old one with its files.
    std::unique_ptr<frm_main> window_;
    std::unique_ptr<QTemporaryDir> dir_;
    QTimer watch_;
    // Set on the GUI thread and read by the thread doing the conversion, hence atomic. While it is
    // false, a held conversion goes on waiting.
    std::atomic<bool> released_{false};
};

// Starts capturing prompts before the window is made, then gives each row a new folder and window,
// so that no page or box text carries over from the row before.
void tst_set_drop::init() {
    prompt_seam::begin();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = std::make_unique<frm_main>();
    window_->load();
    QVERIFY(show_active(w()));
    released_ = false;
    write_file(path("a.txt"), "\x83\x81\x83\x82\r\n");
    write_file(path("b.txt"), "second\r\n");
    write_file(path("c.txt"), "third\r\n");
    // 83 opens a two-byte character in code page 932, but 20 cannot be its second byte, and the
    // pair is not valid UTF-8 either.
    write_file(path("bad.txt"), "\x83\x81\x83\x20\r\n");  // a byte no encoding reads
}

// The order matters, also after a test that failed halfway. The timer is disconnected first
// because its handler refers to a local variable of the finished test. Then the held work is
// released, as it would otherwise wait for ever, and the window goes once no worker is running.
void tst_set_drop::cleanup() {
    watch_.stop();
    watch_.disconnect();
    released_ = true;
    QTRY_COMPARE_WITH_TIMEOUT(w()->workers_running(), 0, 30000);
    window_.reset();
    end_gui_test();
}

void tst_set_drop::dropped_texts_become_pages_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("old_pages");  // there before the drop, holding "old page"
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>(
        "cancel_once");  // reading is held and cancelled once this page is there
    // Cancel comes instead while the next page is being saved, and that save lasts well
    // beyond the window's wait for a stop to be answered.
    QTest::addColumn<bool>("in_save");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("end");  // %dir%: the folder of the texts
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("absent");

    const QString three_new =
        QStringLiteral("3 個のテキストをそれぞれHTMLにします。\r\nよろしいですか？");
    const QString three_one_old = QStringLiteral(
        "3 個のテキストをそれぞれHTMLにします。\r\nそのうち 1 "
        "個は、すでにあるページを置き換えます。"
        "\r\nよろしいですか？");
    QTest::newRow("all new pages")
        << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{} << true << QString() << false
        << three_new << QStringLiteral("3 個のテキストのうち、3 個のページを書き出しました。")
        << QStringList{"a.htm", "b.htm", "c.htm"} << QStringList{};
    QTest::newRow("some pages there already")
        << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"b.htm"} << true << QString()
        << false << three_one_old
        << QStringLiteral("3 個のテキストのうち、3 個のページを書き出しました。")
        << QStringList{"a.htm", "b.htm", "c.htm"} << QStringList{};
    // A refusal brings no closing prompt, so the end text is empty. Neither old page is listed as
    // written, so both must still hold their old content.
    QTest::newRow("no converts nothing")
        << QStringList{"a.txt", "b.txt"} << QStringList{"a.htm", "b.htm"} << false << QString()
        << false
        << QStringLiteral(
               "2 個のテキストをそれぞれHTMLにします。\r\nそのうち 2 個は、すでにあるページを"
               "置き換えます。\r\nよろしいですか？")
        << QString() << QStringList{} << QStringList{};
    // Work is held once a.htm exists, which is during b.txt. The page b.htm is not among the
    // written ones, so its old content has to survive the cancel.
    QTest::newRow("cancel midway keeps the page being written and starts no other")
        << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"b.htm"} << true << "a.htm"
        << false << three_one_old
        << QStringLiteral(
               "途中で中止しました。3 個のテキストのうち、1 個のページを書き出しました。")
        << QStringList{"a.htm"} << QStringList{"c.htm"};
    QTest::newRow("cancel midway tries no later text, not even one that would fail")
        << QStringList{"a.txt", "b.txt", "gone.txt"} << QStringList{} << true << "a.htm" << false
        << three_new
        << QStringLiteral(
               "途中で中止しました。3 個のテキストのうち、1 個のページを書き出しました。")
        << QStringList{"a.htm"} << QStringList{"b.htm", "gone.htm"};
    // Here the cancel comes when b.txt has already reached its save. That save is finished and
    // counted, giving two pages, and the old b.htm is replaced.
    QTest::newRow("cancel while a slow save runs counts that page")
        << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"b.htm"} << true << "a.htm" << true
        << three_one_old
        << QStringLiteral(
               "途中で中止しました。3 個のテキストのうち、2 個のページを書き出しました。")
        << QStringList{"a.htm", "b.htm"} << QStringList{"c.htm"};
    // No file gone.txt is ever created. Its failure must not stop c.txt, and it is named in the
    // closing prompt with its full path.
    QTest::newRow("one text fails")
        << QStringList{"a.txt", "gone.txt", "c.txt"} << QStringList{} << true << QString() << false
        << three_new
        << QStringLiteral(
               "3 個のテキストのうち、2 個のページを書き出しました。\r\n「%dir%/gone.txt」："
               "指定されたテキストファイルが見つからないようです。ご確認いただけますか？")
        << QStringList{"a.htm", "c.htm"} << QStringList{"gone.htm"};
    // Unlike a missing text, this one still gives a page and is counted among the two; the prompt
    // just adds a remark about it.
    QTest::newRow("one text with unreadable parts")
        << QStringList{"bad.txt", "b.txt"} << QStringList{} << true << QString() << false
        << QStringLiteral("2 個のテキストをそれぞれHTMLにします。\r\nよろしいですか？")
        << QStringLiteral(
               "2 個のテキストのうち、2 個のページを書き出しました。\r\n「%dir%/bad.txt」："
               "ページは書き出しましたが、文字コードを判別できない部分がありました。")
        << QStringList{"bad.htm", "b.htm"} << QStringList{};
}

void tst_set_drop::dropped_texts_become_pages() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, old_pages);
    QFETCH(bool, yes);
    QFETCH(QString, cancel_once);
    QFETCH(bool, in_save);
    QFETCH(QString, question);
    QFETCH(QString, end);
    QFETCH(QStringList, written);
    QFETCH(QStringList, absent);

    for (const QString& page : old_pages)
        write_file(path(page), "old page");
    auto* input = child<QLineEdit>(w(), "txt_text");
    auto* output = child<QLineEdit>(w(), "txt_output");
    // Placeholder words that match no file, so any change the drop made to the boxes would show at
    // the end.
    input->setText("in");
    output->setText("out");

    QString label;
    if (!cancel_once.isEmpty()) {
        const QString held_after = path(cancel_once);
        // Whether it held the work until Cancel.
        auto hold = [this, held_after] {
            // Lets the first text through, as its page does not exist yet, and stops at the next
            // call after that page appears. Calls made after the release return false, so the long
            // sleep in before_commit happens for one save only.
            if (released_ || !QFile::exists(held_after)) return false;
            while (!released_)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        };
        if (in_save) {
            w()->work_seams.before_commit = [hold] {
                // A slow disk's flush, lasting long after the window's wait for an answer.
                if (hold()) std::this_thread::sleep_for(std::chrono::milliseconds(400));
            };
        } else {
            w()->work_seams.after_chunk = [hold] { hold(); };
        }
        // The conversion is held on another thread, so this timer keeps firing. The label is read
        // before the click, which may change or close the dialog, and the work is released after
        // the click, so that it goes on with the cancel already requested.
        connect(&watch_, &QTimer::timeout, this, [this, &label] {
            if (work_dialog* d = progress_dialog()) {
                watch_.stop();
                label = d->findChild<QLabel*>("progress_label")->text();
                QTest::mouseClick(d->findChild<QPushButton*>("progress_cancel"), Qt::LeftButton);
                released_ = true;
            }
        });
        watch_.start(10);
    }

    // The answer has to be waiting before the drop, because the question follows from it.
    prompt_seam::answer_next(yes ? prompt_answer::yes : prompt_answer::no);
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& text : texts)
        urls << QUrl::fromLocalFile(path(text));
    mime.setUrls(urls);
    QVERIFY(drop_on(w(), &mime));

    QList<shown_prompt> shown;
    const int expected = yes ? 2 : 1;
    // Prompts are gathered over repeated polls, since the question and the closing prompt can come
    // far apart. The exact count is compared afterwards to catch one too many.
    QTRY_VERIFY_WITH_TIMEOUT((shown += prompt_seam::take_shown(), shown.size() >= expected), 20000);
    QCOMPARE(shown.size(), expected);
    NORVALE_CHECK_PROMPT(shown[0], question, prompt_kind::yes_no, title);
    if (yes)
        NORVALE_CHECK_PROMPT(shown[1], QString(end).replace("%dir%", dir_->path()),
                             prompt_kind::ok_only, program_title);
    if (!cancel_once.isEmpty()) {
        // Confirms that the cancel really came during the second text, and not before the first
        // page was done.
        QCOMPARE(label, QStringLiteral("「b.txt」をHTMLにしています…（2 / 3）"));
    }

    for (const QString& page : written) {
        QVERIFY2(read_file(path(page)).contains("<html"), qPrintable(page));
    }
    // An old page that was not to be written must be untouched, which covers both a refusal and a
    // cancel.
    for (const QString& page : old_pages) {
        if (!written.contains(page)) QCOMPARE(read_file(path(page)), QByteArray("old page"));
    }
    for (const QString& page : absent)
        QVERIFY2(!QFile::exists(path(page)), qPrintable(page));
    // The boxes of the single conversion are left as they were.
    QCOMPARE(input->text(), QStringLiteral("in"));
    QCOMPARE(output->text(), QStringLiteral("out"));
    // Only the pages and the texts are in the folder: no half page is left behind.
    QStringList expected_files = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : expected_files) {
        QVERIFY2(f.endsWith(".txt") || f.endsWith(".htm"), qPrintable(f));
    }
}

// Two links are dropped but just one is a local file, so this counts as a single text: the boxes
// are filled and no question is asked.
void tst_set_drop::one_local_file_among_links_fills_the_boxes() {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path("a.txt")), QUrl("https://example.org/b.txt")});
    QVERIFY(drop_on(w(), &mime));
    QCOMPARE(child<QLineEdit>(w(), "txt_text")->text(), path("a.txt"));
    QCOMPARE(child<QLineEdit>(w(), "txt_output")->text(), path("a.htm"));
    // Gives a prompt that was merely queued the chance to appear before the check that there was
    // none.
    QCoreApplication::processEvents();
    QVERIFY(prompt_seam::take_shown().isEmpty());
}

void tst_set_drop::several_chosen_with_browse_become_pages() {
    file_dialog_seam::begin();
    auto* input = child<QLineEdit>(w(), "txt_text");
    auto* output = child<QLineEdit>(w(), "txt_output");
    input->setText("in");
    output->setText("out");
    // Both the chosen files and the answer are set up before the click, which opens the dialog and
    // leads on to the question.
    file_dialog_seam::choose_next_files({path("a.txt"), path("b.txt")});
    prompt_seam::answer_next(prompt_answer::yes);
    QTest::mouseClick(child<QPushButton>(w(), "cmd_text"), Qt::LeftButton);

    QList<shown_prompt> shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown += prompt_seam::take_shown(), shown.size() >= 2), 20000);
    QCOMPARE(shown.size(), 2);
    NORVALE_CHECK_PROMPT(
        shown[0], QStringLiteral("2 個のテキストをそれぞれHTMLにします。\r\nよろしいですか？"),
        prompt_kind::yes_no, title);
    NORVALE_CHECK_PROMPT(shown[1],
                         QStringLiteral("2 個のテキストのうち、2 個のページを書き出しました。"),
                         prompt_kind::ok_only, program_title);
    QVERIFY(read_file(path("a.htm")).contains("<html"));
    QVERIFY(read_file(path("b.htm")).contains("<html"));
    // The boxes and the dialog's last single choice are left as they were.
    QCOMPARE(input->text(), QStringLiteral("in"));
    QCOMPARE(output->text(), QStringLiteral("out"));
    // Choosing several files must not be remembered as the single choice, so the name stays empty
    // and no other files are kept.
    QCOMPARE(w()->common_dialog().file_name, QString());
    QVERIFY(w()->common_dialog().other_files.isEmpty());
    QCOMPARE(file_dialog_seam::take_shown().size(), 1);
}

QTEST_MAIN(tst_set_drop)
#include "tst_set_drop.moc"
