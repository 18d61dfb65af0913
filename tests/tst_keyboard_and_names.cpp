// What a keyboard-only user and a screen reader meet: names and descriptions in the
// accessibility tree, Enter on buttons, Tab into option groups, the palette from the
// keyboard.
#include "app/program.h"
#include "gui_fixture.h"
#include "picker/dlg_color.h"
#include "ui/frm_main.h"
#include "ui/mod_main.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

namespace {
// Converting in a freshly loaded window leads to this prompt, which makes it the sign that the
// convert button was really pressed.
const QString input_missing_text =
    QStringLiteral("指定されたテキストファイルが見つからないようです。ご確認いただけますか？");
// Stops the whole run if there is no interface, so callers can use the result unchecked. Qt keeps
// ownership of it; don't delete it.
QAccessibleInterface* accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface) qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}
QString name_of(QObject* object) {
    return accessible(object)->text(QAccessible::Name);
}
QString description_of(QObject* object) {
    return accessible(object)->text(QAccessible::Description);
}
// Shared by the colour boxes: a screen reader user learns from it both the form of a code and the
// key that opens the palette.
const QString box_description =
    "6桁の16進数で色を入力します（例: CCCC99）。Alt+↓ で色の一覧を開きます。";
}  // namespace

Q_DECLARE_METATYPE(norvale::html_version)

class tst_keyboard_and_names : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls_are_named_data();
    void controls_are_named();
    void preview_descriptions_follow_the_colours();
    void swatches_are_named_and_selected();
    void enter_presses_the_focused_button_data();
    void enter_presses_the_focused_button();
    void enter_in_a_text_box_does_nothing();
    void tab_lands_on_the_selected_option_data();
    void tab_lands_on_the_selected_option();
    void arrows_move_within_an_option_group();
    void keys_open_the_palette_for_their_box_data();
    void keys_open_the_palette_for_their_box();
    void palette_keys_move_the_marker_data();
    void palette_keys_move_the_marker();
    void palette_enter_on_cancel_cancels();
    void ctrl_q_asks_the_quit_question();

private:
    // Not owned by the caller, and valid just between init and cleanup.
    QWidget* w() { return window_.get(); }
    // Turns an index into the object's name: 2 gives "txt_color(2)". Index 0 is the background, 2
    // the link and 4 the active link.
    QLineEdit* box(int i) { return child<QLineEdit>(w(), QString("txt_color(%1)").arg(i)); }
    // Puts code into the background box and runs act while its palette is open.
    void in_palette(const QString& code, const std::function<void(dlg_color*)>& act);
    std::unique_ptr<frm_main> window_;
};

// Runs before every data row, so each starts with a new window. The seams begin first, so they are
// in place before the window can ask anything. The window must end up active, because the keyboard
// tests depend on real focus.
void tst_keyboard_and_names::init() {
    prompt_seam::begin();
    file_dialog_seam::begin();
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());
    window_->load();
    QVERIFY(show_active(w()));
}

// The window goes before the test surroundings are ended, while what it may use is still there. Qt
// Test calls this after a failed row too.
void tst_keyboard_and_names::cleanup() {
    window_.reset();
    end_gui_test();
}

