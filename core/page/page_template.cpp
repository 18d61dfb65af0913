#include "core/page/page_template.h"

#include "core/page/ruby_notation.h"
#include "core/text/sequences.h"

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstring>

namespace norvale {

namespace {

constexpr QByteArrayView crlf = "\r\n";

}  // namespace

page_builder::page_builder(const document_options& options, QByteArray& out)
    : options_(options), out_(out) {
    const bool xhtml = options_.html_mode == html_version::xhtml10;
    const QByteArrayView marker =
        options_.break_style == break_kind::markers
            ? (xhtml ? QByteArrayView("<br />\r\n") : QByteArrayView("<br>\r\n"))
            : crlf;
    std::memcpy(marker_, marker.data(), size_t(marker.size()));
    marker_size_ = int(marker.size());
}

void page_builder::begin() {
    begin_head();
    out_ += options_.title;
    end_head();
}

void page_builder::begin_head() {
    if (options_.html_mode == html_version::html5) {
        out_ +=
            "<!DOCTYPE html>\r\n"
            "<html lang=\"ja\">\r\n"
            "<head>\r\n"
            "<meta charset=\"utf-8\">\r\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
            "<title>";
        return;
    }
    const bool xhtml = options_.html_mode == html_version::xhtml10;
    if (xhtml) {
        out_ +=
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\" "
            "dir=\"ltr\">\r\n";
    } else {
        out_ +=
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
            "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
            "<html lang=\"ja\">\r\n";
    }
    out_ += "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"";
    if (xhtml) out_ += " /";
    out_ += ">\r\n<title>";
}

void page_builder::add_title(QByteArrayView piece) {
    out_ += piece;
}

void page_builder::end_head() {
    if (options_.html_mode == html_version::html5) return end_html5_head();
    const QByteArrayView empty_end = options_.html_mode == html_version::xhtml10 ? " /" : "";
    out_ += "</title>\r\n<meta name=\"GENERATOR\" content=\"velmarch\"";
    out_ += empty_end;
    out_ += ">\r\n</head>\r\n";

    static constexpr const char* attributes[5] = {"<body bgcolor=\"#", "\" text=\"#", "\" link=\"#",
                                                  "\" vlink=\"#", "\" alink=\"#"};
    for (int i = 0; i < 5; ++i) {
        out_ += attributes[i];
        out_ += options_.colors[i];
    }
    out_ += "\">\r\n";
    if (options_.break_style == break_kind::preformatted) out_ += "<pre>\r\n";
}

void page_builder::end_html5_head() {
    out_ +=
        "</title>\r\n"
        "<meta name=\"generator\" content=\"velmarch\">\r\n"
        "<style>\r\n"
        "body { background-color: #";
    out_ += options_.colors[0];
    out_ += "; color: #";
    out_ += options_.colors[1];
    out_ += "; }\r\na:link { color: #";
    out_ += options_.colors[2];
    out_ += "; }\r\na:visited { color: #";
    out_ += options_.colors[3];
    out_ += "; }\r\na:active { color: #";
    out_ += options_.colors[4];
    out_ += "; }\r\n";
    // Emphasis dots beside the characters, as Japanese print has them, instead of italics.
    if (options_.ruby) {
        out_ += "em.bouten { font-style: normal; text-emphasis: filled sesame; }\r\n";
    }
    out_ += "</style>\r\n</head>\r\n<body>\r\n";
    if (options_.break_style == break_kind::preformatted) out_ += "<pre>\r\n";
}

QByteArray markup_shown_as_text(QByteArrayView text) {
    QByteArray out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    sequences::append_shown_as_text(out, p, p + text.size());
    return out;
}

void page_builder::add_text(QByteArrayView chunk) {
    // In blocks, so that the room a block may need (every byte a break) stays small.
    constexpr qsizetype block = 64 * 1024;
    for (qsizetype at = 0; at < chunk.size(); at += block) {
        QByteArrayView text = chunk.sliced(at, std::min(block, chunk.size() - at));
        if (options_.markup == markup_handling::as_text) {
            // The references hold no line break: the lines are found in the text as shown,
            // which is shown in one run rather than a line at a time.
            shown_.clear();
            const auto* p = reinterpret_cast<const unsigned char*>(text.data());
            sequences::append_shown_as_text(shown_, p, p + text.size());
            text = shown_;
        }
        // Ruby marks are found in the text as shown: the references hold none of them.
        if (options_.ruby) {
            add_text_with_ruby(text);
        } else {
            add_text_block(text);
        }
    }
}

void page_builder::add_text_block(QByteArrayView text) {
    const qsizetype start = out_.size();
    // Room for every byte a break, and for the fixed-size copies of the markers.
    out_.resize(start + text.size() * qsizetype(sizeof marker_) + 32);
    char* w = out_.data() + start;
    // Locals: the bytes written through w might alias the members.
    char marker[sizeof marker_];
    std::memcpy(marker, marker_, sizeof marker);
    const int marker_size = marker_size_;
    lines_.split(
        text,
        [&w](QByteArrayView piece) {
            std::memcpy(w, piece.data(), size_t(piece.size()));
            w += piece.size();
        },
        [&] {
            std::memcpy(w, marker, sizeof marker);
            w += marker_size;
        });
    out_.resize(w - out_.constData());
}

namespace {

// The first and the last line break in p to end, or end.
const char* first_break(const char* p, const char* end) {
    return std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
}

// The first 《 in p to end, or end: E3 80 8A in UTF-8, 81 73 in code page 932 (where a
// character's trail 81 before an "s" looks the same; the line is then looked at in vain).
// Sixteen places at a time: the lead bytes are among the commonest of Japanese text, so a
// search that stops at each of them would be slow.
const char* find_open_mark(const char* p, const char* end, page_charset charset) {
    const bool utf8 = charset == page_charset::utf8;
    const int length = utf8 ? 3 : 2;
    const char first = utf8 ? '\xE3' : '\x81', second = utf8 ? '\x80' : '\x73';
#ifdef __SSE2__
    const __m128i a = _mm_set1_epi8(first), b = _mm_set1_epi8(second), c = _mm_set1_epi8('\x8A');
    while (end - p >= 16 + length - 1) {
        auto at = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
        __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(at(0), a), _mm_cmpeq_epi8(at(1), b));
        if (utf8) hits = _mm_and_si128(hits, _mm_cmpeq_epi8(at(2), c));
        const int bits = _mm_movemask_epi8(hits);
        if (bits != 0) return p + std::countr_zero(unsigned(bits));
        p += 16;
    }
#endif
    for (; end - p >= length; ++p) {
        if (p[0] == first && p[1] == second && (!utf8 || p[2] == '\x8A')) return p;
    }
    return end;
}

const char* last_break(const char* p, const char* end) {
    for (const char* at = end; at > p;) {
        --at;
        if (*at == '\r' || *at == '\n') return at;
    }
    return end;
}

}  // namespace

