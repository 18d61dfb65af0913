// The page built from text in chunks split anywhere equals the page built from its lines;
// with ruby notation turned, the page built from the text in one piece.
#include "core/page/page_template.h"
#include "core/page/page_writer.h"
#include "core/text/line_splitter.h"
#include "fuzz_input.h"
#include "tests/page_from_lines.h"

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const std::uint8_t choices = input.take_byte();
    const std::uint8_t seed = input.take_byte();
    const std::uint8_t title_length = input.take_byte();
    QByteArrayView rest = input.rest();

    document_options options;
    constexpr html_version flavours[4] = {html_version::html401, html_version::xhtml10,
                                          html_version::html5, html_version::html5};
    options.html_mode = flavours[choices & 3];
    options.break_style = choices & 4 ? break_kind::preformatted : break_kind::markers;
    options.markup = choices & 8 ? markup_handling::as_text : markup_handling::as_markup;
    options.ruby = (choices & 16) != 0;
    const qsizetype title_size = std::min<qsizetype>(title_length, rest.size());
    options.title = rest.first(title_size).toByteArray();
    rest = rest.sliced(title_size);
    options.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};

    // Streamed: the text in chunks as the page writer hands it over.
    QByteArray streamed;
    page_builder builder(options, streamed);
    builder.begin();
    chunk_lengths lengths(seed);
    for (qsizetype at = 0; at < rest.size();) {
        const qsizetype n = lengths.next(rest.size() - at);
        builder.add_text(rest.sliced(at, n));
        at += n;
    }
    builder.end();

    if (options.ruby) {
        QByteArray whole;
        page_builder in_one(options, whole);
        in_one.begin();
        in_one.add_text(rest);
        in_one.end();
        if (streamed != whole) broken("streamed page with ruby differs");
        return 0;
    }
    // Whole: the list of lines the line splitter finds.
    line_splitter splitter;
    QList<QByteArray> lines;
    auto on_line = [&](QByteArrayView line) { lines.append(line.toByteArray()); };
    splitter.feed(rest, on_line);
    splitter.finish(on_line);
    if (streamed != testing::page_from_lines(options, lines)) broken("streamed page differs");
    if (!streamed.endsWith("</html>\r\n")) broken("page does not end its html");
    return 0;
}
