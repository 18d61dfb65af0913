// The program's message prompts, and their test seam; the real boxes are the default.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace norvale {

// yes_no carries the question icon; ok_or_open_page offers to open the finished page.
enum class prompt_kind { ok_only, yes_no, ok_or_open_page };
enum class prompt_answer { ok, yes, no, open_page };

// A modal message box: OK without icon, or Yes and No with the question icon. An empty
// title shows the program's title.
prompt_answer show_prompt(QWidget* parent, const QString& text, prompt_kind kind,
                          const QString& title = {});

// Builds both kinds of prompt for parent without showing them, so that the first real one
// comes at once: the style's button icons, the question icon, the layout and the fonts are
// found the first time a message box is made, which takes some ten milliseconds.
void prepare_prompts(QWidget* parent);

struct shown_prompt {
    QString text;
    prompt_kind kind;
    QString title;
};

// Test seam: while active, prompts are recorded and answered from a queue instead of
// being shown. OK-only prompts are answered OK; a Yes/No prompt takes the next queued
// answer, or No, counted as unanswered, when there is none.
namespace prompt_seam {
void begin();
void end();
void answer_next(prompt_answer answer);
QList<shown_prompt> take_shown();
qsizetype unused_answers();
qsizetype unanswered();
}  // namespace prompt_seam

}  // namespace norvale
