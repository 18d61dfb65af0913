/*
 * Checks the main window by itself: its design values, tab order and focus, the way its title
 * checks and option buttons affect other controls, the question on quitting and the cleaning of
 * pasted text. init builds and loads a fresh window for every row, with a counter in place of
 * save_settings, so a test can tell whether settings would have been saved. Prompts go through
 * prompt_seam: an answer is queued before the action and the shown prompts are collected after it.
 * Tests about focus or real clicks first make the window active with show_active.
 */
#include "gui_fixture.h"
#include "ui/frm_main.h"
#include "ui/mod_main.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

namespace {
const QString quit_text = QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？");
const QString quit_title = QStringLiteral("終了する？");
}  // namespace

class tst_frm_main : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window_design();
    void controls_at_design_values_data();
    void controls_at_design_values();
    void tab_order_follows_the_screen();
    void focus_starts_on_first_line_check();
    void once_drawn_it_prepares_prompts_without_showing_one();
    void title_checks_interlock();
    void unchecking_first_line_moves_focus_unless_loading();
    void html_mode_changes_only_the_marker_caption();
    void quit_asks_data();
    void quit_asks();
    void label_over_check_box_lets_clicks_through();
    void only_moves_between_controls_are_focus_changes_data();
    void only_moves_between_controls_are_focus_changes();
    void pasted_line_breaks_become_spaces_data();
    void pasted_line_breaks_become_spaces();

private:
    std::unique_ptr<frm_main> window_;
    // Number of save_settings calls in the current row. QtTest uses one object of this class for
    // all tests, so init sets it back to zero.
    int saves_ = 0;
    QWidget* w() { return window_.get(); }
};

void tst_frm_main::init() {
    prompt_seam::begin();
    saves_ = 0;
    window_ = std::make_unique<frm_main>();
    // Assigned before load, so a save during loading would be counted too. The lambda holds this,
    // which outlives the window because cleanup destroys the window first.
    window_->save_settings = [this](frm_main&) { ++saves_; };
    window_->load();
}

void tst_frm_main::cleanup() {
    // The window goes before end_gui_test runs, so the common clean-up finds no window of this
    // test still alive.
    window_.reset();
    end_gui_test();
}

