// The page of a list of lines, built the plain way: a reference for the builder that
// streams text in chunks, for the tests and the fuzz targets.
#pragma once

#include "core/page/page_template.h"

#include <QByteArray>
#include <QList>

namespace norvale::testing {

inline QByteArray page_from_lines(const document_options& options, const QList<QByteArray>& lines) {
    QByteArray page;
    page_builder frame(options, page);
    frame.begin();
    const QByteArray marker = options.break_style == break_kind::preformatted ? QByteArray("\r\n")
                              : options.html_mode == html_version::xhtml10
                                  ? QByteArray("<br />\r\n")
                                  : QByteArray("<br>\r\n");
    for (const QByteArray& line : lines) {
        page += options.markup == markup_handling::as_text ? markup_shown_as_text(line) : line;
        page += marker;
    }
    frame.end();
    return page;
}

}  // namespace norvale::testing
