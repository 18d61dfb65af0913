#pragma once

class QAbstractButton;

namespace norvale {

// Makes Enter and the keypad's Enter press button while it has the focus, as Space does,
// without making it a default button.
void press_on_enter(QAbstractButton* button);

}  // namespace norvale
