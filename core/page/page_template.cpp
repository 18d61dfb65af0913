#include "core/page/page_template.h"

#include "core/text/sequences.h"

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
        const QByteArrayView text = chunk.sliced(at, std::min(block, chunk.size() - at));
        if (options_.markup == markup_handling::as_text) {
            // The references hold no line break: the lines are found in the text as shown,
            // which is shown in one run rather than a line at a time.
            shown_.clear();
            const auto* p = reinterpret_cast<const unsigned char*>(text.data());
            sequences::append_shown_as_text(shown_, p, p + text.size());
            add_text_block(shown_);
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

void page_builder::end() {
    if (lines_.line_open()) out_ += QByteArrayView(marker_, marker_size_);
    lines_ = line_splitter();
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
