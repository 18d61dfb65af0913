/*
 * Turns a left press and a release inside the label into clicked, while every press emits
 * mouse_down; accepting both events keeps them from the parent.
 */
#include "ui/click_label.h"

#include <QMouseEvent>

namespace norvale {

void click_label::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    emit mouse_down();
    event->accept();
}

void click_label::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit clicked();
}

}  // namespace norvale