void tst_frm_main::window_design() {
    QCOMPARE(w()->windowTitle(), QStringLiteral("TEXT→HTMLの変換をしてみます"));
    QCOMPARE(w()->size(), QSize(312, 470));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w()->minimumSize(), w()->maximumSize());
    QVERIFY(!(w()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(w()->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(window_->common_dialog().title,
             QStringLiteral("HTMLにしたいテキストファイルを選んでね"));
    QCOMPARE(window_->common_dialog().filter,
             QStringLiteral("テキストファイル(*.txt) | *.txt | すべてのファイル(*) | *"));
    QCOMPARE(window_->common_dialog().file_name, QString());
}

// One row for each checked control, in twips and relative to its parent. For example chk_br(1) at
// y 360 in Frame1, which starts at 3000, lies at 3360 in the window. The values are those right
// after load, before any input.
void tst_frm_main::controls_at_design_values_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    // The defaults stand for an enabled, unchecked control, so a row spells out the last two
    // arguments where it differs. The control's name doubles as the row's name and so has to be
    // unique.
    auto row = [](const char* name, const char* parent, const QString& text, QRect r,
                  bool enabled = true, bool checked = false) {
        QTest::newRow(name) << QString(name) << QString(parent) << text << r << enabled << checked;
    };
    row("Label1(1)", "frm_main", "タイトル", {120, 120, 1935, 255});
    row("chk_title(0)", "frm_main", "一行目を使う", {840, 120, 1455, 255});
    row("txt_title", "frm_main", "", {840, 480, 3735, 270});
    // Disabled at the start because chk_title(0) is unchecked; title_checks_interlock covers how
    // the two depend on each other.
    row("chk_title(1)", "frm_main", "余分な空白を削除する", {2400, 120, 2055, 255}, false);
    row("Label1(2)", "frm_main", "色設定", {120, 840, 1935, 255});
    row("lbl_color_title(0)", "frm_main", "背景色", {360, 1200, 1215, 255});
    row("txt_color(0)", "frm_main", "CCCC99", {1920, 1200, 735, 270});
    row("lbl_color(0)", "frm_main", "", {2760, 1200, 1815, 255});
    row("lbl_color_title(1)", "frm_main", "テキスト色", {360, 1560, 1455, 255});
    row("txt_color(1)", "frm_main", "330033", {1920, 1560, 735, 270});
    row("lbl_color(1)", "frm_main", "TEXT", {2760, 1560, 1815, 255});
    row("lbl_color_title(2)", "frm_main", "リンク色", {360, 1920, 1215, 255});
    row("txt_color(2)", "frm_main", "003333", {1920, 1920, 735, 270});
    row("lbl_color(2)", "frm_main", "LINK", {2760, 1920, 1815, 255});
    row("lbl_color_title(3)", "frm_main", "既読リンク色", {360, 2280, 1215, 255});
    row("txt_color(3)", "frm_main", "336666", {1920, 2280, 735, 270});
    row("lbl_color(3)", "frm_main", "VLINK", {2760, 2280, 1815, 255});
    row("lbl_color_title(4)", "frm_main", "アクティブリンク色", {360, 2640, 1455, 255});
    row("txt_color(4)", "frm_main", "99FFFF", {1920, 2640, 735, 270});
    row("lbl_color(4)", "frm_main", "ALINK", {2760, 2640, 1815, 255});
    row("Label1(3)", "frm_main", "読み込みファイル", {120, 4320, 1935, 255});
    row("txt_text", "frm_main", "", {120, 4560, 3735, 270});
    row("cmd_text", "frm_main", "参照...", {3960, 4560, 615, 255});
    row("Label1(4)", "frm_main", "書き出しファイル", {120, 4920, 1935, 255});
    row("txt_output", "frm_main", "", {120, 5160, 3735, 270});
    row("cmd_exec", "frm_main", "変換を開始します", {480, 5640, 1695, 495});
    row("cmd_exit", "frm_main", "終了します", {2400, 5640, 1695, 495});
    row("Frame1", "frm_main", "", {0, 3000, 4335, 615});
    row("Frame2", "frm_main", "", {0, 3600, 4335, 855});
    row("chk_br(1)", "Frame1", "<pre>", {1920, 360, 975, 180});
    row("chk_br(0)", "Frame1", "<br>", {1920, 120, 975, 180}, true, true);
    row("Label1(0)", "Frame1", "テキストの改行の扱い", {120, 240, 1935, 255});
    row("chk_htmlmode(1)", "Frame2", "XHTML 1.0", {1920, 360, 1335, 255});
    row("chk_htmlmode(0)", "Frame2", "HTML 4.01", {1920, 120, 1335, 255}, true, true);
    row("chk_htmlmode(2)", "Frame2", "HTML5", {1920, 600, 1335, 255});
    row("Label1(5)", "Frame2", "HTMLタイプ", {120, 240, 1935, 255});
    row("Label2", "frm_main", "Ver. 1.1", {4200, 6120, 495, 255});
    // In a Qt button's text a doubled ampersand stands for one visible ampersand, a single one
    // would mark a shortcut letter. text() returns the doubled form, so that is what the row
    // holds.
    row("chk_markup", "frm_main", "<、>、&& を文字として表示する", {120, 6240, 3975, 255});
    row("chk_ruby", "frm_main", "ルビ記法を変換する（｜漢字《かんじ》）", {120, 6600, 3975, 255});
}

void tst_frm_main::controls_at_design_values() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    QWidget* control = child(w(), name);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Fifteen twips make a pixel, and the table's values are multiples of 15, so the integer
    // division loses nothing: 840 becomes 56 and 255 becomes 17.
    const QRect design(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    if (qobject_cast<QRadioButton*>(control) && control->height() > design.height()) {
        // Taller than designed where the indicator would be cut, about the same middle.
        QCOMPARE(control->x(), design.x());
        QCOMPARE(control->width(), design.width());
        // QRect::center rounds to whole pixels, so a growth by an odd amount may move the middle
        // by one. The second case is a button held against its frame's lower edge: chk_htmlmode(2)
        // is designed to end at 600 + 255 = 855, the full height of Frame2, and so has no room to
        // grow downwards.
        QVERIFY(qAbs(control->geometry().center().y() - design.center().y()) <= 1 ||
                control->geometry().bottom() == control->parentWidget()->rect().bottom());
    } else if (name == "Label2") {
        // Grown to the left where its letters would reach the window's edge.
        QCOMPARE(control->geometry().right(), design.right());
        QCOMPARE(control->geometry().top(), design.top());
        QVERIFY(control->width() >= design.width());
    } else {
        QCOMPARE(control->geometry(), design);
    }
    QCOMPARE(control->isEnabled(), enabled);
    // Labels, line edits and buttons share no common text function, so the kind is found by
    // casting. The checked column is compared for buttons alone, as the other kinds have no such
    // state.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        shown = button->text();
        QCOMPARE(button->isChecked(), checked);
    }
    QCOMPARE(shown, text);
}

