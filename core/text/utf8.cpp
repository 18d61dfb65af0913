/*
 * Replaces forbidden code points before put_utf8 encodes them.
 */
#include "core/text/utf8.h"

#include "core/text/code_points.h"

namespace norvale {

// put_utf8 writes at most 4 bytes; U+FFFD takes 3.
QByteArray encode_utf8_html(const QString& text) {
    return encode_code_points(
        text, 4, [](char* w, char32_t c) { return put_utf8(w, html_forbids(c) ? 0xFFFD : c); });
}

}  // namespace norvale
