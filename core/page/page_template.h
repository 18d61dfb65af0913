// The HTML page the program writes, byte for byte.
#pragma once

#include "core/text/line_splitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>

namespace norvale {

enum class html_version { html401, xhtml10 };
enum class break_kind { markers, preformatted };

// How the text's own <, > and & reach the page: as markup, which a text written with
// markup relies on, or as text (&lt;, &gt;, &amp;), which shows every character as written.
enum class markup_handling { as_markup, as_text };

// Every text is code page 932 bytes. The title goes into the page as it is; the lines
// too, unless markup is as_text: their <, > and & are then shown as text. (These bytes are
// never part of a double-byte character, so this is safe on code page 932.)
struct document_options {
    html_version html_mode = html_version::html401;
    break_kind break_style = break_kind::markers;
    markup_handling markup = markup_handling::as_markup;
    QByteArray title;
    std::array<QByteArray, 5> colors;  // background, text, link, visited link, active link
    QList<QByteArray> lines;           // without their line terminators
};

// text (code page 932) with its <, > and & written as &lt;, &gt; and &amp;.
QByteArray markup_shown_as_text(QByteArrayView text);

// The whole page; every line of it ends in CR LF.
QByteArray build_document(const document_options& options);

// Writes a page in pieces into a buffer the caller may drain between calls, so that a
// large text never has to be held as a list of lines. Only the fields other than
// `lines` are used.
class page_builder {
public:
    page_builder(const document_options& options, QByteArray& out);

    void begin();
    void add_line(QByteArrayView line);
    // Adds text in chunks split anywhere: CR LF, LF and CR each end a line, a last line
    // without a break is still a line, and a break at the very end starts no other.
    void add_text(QByteArrayView chunk);
    void end();

private:
    void add_text_block(QByteArrayView text);

    const document_options& options_;
    QByteArray& out_;
    char marker_[8] = {};  // what ends a line of text in the page
    int marker_size_ = 0;
    line_splitter lines_;
    QByteArray shown_;  // a block of text with its markup shown as text
};

}  // namespace norvale