// Follows Qt's focus chain once round from the first check box. The chain is a ring that also
// holds widgets which take no focus, such as labels, so these are filtered out by policy. Being
// disabled does not change the policy, which is why chk_title(1) is in the list although Tab would
// pass over it at the start.
void tst_frm_main::tab_order_follows_the_screen() {
    const QStringList expected = {
        "chk_title(0)",    "txt_title",       "chk_title(1)",    "txt_color(0)", "txt_color(1)",
        "txt_color(2)",    "txt_color(3)",    "txt_color(4)",    "chk_br(0)",    "chk_br(1)",
        "chk_htmlmode(0)", "chk_htmlmode(1)", "chk_htmlmode(2)", "txt_text",     "cmd_text",
        "txt_output",      "cmd_exec",        "cmd_exit",        "chk_markup",   "chk_ruby"};
    QStringList order;
    QWidget* start = child(w(), "chk_title(0)");
    QWidget* next = start;
    // The test comes at the end because next equals start on entry; a plain while loop would not
    // run at all.
    do {
        // The option button not selected is in the chain but no Tab stop of its own.
        if (next->focusPolicy() != Qt::NoFocus) order << next->objectName();
        next = next->nextInFocusChain();
    } while (next != start);
    QCOMPARE(order, expected);
}

void tst_frm_main::focus_starts_on_first_line_check() {
    // QApplication reports a focus widget only for an active window, so the window has to be shown
    // and active before the question makes sense.
    QVERIFY(show_active(w()));
    QCOMPARE(QApplication::focusWidget(), child(w(), "chk_title(0)"));
    window_->hide();
}

void tst_frm_main::once_drawn_it_prepares_prompts_without_showing_one() {
    // Counts the message boxes made in the window, as each is made ready (polished).
    struct box_counter : QObject {
        int boxes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // ChildPolished and not ChildAdded: a child is announced as added while its base class
            // is still being constructed, when a cast to QMessageBox would fail. The event type is
            // tested first because the cast to QChildEvent is valid only for child events.
            if (event->type() == QEvent::ChildPolished &&
                qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child())) {
                ++boxes;
            }
            // Returning false lets the event carry on to the window, so counting does not change
            // what happens.
            return false;
        }
    } counter;
    // Installed before the window is shown, since the boxes are made once it has been drawn and
    // would otherwise be missed.
    w()->installEventFilter(&counter);
    QVERIFY(show_active(w()));
    // Both kinds, the OK and the Yes/No one, made and gone again, none shown.
    QTRY_COMPARE(counter.boxes, 2);
    // Waits, because the boxes may still be there when the second one is counted. The loop after
    // it looks for boxes that stand as windows of their own, which a search below the main window
    // could miss.
    QTRY_VERIFY(w()->findChildren<QMessageBox*>().isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(top));
    QCOMPARE(prompt_seam::take_shown().size(), 0);
    w()->removeEventFilter(&counter);
    window_->hide();
}

