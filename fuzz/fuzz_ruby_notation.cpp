// UTF-8 ruby notation read by its bytes gives what reading it a character at a time gives,
// for any bytes, malformed ones among them, in both forms; and a line given in pieces, each
// written as far as it is settled and its rest given again with the next, gives what the
// whole line gives, in UTF-8 and in code page 932.
#include "core/page/ruby_notation.h"
#include "fuzz_input.h"

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const std::uint8_t choices = input.take_byte();
    const ruby_style style{choices & 2 ? page_charset::cp932 : page_charset::utf8,
                           (choices & 1) != 0};
    const QByteArrayView line = input.rest();
    QByteArray whole;
    append_with_ruby(whole, line, style);
    if (style.charset == page_charset::utf8) {
        QByteArray by_characters;
        append_with_ruby_by_characters(by_characters, line, style);
        if (whole != by_characters) broken("UTF-8 ruby read by its bytes differs");
    }

    QByteArray in_pieces, held;
    const qsizetype step = (choices >> 2) + 1;
    for (qsizetype at = 0; at < line.size(); at += step) {
        held += line.sliced(at, std::min(step, line.size() - at));
        const qsizetype done = append_with_ruby_so_far(in_pieces, held, style);
        if (done < 0 || done > held.size()) broken("written past what was given");
        held.remove(0, done);
    }
    append_with_ruby(in_pieces, held, style);
    if (in_pieces != whole) broken("ruby written in pieces differs");
    return 0;
}
