// Long conversions run off the window's thread: the window stays alive, a progress dialog
// shows and Cancel or closing the window stops the work, leaving the old page as it was.
// Each case waits for its own worker to end, and counts on events, not on time.
#include "app/program.h"
#include "core/page/body_chunks.h"
#include "core/work/work_progress.h"
#include "gui_fixture.h"
#include "ui/frm_main.h"
#include "ui/work_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

using namespace norvale;
using namespace norvale::testing;

namespace {
const QString done_text =
    QStringLiteral("終了したようです。書き出しファイルをご確認いただけますか？");
const QString stopped_text =
    QStringLiteral("変換を中止しました。書き出しファイルは変更されていません。");
const QString saving_text = QStringLiteral("ページを保存しています…");

const QString quit_text = QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？");
// Twenty mebibytes of short lines: a dozen chunks.
const QByteArray line = QByteArray(126, 'a') + "\r\n";
const qsizetype lines = (20 << 20) / line.size();

work_dialog* progress_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<work_dialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

QString label_of(work_dialog* d) {
    return d->findChild<QLabel*>("progress_label")->text();
}
QPushButton* cancel_of(work_dialog* d) {
    return d->findChild<QPushButton*>("progress_cancel");
}
}  // namespace

Q_DECLARE_METATYPE(norvale::file_reason)

class tst_background_work : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void slow_conversion_shows_progress_and_keeps_the_window_alive();
    void cancel_keeps_the_old_page_data();
    void cancel_keeps_the_old_page();
    void cancel_wins_over_work_that_ends_just_after();
    void cancel_does_not_wait_for_a_hung_read();
    void closing_the_window_cancels_first_then_asks_data();
    void closing_the_window_cancels_first_then_asks();
    void a_second_press_during_the_work_starts_nothing();
    void saving_cannot_be_cancelled_and_a_close_asks_after();
    void exceptions_of_the_work_become_prompts_data();
    void exceptions_of_the_work_become_prompts();
    void short_conversion_shows_no_dialog();

private:
    void convert() { QTest::mouseClick(child(w(), "cmd_exec"), Qt::LeftButton); }
    // Holds the worker at its hold_at-th chunk until released.
    void hold_reading_at(int hold_at);
    // Runs act once the progress dialog is up, from a timer on the window's thread (a
    // check that waits in place would hold up the work's own event loop).
    void when_dialog_shows(std::function<void(work_dialog*)> act);
    QTimer watch_;
    frm_main* w() { return window_.get(); }
    QString path(const QString& name) const { return dir_->filePath(name); }
    QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<frm_main> window_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::atomic<int> chunks_{0};
    std::atomic<bool> released_{false};
};

void tst_background_work::init() {
    prompt_seam::begin();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());
    window_->load();
    QVERIFY(show_active(w()));
    // With the typed title, reading it calls the seam for each chunk of the page and the
    // end; the first line is not read.
    write_file(path("in.txt"), line.repeated(lines));
    write_file(path("out.htm"), "old page");
    child<QLineEdit>(w(), "txt_text")->setText(path("in.txt"));
    child<QLineEdit>(w(), "txt_output")->setText(path("out.htm"));
    chunks_ = 0;
    released_ = false;
    prompt_seam::answer_next(prompt_answer::yes);  // replace the old page
}

namespace {
// The overwrite question comes first in every conversion here.
QList<shown_prompt> after_overwrite_question() {
    QList<shown_prompt> shown = prompt_seam::take_shown();
    if (!shown.isEmpty() && shown[0].title == QStringLiteral("どうする？")) shown.removeFirst();
    return shown;
}
}  // namespace

void tst_background_work::cleanup() {
    watch_.stop();
    released_ = true;  // a held worker may go on and end
    // A held worker ends before the next case starts its own.
    QTRY_COMPARE_WITH_TIMEOUT(w()->workers_running(), 0, 30000);
    window_.reset();
    end_gui_test();
}

