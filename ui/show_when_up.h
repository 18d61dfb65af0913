#pragma once

#include <chrono>

class QWidget;

namespace norvale {

// Shows window and waits, without drawing it, until it is up on the screen (exposed) or
// longest has passed. What the window system asked to have drawn meanwhile is drawn once
// the event loop runs, and a close asked for meanwhile is asked for again then.
void show_and_wait_until_up(QWidget* window, std::chrono::milliseconds longest);

}  // namespace norvale
