/*
 * Drives the five colour boxes of the main window with key, mouse and focus events and checks the
 * preview labels, the box text, the focus and the prompts. init() builds and loads a fresh window
 * for each test and switches prompts to the recording seam; cleanup() destroys the window. A test
 * queues its answer with answer_next() before the action that raises the prompt, then collects
 * what was shown with take_shown(), which also empties the record. Box 0 sets the background of
 * all the labels, while boxes 1 to 4 set the text colour of the label with their own index.
 */
#include "app/program.h"
#include "gui_fixture.h"
#include "ui/frm_main.h"
#include "ui/mod_main.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

namespace {
const QString leave_text =
    QStringLiteral("その色には設定できなようです。\r\n最初の値に戻しますか？");
const QString leave_title = QStringLiteral("色ダメ");
// Colours hold blue in the high byte and red in the low one, so 0x0099CCCC is the box code CCCC99.
constexpr std::int32_t design_back = 0x0099CCCC;
// Indexed like the boxes. Entry 0 only fills the place of the background box and is not compared;
// entry 3, 0x00666633, is the code 336666.
const std::int32_t design_fore[5] = {0, 0x00330033, 0x00333300, 0x00666633, 0x00FFFF99};
}  // namespace

class tst_color_boxes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typing_previews_six_characters_data();
    void typing_previews_six_characters();
    void leaving_with_a_bad_code_asks_data();
    void leaving_with_a_bad_code_asks();
    void no_then_leaving_again_asks_again();
    void clicking_a_button_out_of_a_bad_box_asks_first();
    void prompt_or_palette_is_not_leaving();
    void real_prompt_no_puts_the_cursor_back();
    void nothing_recoloured_while_loading();
    void quitting_from_a_bad_box_asks_only_to_quit();

private:
    QLineEdit* box(int i) { return child<QLineEdit>(w(), QString("txt_color(%1)").arg(i)); }
    QWidget* label(int i) { return child(w(), QString("lbl_color(%1)").arg(i)); }
    // Focus has to arrive before a test changes the text, because the code held on entry is what a
    // Yes brings back later.
    void enter(int i) {
        box(i)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), box(i));
    }
    // Taking the record clears it, so a test can call this after each leave and still expect
    // exactly one prompt.
    void expect_leave_prompt() {
        const QList<shown_prompt> shown = prompt_seam::take_shown();
        QCOMPARE(shown.size(), 1);
        NORVALE_CHECK_PROMPT(shown[0], leave_text, prompt_kind::yes_no, leave_title);
    }
    QWidget* w() { return window_.get(); }

    std::unique_ptr<frm_main> window_;
};

void tst_color_boxes::init() {
    prompt_seam::begin();
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());  // the real palette
    window_->save_settings = nullptr;
    window_->load();
    QVERIFY(show_active(w()));
}

void tst_color_boxes::cleanup() {
    window_.reset();
    end_gui_test();
}

void tst_color_boxes::typing_previews_six_characters_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<std::int32_t>("color");  // the preview afterwards; -1: unchanged
    // A code shorter than six characters can convert in code_to_color(), yet the preview waits for
    // six.
    QTest::newRow("four digits") << 1 << "FF00" << -1;
    QTest::newRow("six digits") << 1 << "FF0000" << 0x0000FF;
    QTest::newRow("six with a non-hex one") << 2 << "FF00G0" << -1;
    QTest::newRow("six with a lower-case g") << 2 << "ff00g0" << -1;
    // Its first four and last two convert; its first six, typed on the way, do not.
    QTest::newRow("seven characters") << 1 << "FF00G01" << -1;
    QTest::newRow("lower case") << 3 << "ffcc00" << 0x00CCFF;
    QTest::newRow("background, all five labels") << 0 << "000000" << 0;
}