void tst_keyboard_and_names::controls_are_named_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // An empty description is checked as well: a control whose name says enough must not have one.
    QTest::newRow("title box") << "txt_title"
                               << "タイトル" << QString();
    QTest::newRow("background box") << "txt_color(0)"
                                    << "背景色" << box_description;
    QTest::newRow("active link box") << "txt_color(4)"
                                     << "アクティブリンク色" << box_description;
    QTest::newRow("input box") << "txt_text"
                               << "読み込みファイル" << QString();
    QTest::newRow("output box") << "txt_output"
                                << "書き出しファイル" << QString();
    // The background's preview shows one colour, so its description names one. The other previews
    // tell their text colour and the background it stands on.
    QTest::newRow("background preview") << "lbl_color(0)"
                                        << "背景色の見本"
                                        << "背景 CCCC99";
    QTest::newRow("text preview") << "lbl_color(1)"
                                  << "テキスト色の見本"
                                  << "文字 330033、背景 CCCC99";
    QTest::newRow("visited link preview") << "lbl_color(3)"
                                          << "既読リンク色の見本"
                                          << "文字 336666、背景 CCCC99";
    QTest::newRow("break group") << "Frame1"
                                 << "テキストの改行の扱い" << QString();
    QTest::newRow("flavour group") << "Frame2"
                                   << "HTMLタイプ" << QString();
    QTest::newRow("convert button") << "cmd_exec"
                                    << "変換を開始します" << QString();
}

void tst_keyboard_and_names::controls_are_named() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // Names are looked up with the colours and texts of a window that has just been loaded.
    QCOMPARE(name_of(child(w(), control)), name);
    QCOMPARE(description_of(child(w(), control)), description);
}

void tst_keyboard_and_names::preview_descriptions_follow_the_colours() {
    // The lower-case letters come back as capitals in the description. A new background also has
    // to reach the other previews, such as the link's on the next check, whose own colour is
    // unchanged.
    box(0)->setText("ffffff");  // typed
    QCOMPARE(description_of(child(w(), "lbl_color(0)")), QStringLiteral("背景 FFFFFF"));
    QCOMPARE(description_of(child(w(), "lbl_color(2)")),
             QStringLiteral("文字 003333、背景 FFFFFF"));
    // The number holds red in its lowest byte: 33 is red, 66 green and CC blue, so 0x00CC6633 is
    // described as 3366CC.
    window_->show_color(2, 0x00CC6633);  // as the settings file restores
    QCOMPARE(description_of(child(w(), "lbl_color(2)")),
             QStringLiteral("文字 3366CC、背景 FFFFFF"));
    // End moves from 000000 to the last swatch, FFFFFF, and Enter takes it. The box held 000000
    // before, so the description can't be right by accident.
    in_palette("000000", [](dlg_color* d) {  // picked
        QTest::keyClick(d->focusWidget(), Qt::Key_End);
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(description_of(child(w(), "lbl_color(0)")), QStringLiteral("背景 FFFFFF"));
    in_palette("FFFFFF", [](dlg_color* d) {
        QTest::keyClick(d->focusWidget(), Qt::Key_Home);
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    // Reads another colour's preview after a background has been picked, to show that picking
    // updates them all the way typing does.
    QCOMPARE(description_of(child(w(), "lbl_color(4)")),
             QStringLiteral("文字 99FFFF、背景 000000"));
}

void tst_keyboard_and_names::in_palette(const QString& code,
                                        const std::function<void(dlg_color*)>& act) {
    // The code decides where the palette's marker starts. A code that is no swatch, such as
    // 123456, opens it without one.
    box(0)->setText(code);
    bool acted = false;
    // Queued before the click because the click does not return while the palette is open. The
    // timer fires in the palette's own event loop. act has to close the palette, or it is rejected
    // below.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<dlg_color*>(QApplication::activeModalWidget()));
        auto* d = qobject_cast<dlg_color*>(QApplication::activeModalWidget());
        d->activateWindow();  // the offscreen platform has no window manager to do it
        if (QTest::qWaitForWindowActive(d)) {
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(d));
            // Keys go where the focus is, so act runs after the palette has really become the
            // active window.
            act(d);
            acted = true;
        }
        if (d->isVisible()) static_cast<QDialog*>(d)->reject();  // left open by a failed check
    });
    QTest::mouseClick(child(w(), "lbl_color(0)"), Qt::LeftButton);
    // A failed wait inside the timer leaves just the lambda, not the test. This check turns it
    // into a failure here.
    QVERIFY(acted);
    QVERIFY(!QApplication::activeModalWidget());
    // Focus went with the palette. The main window is made active again so that a test can go on
    // typing or open the palette a second time.
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
}

void tst_keyboard_and_names::swatches_are_named_and_selected() {
    in_palette("CCCC99", [](dlg_color* d) {
        QWidget* grid = child(d, "swatch_grid");
        QCOMPARE(QApplication::focusWidget(), grid);  // the arrows work at once
        QAccessibleInterface* list = accessible(grid);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("色の一覧"));
        // The marker is a widget too, but a screen reader should count colours alone; the loop
        // further down checks that it is none of the children.
        QCOMPARE(list->childCount(), dlg_color::swatch_count);  // no marker among them
        // Red changes fastest, then green, then blue, in steps of 33 hex. CCCC99 is red 4, green
        // 4, blue 3, so its index is 3 * 36 + 4 * 6 + 4 = 136.
        QAccessibleInterface* chosen = list->child(136);
        QCOMPARE(chosen->text(QAccessible::Name), QStringLiteral("CCCC99"));
        QVERIFY(chosen->state().selected);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("000000"));
        QCOMPARE(list->child(20)->text(QAccessible::Name), QStringLiteral("669900"));  // r 2, g 3
        QVERIFY(!list->child(0)->state().selected);
        // Pressing without releasing marks the swatch at once and leaves the palette open, so the
        // list can still be asked. Selection has to move: the old swatch must lose it.
        QTest::mousePress(child(d, "lbl_colors(5)"), Qt::LeftButton);
        QVERIFY(list->child(5)->state().selected);
        QVERIFY(!list->child(136)->state().selected);
        for (int i = 0; i < list->childCount(); ++i)
            QVERIFY(list->child(i)->object()->objectName() != QStringLiteral("lbl_point"));
        // Closes the palette, which in_palette is waiting for.
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
    });
}

