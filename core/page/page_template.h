// The HTML page the program writes, byte for byte.
#pragma once

#include "core/text/line_splitter.h"
#include "core/text/transcode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>

namespace norvale {

// The two classic flavours, in code page 932 with the colours as body attributes, and
// HTML5, in UTF-8 with the colours in a style sheet.
enum class html_version { html401, xhtml10, html5 };

// What a page of the flavour is written in.
constexpr page_charset charset_of(html_version mode) {
    return mode == html_version::html5 ? page_charset::utf8 : page_charset::cp932;
}
enum class break_kind { markers, preformatted };

// How the text's own <, > and & reach the page: as markup, which a text written with
// markup relies on, or as text (&lt;, &gt;, &amp;), which shows every character as written.
enum class markup_handling { as_markup, as_text };

// Every text is in the flavour's charset (code page 932 bytes, or UTF-8 for HTML5). The
// title goes into the page as it is; the text too, unless markup is as_text: its <, > and
// & are then shown as text. (These bytes are never part of a double-byte character, so
// this is safe on code page 932.) With ruby, the text's ruby notation becomes ruby (see
// ruby_notation.h).
struct document_options {
    html_version html_mode = html_version::html401;
    break_kind break_style = break_kind::markers;
    markup_handling markup = markup_handling::as_markup;
    bool ruby = false;
    QByteArray title;
    std::array<QByteArray, 5> colors;  // background, text, link, visited link, active link
};

// text (code page 932 or UTF-8) with its <, > and & written as &lt;, &gt; and &amp;.
QByteArray markup_shown_as_text(QByteArrayView text);

// Writes a page in pieces into a buffer the caller may drain between calls, so that a
// large text is never held whole. Every line of the page ends in CR LF.
class page_builder {
public:
    page_builder(const document_options& options, QByteArray& out);

    void begin();
    // begin() in three steps, for a title that comes in pieces: the head up to the title,
    // the title's pieces, then the rest of the head and the body's start.
    void begin_head();
    void add_title(QByteArrayView piece);
    void end_head();
    // Adds text in chunks split anywhere: CR LF, LF and CR each end a line, a last line
    // without a break is still a line, and a break at the very end starts no other.
    void add_text(QByteArrayView chunk);
    void end();

private:
    void end_html5_head();
    // A block of text as the page shows it (markup already shown as text where asked).
    void add_text_block(QByteArrayView text);
    void add_text_with_ruby(QByteArrayView text);
    // A whole line, without its break.
    void add_line_with_ruby(QByteArrayView line);
    // Holds more of a line that the chunk did not end.
    void hold(QByteArrayView piece);

    const document_options& options_;
    QByteArray& out_;
    char marker_[8] = {};  // what ends a line of text in the page
    int marker_size_ = 0;
    line_splitter lines_;
    QByteArray shown_;  // a block of text with its markup shown as text
    // With ruby: the start of a line that the last chunk did not end, held until its end
    // comes, as a mark may be cut by the chunk; and a block with its marks turned.
    QByteArray held_line_;
    QByteArray ruby_text_;
    // A line held this long has its start written as far as its marks are settled.
    static constexpr qsizetype held_line_limit = 1 << 20;
    qsizetype hold_limit_ = held_line_limit;
};

}  // namespace norvale
