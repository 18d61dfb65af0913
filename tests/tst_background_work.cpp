// Long conversions run off the window's thread: the window stays alive, a progress dialog
// shows and Cancel or closing the window stops the work, leaving the old page as it was.
#include "app/program.h"
#include "core/convert.h"
#include "core/work_progress.h"
#include "gui_fixture.h"
#include "ui/frm_main.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace norvale;
using namespace norvale::testing;

namespace {
const QString quit_text = QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？");
const qsizetype chunk = 4 << 20;

QProgressDialog* progress_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}
}  // namespace

class tst_background_work : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void slow_conversion_shows_progress_and_keeps_the_window_alive();
    void cancel_keeps_the_old_page_data();
    void cancel_keeps_the_old_page();
    void cancel_does_not_wait_for_a_hung_read();
    void closing_the_window_cancels_first_then_asks();
    void short_conversion_shows_no_dialog();

private:
    void convert() { QTest::mouseClick(child(w(), "cmd_exec"), Qt::LeftButton); }
    // Holds the worker at its hold_at-th chunk until released.
    void hold_reading_at(int hold_at);
    // Runs act once the progress dialog is up, from a timer on the window's thread (a
    // check that waits in place would hold up the work's own event loop).
    void when_dialog_shows(std::function<void(QProgressDialog*)> act);
    QTimer watch_;
    QWidget* w() { return window_.get(); }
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
    // Five chunks of short lines, then the end. Reading it calls the seam once for the
    // first line (chunk 0), then for each chunk of the page (1 to 5) and the end (6).
    QByteArray line(126, 'a');
    line += "\r\n";
    write_file(path("in.txt"), line.repeated(5 * chunk / line.size()));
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
    work_seam::after_chunk = nullptr;
    window_.reset();
    end_gui_test();
}

void tst_background_work::when_dialog_shows(std::function<void(QProgressDialog*)> act) {
    watch_.disconnect();
    connect(&watch_, &QTimer::timeout, this, [this, act] {
        if (QProgressDialog* d = progress_dialog()) {
            watch_.stop();
            act(d);
        }
    });
    watch_.start(10);
}

void tst_background_work::hold_reading_at(int hold_at) {
    work_seam::after_chunk = [this, hold_at] {
        if (chunks_++ != hold_at) return;
        while (!released_)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

void tst_background_work::slow_conversion_shows_progress_and_keeps_the_window_alive() {
    work_seam::after_chunk = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    int ticks = 0;
    QList<int> values;
    QTimer timer;  // on the window's thread
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (QProgressDialog* d = progress_dialog()) {
            values << d->value();
            QCOMPARE(d->windowTitle(), program_title);
            QCOMPARE(d->labelText(), QStringLiteral("「in.txt」をHTMLにしています…"));
        }
    });
    timer.start(20);
    convert();
    timer.stop();
    QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
    QVERIFY(!values.isEmpty());
    QVERIFY(values.last() > values.first());
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, convert_texts::done);
    QVERIFY(read_file(path("out.htm")).endsWith("</html>\r\n"));
    QVERIFY(!progress_dialog());
}

void tst_background_work::cancel_keeps_the_old_page_data() {
    QTest::addColumn<int>("hold_at");
    QTest::newRow("at the first chunk of the page") << 1;
    QTest::newRow("in the middle") << 3;
    QTest::newRow("after the last read, just before the page is committed") << 6;
    QTest::newRow("while the first line is read") << 0;
}

void tst_background_work::cancel_keeps_the_old_page() {
    QFETCH(int, hold_at);
    hold_reading_at(hold_at);
    if (hold_at == 0) {  // stopped before the overwrite question comes
        prompt_seam::end();
        prompt_seam::begin();
    }
    when_dialog_shows([this](QProgressDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);  // キャンセル
        released_ = true;
    });
    convert();
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(shown.size(), 1);  // no done prompt
    NORVALE_CHECK_PROMPT(shown[0], convert_texts::stopped, prompt_kind::ok_only, program_title);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

void tst_background_work::cancel_does_not_wait_for_a_hung_read() {
    hold_reading_at(2);  // released only at the end: a share that stopped answering
    QElapsedTimer since_cancel;
    when_dialog_shows([&](QProgressDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        since_cancel.start();
    });
    convert();
    QVERIFY2(since_cancel.elapsed() < 1000, qPrintable(QString::number(since_cancel.elapsed())));
    QCOMPARE(after_overwrite_question().size(), 1);
    // The worker, let go now, finds it was stopped and leaves the old page alone.
    released_ = true;
    QTest::qWait(300);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

void tst_background_work::closing_the_window_cancels_first_then_asks() {
    hold_reading_at(1);
    prompt_seam::answer_next(prompt_answer::no);
    when_dialog_shows([this](QProgressDialog*) {
        w()->close();  // as the close box does
        released_ = true;
    });
    convert();
    const QList<shown_prompt> shown = after_overwrite_question();
    QCOMPARE(prompt_summary(shown),
             "norvale | " + convert_texts::stopped + "\n終了する？ | " + quit_text);
    QVERIFY(w()->isVisible());  // No: the window stays
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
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