void tst_keyboard_and_names::enter_presses_the_focused_button_data() {
    QTest::addColumn<QString>("button");
    // Return and the keypad's Enter are different keys in Qt, so both are tried.
    QTest::addColumn<int>("key");
    QTest::newRow("convert, Return") << "cmd_exec" << int(Qt::Key_Return);
    QTest::newRow("convert, keypad Enter") << "cmd_exec" << int(Qt::Key_Enter);
    QTest::newRow("quit, Return") << "cmd_exit" << int(Qt::Key_Return);
    QTest::newRow("browse, keypad Enter") << "cmd_text" << int(Qt::Key_Enter);
}

void tst_keyboard_and_names::enter_presses_the_focused_button() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QWidget* b = child(w(), button);
    b->setFocus(Qt::TabFocusReason);
    // Answers for whichever dialog the button opens are queued beforehand, since the key press
    // does not return until the dialog is answered. No value stands for a cancelled file dialog.
    file_dialog_seam::choose_next(std::nullopt);
    // With a yes the program would quit in the middle of the test.
    if (button == "cmd_exit") prompt_seam::answer_next(prompt_answer::no);
    // A real keypad Enter arrives with this modifier, so the simulated one carries it too.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(b, Qt::Key(key), modifiers);
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    const QList<open_file_dialog> dialogs = file_dialog_seam::take_shown();
    // One key press must lead to exactly one dialog, and of the right sort: a second one would
    // mean that the press was handled twice.
    if (button == "cmd_text") {
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(shown.size(), 0);
    } else {
        file_dialog_seam::begin();  // the queued answer was not for this button
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 button == "cmd_exec"
                     ? input_missing_text
                     : QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？"));
    }
    // Enter has to work through the focus alone. No button is made the default, in keeping with
    // the next test, where Enter in a text box presses nothing.
    QVERIFY(!qobject_cast<QPushButton*>(b)->isDefault());
}

