// Helpers for the tests that drive the real windows on the offscreen platform.
#pragma once

#include "test_files.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QWidget>

namespace norvale::testing {

template <class T = QWidget>
T* child(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

// Shows window and waits until it has the keyboard: focus events depend on it.
inline bool show_active(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline QString prompt_summary(const QList<shown_prompt>& prompts) {
    QStringList lines;
    for (const shown_prompt& p : prompts)
        lines << p.title + " | " + p.text;
    return lines.join("\n");
}

// Every prompt the test did not expect, and every answer it queued but nobody used.
inline void verify_prompts_settled() {
    const QList<shown_prompt> left = prompt_seam::take_shown();
    QVERIFY2(left.isEmpty(), qPrintable("prompts not checked:\n" + prompt_summary(left)));
    QCOMPARE(prompt_seam::unused_answers(), 0);
    QCOMPARE(prompt_seam::unanswered(), 0);
    QCOMPARE(file_dialog_seam::unused_answers(), 0);
}

// Under offscreen a window left over keeps activation and the focus events with it.
inline void verify_no_window_left() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QVERIFY2(!w->isVisible(), qPrintable("window left open: " + w->objectName()));
    }
}

// The end of every GUI test: checks the prompts and windows, and turns the seams off even
// when a check fails (each check returns only from its own function).
inline void end_gui_test() {
    verify_prompts_settled();
    file_dialog_seam::end();
    prompt_seam::end();
    verify_no_window_left();
}

// Drops mime on target at its middle, as a file manager's drag ends there.
inline bool drop_on(QWidget* target, QMimeData* mime) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline std::int32_t back_color(QWidget* label) {
    const QColor c = label->palette().color(QPalette::Window);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

inline std::int32_t fore_color(QWidget* label) {
    const QColor c = label->palette().color(QPalette::WindowText);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

}  // namespace norvale::testing

Q_DECLARE_METATYPE(norvale::prompt_answer)
Q_DECLARE_METATYPE(norvale::prompt_kind)

#define NORVALE_CHECK_PROMPT(shown, text_, kind_, title_) \
    do {                                                  \
        QCOMPARE((shown).text, text_);                    \
        QCOMPARE((shown).kind, kind_);                    \
        QCOMPARE((shown).title, title_);                  \
    } while (false)
