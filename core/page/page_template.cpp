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

#ifdef __SSE2__
// The line breaks among the sixteen bytes at p, one bit each.
inline unsigned breaks_16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}
#endif

bool is_break(char c) {
    return c == '\r' || c == '\n';
}

// The first line break in p to end, or end; sixteen bytes at a time, as a line is long.
const char* first_break(const char* p, const char* end) {
#ifdef __SSE2__
    for (; end - p >= 16; p += 16) {
        if (const unsigned bits = breaks_16(p)) return p + std::countr_zero(bits);
    }
#endif
    return std::find_if(p, end, is_break);
}

// The last line break in p to end, or end.
const char* last_break(const char* p, const char* end) {
    const char* at = end;
#ifdef __SSE2__
    for (; at - p >= 16; at -= 16) {
        if (const unsigned bits = breaks_16(at - 16))
            return at - 16 + (31 - std::countl_zero(bits));
    }
#endif
    while (at > p) {
        if (is_break(*--at)) return at;
    }
    return end;
}

}  // namespace

void page_builder::add_text_with_ruby(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!held_line_.isEmpty()) {
        const char* brk = first_break(p, end);
        hold(QByteArrayView(p, brk - p));
        if (brk == end) return;
        add_line_with_ruby(held_line_);
        held_line_.resize(0);
        hold_limit_ = held_line_limit;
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
        hold(QByteArrayView(whole_end, end - whole_end));
    }
}

void page_builder::hold(QByteArrayView piece) {
    held_line_.append(piece);
    if (held_line_.size() < hold_limit_) return;
    // A long line goes on as far as its marks are settled; what is left is held. Tried again
    // only once that has doubled, so that a line whose marks stay open is read in linear time.
    ruby_text_.resize(0);
    const qsizetype done = append_with_ruby_so_far(
        ruby_text_, held_line_,
        ruby_style{charset_of(options_.html_mode), options_.html_mode == html_version::html5});
    add_text_block(ruby_text_);
    held_line_.remove(0, done);
    hold_limit_ = std::max(held_line_limit, 2 * held_line_.size());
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
