/*
 * An event filter, owned by the button it watches, turns a plain Enter key press into click() and
 * consumes the event.
 */
#include "ui/press_on_enter.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace norvale {

namespace {
class enter_presser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter and the
        // like pass through.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};
}  // namespace

void press_on_enter(QAbstractButton* button) {
    button->installEventFilter(new enter_presser(button));
}

}  // namespace norvale