void tst_background_work::when_dialog_shows(std::function<void(work_dialog*)> act) {
    watch_.disconnect();
    connect(&watch_, &QTimer::timeout, this, [this, act] {
        if (work_dialog* d = progress_dialog()) {
            watch_.stop();
            act(d);
        }
    });
    watch_.start(10);
}

void tst_background_work::hold_reading_at(int hold_at) {
    w()->work_seams.after_chunk = [this, hold_at] {
        if (chunks_++ != hold_at) return;
        while (!released_)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

void tst_background_work::slow_conversion_shows_progress_and_keeps_the_window_alive() {
    w()->work_seams.after_chunk = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    QList<int> values;
    QTimer timer;  // on the window's thread: it runs only while the window answers
    connect(&timer, &QTimer::timeout, [&] {
        if (work_dialog* d = progress_dialog()) {
            values << d->findChild<QProgressBar*>()->value();
            QCOMPARE(d->windowTitle(), program_title);
            if (label_of(d) != saving_text) {  // the last moments save the page
                QCOMPARE(label_of(d), QStringLiteral("「in.txt」をHTMLにしています…"));
            }
            QCOMPARE(d->findChild<QProgressBar*>()->accessibleName(), label_of(d));
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
    });
    timer.start(20);
    convert();
    timer.stop();
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!values.isEmpty());
    QVERIFY(values.last() > values.first());
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, done_text);
    QVERIFY(read_file(path("out.htm")).endsWith("</html>\r\n"));
    QVERIFY(!progress_dialog());
}

void tst_background_work::cancel_keeps_the_old_page_data() {
    QTest::addColumn<int>("hold_at");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("first_line_title");  // then chunk 0 is the first line's reading
    QTest::newRow("at the first chunk of the page") << 0 << "button" << false;
    QTest::newRow("in the middle, by Escape") << 2 << "escape" << false;
    QTest::newRow("in the middle, by the dialog's close box") << 2 << "close box" << false;
    QTest::newRow("after the last read, just before the page is committed")
        << body_chunks::count(line.size() * lines) << "button" << false;
    QTest::newRow("while the first line is read") << 0 << "button" << true;
}

void tst_background_work::cancel_keeps_the_old_page() {
    QFETCH(int, hold_at);
    QFETCH(QString, how);
    QFETCH(bool, first_line_title);
    hold_reading_at(hold_at);
    if (first_line_title) {  // stopped before the overwrite question comes
        child<QCheckBox>(w(), "chk_title(0)")->setChecked(true);
        prompt_seam::end();
        prompt_seam::begin();
    }
    when_dialog_shows([this, how](work_dialog* d) {
        if (how == "button") QTest::mouseClick(cancel_of(d), Qt::LeftButton);
        if (how == "escape") QTest::keyClick(d, Qt::Key_Escape);
        if (how == "close box") d->close();
        QVERIFY(d->isVisible());  // it stays until the work has ended
        released_ = true;
    });
    convert();
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(shown.size(), 1);  // no done prompt
    NORVALE_CHECK_PROMPT(shown[0], stopped_text, prompt_kind::ok_only, program_title);
    // A stop is no fault of a box: the button pressed has the focus back.
    QCOMPARE(w()->focusWidget(), child(w(), "cmd_exec"));
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

void tst_background_work::cancel_wins_over_work_that_ends_just_after() {
    // Work past its last look at the stop request (a first line found, say) ends well
    // within the wait for it, with its own success: the cancel still stands.
    prompt_seam::take_shown();
    prompt_seam::end();
    prompt_seam::begin();
    when_dialog_shows([](work_dialog* d) { QTest::mouseClick(cancel_of(d), Qt::LeftButton); });
    const auto error = w()->run_in_background(path("in.txt"), [](work_progress& progress) {
        while (!progress.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::optional<file_error>();
    });
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::cancelled);
}

void tst_background_work::cancel_does_not_wait_for_a_hung_read() {
    hold_reading_at(2);  // released only at the end: a share that stopped answering
    when_dialog_shows([](work_dialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    convert();
    // The stop was told while the worker is still held.
    QCOMPARE(w()->workers_running(), 1);
    QCOMPARE(after_overwrite_question().size(), 1);
    // The worker, let go now, finds it was stopped and leaves the old page alone.
    released_ = true;
    QTRY_COMPARE(w()->workers_running(), 0);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

void tst_background_work::closing_the_window_cancels_first_then_asks_data() {
    QTest::addColumn<bool>("ctrl_q");
    QTest::newRow("close box") << false;
    QTest::newRow("Ctrl+Q in the progress dialog") << true;
}

void tst_background_work::closing_the_window_cancels_first_then_asks() {
    QFETCH(bool, ctrl_q);
    hold_reading_at(1);
    prompt_seam::answer_next(prompt_answer::no);
    when_dialog_shows([this, ctrl_q](work_dialog* d) {
        if (ctrl_q) {
            QTest::keyClick(d, Qt::Key_Q, Qt::ControlModifier);
        } else {
            w()->close();  // as the window manager's close does: the dialog is not modal
        }
        released_ = true;
    });
    convert();
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(prompt_summary(shown), "norvale | " + stopped_text + "\n終了する？ | " + quit_text);
    QVERIFY(w()->isVisible());  // No: the window stays
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
}

void tst_background_work::a_second_press_during_the_work_starts_nothing() {
    hold_reading_at(2);
    auto* exec = child<QPushButton>(w(), "cmd_exec");
    bool was_enabled = true;
    when_dialog_shows([&](work_dialog*) {
        was_enabled = exec->isEnabled();
        // A press that reaches the command whatever the button's state, as a screen
        // reader's action may: a click without any key or mouse event.
        emit exec->clicked(false);
        exec->click();
        released_ = true;
    });
    convert();
    QVERIFY(!was_enabled);
    QTRY_VERIFY(exec->isEnabled());
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(prompt_summary(shown), "norvale | " + done_text);
}

void tst_background_work::saving_cannot_be_cancelled_and_a_close_asks_after() {
    w()->work_seams.before_commit = [this] {
        while (!released_)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    prompt_seam::answer_next(prompt_answer::no);
    when_dialog_shows([this](work_dialog* d) {
        QTRY_COMPARE(label_of(d), saving_text);
        QVERIFY(!cancel_of(d)->isEnabled());
        QTest::keyClick(d, Qt::Key_Escape);
        d->close();
        w()->close();
        QVERIFY(d->isVisible());
        released_ = true;
    });
    convert();
    // The page was saved, and says so; the close is answered once it is.
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(prompt_summary(shown), "norvale | " + done_text + "\n終了する？ | " + quit_text);
    QVERIFY(read_file(path("out.htm")).endsWith("</html>\r\n"));
}

void tst_background_work::exceptions_of_the_work_become_prompts_data() {
    QTest::addColumn<bool>("out_of_memory");
    QTest::addColumn<file_reason>("reason");
    QTest::newRow("out of memory") << true << file_reason::too_large;
    QTest::newRow("any other exception") << false << file_reason::cannot_write;
}

void tst_background_work::exceptions_of_the_work_become_prompts() {
    QFETCH(bool, out_of_memory);
    QFETCH(file_reason, reason);
    prompt_seam::take_shown();
    prompt_seam::end();
    prompt_seam::begin();
    const auto error = w()->run_in_background(
        path("in.txt"), [out_of_memory](work_progress&) -> std::optional<file_error> {
            if (out_of_memory) throw std::bad_alloc();
            throw std::runtime_error("broken");
        });
    QVERIFY(error);
    QCOMPARE(error->reason, reason);
}

void tst_background_work::short_conversion_shows_no_dialog() {
    write_file(path("in.txt"), "small\r\n");
    child<QLineEdit>(w(), "txt_output")->setText(path("new.htm"));
    prompt_seam::take_shown();
    prompt_seam::end();
    prompt_seam::begin();  // no old page: no question to answer
    bool seen = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { seen = seen || progress_dialog(); });
    timer.start(5);
    convert();
    QVERIFY(!seen);
    QCOMPARE(after_overwrite_question().size(), 1);
}

QTEST_MAIN(tst_background_work)
#include "tst_background_work.moc"