// The first check box decides both others: checked, it enables the trim box and disables the title
// box, and unchecked it does the reverse. The states are set by setChecked on a window not yet
// shown, so the dependence must follow the change of state and not a mouse click.
void tst_frm_main::title_checks_interlock() {
    auto* first_line = child<QCheckBox>(w(), "chk_title(0)");
    auto* trim = child<QCheckBox>(w(), "chk_title(1)");
    auto* title = child(w(), "txt_title");
    first_line->setChecked(true);
    QVERIFY(trim->isEnabled());
    QVERIFY(!title->isEnabled());
    trim->setChecked(true);
    first_line->setChecked(false);
    QVERIFY(!trim->isEnabled());
    QVERIFY(trim->isChecked());  // keeps its mark while disabled
    QVERIFY(title->isEnabled());
}

// When the user unchecks the box, the focus goes on to the title box, which is enabled again at
// that moment; checking the box leaves the focus where it is. While is_loading is set the same
// change must not move the focus.
void tst_frm_main::unchecking_first_line_moves_focus_unless_loading() {
    QVERIFY(show_active(w()));
    auto* first_line = child<QCheckBox>(w(), "chk_title(0)");
    auto* title = child(w(), "txt_title");
    // Six pixels in from the left, at half height, lands on the box's indicator.
    QTest::mouseClick(first_line, Qt::LeftButton, {}, QPoint(6, first_line->height() / 2));
    QVERIFY(first_line->isChecked());
    QCOMPARE(QApplication::focusWidget(), first_line);
    QTest::keyClick(first_line, Qt::Key_Space);
    QVERIFY(!first_line->isChecked());
    QCOMPARE(QApplication::focusWidget(), title);

    first_line->setFocus();
    first_line->setChecked(true);
    mod_main::is_loading = true;
    first_line->setChecked(false);
    // The flag is shared by the whole program, so it is cleared before the comparison, which
    // returns from the test if it fails.
    mod_main::is_loading = false;
    QCOMPARE(QApplication::focusWidget(), first_line);
    window_->hide();
}

// Changing the HTML type rewrites the caption of chk_br(0), with a closing slash for XHTML and
// without it for the other two, and must leave the selected line break option alone. That is tried
// with each of the two options selected.
void tst_frm_main::html_mode_changes_only_the_marker_caption() {
    auto* br = child<QRadioButton>(w(), "chk_br(0)");
    auto* pre = child<QRadioButton>(w(), "chk_br(1)");
    child<QRadioButton>(w(), "chk_htmlmode(1)")->click();
    QCOMPARE(br->text(), QStringLiteral("<br />"));
    QVERIFY(br->isChecked());
    pre->click();
    child<QRadioButton>(w(), "chk_htmlmode(0)")->click();
    QCOMPARE(br->text(), QStringLiteral("<br>"));
    QVERIFY(pre->isChecked());
    QVERIFY(!br->isChecked());
    // Back to XHTML first, so that choosing HTML5 has a caption to change and the check below does
    // not pass on the text left by HTML 4.01.
    child<QRadioButton>(w(), "chk_htmlmode(1)")->click();
    child<QRadioButton>(w(), "chk_htmlmode(2)")->click();  // HTML5 breaks with <br>
    QCOMPARE(br->text(), QStringLiteral("<br>"));
    QVERIFY(pre->isChecked());
}

// Both ways out of the window, its button and its close box, are crossed with both answers, as
// they have to behave alike.
void tst_frm_main::quit_asks_data() {
    QTest::addColumn<bool>("close_box");
    QTest::addColumn<prompt_answer>("answer");
    QTest::newRow("button, no") << false << prompt_answer::no;
    QTest::newRow("button, yes") << false << prompt_answer::yes;
    QTest::newRow("close box, no") << true << prompt_answer::no;
    QTest::newRow("close box, yes") << true << prompt_answer::yes;
}

void tst_frm_main::quit_asks() {
    QFETCH(bool, close_box);
    QFETCH(prompt_answer, answer);
    QVERIFY(show_active(w()));
    // Queued before the action, because the question comes up inside the click or the close call.
    prompt_seam::answer_next(answer);
    if (close_box) {
        w()->close();
    } else {
        QTest::mouseClick(child(w(), "cmd_exit"), Qt::LeftButton);
    }
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    // Exactly one question, whichever way was taken: a Yes on the button must not lead to a second
    // question when the window then closes.
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0], quit_text, prompt_kind::yes_no, quit_title);
    const bool yes = answer == prompt_answer::yes;
    // No keeps the window open and saves nothing; Yes closes it and saves once.
    QCOMPARE(w()->isVisible(), !yes);
    QCOMPARE(saves_, yes ? 1 : 0);
    // After a No the window is still open. hide sends no close event, so it goes away without
    // asking again.
    window_->hide();
}

