#include "picker/swatches.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

namespace norvale {

void swatch_label::set_chosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

swatch_grid::swatch_grid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void swatch_grid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                emit key(event->key());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

namespace {
QList<swatch_label*> swatches_of(const QWidget* grid) {
    return grid->findChildren<swatch_label*>(Qt::FindDirectChildrenOnly);
}
}  // namespace

void swatch_grid::announce_marked() {
    for (QWidget* marker : findChildren<marker_label*>())
        marker->update();
    if (!hasFocus()) return;
    const QList<swatch_label*> all = swatches_of(this);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i]->chosen()) continue;
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(int(i));
        QAccessible::updateAccessibility(&focus);
        QAccessibleEvent selection(this, QAccessible::Selection);
        selection.setChild(int(i));
        QAccessible::updateAccessibility(&selection);
        break;
    }
    update();
}

void swatch_grid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // After the grid's own focus event, which Qt sends once this returns: the swatch within
    // it is what the user is on.
    QTimer::singleShot(0, this, &swatch_grid::announce_marked);
}

void swatch_grid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
    for (QWidget* marker : findChildren<marker_label*>())
        marker->update();
}

void swatch_grid::paintEvent(QPaintEvent*) {
    // The focus is shown from the start, not only after a key (as the style would): by the
    // marker, or by a dotted frame round the grid while none is marked.
    if (!hasFocus()) return;
    for (const swatch_label* swatch : swatches_of(this)) {
        if (swatch->chosen()) return;  // the marker above it shows the focus
    }
    const QRect frame = rect().adjusted(1, 1, -2, -2);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(frame);
}

void marker_label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r = QRectF(rect());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(r.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(r.adjusted(3, 3, -3, -3));
    // With the grid's focus, from the start and not only after a key: a dotted ring inside.
    if (parentWidget()->hasFocus()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(r.adjusted(4.5, 4.5, -4.5, -4.5));
    }
}

namespace {

class swatch_accessible : public QAccessibleWidget {
public:
    explicit swatch_accessible(swatch_label* swatch)
        : QAccessibleWidget(swatch, QAccessible::ListItem) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool chosen = static_cast<swatch_label*>(widget())->chosen();
        s.selectable = true;
        s.selected = chosen;
        s.focusable = true;
        s.focused = chosen && widget()->parentWidget()->hasFocus();
        return s;
    }
};

// The grid as a list of its swatches only: the marker above them is no item of its own.
class grid_accessible : public QAccessibleWidget {
public:
    explicit grid_accessible(swatch_grid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

    int childCount() const override { return int(swatches().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<swatch_label*> all = swatches();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(swatches().indexOf(qobject_cast<swatch_label*>(child->object())));
    }

private:
    QList<swatch_label*> swatches() const { return swatches_of(widget()); }
};

QAccessibleInterface* swatch_factory(const QString&, QObject* object) {
    if (auto* swatch = qobject_cast<swatch_label*>(object)) return new swatch_accessible(swatch);
    if (auto* grid = qobject_cast<swatch_grid*>(object)) return new grid_accessible(grid);
    return nullptr;
}

}  // namespace

void install_swatch_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(swatch_factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace norvale
