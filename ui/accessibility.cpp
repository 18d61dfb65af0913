#include "ui/accessibility.h"

#include "ui/accessible_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace norvale {

namespace {

// The main window as what it is, a top-level window (a plain widget would be a "filler",
// and a screen reader then takes the focus in it for focus in an inactive window).
QAccessibleInterface* window_factory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<QWidget*>(object)) {
        if (window->property("norvale_main_window").toBool()) {
            return new QAccessibleWidget(window, QAccessible::Window);
        }
        if (auto* group = qobject_cast<option_group*>(object)) {
            return new QAccessibleWidget(group, QAccessible::Grouping);
        }
    }
    return nullptr;
}

// The screen reader hears of focus only where the focus is: Qt announces the control a
// move was headed for even when the move's own leave check sent the focus back.
void truthful_focus(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus && event->child() < 0) {
        // While no window is active (a prompt just closed), the focus is the one its window
        // gives back when it is active again.
        auto* widget = qobject_cast<QWidget*>(event->object());
        const QWidget* holder = QApplication::focusWidget();
        if (!holder && widget) holder = widget->window()->focusWidget();
        if (widget && holder && holder != widget) return;
    }
    if (!announce_in_order(event)) return;
    if (accessibility_seam::on_event) accessibility_seam::on_event(event);
    // Handed on to the platform's bridge as if no handler were installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&truthful_focus);
}

}  // namespace

void install_accessibility(QWidget* main_window) {
    main_window->setProperty("norvale_main_window", true);
    static const bool installed = [] {
        QAccessible::installFactory(window_factory);
        install_accessible_text();
        QAccessible::installUpdateHandler(&truthful_focus);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace norvale
