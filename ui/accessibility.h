#pragma once

#include <QFrame>
#include <functional>

class QAccessibleEvent;
class QWidget;

namespace norvale {

// A group of option buttons: no border, no caption of its own, and to a screen reader a
// grouping named by its accessible name.
class option_group : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

// Gives the main window and the option groups their accessible roles (a top-level window,
// groupings) and keeps the screen reader's focus truthful: a focus event for a control
// that no longer has the focus when it is sent (the leave check moved it back) is dropped.
// Call before the first window is shown; later calls do nothing.
void install_accessibility(QWidget* main_window);

// Test seam: while set, every accessibility event that reaches the screen reader is shown
// to it as well.
namespace accessibility_seam {
inline std::function<void(QAccessibleEvent* event)> on_event;
}  // namespace accessibility_seam

}  // namespace norvale
