// Reaching the window system without Qt's abort: while QApplication connects, Qt's
// complaints about its platform are held back. When no display can be used, one line says
// which one and why, and the program ends with 1, as it does when none is set.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace norvale {

// The line for a display that Qt could not use, from what Qt said while it tried (held:
// its platform messages, first to last) and the displays named in the environment.
QString unusable_display_text(const QStringList& held, const QString& x11_display,
                              const QString& wayland_display, bool japanese);

// Lives from just before QApplication is made until just after (done()). japanese is asked
// only when there is something to say.
class display_check {
public:
    explicit display_check(std::function<bool()> japanese);
    ~display_check();
    display_check(const display_check&) = delete;
    display_check& operator=(const display_check&) = delete;
    // Qt reached its window system: its held messages go out as they would have.
    void done();
};

}  // namespace norvale
