// What a screen reader reads of the program's text boxes: their text by character, word,
// sentence and line at every offset, the end included, and one run of attributes over the
// whole text. Qt's own line edit interface loops for good when asked for the word at the
// end of the text, and reports a run of no length there, which cuts the last character
// off what a screen reader says.
#pragma once

#include <QAccessible>
#include <QString>

class QAccessibleEvent;

namespace norvale {

// The boundaries of the item of a kind at offset in text, as [start, end): the item that
// holds the character at offset; at the end of the text the last item, or nothing for a
// character. Offsets outside the text give nothing (both -1).
struct text_range {
    int start = -1;
    int end = -1;
    friend bool operator==(const text_range&, const text_range&) = default;
};
text_range text_item_at(const QString& text, int offset, QAccessible::TextBoundaryType kind);

// Installs the text box interface for every line edit. Call before the first window is
// shown; later calls do nothing.
void install_accessible_text();

// Whether event may reach the screen reader: a caret or selection event of a box that
// has not yet been told to have the focus would make the screen reader take the box as
// already announced, and the focus event after it would say nothing.
bool announce_in_order(QAccessibleEvent* event);

}  // namespace norvale
