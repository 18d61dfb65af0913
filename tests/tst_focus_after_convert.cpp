// Where the focus is once a conversion has ended, with the real prompts shown and answered
// from the keyboard: a window that is active again without a focus gives it to its first
// control, and a screen reader then says 一行目を使う. On the offscreen platform, that is
// without a window manager; the Orca end-to-end test checks it under one.
#include "app/program.h"
#include "gui_fixture.h"
#include "ui/frm_main.h"
#include "ui/work_dialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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
const QString done_text =
    QStringLiteral("終了したようです。書き出しファイルをご確認いただけますか？");
const QString overwrite_text = QStringLiteral(
    "書き出しファイルと同じ名前のファイルがあります。\r\n上書きしてよろしいですか？");
const QString stopped_text =
    QStringLiteral("変換を中止しました。書き出しファイルは変更されていません。");
const QString input_missing_text =
    QStringLiteral("指定されたテキストファイルが見つからないようです。ご確認いただけますか？");
// %1: the page's path.
const QString write_error_text = QStringLiteral(
    "書き出しファイル「%1」に書き込めませんでした。\r\n保存先のフォルダが見つからないようです。");
const QString color_error_text =
    QStringLiteral("色の設定がおかしいようです。ご確認いただけますか？");
}  // namespace

class tst_focus_after_convert : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void focus_is_where_the_end_puts_it_data();
    void focus_is_where_the_end_puts_it();

private:
    frm_main* w() { return window_.get(); }
    QString path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<frm_main> window_;
    std::unique_ptr<QTemporaryDir> dir_;
    QTimer answerer_;
    QTimer canceller_;
    std::atomic<bool> released_{false};
};

void tst_focus_after_convert::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());
    window_->load();
    QVERIFY(show_active(w()));
    released_ = false;
}

void tst_focus_after_convert::cleanup() {
    answerer_.stop();
    canceller_.stop();
    released_ = true;
    QTRY_COMPARE_WITH_TIMEOUT(w()->workers_running(), 0, 30000);
    window_.reset();
    end_gui_test();
}

void tst_focus_after_convert::focus_is_where_the_end_puts_it_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("answers");  // keys for the prompts, in turn
    QTest::addColumn<QStringList>("prompts");  // their texts
    QTest::addColumn<QString>("focused");

    QTest::newRow("done") << "new page" << QStringList{"Return"} << QStringList{done_text}
                          << "cmd_exec";
    QTest::newRow("done after the overwrite question's Yes")
        << "old page" << QStringList{"y", "Return"} << QStringList{overwrite_text, done_text}
        << "cmd_exec";
    QTest::newRow("refused by the overwrite question's No")
        << "old page" << QStringList{"n"} << QStringList{overwrite_text} << "txt_output";
    QTest::newRow("cancelled in the progress dialog")
        << "long work" << QStringList{"y", "Return"} << QStringList{overwrite_text, stopped_text}
        << "cmd_exec";
    QTest::newRow("failed: no text to read")
        << "missing text" << QStringList{"Return"} << QStringList{input_missing_text} << "txt_text";
    QTest::newRow("failed: the page cannot be written")
        << "no folder for the page" << QStringList{"Return"} << QStringList{write_error_text}
        << "txt_output";
    QTest::newRow("failed: a bad colour")
        << "bad colour" << QStringList{"Return"} << QStringList{color_error_text} << "txt_color(2)";
}

void tst_focus_after_convert::focus_is_where_the_end_puts_it() {
    QFETCH(QString, situation);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, prompts);
    QFETCH(QString, focused);

    QByteArray line(126, 'a');
    line += "\r\n";
    const qsizetype lines = situation == "long work" ? 200000 : 10;
    write_file(path("in.txt"), line.repeated(lines));
    if (situation != "new page") write_file(path("out.htm"), "old page");
    child<QLineEdit>(w(), "txt_text")
        ->setText(path(situation == "missing text" ? "none.txt" : "in.txt"));
    const QString page = path(situation == "no folder for the page" ? "no/out.htm" : "out.htm");
    child<QLineEdit>(w(), "txt_output")->setText(page);
    for (QString& text : prompts)
        text = text.replace("%1", page);
    if (situation == "bad colour") child<QLineEdit>(w(), "txt_color(2)")->setText("00GG00");
    if (situation == "long work") {
        // The writing waits at its first chunk of the page until Cancel is pressed.
        w()->work_seams.after_chunk = [this, chunks = std::make_shared<std::atomic<int>>(0)] {
            if ((*chunks)++ != 1) return;
            while (!released_)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        connect(&canceller_, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<work_dialog*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                canceller_.stop();
                QTest::mouseClick(dialog->findChild<QPushButton*>("progress_cancel"),
                                  Qt::LeftButton);
                released_ = true;
            }
        });
        canceller_.start(10);
    }

    // Each prompt, once it has the keyboard, is answered with the next key (once: a button
    // pressed by its letter goes a moment later).
    QStringList shown;
    QPointer<QMessageBox> answered;
    connect(&answerer_, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered || !box->isActiveWindow() || answers.isEmpty()) return;
        answered = box;
        shown << box->text();
        const QString key = answers.takeFirst();
        QTest::keyClick(box,
                        key == "Return" ? Qt::Key_Return : Qt::Key(key[0].toUpper().unicode()));
    });
    answerer_.start(10);

    auto* button = child<QPushButton>(w(), "cmd_exec");
    button->setFocus();
    // Every control of the window that has the focus on the way, as a screen reader hears.
    QStringList visited;
    const auto watch =
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) {
            if (now && now->window() == w() &&
                (visited.isEmpty() || visited.last() != now->objectName()))
                visited << now->objectName();
        });
    QTest::keyClick(button, Qt::Key_Space);
    answerer_.stop();

    QCOMPARE(shown, prompts);
    QVERIFY(answers.isEmpty());
    QTRY_VERIFY(w()->isActiveWindow());
    disconnect(watch);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // The button's, and the window's own while the button is disabled for the work.
    visited.removeAll("cmd_exec");
    visited.removeAll("frm_main");
    QCOMPARE(visited, focused == "cmd_exec" ? QStringList{} : QStringList{focused});
    QVERIFY(button->isEnabled());
}

QTEST_MAIN(tst_focus_after_convert)
#include "tst_focus_after_convert.moc"
