// Ruby notation as novels on the web write it: ｜漢字《かんじ》 (or |漢字《かんじ》),
// 漢字《かんじ》 after a run of kanji, 《《傍点》》 for emphasis dots, ｜《 for a plain 《.
#pragma once

#include "core/text/transcode.h"

#include <QByteArray>
#include <QByteArrayView>

namespace norvale {

// How a line with ruby marks is written: as <ruby> and emphasis dots (an HTML5 page), or
// as BASE（READING） and <em> for the classic pages, whose DTDs have no <ruby>.
struct ruby_style {
    page_charset charset = page_charset::cp932;
    bool ruby_elements = false;
};

// Whether text may hold a mark: every mark needs a 《. (In code page 932 its bytes may
// also be the end of one character and the start of the next: the line is then looked at
// to no effect.)
bool may_hold_ruby(QByteArrayView text, page_charset charset);

// The first 《 in p to end, or end. (In code page 932, see may_hold_ruby.)
const char* find_open_mark(const char* p, const char* end, page_charset charset);

// Appends line (without its line break) to out with its marks turned into style's form.
// The line is taken as the page shows it: its own <, > and & are shown as text already
// where they are to be (their references hold no mark).
// A mark that is not whole (no 》 on the line, an empty reading, a 《 inside it, no kanji
// before a 《 without a bar) stays as written.
void append_with_ruby(QByteArray& out, QByteArrayView line, const ruby_style& style);

// append_with_ruby for the start of a line whose end has not come yet, as far as what is
// still to come cannot change it; how many bytes of line that took. The rest is to be given
// again, at the start of what follows, so that a long line is not held whole.
qsizetype append_with_ruby_so_far(QByteArray& out, QByteArrayView line, const ruby_style& style);

// append_with_ruby reading the line a character at a time, as for code page 932, in either
// charset: UTF-8 is read faster by its bytes, and checked against this.
void append_with_ruby_by_characters(QByteArray& out, QByteArrayView line, const ruby_style& style);

// line without its marks, as a title: BASE for ruby, TEXT for emphasis, 《 for ｜《.
QByteArray without_ruby(QByteArrayView line, page_charset charset);
// The same for the start of a line, as append_with_ruby_so_far.
qsizetype without_ruby_so_far(QByteArray& out, QByteArrayView line, page_charset charset);

}  // namespace norvale
