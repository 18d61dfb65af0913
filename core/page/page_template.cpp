#include "core/page/page_template.h"

#include "core/text/sequences.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    const bool xhtml = options_.html_mode == html_version::xhtml10;
    const QByteArrayView empty_end = xhtml ? " /" : "";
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
    out_ += empty_end;
    out_ += ">\r\n<title>";
    out_ += options_.title;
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

QByteArray markup_shown_as_text(QByteArrayView text) {
    QByteArray out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    sequences::append_shown_as_text(out, p, p + text.size());
    return out;
}

void page_builder::add_line(QByteArrayView line) {
    if (options_.markup == markup_handling::as_text) {
        out_ += markup_shown_as_text(line);
    } else {
        out_ += line;
    }
    out_ += QByteArrayView(marker_, marker_size_);
}

void page_builder::add_text(QByteArrayView chunk) {
    // In blocks, so that the room a block may need (every byte a break) stays small.
    constexpr qsizetype block = 64 * 1024;
    for (qsizetype at = 0; at < chunk.size(); at += block) {
        const qsizetype n = std::min(block, chunk.size() - at);
        if (options_.markup == markup_handling::as_text) {
            add_text_block<true>(chunk.data() + at, chunk.data() + at + n);
        } else {
            add_text_block<false>(chunk.data() + at, chunk.data() + at + n);
        }
    }
}

namespace {

// Whether the text must stop at c: a line break, or markup to be shown as text.
template <bool markup_as_text>
bool stops_at(char c) {
    return c == '\r' || c == '\n' ||
           (markup_as_text && sequences::is_markup(static_cast<unsigned char>(c)));
}

// The offset of the first byte among the 16 at p that the text stops at, or 16.
template <bool markup_as_text>
int first_stop_16(const char* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    if constexpr (markup_as_text) hits = _mm_or_si128(hits, sequences::markup_in(v));
    return sequences::first_set_16(hits);
#else
    for (int i = 0; i < 16; ++i) {
        if (stops_at<markup_as_text>(p[i])) return i;
    }
    return 16;
#endif
}

}  // namespace

template <bool markup_as_text>
void page_builder::add_text_block(const char* p, const char* end) {
    if (skip_lf_ && p < end) {
        if (*p == '\n') ++p;
        skip_lf_ = false;
    }
    const qsizetype start = out_.size();
    out_.resize(start + (end - p) * qsizetype(sizeof marker_) + 32);
    char* w = out_.data() + start;
    // Locals: the bytes written through w might alias the members.
    char marker[sizeof marker_];
    std::memcpy(marker, marker_, sizeof marker);
    const int marker_size = marker_size_;
    bool skip_lf = false;
    bool broke = false;
    const char* line_start = p;
    for (;;) {
        // Copies sixteen bytes at a time while none is a break; the room above allows
        // for the bytes past a break that are copied but not kept.
        int k = 16;
        while (end - p >= 16 && (k = first_stop_16<markup_as_text>(p)) == 16) {
            std::memcpy(w, p, 16);
            p += 16;
            w += 16;
        }
        if (end - p < 16) {
            while (p < end && !stops_at<markup_as_text>(*p))
                *w++ = *p++;
            if (p == end) break;
        } else {
            std::memcpy(w, p, 16);
            p += k;
            w += k;
        }
        if (markup_as_text && *p != '\r' && *p != '\n') {
            // The room above allows eight bytes for each byte of text.
            w = sequences::put_markup_as_text(w, static_cast<unsigned char>(*p++));
            continue;
        }
        std::memcpy(w, marker, sizeof marker);
        w += marker_size;
        broke = true;
        if (*p++ == '\r') {
            if (p == end) {
                skip_lf = true;
            } else if (*p == '\n') {
                ++p;
            }
        }
        line_start = p;
    }
    if (broke) line_open_ = false;
    if (p > line_start) line_open_ = true;
    skip_lf_ = skip_lf;
    out_.resize(w - out_.constData());
}

void page_builder::end() {
    if (line_open_) out_ += QByteArrayView(marker_, marker_size_);
    line_open_ = false;
    skip_lf_ = false;
    if (options_.break_style == break_kind::preformatted) out_ += "</pre>";
    out_ += "</body>\r\n</html>\r\n";
}

QByteArray build_document(const document_options& options) {
    QByteArray page;
    page_builder builder(options, page);
    builder.begin();
    for (const QByteArray& line : options.lines)
        builder.add_line(line);
    builder.end();
    return page;
}

}  // namespace norvale