void tst_frm_main::label_over_check_box_lets_clicks_through() {
    // Label1(1) spans the check box's indicator; a click there must reach the box.
    QVERIFY(show_active(w()));
    auto* first_line = child<QCheckBox>(w(), "chk_title(0)");
    // The check box starts at 840 / 15 = 56 pixels, so this point is at x = 62 in the window,
    // within the label, which runs from 8 to 136.
    const QPoint on_indicator = first_line->mapTo(w(), QPoint(6, first_line->height() / 2));
    QCOMPARE(w()->childAt(on_indicator), first_line);
    // The click goes to whatever childAt finds at that point. QTest delivers a click straight to
    // the widget it is given, so naming the check box here would prove nothing about the label
    // above it.
    QTest::mouseClick(w()->childAt(on_indicator), Qt::LeftButton, {},
                      first_line->mapFrom(w(), on_indicator));
    QVERIFY(first_line->isChecked());
    window_->hide();
}

// Moves by Tab, by mouse or by the program count as entering or leaving a control. When the window
// is activated or a popup opens, the user has not moved to another control, so a prompt or the
// palette must not set off got_focus or lost_focus.
void tst_frm_main::only_moves_between_controls_are_focus_changes_data() {
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("counted");
    QTest::newRow("tab") << Qt::TabFocusReason << true;
    QTest::newRow("backtab") << Qt::BacktabFocusReason << true;
    QTest::newRow("mouse") << Qt::MouseFocusReason << true;
    QTest::newRow("set by the program") << Qt::OtherFocusReason << true;
    QTest::newRow("window activation (a prompt, the palette)")
        << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("popup") << Qt::PopupFocusReason << false;
}

void tst_frm_main::only_moves_between_controls_are_focus_changes() {
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, counted);
    text_box_widget box;
    int got = 0, lost = 0;
    connect(&box, &text_box_widget::got_focus, [&] { ++got; });
    connect(&box, &text_box_widget::lost_focus, [&] { ++lost; });
    // Events made by hand and sent to a box that is not shown, so the reason is the one thing that
    // varies. sendEvent delivers at once and does not take ownership, which allows events on the
    // stack.
    QFocusEvent in(QEvent::FocusIn, reason), out(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(&box, &in);
    QCoreApplication::sendEvent(&box, &out);
    QCOMPARE(got, counted ? 1 : 0);
    QCOMPARE(lost, counted ? 1 : 0);
}

// A CR LF pair is one break and gives one space, and a break at the end becomes a space as well
// instead of being dropped: a, CR LF, b, CR LF ends up as a, space, b, space.
void tst_frm_main::pasted_line_breaks_become_spaces_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::newRow("LF") << "Memo\nsecond line"
                        << "[Memo second line]";
    QTest::newRow("CR LF") << "a\r\nb\r\n"
                           << "[a b ]";
    QTest::newRow("lone CR") << "a\rb"
                             << "[a b]";
    QTest::newRow("no break") << "plain"
                              << "[plain]";
}

void tst_frm_main::pasted_line_breaks_become_spaces() {
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    auto* title = child<QLineEdit>(w(), "txt_title");
    // The brackets with the cursor between them show that the text goes in at the cursor and
    // leaves what stands on either side alone.
    title->setText("[]");
    title->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(pasted);
    title->paste();
    QCOMPARE(title->text(), text);
    // With a\r\nb\r\n the box holds six characters and the cursor is at 5: the starting position 1
    // plus the four characters pasted, not the six that were on the clipboard.
    QCOMPARE(title->cursorPosition(), text.size() - 1);  // just after what was pasted
}

QTEST_MAIN(tst_frm_main)
#include "tst_frm_main.moc"
