/*
 * Opens the colour picker against a real main window and checks its layout, the marker over the
 * current colour and what its two buttons leave in the window's colour field. Most tests go
 * through open_for, which puts a code into one field and into two shared mod_main values and then
 * builds the dialog; the answer is read back from that field with color_text. The preview test
 * instead clicks a label of the window and meets the dialog while it is modal. Functions ending in
 * _data supply the rows for the test of the same name, and init and cleanup run around every row,
 * so no window is carried over.
 */
#include "app/program.h"
#include "gui_fixture.h"
#include "picker/dlg_color.h"
#include "ui/frm_main.h"
#include "ui/mod_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

class tst_dlg_color : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void design();
    void swatch_positions_data();
    void swatch_positions();
    void opening_marks_the_current_colour_data();
    void opening_marks_the_current_colour();
    void answers_data();
    void answers();
    void preview_label_opens_it_and_ok_recolours();
    void escape_acts_as_cancel();
    void buttons_fit_their_captions_data();
    void buttons_fit_their_captions();

private:
    std::unique_ptr<dlg_color> open_for(const QString& code, int index = 0);
    // Swatches are looked up by object name, lbl_colors(0) to lbl_colors(215), with the same
    // number that swatch_position_twips takes.
    QLabel* swatch(dlg_color* d, int n) {
        return child<QLabel>(d, QString("lbl_colors(%1)").arg(n));
    }
    std::unique_ptr<frm_main> window_;
};

void tst_dlg_color::init() {
    prompt_seam::begin();
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());
    window_->load();
}

void tst_dlg_color::cleanup() {
    window_.reset();
    end_gui_test();
}

// The code goes into the field as well as the shared values, so a cancel can be recognised by the
// field still holding it. The dialog refers to the window, so the caller keeps the result in a
// local, which is gone before cleanup resets the window.
std::unique_ptr<dlg_color> tst_dlg_color::open_for(const QString& code, int index) {
    window_->set_color_text(index, code);
    // Set by hand because no preview label is clicked here; the preview test checks that a click
    // leaves the field's index and its code in these two.
    mod_main::picker_field_index = std::int16_t(index);
    mod_main::picker_color_code = code;
    return std::make_unique<dlg_color>(*window_, window_.get());
}

void tst_dlg_color::design() {
    auto d = open_for("CCCC99");
    QCOMPARE(d->windowTitle(), QStringLiteral("色選択しましょう"));
    QCOMPARE(d->size(), QSize(338, 275));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(d->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(d->pos(), QPoint(184, 250));
    auto* ok = child<QPushButton>(d.get(), "cmd_ok");
    auto* cancel = child<QPushButton>(d.get(), "cmd_cancel");
    QCOMPARE(ok->text(), QStringLiteral("これにします"));
    QCOMPARE(ok->geometry(), QRect(48, 232, 113, 33));
    QCOMPARE(cancel->text(), QStringLiteral("キャンセルします"));
    QCOMPARE(cancel->geometry(), QRect(176, 232, 113, 33));
    // Six levels each of red, green and blue give 6 x 6 x 6 = 216 swatches.
    QCOMPARE(d->findChildren<QLabel*>(QRegularExpression("^lbl_colors\\(")).size(), 216);
}

// The rows fit a number read in base six, red lowest: 136 = 3 x 36 + 4 x 6 + 4 is blue 3, green 4,
// red 4, and a level is worth 0x33, which gives the code CCCC99. Swatches stand 240 twips apart in
// 6 x 6 blocks, three blocks to a row, with blocks 1680 apart. For 215 that is x = 120 + 2 x 1680
// + 5 x 240 = 4680 and y = 120 + 1680 + 5 x 240 = 3000.
void tst_dlg_color::swatch_positions_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QPoint>("twips");
    // The number has red in its low byte, the reverse of the six-digit code: pure red is 0x0000FF
    // here and FF0000 in a field.
    QTest::addColumn<std::int32_t>("color");
    QTest::newRow("0, black") << 0 << QPoint(120, 120) << 0;
    QTest::newRow("5, pure red") << 5 << QPoint(1320, 120) << 0x0000FF;
    QTest::newRow("136") << 136 << QPoint(1080, 2760) << 0x99CCCC;
    QTest::newRow("215, white") << 215 << QPoint(4680, 3000) << 0xFFFFFF;
}

void tst_dlg_color::swatch_positions() {
    QFETCH(int, n);
    QFETCH(QPoint, twips);
    QFETCH(std::int32_t, color);
    auto d = open_for("CCCC99");
    QCOMPARE(dlg_color::swatch_position_twips(n), twips);
    // One pixel is 15 twips, so swatch 136 at (1080, 2760) is expected at pixel (72, 184).
    QCOMPARE(swatch(d.get(), n)->geometry(), QRect(twips / 15, QSize(17, 17)));
    QCOMPARE(back_color(swatch(d.get(), n)), color);
}

void tst_dlg_color::opening_marks_the_current_colour_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("marked");  // -1: no marker
    QTest::newRow("design background") << "CCCC99" << 136;
    QTest::newRow("lower case is found") << "ccff00" << 34;
    QTest::newRow("not one of the 216") << "123456" << -1;
    QTest::newRow("does not convert") << "GG0000" << -1;
    QTest::newRow("three digits convert to a colour outside") << "FFF" << -1;
}

