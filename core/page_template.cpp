/*
 * Builds a classic HTML page by appending byte pieces to an output buffer the caller owns. Calls
 * must run begin, add_line for each line, then end; nothing here checks that order. The buffer is
 * only appended to, so a caller may empty it between lines, as write_page does to keep a large
 * page out of memory.
 */
#include "core/page_template.h"

namespace norvale {

namespace {

constexpr QByteArrayView crlf = "\r\n";

}  // namespace

page_builder::page_builder(const document_options& options, QByteArray& out)
    : options_(options), out_(out) {
    const bool xhtml = options_.html_mode == html_version::xhtml10;
    // Without markers, a line ends in a bare CR LF, which shows as a break only inside the pre
    // element that begin opens for preformatted pages.
    marker_ = options_.break_style == break_kind::markers
                  ? (xhtml ? QByteArrayView("<br />\r\n") : QByteArrayView("<br>\r\n"))
                  : crlf;
}

void page_builder::begin() {
    const bool xhtml = options_.html_mode == html_version::xhtml10;
    const QByteArrayView empty_end = xhtml ? " /" : "";
    if (xhtml) {
        // An XML declaration must be the first bytes of the document, so begin needs to run before
        // anything else is written.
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
    // Copied unchanged, so the title must already be Shift_JIS bytes with its markup characters
    // escaped.
    out_ += options_.title;
    out_ += "</title>\r\n<meta name=\"GENERATOR\" content=\"velmarch\"";
    out_ += empty_end;
    out_ += ">\r\n</head>\r\n";

    // Each piece after the first closes the previous value's quote: colours FFFFFF and 000000
    // begin as bgcolor="#FFFFFF" text="#000000. The last quote is closed after the loop.
    static constexpr const char* attributes[5] = {"<body bgcolor=\"#", "\" text=\"#", "\" link=\"#",
                                                  "\" vlink=\"#", "\" alink=\"#"};
    for (int i = 0; i < 5; ++i) {
        out_ += attributes[i];
        out_ += options_.colors[i];
    }
    out_ += "\">\r\n";
    if (options_.break_style == break_kind::preformatted) out_ += "<pre>\r\n";
}

void page_builder::add_line(QByteArrayView line) {
    out_ += line;
    out_ += marker_;
}

void page_builder::end() {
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
