// State shared between the main window and the palette dialog.
#pragma once

#include <QString>
#include <cstdint>

namespace norvale::mod_main {

inline bool is_loading = false;              // true while the window restores its settings
inline QString picker_color_code;            // the code of the box whose palette is open
inline std::int16_t picker_field_index = 0;  // the index of that box

}  // namespace norvale::mod_main
