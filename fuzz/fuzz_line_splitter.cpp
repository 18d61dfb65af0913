// The same lines whatever the chunking.
#include "core/page/page_writer.h"
#include "core/text/line_splitter.h"
#include "fuzz_input.h"

#include <QList>

using namespace norvale;
using namespace norvale::fuzzing;

namespace {
// Collects copies of the lines a fresh splitter finds; seed counts only when whole is false.
QList<QByteArray> split(QByteArrayView text, std::uint8_t seed, bool whole) {
    QList<QByteArray> lines;
    line_splitter splitter;
    auto on_line = [&](QByteArrayView line) { lines.append(line.toByteArray()); };
    if (whole) {
        splitter.feed(text, on_line);
    } else {
        // Seed 0 gives one-byte chunks, so the CR and LF of one break arrive in separate calls.
        chunk_lengths lengths(seed);
        qsizetype at = 0;
        while (at < text.size()) {
            // n never exceeds what is left, so sliced stays in range; after an n of 0 the loop
            // just asks again.
            const qsizetype n = lengths.next(text.size() - at);
            splitter.feed(text.sliced(at, n), on_line);  // empty chunks too
            at += n;
        }
    }
    splitter.finish(on_line);
    return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const std::uint8_t seed = input.take_byte();
    const QByteArrayView text = input.rest();
    const QList<QByteArray> whole = split(text, seed, true);
    if (split(text, seed, false) != whole) broken("chunking changed the lines");
    // The two lists are equal by now, as broken does not return, so checking one covers both.
    for (const QByteArray& line : whole) {
        if (line.contains('\r') || line.contains('\n')) broken("a break inside a line");
    }
    return 0;
}
