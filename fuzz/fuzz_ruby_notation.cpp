// UTF-8 ruby notation read by its bytes gives what reading it a character at a time gives,
// for any bytes, malformed ones among them, in both forms.
#include "core/page/ruby_notation.h"
#include "fuzz_input.h"

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const ruby_style style{page_charset::utf8, (input.take_byte() & 1) != 0};
    const QByteArrayView line = input.rest();
    QByteArray by_bytes, by_characters;
    append_with_ruby(by_bytes, line, style);
    append_with_ruby_by_characters(by_characters, line, style);
    if (by_bytes != by_characters) broken("UTF-8 ruby read by its bytes differs");
    return 0;
}
