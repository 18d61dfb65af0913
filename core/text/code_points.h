// Walking the code points of a QString, for the encoders of page text.
#pragma once

#include <QByteArray>
#include <QString>

namespace norvale {

// text encoded code point by code point: put(w, c) writes c at w, at most room bytes, and
// returns the new end. A lone surrogate is handed on as it is.
template <class Put>
QByteArray encode_code_points(const QString& text, int room, Put&& put) {
    QByteArray out(text.size() * room, Qt::Uninitialized);
    char* w = out.data();
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    while (p < end) {
        char32_t c = p->unicode();
        ++p;
        if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), p->unicode());
            ++p;
        }
        w = put(w, c);
    }
    out.resize(w - out.constData());
    return out;
}

}  // namespace norvale
