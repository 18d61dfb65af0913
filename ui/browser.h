#pragma once

#include <QString>
#include <functional>

namespace norvale {

// Opens the local file at path in the user's default browser (through xdg-open on Linux);
// false when that could not be done.
bool open_in_browser(const QString& path);

// Test seam: while set, it stands for the browser and answers whether the page opened.
namespace page_opener_seam {
inline std::function<bool(const QString& path)> open;
}  // namespace page_opener_seam

}  // namespace norvale