void tst_keyboard_and_names::enter_in_a_text_box_does_nothing() {
    for (const char* name : {"txt_title", "txt_text", "txt_output", "txt_color(1)"}) {
        QWidget* edit = child(w(), name);
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    }
    // Both converting without an input file and quitting raise a prompt, so an empty list shows
    // that neither was set off by the eight key presses.
    QCOMPARE(prompt_seam::take_shown().size(), 0);
}

void tst_keyboard_and_names::tab_lands_on_the_selected_option_data() {
    QTest::addColumn<bool>("markers");
    QTest::addColumn<html_version>("type");
    QTest::addColumn<QStringList>("stops");  // Tab from the last colour box on
    // Each option group is a single stop for Tab. After the checked option the next Tab leaves the
    // group instead of visiting its other options.
    QTest::newRow("design selection")
        << true << html_version::html401 << QStringList{"chk_br(0)", "chk_htmlmode(0)", "txt_text"};
    QTest::newRow("pre and xhtml") << false << html_version::xhtml10
                                   << QStringList{"chk_br(1)", "chk_htmlmode(1)", "txt_text"};
    QTest::newRow("pre and html") << false << html_version::html401
                                  << QStringList{"chk_br(1)", "chk_htmlmode(0)", "txt_text"};
    QTest::newRow("html5") << true << html_version::html5
                           << QStringList{"chk_br(0)", "chk_htmlmode(2)", "txt_text"};
}

void tst_keyboard_and_names::tab_lands_on_the_selected_option() {
    QFETCH(bool, markers);
    QFETCH(html_version, type);
    QFETCH(QStringList, stops);
    // true checks chk_br(0) and false chk_br(1), which is the first stop a row expects.
    window_->select_break_markers(markers);
    window_->select_html_type(type);
    child(w(), "txt_color(4)")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // The keys go to whatever has the focus at that moment, as a user's would, and the names are
    // collected so that a failure shows the whole path.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, stops);
    // And back again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Coming from behind, the group must again be entered at its checked option, not at the last
    // one in it.
    QCOMPARE(QApplication::focusWidget()->objectName(), stops[1]);
}

