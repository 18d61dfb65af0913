// The swatches of the palette dialog as a keyboard and a screen reader meet them: one
// focusable grid of named colours, the chosen one selected, the marker left out.
#pragma once

#include "ui/click_label.h"

#include <QLabel>
#include <QWidget>

namespace norvale {

class swatch_label : public click_label {
    Q_OBJECT
public:
    using click_label::click_label;

    bool chosen() const { return chosen_; }
    void set_chosen(bool chosen);

private:
    bool chosen_ = false;
};

// Holds the swatches and takes the keys that move among them. The marked swatch is where
// its focus is: a screen reader hears of it on every move, and the focus frame is drawn
// round it.
class swatch_grid : public QWidget {
    Q_OBJECT
public:
    explicit swatch_grid(QWidget* parent);

    // The swatch the marker is on moved (or was set on opening): tells a screen reader.
    void announce_marked();

signals:
    void key(int key);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The marker drawn in two tones, black outside and white inside, so that it shows on
// every swatch, black and white ones too.
class marker_label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Gives the swatches, the grid and the marker their accessible forms; call once.
void install_swatch_accessibility();

}  // namespace norvale
