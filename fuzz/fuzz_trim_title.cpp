// Trimming the title removes whole space characters from its ends only, and a second
// trim changes nothing.
#include "core/page/page_writer.h"
#include "core/text/cp932.h"
#include "fuzz_input.h"

#include <QList>

using namespace norvale;
using namespace norvale::fuzzing;

namespace {
// The characters of line, as the code page reads it from its start: (offset, width).
QList<std::pair<qsizetype, qsizetype>> characters(const QByteArray& line) {
    QList<std::pair<qsizetype, qsizetype>> out;
    for (qsizetype i = 0; i < line.size();) {
        const bool lead = is_cp932_lead_byte(static_cast<unsigned char>(line[i]));
        const qsizetype width = lead && i + 1 < line.size() ? 2 : 1;
        out.append({i, width});
        i += width;
    }
    return out;
}

bool is_space(const QByteArray& line, std::pair<qsizetype, qsizetype> c) {
    const QByteArray text = line.mid(c.first, c.second);
    return text == " " || text == "\x81\x40";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray trimmed = trim_title_spaces(line);
    if (trim_title_spaces(trimmed) != trimmed) broken("trim is not idempotent");

    // line = spaces + trimmed + spaces, cut at character boundaries, where trimmed
    // neither starts nor ends with a space.
    const auto chars = characters(line);
    qsizetype first = 0;
    while (first < chars.size() && is_space(line, chars[first]))
        ++first;
    qsizetype last = chars.size();
    while (last > first && is_space(line, chars[last - 1]))
        --last;
    const qsizetype from = first < chars.size() ? chars[first].first : line.size();
    const qsizetype to = last > first ? chars[last - 1].first + chars[last - 1].second : from;
    if (trimmed != line.mid(from, to - from)) broken("trim removed other than whole spaces");
    return 0;
}
