#include "picker/dlg_color.h"

#include "core/page/color_code.h"
#include "picker/swatches.h"
#include "ui/colors.h"
#include "ui/mod_main.h"
#include "ui/press_on_enter.h"
#include "ui/twips.h"

#include <QPushButton>

namespace norvale {

std::int32_t dlg_color::palette_color(int n) {
    const int r = n % 6, g = (n / 6) % 6, b = n / 36;
    return 0x33 * r + 0x3300 * g + 0x330000 * b;
}

// Six blocks of 6 x 6, one per blue level, three across and two down, with an empty
// column or row between blocks.
QPoint dlg_color::swatch_position_twips(int n) {
    const int r = n % 6, g = (n / 6) % 6, b = n / 36;
    const int column = 7 * (b % 3) + r;
    const int row = 7 * (b / 3) + g;
    return {120 + 240 * column, 120 + 240 * row};
}

int dlg_color::swatch_beside(int n, int dx, int dy) {
    const QPoint at = swatch_position_twips(n);
    int column = (at.x() - 120) / 240 + dx;
    int row = (at.y() - 120) / 240 + dy;
    // The empty column or row between two blocks is stepped over.
    if (column % 7 == 6) column += dx;
    if (row % 7 == 6) row += dy;
    if (column < 0 || column > 19 || row < 0 || row > 12) return n;
    return 36 * (column / 7 + 3 * (row / 7)) + 6 * (row % 7) + column % 7;
}

dlg_color::dlg_color(main_window_view& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    install_swatch_accessibility();
    setObjectName(QStringLiteral("dlg_color"));
    setWindowTitle(QStringLiteral("色選択しましょう"));
    // Fixed border, no close, maximise or minimise box: the two buttons are the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips(5070), twips(4125));
    setModal(true);

    // The swatches lie in one grid that takes the keyboard; it covers the dialog above the
    // buttons, so that positions in it are positions in the dialog.
    grid_ = new swatch_grid(this);
    grid_->setObjectName(QStringLiteral("swatch_grid"));
    grid_->setGeometry(twips_rect(0, 0, 5070, 3360));
    grid_->setAccessibleName(QStringLiteral("色の一覧"));
    connect(grid_, &swatch_grid::key, this, &dlg_color::grid_key);
    for (int n = 0; n < swatch_count; ++n) {
        const QPoint at = swatch_position_twips(n);
        auto* swatch = new swatch_label(grid_);
        swatch->setObjectName(QStringLiteral("lbl_colors(%1)").arg(n));
        swatch->setGeometry(twips_rect(at.x(), at.y(), 255, 255));
        swatch_values_[n] = palette_color(n);
        set_label_colors(swatch, swatch_values_[n], std::nullopt);
        swatch->setAccessibleName(color_to_code(swatch_values_[n]));
        // Where it is, as the eye finds it: the gaps between blocks are no rows or columns.
        const int column = (at.x() - 120) / 240, row = (at.y() - 120) / 240;
        swatch->setAccessibleDescription(
            QStringLiteral("%1 行 %2 列").arg(row - row / 7 + 1).arg(column - column / 7 + 1));
        connect(swatch, &click_label::mouse_down, this, [this, n] { lbl_colors_mouse_down(n); });
        lbl_colors[n] = swatch;
    }
    // Above the swatches; clicks go through it to the swatch it marks.
    lbl_point = new marker_label(grid_);
    lbl_point->setObjectName(QStringLiteral("lbl_point"));
    lbl_point->setGeometry(twips_rect(120, 3360, 255, 255));
    lbl_point->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_point->hide();

    cmd_ok = new QPushButton(QStringLiteral("これにします"), this);
    cmd_ok->setObjectName(QStringLiteral("cmd_ok"));
    cmd_ok->setGeometry(twips_rect(720, 3480, 1695, 495));
    cmd_cancel = new QPushButton(QStringLiteral("キャンセルします"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setGeometry(twips_rect(2640, 3480, 1695, 495));
    fit_buttons_to_captions();
    connect(cmd_ok, &QPushButton::clicked, this, &dlg_color::cmd_ok_click);
    connect(cmd_cancel, &QPushButton::clicked, this, &dlg_color::cmd_cancel_click);
    press_on_enter(cmd_ok);
    press_on_enter(cmd_cancel);
    setTabOrder(grid_, cmd_ok);
    setTabOrder(cmd_ok, cmd_cancel);
    grid_->setFocus();

    load();
    move(twips(2760), twips(3750));
}

// Sized from their captions, so that a larger system font never cuts them. Each keeps the
// centre of its place while they fit there; else they stand side by side in the middle,
// and the dialog widens where even that is too narrow.
void dlg_color::fit_buttons_to_captions() {
    const int gap = twips(225);
    QRect ok = cmd_ok->geometry(), cancel = cmd_cancel->geometry();
    const QSize ok_size = cmd_ok->sizeHint().expandedTo(ok.size());
    const QSize cancel_size = cmd_cancel->sizeHint().expandedTo(cancel.size());
    const int tallest = std::max(ok_size.height(), cancel_size.height());
    const QPoint ok_centre = ok.center(), cancel_centre = cancel.center();
    ok.setSize({ok_size.width(), tallest});
    cancel.setSize({cancel_size.width(), tallest});
    ok.moveCenter(ok_centre);
    cancel.moveCenter(cancel_centre);
    if (ok.right() + gap > cancel.left() || ok.left() < gap || cancel.right() + gap > width()) {
        const int total = ok.width() + gap + cancel.width();
        if (total + 2 * gap > width()) setFixedWidth(total + 2 * gap);
        ok.moveLeft((width() - total) / 2);
        cancel.moveLeft(ok.right() + 1 + gap);
    }
    if (ok.bottom() >= height()) setFixedHeight(ok.bottom() + twips(120));
    cmd_ok->setGeometry(ok);
    cmd_cancel->setGeometry(cancel);
    for (QPushButton* button : {cmd_ok, cmd_cancel}) {
        // The grid's Enter takes the colour: no button is drawn as the default meanwhile.
        button->setAutoDefault(false);
    }
}

void dlg_color::load() {
    // A code that does not convert matches no swatch: the dialog opens unmarked.
    const auto target = code_to_color(mod_main::picker_color_code);
    if (!target) return;
    for (int n = 0; n < swatch_count; ++n) {
        if (swatch_values_[n] == *target) {
            lbl_colors_mouse_down(n);
            return;
        }
    }
}

void dlg_color::lbl_colors_mouse_down(int n) {
    lbl_point->move(lbl_colors[n]->pos());
    lbl_point->show();
    lbl_point->raise();
    lbl_colors[selected_index]->set_chosen(false);
    selected_index = std::int16_t(n);
    lbl_colors[n]->set_chosen(true);
    grid_->announce_marked();
}

void dlg_color::grid_key(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        cmd_ok_click();
        return;
    }
    int n = 0;  // with no marker yet, any move marks the swatch at the top left
    if (key == Qt::Key_End) {
        n = swatch_count - 1;
    } else if (key != Qt::Key_Home && !lbl_point->isHidden()) {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        n = swatch_beside(selected_index, dx, dy);
    }
    lbl_colors_mouse_down(n);
}

void dlg_color::cmd_ok_click() {
    if (!lbl_point->isHidden()) {
        owner_.set_color_text(mod_main::picker_field_index,
                              color_to_code(swatch_values_[selected_index]));
    }
    accept();
}

void dlg_color::cmd_cancel_click() {
    lbl_point->hide();
    lbl_colors[selected_index]->set_chosen(false);
    QDialog::reject();
}

// Escape and a close from the window manager act as Cancel.
void dlg_color::reject() {
    cmd_cancel_click();
}

}  // namespace norvale
