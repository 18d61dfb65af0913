// The palette dialog: the 216 colours whose channels are multiples of 0x33.
#pragma once

#include "core/convert/main_window_view.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

namespace norvale {

class swatch_grid;
class swatch_label;

class dlg_color : public QDialog {
    Q_OBJECT
public:
    static constexpr int swatch_count = 216;

    // Marks the swatch of mod_main::picker_color_code; OK writes the chosen code into
    // colour box mod_main::picker_field_index of owner. Build a fresh one for every
    // opening, so each starts from its design values.
    dlg_color(main_window_view& owner, QWidget* parent);

    static std::int32_t palette_color(int n);
    static QPoint swatch_position_twips(int n);
    // The swatch one step from n in direction (dx, dy) of the grid as drawn, across the
    // gaps between blocks; n itself at an edge.
    static int swatch_beside(int n, int dx, int dy);

protected:
    void reject() override;

private:
    void fit_buttons_to_captions();
    void load();
    void lbl_colors_mouse_down(int n);
    void cmd_ok_click();
    void cmd_cancel_click();
    void grid_key(int key);

    main_window_view& owner_;
    swatch_grid* grid_ = nullptr;
    std::array<swatch_label*, swatch_count> lbl_colors{};
    std::array<std::int32_t, swatch_count> swatch_values_{};
    QLabel* lbl_point = nullptr;
    QPushButton* cmd_ok = nullptr;
    QPushButton* cmd_cancel = nullptr;
    std::int16_t selected_index = 0;
};

}  // namespace norvale
