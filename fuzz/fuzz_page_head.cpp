// Any text in the five colour boxes and the title box: the Convert command either stops at a
// colour box or writes a page whose head holds one title with no markup of its own and a
// body whose attributes are exactly the five colours, "#" and the hexadecimal digits typed.
// (tests/tst_page_head.cpp reads generated pages back with xmllint and onsgmls.)
#include "core/convert/convert.h"
#include "core/page/color_code.h"
#include "fuzz_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace norvale;
using namespace norvale::fuzzing;

namespace {

// In memory where the system has it: every run writes a text and a page.
const QTemporaryDir& work_dir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/norvale-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/norvale-fuzz-XXXXXX"));
    return dir;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const std::uint8_t choices = input.take_byte();
    // The boxes, the title box and the text, apart at each NUL.
    const QList<QByteArray> parts = input.rest().toByteArray().split('\0');
    convert_request request;
    request.input_path = work_dir().filePath(QStringLiteral("in.txt"));
    request.output_path = work_dir().filePath(QStringLiteral("out.htm"));
    for (int i = 0; i < color_box_count; ++i)
        request.colors[i] = i < parts.size() ? QString::fromUtf8(parts[i]) : QString();
    request.typed_title = parts.size() > 5 ? QString::fromUtf8(parts[5]) : QString();
    const QByteArray text = parts.size() > 6 ? parts[6] : QByteArray("x");
    request.html_mode = choices & 1 ? html_version::xhtml10 : html_version::html401;
    request.markup = choices & 2 ? markup_handling::as_text : markup_handling::as_markup;
    request.title_from_first_line = choices & 4;
    request.trim_title = choices & 8;
    // Markup in a title is the user's own to write when markup is taken as such.
    const QByteArray title_source =
        request.title_from_first_line ? text : request.typed_title.toUtf8();
    if (request.markup == markup_handling::as_markup && title_source.contains('<')) return 0;
    {
        QFile file(request.input_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) broken("cannot write the text");
        file.write(text);
    }
    QFile::remove(request.output_path);

    work_progress progress;
    const convert_outcome outcome = convert(request, progress);
    // Stopped at a colour box, or at a text that is no text (control bytes, NULs).
    if (outcome.reason == convert_reason::bad_color ||
        outcome.reason == convert_reason::not_a_text) {
        return 0;
    }
    if (outcome.reason != convert_reason::done) broken("a text that opens was not converted");
    QFile file(request.output_path);
    if (!file.open(QIODevice::ReadOnly)) broken("no page");
    const QByteArray page = file.readAll();

    const qsizetype title = page.indexOf("<title>");
    const qsizetype title_end = page.indexOf("</title>");
    if (title < 0 || title_end < title || page.indexOf("<title>", title + 1) >= 0) {
        broken("not one title");
    }
    if (page.mid(title + 7, title_end - title - 7).contains('<')) broken("markup in the title");
    const qsizetype body = page.indexOf("<body ");
    if (body < title_end) broken("no body after the title");
    // The body's start tag, attribute by attribute: name="#digits", five of them.
    const char* names[] = {"bgcolor", "text", "link", "vlink", "alink"};
    qsizetype at = body + 6;
    for (int i = 0; i < color_box_count; ++i) {
        const QByteArray start = QByteArray(names[i]) + "=\"#";
        if (page.mid(at, start.size()) != start) broken("not the colour attribute in its place");
        at += start.size();
        const qsizetype value = at;
        while (at < page.size() && is_hex(page[at]))
            ++at;
        if (page.mid(value, at - value) != request.colors[i].toLatin1()) {
            broken("the colour is not the code as typed");
        }
        if (at >= page.size() || page[at] != '"') broken("a colour value with another character");
        ++at;
        if (i + 1 < color_box_count) {
            if (page[at] != ' ') broken("no space between attributes");
            ++at;
        }
    }
    if (page.mid(at, 1) != ">" && page.mid(at, 2) != " >") broken("more in the body's start tag");
    return 0;
}
