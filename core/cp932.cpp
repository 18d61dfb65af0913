#include "core/cp932.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace norvale {

namespace {

constexpr const char* codec_name = "Shift_JIS";  // ICU's table is the Windows one

}  // namespace

QString decode_cp932(QByteArrayView bytes) {
    QStringDecoder decoder(codec_name);
    return decoder.decode(bytes);
}

QByteArray encode_cp932_html(const QString& text) {
    {
        QStringEncoder encoder(codec_name);
        QByteArray whole = encoder.encode(text);
        if (!encoder.hasError()) return whole;
    }
    // Qt's encoder writes 0xFC 0xFC for anything it cannot map and only flags it, so
    // go character by character to know which ones failed.
    QByteArray out;
    const QList<uint> code_points = text.toUcs4();  // lone surrogates come out as U+FFFD
    for (uint cp : code_points) {
        const char32_t c = cp;
        QStringEncoder encoder(codec_name);
        QByteArray one = encoder.encode(QString::fromUcs4(&c, 1));
        if (encoder.hasError()) {
            out += "&#" + QByteArray::number(cp) + ';';
        } else {
            out += one;
        }
    }
    return out;
}

bool fits_cp932(const QString& text) {
    QStringEncoder encoder(codec_name);
    const QByteArray bytes = encoder.encode(text);  // encodes only when converted
    Q_UNUSED(bytes);
    return !encoder.hasError();
}

}  // namespace norvale
