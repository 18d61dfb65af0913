// The window drawn at the screen's logical DPI: run at 96 and at 144 dpi (a larger system
// font without scaling), nothing overlaps that the design keeps apart, every caption fits,
// and the version label reads well.
#include "app/program.h"
#include "gui_fixture.h"
#include "picker/dlg_color.h"
#include "ui/frm_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

namespace {

// The named controls of a window.
QList<QWidget*> controls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        // Qt gives composite widgets inner children of their own, and findChildren descends into
        // those too. Without this check such unnamed parts would be compared as if they were
        // controls of the design.
        if (c->objectName().isEmpty()) continue;
        out << c;
    }
    return out;
}

// A control's own geometry is relative to its parent, so rectangles from different frames cannot
// be compared directly. Mapping the top left corner to the window puts them all in one coordinate
// system.
QRect in_window(QWidget* c) {
    return QRect(c->mapTo(c->window(), QPoint(0, 0)), c->size());
}

// How much width the caption of c needs.
int needed_width(QWidget* c) {
    // The width is measured in the control's own font, from the text it holds at the time. A
    // label's frame takes room on both sides, hence twice its width.
    if (auto* label = qobject_cast<QLabel*>(c)) {
        return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        return edit->fontMetrics().horizontalAdvance(edit->text()) + 6;  // frame and margins
    }
    auto* button = qobject_cast<QAbstractButton*>(c);
    // A control that is no label, line edit or button counts as needing nothing, so a fit check on
    // it passes whatever its width.
    if (!button) return 0;
    // The ampersand marks the shortcut letter and is not drawn, so it must not be measured:
    // "E&xit" is measured as "Exit".
    const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
    QStyle* style = button->style();
    // The box and the gap after it stand beside the text, and their sizes depend on the style, so
    // the style is asked rather than a number assumed. Radio buttons have metrics of their own,
    // below.
    if (qobject_cast<QCheckBox*>(button)) {
        return text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    }
    if (qobject_cast<QRadioButton*>(button)) {
        return text + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    }
    return text + 4;  // the button's frame
}

}  // namespace

// Qt Test calls init and cleanup around every test and every data row, so each starts with a newly
// made window and nothing carries over. A slot ending in _data supplies the rows for the slot it
// is named after.
class tst_layout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void positions_follow_the_dpi();
    void no_new_overlaps();
    void captions_fit_data();
    void captions_fit();
    void palette_buttons_fit();
    void version_label_reads_well_data();
    void version_label_reads_well();
    void option_buttons_are_not_cut();

private:
    std::unique_ptr<frm_main> window_;
};

void tst_layout::init() {
    prompt_seam::begin();
    window_ = std::make_unique<frm_main>();
    connect_program(*window_, QString());
    window_->load();
    window_->show();
    // When this fails, Qt Test does not go on to the test function itself, so no test measures a
    // window that never came up.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void tst_layout::cleanup() {
    // Destroyed here, while the rest of the test's setup still stands, and not left for the next
    // init to replace.
    window_.reset();
    end_gui_test();
}

void tst_layout::positions_follow_the_dpi() {
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
    qInfo("logical dpi %.0f", scale * 96);
    // Both sides are rounded to the nearest pixel: at 144 dpi the scale is 1.5 and the window must
    // be 468 by 705, at 120 dpi 390 by 588.
    QCOMPARE(window_->size(), QSize(qRound(312 * scale), qRound(470 * scale)));
    // At 96 dpi exactly a fifteenth of the twips.
    if (scale == 1.0)
        QCOMPARE(child(window_.get(), "cmd_exec")->geometry(), QRect(32, 376, 113, 33));
}

void tst_layout::no_new_overlaps() {
    // Which controls overlap by design is what they do at 96 dpi: their rectangles in
    // twips, a fifteenth each.
    const QList<QWidget*> all = controls(window_.get());
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
    for (QWidget* a : all) {
        for (QWidget* b : all) {
            // Comparing addresses takes each pair once and leaves out a control paired with
            // itself. A control inside another lies within it by nature, so such pairs say
            // nothing.
            if (a >= b || a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            // Back at 96 dpi, with a pixel to spare for rounding: touching counts as
            // overlapping there, so only controls clearly apart are checked.
            auto design = [scale](QWidget* c) {
                const QRect r = in_window(c);
                return QRectF(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale)
                    .adjusted(-1, -1, 1, 1);
            };
            if (design(a).intersects(design(b))) continue;
            QVERIFY2(!in_window(a).intersects(in_window(b)),
                     qPrintable(a->objectName() + " overlaps " + b->objectName()));
        }
    }
}

void tst_layout::captions_fit_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"Label1(1)",          "Label1(2)",
                             "lbl_color_title(0)", "lbl_color_title(1)",
                             "lbl_color_title(3)", "lbl_color_title(4)",
                             "lbl_color(3)",       "Label1(3)",
                             "Label1(4)",          "Label1(0)",
                             "Label1(5)",          "chk_title(0)",
                             "chk_title(1)",       "txt_color(0)",
                             "txt_color(4)",       "cmd_text",
                             "cmd_exec",           "cmd_exit",
                             "chk_br(0)",          "chk_br(1)",
                             "chk_htmlmode(0)",    "chk_htmlmode(1)",
                             "chk_htmlmode(2)",    "chk_markup",
                             "chk_ruby",           "Label2"}) {
        // One row for each control: a caption that is too wide is reported under its control's
        // name, and the remaining ones are still checked.
        QTest::newRow(name) << QString(name);
    }
}