void tst_keyboard_and_names::arrows_move_within_an_option_group() {
    auto* pre = child<QRadioButton>(w(), "chk_br(1)");
    child(w(), "chk_br(0)")->setFocus(Qt::TabFocusReason);
    // An arrow both moves the focus and checks the option it lands on, unlike Tab, which changes
    // no choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), pre);
    QVERIFY(pre->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // on out of the group
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chk_htmlmode(0)"));
    // Down through the HTML types in the order they stand, and up again.
    for (const char* name : {"chk_htmlmode(1)", "chk_htmlmode(2)"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
        QVERIFY(child<QRadioButton>(w(), name)->isChecked());
    }
    // From chk_htmlmode(2) back to chk_htmlmode(1): the order is the same in both directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chk_htmlmode(1)"));
}

void tst_keyboard_and_names::keys_open_the_palette_for_their_box_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("background, Alt+Down")
        << 0 << "CCCC99" << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("link, F4") << 2 << "003333" << int(Qt::Key_F4) << int(Qt::NoModifier);
    // The box is left for the palette, which is no leaving the user is asked about.
    QTest::newRow("bad code, F4") << 4 << "12345" << int(Qt::Key_F4) << int(Qt::NoModifier);
}

void tst_keyboard_and_names::keys_open_the_palette_for_their_box() {
    QFETCH(int, index);
    QFETCH(QString, code);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    box(index)->setFocus(Qt::TabFocusReason);
    box(index)->setText(code);
    bool opened = false;
    // As in in_palette, the timer has to be set before the key press, which returns after the
    // palette has closed. Escape leaves the box as it was.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<dlg_color*>(QApplication::activeModalWidget()));
        opened = true;
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(box(index), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(opened);
    // The palette must be opened for the box that had the focus, not for a fixed one, and is
    // handed the text as it stands, even 12345.
    QCOMPARE(int(mod_main::picker_field_index), index);
    QCOMPARE(mod_main::picker_color_code, code);
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
    // After the palette closes, the user is back in the box the key was pressed in and can go on
    // typing there.
    QCOMPARE(QApplication::focusWidget(), box(index));
    QCOMPARE(prompt_seam::take_shown().size(), 0);
}

void tst_keyboard_and_names::palette_keys_move_the_marker_data() {
    QTest::addColumn<QString>("code");  // of the box when the palette opens
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("chosen");  // the box after Enter
    using K = QList<int>;
    // One step right raises red by 33 hex: CC becomes FF, while green and blue stay.
    QTest::newRow("right from the design background") << "CCCC99" << K{Qt::Key_Right} << "FFCC99";
    QTest::newRow("left and up") << "CCCC99" << K{Qt::Key_Left, Qt::Key_Up} << "9999 99";
    // FF0000 ends a row of the first block. Its right neighbour is the start of the same row in
    // the next block, where blue is one step higher: 000033.
    QTest::newRow("right across the gap between blocks")
        << "FF0000" << K{Qt::Key_Right} << "000033";
    // 00FF00 stands at the bottom of the first block. The blocks are three to a row, so the one
    // below has blue three steps higher: 000099.
    QTest::newRow("down across the gap between blocks") << "00FF00" << K{Qt::Key_Down} << "000099";
    QTest::newRow("left at the edge stays") << "000000" << K{Qt::Key_Left} << "000000";
    QTest::newRow("down at the bottom stays") << "FFFFFF" << K{Qt::Key_Down} << "FFFFFF";
    QTest::newRow("home") << "CCCC99" << K{Qt::Key_Home} << "000000";
    QTest::newRow("end") << "CCCC99" << K{Qt::Key_End} << "FFFFFF";
    QTest::newRow("first arrow without a marker marks the top left")
        << "123456" << K{Qt::Key_Down} << "000000";
    // Enter closes the palette without a chosen swatch, and the box keeps even a code that is no
    // swatch.
    QTest::newRow("enter without a marker changes nothing") << "123456" << K{} << "123456";
    QTest::newRow("escape cancels") << "CCCC99" << K{Qt::Key_End, Qt::Key_Escape} << "CCCC99";
}

void tst_keyboard_and_names::palette_keys_move_the_marker() {
    QFETCH(QString, code);
    QFETCH(QList<int>, keys);
    QFETCH(QString, chosen);
    // Takes out the space in the "left and up" row, so that 999999 is compared.
    chosen.remove(u' ');
    in_palette(code, [&](dlg_color* d) {
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Escape has already closed the palette in its row; a Return sent then would no longer go
        // to the palette.
        if (d->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(box(0)->text(), chosen);
}

void tst_keyboard_and_names::palette_enter_on_cancel_cancels() {
    in_palette("CCCC99", [](dlg_color* d) {
        // Moves the marker to FFFFFF first. If Enter on the cancel button still accepted the
        // marked colour, the box would show that and not CCCC99.
        QTest::keyClick(d->focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmd_ok"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmd_cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(box(0)->text(), QStringLiteral("CCCC99"));
}

void tst_keyboard_and_names::ctrl_q_asks_the_quit_question() {
    // Queued first because the question is asked while the key press is being handled. No keeps
    // the program open, which the last check confirms.
    prompt_seam::answer_next(prompt_answer::no);
    // Sent to a text box, so the shortcut must work while a control that takes typing has the
    // focus.
    QTest::keyClick(child(w(), "txt_title"), Qt::Key_Q, Qt::ControlModifier);
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    NORVALE_CHECK_PROMPT(shown[0],
                         QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？"),
                         prompt_kind::yes_no, QStringLiteral("終了する？"));
    QVERIFY(w()->isVisible());
}

// Widgets, focus and accessibility need a full application object, unlike tests of plain
// conversions.
QTEST_MAIN(tst_keyboard_and_names)
#include "tst_keyboard_and_names.moc"