void tst_color_boxes::typing_previews_six_characters() {
    QFETCH(int, index);
    QFETCH(QString, keys);
    QFETCH(std::int32_t, color);
    enter(index);
    box(index)->clear();
    QTest::keyClicks(box(index), keys);
    QCOMPARE(box(index)->text(), keys);  // stays as typed, lower case too
    for (int i = 0; i < 5; ++i) {
        // For index 1 and FF0000, label 1 alone gets the text colour 0x0000FF and all five
        // backgrounds stay at design_back. For index 0 and 000000, all five backgrounds become 0
        // and the text colours stay, since the comparison also asks for index > 0.
        const bool target = index == 0 || i == index;
        const std::int32_t back = index == 0 && color >= 0 ? color : design_back;
        QCOMPARE(back_color(label(i)), back);
        if (i > 0)
            QCOMPARE(fore_color(label(i)),
                     target && index > 0 && color >= 0 ? color : design_fore[i]);
    }
    QCOMPARE(prompt_seam::take_shown().size(), 0);  // typing never asks
}

void tst_color_boxes::leaving_with_a_bad_code_asks_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<prompt_answer>("answer");
    // Length and digits are separate grounds for asking: CCCC9 and the empty text have the wrong
    // length, while 00G033 has six characters but a non-hex one. No row passes through six valid
    // digits while being typed, so the preview can be expected unchanged.
    QTest::newRow("five digits, yes restores") << 0 << "CCCC9" << prompt_answer::yes;
    QTest::newRow("five digits, no keeps") << 0 << "CCCC9" << prompt_answer::no;
    QTest::newRow("non-hex, yes restores") << 2 << "00G033" << prompt_answer::yes;
    QTest::newRow("empty, no keeps") << 4 << "" << prompt_answer::no;
    QTest::newRow("lower-case g, yes restores") << 3 << "00g033" << prompt_answer::yes;
    QTest::newRow("seven characters, no keeps") << 1 << "FF00G01" << prompt_answer::no;
}

void tst_color_boxes::leaving_with_a_bad_code_asks() {
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(prompt_answer, answer);
    const QString original = box(index)->text();
    enter(index);
    box(index)->clear();
    QTest::keyClicks(box(index), typed);
    prompt_seam::answer_next(answer);
    QTest::keyClick(box(index), Qt::Key_Tab);
    expect_leave_prompt();
    // The preview kept its colours either way; Yes brings the entry code back.
    QCOMPARE(back_color(label(0)), design_back);
    if (index > 0) QCOMPARE(fore_color(label(index)), design_fore[index]);
    if (answer == prompt_answer::yes) {
        QCOMPARE(box(index)->text(), original);
        QVERIFY(QApplication::focusWidget() != box(index));
    } else {
        QCOMPARE(box(index)->text(), typed);
        QCOMPARE(QApplication::focusWidget(), box(index));
    }
}

void tst_color_boxes::no_then_leaving_again_asks_again() {
    enter(1);
    // Five hex digits, so the length alone makes this code bad. The return of the focus after No
    // must not make 12345 the new code to restore.
    box(1)->setText("12345");
    prompt_seam::answer_next(prompt_answer::no);
    QTest::keyClick(box(1), Qt::Key_Tab);
    expect_leave_prompt();
    QCOMPARE(QApplication::focusWidget(), box(1));
    // Yes now restores the code held when the user first entered the box.
    prompt_seam::answer_next(prompt_answer::yes);
    QTest::keyClick(box(1), Qt::Key_Tab);
    expect_leave_prompt();
    QCOMPARE(box(1)->text(), QStringLiteral("330033"));
    QCOMPARE(QApplication::focusWidget(), box(2));
}

void tst_color_boxes::clicking_a_button_out_of_a_bad_box_asks_first() {
    auto* convert = child<QPushButton>(w(), "cmd_exec");
    enter(0);
    box(0)->setText("GGGGGG");
    prompt_seam::answer_next(prompt_answer::no);
    QTest::mouseClick(convert, Qt::LeftButton);
    // Only the leave prompt: the click went to it, the command did not run.
    expect_leave_prompt();
    QCOMPARE(QApplication::focusWidget(), box(0));
    // A press that moved the focus must not leave the button held down once the prompt is gone.
    QVERIFY(!convert->isDown());
    QCOMPARE(box(0)->text(), QStringLiteral("GGGGGG"));
}