void tst_layout::captions_fit() {
    QFETCH(QString, control);
    QWidget* c = child(window_.get(), control);
    QVERIFY2(needed_width(c) <= c->width(),
             qPrintable(
                 QString("%1 needs %2, has %3").arg(control).arg(needed_width(c)).arg(c->width())));
}

void tst_layout::palette_buttons_fit() {
    // The dialog is never shown, so what is measured is the geometry its constructor has set.
    dlg_color dialog(*window_, window_.get());
    for (const char* name : {"cmd_ok", "cmd_cancel"}) {
        QWidget* c = child(&dialog, name);
        QVERIFY2(needed_width(c) <= c->width(), name);
        QVERIFY(dialog.rect().contains(c->geometry()));
    }
    QVERIFY(dialog.rect().contains(child(&dialog, "lbl_colors(215)")->geometry()));
}

void tst_layout::version_label_reads_well_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

void tst_layout::version_label_reads_well() {
    QFETCH(bool, dark);
    QPalette palette = QApplication::palette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        // Setting a colour without naming a group sets it for all groups, so the disabled colour
        // has to come after the general one or it would be overwritten. At about 1.6 to 1 on this
        // background by the usual luminance formula, it is far too faint to pass as the readable
        // grey.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    }
    const QColor gray = readable_gray(palette);
    QVERIFY2(contrast_ratio(gray, palette.color(QPalette::Window)) >= 4.5, qPrintable(gray.name()));
    QVERIFY(gray != palette.color(QPalette::WindowText) || dark);  // still a grey, not the text
    // The letters as drawn, not only their colour: small ones come out lighter.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(palette);
    frm_main window;
    QApplication::setPalette(saved);
    auto* label = child<QLabel>(&window, "Label2");
    const QImage drawn = label->grab().toImage();
    const QColor back = palette.color(QPalette::Window);
    // The strongest contrast of any pixel, which under the dark palette belongs to a light one. It
    // starts at 1.0, the ratio of a colour to itself and the lowest there is.
    double darkest = 1.0;
    int rightmost = -1;  // of the letters' pixels, in the window
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const double contrast = contrast_ratio(drawn.pixelColor(x, y), back);
            darkest = std::max(darkest, contrast);
            // Background pixels have a ratio of 1.0; the small margin also leaves out the faintest
            // edges of smoothed letters.
            if (contrast > 1.05) rightmost = std::max(rightmost, label->x() + x);
        }
    }
    QVERIFY2(darkest >= 4.5, qPrintable(QString::number(darkest)));
    // A rightmost of -1 means no letter was drawn at all. Columns run from 0 to the width less
    // one, so in a window 312 wide the letters may reach column 310, and 311 stays free.
    QVERIFY2(rightmost >= 0 && rightmost <= window.width() - 2,
             qPrintable(QString("%1 of %2").arg(rightmost).arg(window.width())));
}

void tst_layout::option_buttons_are_not_cut() {
    for (const char* name :
         {"chk_br(0)", "chk_br(1)", "chk_htmlmode(0)", "chk_htmlmode(1)", "chk_htmlmode(2)",
          "chk_title(0)", "chk_title(1)", "chk_markup", "chk_ruby"}) {
        auto* c = child<QAbstractButton>(window_.get(), name);
        // The list mixes names whatever the kind of button, so the cast decides which indicator
        // height to ask the style for.
        const int indicator = c->style()->pixelMetric(qobject_cast<QRadioButton*>(c)
                                                          ? QStyle::PM_ExclusiveIndicatorHeight
                                                          : QStyle::PM_IndicatorHeight,
                                                      nullptr, c);
        // Text and indicator stand side by side, so the taller of the two sets the height needed,
        // not their sum.
        const int needed = std::max(indicator, c->fontMetrics().height());
        QVERIFY2(
            c->height() >= needed,
            qPrintable(QString("%1 is %2 high, needs %3").arg(name).arg(c->height()).arg(needed)));
        // Geometry is relative to the parent, as is the parent's rect, so the two compare without
        // mapping. A button may be high enough and still be cut by the edge of its frame.
        QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), name);
    }
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_layout)
#include "tst_layout.moc"