void page_builder::add_text_with_ruby(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!held_line_.isEmpty()) {
        const char* brk = first_break(p, end);
        held_line_.append(p, brk - p);
        if (brk == end) return;
        add_line_with_ruby(held_line_);
        held_line_.resize(0);
        p = brk;
    }
    // The whole lines go on now, those holding a mark through the ruby writer; the start of
    // the last waits for its end.
    const char* const last = last_break(p, end);
    const char* const whole_end = last == end ? p : last + 1;
    const page_charset charset = charset_of(options_.html_mode);
    const ruby_style style{charset, options_.html_mode == html_version::html5};
    const char* copied = p;  // the text before it has gone into the page
    for (const char* q = p; q < whole_end;) {
        const char* const at = find_open_mark(q, whole_end, charset);
        if (at == whole_end) break;
        const char* line_start = last_break(q, at);
        line_start = line_start == at ? q : line_start + 1;
        const char* const line_end = first_break(at, whole_end);
        add_text_block(QByteArrayView(copied, line_start - copied));
        ruby_text_.resize(0);
        append_with_ruby(ruby_text_, QByteArrayView(line_start, line_end - line_start), style);
        add_text_block(ruby_text_);
        copied = q = line_end;
    }
    add_text_block(QByteArrayView(copied, whole_end - copied));
    if (whole_end < end) {
        held_line_.resize(0);
        held_line_.append(whole_end, end - whole_end);
    }
}

void page_builder::add_line_with_ruby(QByteArrayView line) {
    const page_charset charset = charset_of(options_.html_mode);
    if (!may_hold_ruby(line, charset)) return add_text_block(line);
    ruby_text_.resize(0);
    append_with_ruby(ruby_text_, line,
                     ruby_style{charset, options_.html_mode == html_version::html5});
    add_text_block(ruby_text_);
}

void page_builder::end() {
    if (!held_line_.isEmpty()) add_line_with_ruby(held_line_);
    held_line_.resize(0);
    if (lines_.line_open()) out_ += QByteArrayView(marker_, marker_size_);
    lines_ = line_splitter();
    if (options_.break_style == break_kind::preformatted) out_ += "</pre>";
    out_ += "</body>\r\n</html>\r\n";
}

}  // namespace norvale
