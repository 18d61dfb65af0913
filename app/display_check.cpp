/*
 * Holds back what Qt logs while a check lasts, then either replays it or turns it into one line on
 * standard error. The constructor sets up the shared state and swaps in hold_or_end as Qt's
 * message handler. From there, a fatal message ends the process with 1, its text worded by
 * unusable_display_text, while done() restores the former handler and passes the held messages on
 * to it.
 */
#include "app/display_check.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace norvale {

namespace {

struct held_message {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// One check at a time, from QApplication's construction only: Qt's message handler is a
// plain function, so what it needs lives here while that check lasts.
struct check_state {
    QtMessageHandler previous = nullptr;
    std::function<bool()> japanese;
    QList<held_message> held;
};
// Non-null from the constructor until done(). hold_or_end uses it unchecked, so that handler must
// be installed only within this span.
check_state* active = nullptr;

void hold_or_end(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Copied, since the context's pointer need not outlive this call, while the message is
    // replayed later. A null category becomes an empty one.
    const QByteArray category(context.category ? context.category : "");
    if (type == QtFatalMsg) {
        QStringList said;
        for (const auto& m : active->held)
            said << m.text;
        said << text;
        const QString line =
            unusable_display_text(said, qEnvironmentVariable("DISPLAY"),
                                  qEnvironmentVariable("WAYLAND_DISPLAY"), active->japanese());
        std::fputs(line.toLocal8Bit().constData(), stderr);
        // _Exit runs no destructors and need not flush streams, so the line is pushed out first.
        std::fflush(stderr);
        // Still inside QApplication's constructor: nothing may be torn down from here.
        std::_Exit(1);
    }
    // Not only the platform's categories: Wayland's client says why it failed uncategorised.
    active->held.append({type, category, text});
}

}  // namespace

QString unusable_display_text(const QStringList& held, const QString& x11_display,
                              const QString& wayland_display, bool japanese) {
    const auto said = [&](QStringView what) {
        for (const auto& m : held) {
            if (m.contains(what)) return true;
        }
        return false;
    };
    QStringList parts;
    if (!wayland_display.isEmpty()) {
        // At most one Wayland reason is given, the missing plugin before the failed connection.
        if (said(u"Could not find the Qt platform plugin \"wayland\"")) {
            parts << (japanese ? QStringLiteral("Wayland のディスプレイ %1（WAYLAND_DISPLAY）を"
                                                "使えません。Qt の Wayland 用プラグイン"
                                                "（パッケージ qt6-wayland）が入っていません。")
                               : QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY) cannot "
                                                "be used: Qt's Wayland plugin (package "
                                                "qt6-wayland) is not installed"))
                         .arg(wayland_display);
        } else if (said(u"\"wayland\" in \"\" even though it was found") ||
                   said(u"Failed to create wl_display")) {
            parts << (japanese ? QStringLiteral("Wayland のディスプレイ %1（WAYLAND_DISPLAY）に"
                                                "接続できません。")
                               : QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY) cannot "
                                                "be reached"))
                         .arg(wayland_display);
        }
    }
    // Independent of the Wayland case, so both can be reported: with wayland-0 and :0 both
    // unreachable, parts holds two entries, Wayland first.
    if (!x11_display.isEmpty() && said(u"could not connect to display")) {
        parts << (japanese ? QStringLiteral("X11 のディスプレイ %1（DISPLAY）に接続できません。")
                           : QStringLiteral("the X11 display %1 (DISPLAY) cannot be reached"))
                     .arg(x11_display);
    }
    if (parts.isEmpty()) {
        // Some other platform, named by QT_QPA_PLATFORM: Qt's first word names it.
        const QString last = held.isEmpty() ? QString() : held.first().section(u'\n', 0, 0);
        return japanese ? QStringLiteral("norvale: ウィンドウを開けません（%1）\n").arg(last)
                        : QStringLiteral("norvale: no window can be opened (%1)\n").arg(last);
    }
    // Each Japanese part ends with its own full stop and is joined with nothing between; the
    // English ones get "; " between them and a single "." at the end.
    if (japanese) return QStringLiteral("norvale: ") + parts.join(QString()) + u'\n';
    return QStringLiteral("norvale: ") + parts.join(QStringLiteral("; ")) + QStringLiteral(".\n");
}

display_check::display_check(std::function<bool()> japanese) {
    // Must precede the installation below: a message may reach hold_or_end as soon as it is
    // installed.
    active = new check_state{nullptr, std::move(japanese), {}};
    active->previous = qInstallMessageHandler(hold_or_end);
}

void display_check::done() {
    // Makes a second call harmless, as when the destructor follows an explicit done().
    if (!active) return;
    // Restored before the replay, so that a message logged meanwhile isn't appended to the list
    // being walked.
    qInstallMessageHandler(active->previous);
    for (const auto& m : active->held) {
        // Only the category survives from the original context; file, line and function are blank
        // in the replay. The pointer is into held, so the state is deleted after the loop.
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        active->previous(m.type, context, m.text);
    }
    delete active;
    active = nullptr;
}

display_check::~display_check() {
    done();
}

}  // namespace norvale
