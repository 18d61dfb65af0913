// Decoding code page 932 and encoding it back, with references for what it lacks.
#include "core/text/cp932.h"
#include "fuzz_input.h"

#include <QString>

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    const bool as_utf16 = input.take_byte() & 1;
    const QByteArrayView bytes = input.rest();

    // Text decoded from the code page encodes back to bytes that decode to that text,
    // but for the replacement character, which becomes a reference.
    const QString text = decode_cp932(bytes);
    const QByteArray encoded = encode_cp932_html(text);
    QString expected = text;
    expected.replace(QChar(0xFFFD), QStringLiteral("&#65533;"));
    if (decode_cp932(encoded) != expected) broken("decoded text does not round-trip");

    // Any Unicode text: whatever does not fit becomes a reference, so the result fits.
    if (as_utf16) {
        const QString any(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
        const QByteArray html = encode_cp932_html(any);
        if (!fits_cp932(decode_cp932(html))) broken("encoded text does not fit");
        if (fits_cp932(any) && html.contains("&#") && !any.contains(QStringLiteral("&#"))) {
            broken("text that fits got a reference");
        }
    }
    return 0;
}