void tst_dlg_color::opening_marks_the_current_colour() {
    QFETCH(QString, code);
    QFETCH(int, marked);
    auto d = open_for(code);
    auto* point = child<QLabel>(d.get(), "lbl_point");
    // The dialog is not shown in this test, so isVisible would be false for any child; isHidden
    // tells whether the marker itself was hidden.
    QCOMPARE(!point->isHidden(), marked >= 0);
    if (marked >= 0) QCOMPARE(point->pos(), swatch(d.get(), marked)->pos());
}

// The result column is what the field holds after the dialog has closed. Without a click, OK
// writes the marked swatch's code, hence upper case for ccff00; with no marker the field keeps its
// text.
void tst_dlg_color::answers_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("click");  // -1: no click
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    QTest::newRow("white and ok") << "CCCC99" << 215 << true << "FFFFFF";
    QTest::newRow("dark red and ok") << "CCCC99" << 1 << true << "330000";
    QTest::newRow("lower case comes back upper case") << "ccff00" << -1 << true << "CCFF00";
    QTest::newRow("ok without a marker changes nothing") << "123456" << -1 << true << "123456";
    QTest::newRow("cancel after a click changes nothing") << "CCCC99" << 215 << false << "CCCC99";
}

void tst_dlg_color::answers() {
    QFETCH(QString, code);
    QFETCH(int, click);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    // Field 3 rather than the default 0, so an answer written to a fixed field would show up.
    auto d = open_for(code, 3);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    if (click >= 0) {
        QTest::mouseClick(swatch(d.get(), click), Qt::LeftButton);
        QCOMPARE(child<QLabel>(d.get(), "lbl_point")->pos(), swatch(d.get(), click)->pos());
    }
    QTest::mouseClick(child(d.get(), ok ? "cmd_ok" : "cmd_cancel"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(window_->color_text(3), result);
}

void tst_dlg_color::preview_label_opens_it_and_ok_recolours() {
    QVERIFY(show_active(window_.get()));
    bool picked = false;
    // The click further down does not return until the modal dialog has closed, so the work inside
    // the dialog is queued first and runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<dlg_color*>(QApplication::activeModalWidget()));
        auto* d = qobject_cast<dlg_color*>(QApplication::activeModalWidget());
        QVERIFY(!child<QLabel>(d, "lbl_point")->isHidden());  // 336666 is a palette colour
        QTest::mouseClick(swatch(d, 5), Qt::RightButton);     // any button marks
        QTest::mouseClick(child(d, "cmd_ok"), Qt::LeftButton);
        // A failed check inside the lambda leaves the lambda and not the test, so this flag tells
        // the test that the steps ran to the end.
        picked = true;
    });
    QTest::mouseClick(child(window_.get(), "lbl_color(3)"), Qt::LeftButton);
    QVERIFY(picked);
    QCOMPARE(mod_main::picker_field_index, 3);
    // Still the code the dialog was opened with: OK writes the new colour to the field and not to
    // this value.
    QCOMPARE(mod_main::picker_color_code, QStringLiteral("336666"));
    QCOMPARE(window_->color_text(3), QStringLiteral("FF0000"));
    QCOMPARE(fore_color(child(window_.get(), "lbl_color(3)")), 0x0000FF);
    window_->hide();
}

void tst_dlg_color::escape_acts_as_cancel() {
    auto d = open_for("CCCC99", 0);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QTest::mouseClick(swatch(d.get(), 0), Qt::LeftButton);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // Closing the dialog does not by itself make isHidden true for a child, so this shows that
    // Escape hides the marker explicitly, besides leaving the field alone.
    QVERIFY(child<QLabel>(d.get(), "lbl_point")->isHidden());
    QCOMPARE(window_->color_text(0), QStringLiteral("CCCC99"));
}

void tst_dlg_color::buttons_fit_their_captions_data() {
    QTest::addColumn<qreal>("points");  // the system font's size
    for (qreal points : {9.0, 11.0, 12.0, 14.0})
        QTest::newRow(qPrintable(QString("%1 pt").arg(points))) << points;
}

void tst_dlg_color::buttons_fit_their_captions() {
    QFETCH(qreal, points);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    auto d = open_for("CCCC99");
    // Put back before the first check, because a failing check returns at once and would leave the
    // changed font to the tests that follow.
    QApplication::setFont(saved);
    auto* ok = child<QPushButton>(d.get(), "cmd_ok");
    auto* cancel = child<QPushButton>(d.get(), "cmd_cancel");
    for (QPushButton* button : {ok, cancel}) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        QVERIFY(button->height() >= button->sizeHint().height());
        QVERIFY(d->rect().contains(button->geometry()));
        // QDialog would otherwise let Return press one of its auto-default buttons.
        QVERIFY(!button->autoDefault() && !button->isDefault());
    }
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
    if (points == 9.0) QCOMPARE(ok->geometry(), QRect(48, 232, 113, 33));  // as designed
}

QTEST_MAIN(tst_dlg_color)
#include "tst_dlg_color.moc"
