#include "picker/dlg_color.h"

#include "core/color_code.h"
#include "ui/mod_main.h"
#include "ui/toolkit.h"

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

dlg_color::dlg_color(main_window_view& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("dlg_color"));
    setWindowTitle(QStringLiteral("色選択しましょう"));
    // Fixed border, no close, maximise or minimise box: the two buttons are the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips(5070), twips(4125));
    setModal(true);

    for (int n = 0; n < swatch_count; ++n) {
        const QPoint at = swatch_position_twips(n);
        auto* swatch = new click_label(this);
        swatch->setObjectName(QStringLiteral("lbl_colors(%1)").arg(n));
        swatch->setGeometry(twips_rect(at.x(), at.y(), 255, 255));
        swatch_values_[n] = palette_color(n);
        set_label_colors(swatch, swatch_values_[n], std::nullopt);
        connect(swatch, &click_label::mouse_down, this, [this, n] { lbl_colors_mouse_down(n); });
        lbl_colors[n] = swatch;
    }
    // Above the swatches; clicks go through it to the swatch it marks.
    lbl_point = new QLabel(this);
    lbl_point->setObjectName(QStringLiteral("lbl_point"));
    lbl_point->setGeometry(twips_rect(120, 3360, 255, 255));
    lbl_point->setFrameStyle(QFrame::Box | QFrame::Plain);
    lbl_point->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_point->hide();

    cmd_ok = new QPushButton(QStringLiteral("これにします"), this);
    cmd_ok->setObjectName(QStringLiteral("cmd_ok"));
    cmd_ok->setGeometry(twips_rect(720, 3480, 1695, 495));
    cmd_cancel = new QPushButton(QStringLiteral("キャンセルします"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setGeometry(twips_rect(2640, 3480, 1695, 495));
    connect(cmd_ok, &QPushButton::clicked, this, &dlg_color::cmd_ok_click);
    connect(cmd_cancel, &QPushButton::clicked, this, &dlg_color::cmd_cancel_click);

    load();
    move(twips(2760), twips(3750));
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
    selected_index = std::int16_t(n);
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
    QDialog::reject();
}

// Escape and a close from the window manager act as Cancel.
void dlg_color::reject() {
    cmd_cancel_click();
}

}  // namespace norvale
