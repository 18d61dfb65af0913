// UTF-8 ruby notation read by its bytes gives what reading it a character at a time gives,
// for any bytes, malformed ones among them, in both forms; and a line given in pieces, each
// written as far as it is settled and its rest given again with the next, gives the same.
#include "core/page/ruby_notation.h"
#include "fuzz_input.h"

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const std::uint8_t choices = input.take_byte();
    const ruby_style style{page_charset::utf8, (choices & 1) != 0};
    const QByteArrayView line = input.rest();
    QByteArray by_bytes, by_characters;
    append_with_ruby(by_bytes, line, style);
    append_with_ruby_by_characters(by_characters, line, style);
    if (by_bytes != by_characters) broken("UTF-8 ruby read by its bytes differs");

    QByteArray in_pieces, held;
    const qsizetype step = (choices >> 1) + 1;
    for (qsizetype at = 0; at < line.size(); at += step) {
        held += line.sliced(at, std::min(step, line.size() - at));
        const qsizetype done = append_with_ruby_so_far(in_pieces, held, style.ruby_elements);
        if (done < 0 || done > held.size()) broken("written past what was given");
        held.remove(0, done);
    }
    append_with_ruby(in_pieces, held, style);
    if (in_pieces != by_bytes) broken("UTF-8 ruby written in pieces differs");
    return 0;
}
