#pragma once

#include <QLabel>

namespace norvale {

// A label that reports presses of any mouse button (MouseDown) and left clicks.
class click_label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void mouse_down();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace norvale