void tst_color_boxes::prompt_or_palette_is_not_leaving() {
    enter(0);
    // All three letters are hex digits; the code is bad because it is too short, so a real leave
    // would ask.
    box(0)->setText("bad");
    // Another window taking the activation and giving it back, as a prompt does.
    QDialog other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.close();
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
    // The palette: opened from a preview label, cancelled.
    QTimer::singleShot(0, [] {
        // The palette runs its own event loop inside the click below, so the Escape must be
        // scheduled before that click, which returns only once the palette has closed.
        QTRY_VERIFY(QApplication::activeModalWidget());
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    QTest::mouseClick(label(3), Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());
    // The offscreen platform has no window manager to hand the activation back.
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QCOMPARE(QApplication::focusWidget(), box(0));
    QCOMPARE(prompt_seam::take_shown().size(), 0);
    QCOMPARE(box(0)->text(), QStringLiteral("bad"));
}

void tst_color_boxes::real_prompt_no_puts_the_cursor_back() {
    prompt_seam::end();  // the real message box this time
    enter(2);
    box(2)->setText("XYZ");
    // Stays false unless every check in the callback passes, as a failed check there returns from
    // the callback and not from the test.
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QCOMPARE(box->windowTitle(), leave_title);
        QCOMPARE(box->text(), leave_text);
        QCOMPARE(box->icon(), QMessageBox::Question);
        // The question mark's disc, drawn at the box's scale: blue inside, clear outside.
        const auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        QVERIFY(icon);
        const QImage picture = icon->pixmap().toImage();
        const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        // The pixmap is counted in device pixels: a side of 32 at a ratio of 2 gives 64 by 64.
        QCOMPARE(picture.size(), QSize(side, side) * box->devicePixelRatioF());
        QCOMPARE(picture.pixelColor(picture.width() / 8, picture.height() / 2).rgb(),
                 QColor(0x2f, 0x6f, 0xb5).rgb());
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
        QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
        box->button(QMessageBox::No)->click();
        answered = true;
    });
    QTest::mouseClick(child(w(), "txt_text"), Qt::LeftButton);
    QVERIFY(answered);
    w()->activateWindow();  // as a window manager would, once the box is gone
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QCOMPARE(QApplication::focusWidget(), box(2));
    QVERIFY(!child(w(), "txt_text")->hasFocus());
    QCOMPARE(box(2)->text(), QStringLiteral("XYZ"));
    prompt_seam::begin();
}

void tst_color_boxes::nothing_recoloured_while_loading() {
    // The flag is shared by the whole program, so it is put back before the checks. Both codes are
    // valid and differ from the design colours, so a change handler that ignored the flag would
    // show up in the labels.
    mod_main::is_loading = true;
    box(0)->setText("000000");
    box(1)->setText("FFFFFF");
    mod_main::is_loading = false;
    QCOMPARE(back_color(label(0)), design_back);
    QCOMPARE(fore_color(label(1)), design_fore[1]);
}

void tst_color_boxes::quitting_from_a_bad_box_asks_only_to_quit() {
    enter(0);
    box(0)->setText("bad");
    // This answers the quit prompt; if the bad box asked as well, the count below would be more
    // than one.
    prompt_seam::answer_next(prompt_answer::yes);
    w()->close();  // the close box: no focus move between controls
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("終了する？"));
    QVERIFY(!w()->isVisible());
    window_.reset();  // a focused bad box being destroyed asks nothing either
    QCOMPARE(prompt_seam::take_shown().size(), 0);
}

QTEST_MAIN(tst_color_boxes)
#include "tst_color_boxes.moc"
