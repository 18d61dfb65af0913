// Turning UTF-8, UTF-16, EUC-JP and ISO-2022-JP into code page 932 gives the same bytes,
// and the same verdict on whether a text is UTF-8, whatever the chunking; judging the
// encoding of any bytes ends.
#include "core/text/detect_encoding.h"
#include "core/text/transcode.h"
#include "fuzz_input.h"

using namespace norvale;
using namespace norvale::fuzzing;

namespace {
struct result {
    bool ok = true;
    QByteArray bytes;
};

result transcode(text_encoding encoding, bool as_text, QByteArrayView text, std::uint8_t seed,
                 bool whole) {
    transcoder decode(encoding, as_text);
    result r;
    if (whole) {
        r.ok = decode.feed(text, r.bytes);
    } else {
        chunk_lengths lengths(seed);
        for (qsizetype at = 0; r.ok && at < text.size();) {
            const qsizetype n = lengths.next(text.size() - at);
            r.ok = decode.feed(text.sliced(at, n), r.bytes);
            at += n;
        }
    }
    r.ok = r.ok && decode.finish(r.bytes);
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    static constexpr text_encoding encodings[] = {
        text_encoding::unknown, text_encoding::utf8,  text_encoding::utf16le,
        text_encoding::utf16be, text_encoding::eucjp, text_encoding::iso2022jp};
    const std::uint8_t choice = input.take_byte();
    const text_encoding encoding = encodings[choice % 6];
    const bool as_text = choice & 0x80;
    const std::uint8_t seed = input.take_byte();
    const QByteArrayView text = input.rest();
    choose_encoding(text, seed & 1);
    const result whole = transcode(encoding, as_text, text, seed, true);
    const result chunked = transcode(encoding, as_text, text, seed, false);
    if (whole.ok != chunked.ok) broken("verdict depends on chunking");
    if (whole.ok && whole.bytes != chunked.bytes) broken("bytes depend on chunking");
    if (!whole.ok && encoding != text_encoding::unknown) broken("a known encoding failed");
    const bool utf16 = encoding == text_encoding::utf16le || encoding == text_encoding::utf16be;
    if (whole.ok && !utf16) {
        // Every text keeps its line breaks: as many CR and LF bytes come out as went in.
        if (whole.bytes.count('\r') != text.count('\r') ||
            whole.bytes.count('\n') != text.count('\n')) {
            broken("line breaks changed");
        }
    }
    return 0;
}
