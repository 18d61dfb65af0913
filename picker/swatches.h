// The swatches of the palette dialog as a keyboard and a screen reader meet them: one
// focusable grid of named colours, the chosen one selected, the marker left out.
#pragma once

#include "ui/toolkit.h"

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

// Holds the swatches and takes the keys that move among them.
class swatch_grid : public QWidget {
    Q_OBJECT
public:
    explicit swatch_grid(QWidget* parent);

signals:
    void key(int key);

protected:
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
