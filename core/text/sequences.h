// One character at a time of the multi-byte encodings the program reads, for the
// transcoder and for judging which encoding a text is in.
#pragma once

#include "core/text/jis.h"

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvale::sequences {

// The length of the UTF-8 sequence that lead byte b starts, 0 for a byte that starts
// none (a continuation byte, C0, C1, F5 and above).
inline int sequence_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The range the second byte of a sequence must lie in, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
inline bool second_byte_fits(unsigned char lead, unsigned char b) {
    switch (lead) {
        case 0xE0:
            return b >= 0xA0 && b <= 0xBF;
        case 0xED:
            return b >= 0x80 && b <= 0x9F;
        case 0xF0:
            return b >= 0x90 && b <= 0xBF;
        case 0xF4:
            return b >= 0x80 && b <= 0x8F;
        default:
            return b >= 0x80 && b <= 0xBF;
    }
}

enum class status { character, incomplete, malformed };

struct decoded {
    status step;
    int length;  // bytes taken: the whole character, or the malformed part to replace
    char32_t c;
};

// Decodes the sequence at p. An incomplete one ran into end before it was whole; a
// malformed one is replaced by one U+FFFD for its longest valid start.
inline decoded decode_utf8(const unsigned char* p, const unsigned char* end) {
    const int n = sequence_length(*p);
    if (n == 0) return {status::malformed, 1, 0};
    char32_t c = *p & (0xFF >> (n + 1));
    for (int i = 1; i < n; ++i) {
        if (p + i == end) return {status::incomplete, i, 0};
        const unsigned char b = p[i];
        const bool fits = i == 1 ? second_byte_fits(*p, b) : (b & 0xC0) == 0x80;
        if (!fits) return {status::malformed, i, 0};
        c = c << 6 | (b & 0x3F);
    }
    return {status::character, n, c};
}

// Whether the four bytes at p start with a lead byte of three and two continuation bytes,
// and c the value they spell; overlong forms and surrogates are the caller's to rule out.
inline bool three_bytes_at(const unsigned char* p, char32_t& c) {
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    x = qFromLittleEndian(x);
    c = (x & 0x0F) << 12 | (x >> 2 & 0xFC0) | (x >> 16 & 0x3F);
    return (x & 0xC0C0F0) == 0x8080E0;
}

inline bool all_ascii_16(const unsigned char* p) {
#ifdef __SSE2__
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ull) == 0;
#endif
}

inline bool is_markup(unsigned char b) {
    return (b | 2) == '>' || b == '&';
}

// Writes <, > or & as the reference that shows it as text; returns the new end. Always
// writes eight bytes, so the copy has a fixed size: needs that much room.
inline char* put_markup_as_text(char* w, unsigned char b) {
    static constexpr char references[3][8] = {"&lt;", "&gt;", "&amp;"};
    const int i = b == '<' ? 0 : b == '>' ? 1 : 2;
    std::memcpy(w, references[i], 8);
    return w + (i == 2 ? 5 : 4);
}

#ifdef __SSE2__
// The bytes of v that are <, > or &, as a mask of whole bytes.
inline __m128i markup_in(__m128i v) {
    // < and > differ in one bit: with it set, both are >.
    return _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>')),
                        _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
}

// The offset of the first byte set in the top bit of mask's bytes, 16 for none.
inline int first_set_16(__m128i mask) {
    const int bits = _mm_movemask_epi8(mask);
    return bits == 0 ? 16 : std::countr_zero(unsigned(bits));
}

inline __m128i load_16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// The offset of the first of the sixteen bytes at p that is <, > or &; 16 for none.
inline int first_markup_16(const unsigned char* p) {
#ifdef __SSE2__
    return first_set_16(markup_in(load_16(p)));
#else
    for (int i = 0; i < 16; ++i) {
        if (is_markup(p[i])) return i;
    }
    return 16;
#endif
}

// The offset of the first of the sixteen bytes at p that is not ASCII; 16 for none.
inline int first_not_ascii_16(const unsigned char* p) {
#ifdef __SSE2__
    return first_set_16(load_16(p));
#else
    for (int i = 0; i < 16; ++i) {
        if (p[i] >= 0x80) return i;
    }
    return 16;
#endif
}

// The offset of the first of the sixteen bytes at p that is not ASCII or is <, > or &;
// 16 for none.
inline int first_not_plain_16(const unsigned char* p) {
#ifdef __SSE2__
    const __m128i v = load_16(p);
    return first_set_16(_mm_or_si128(v, markup_in(v)));
#else
    for (int i = 0; i < 16; ++i) {
        if (p[i] >= 0x80 || is_markup(p[i])) return i;
    }
    return 16;
#endif
}

// Writes p to end at w with <, > and & as references, byte by byte, as they are never part
// of a double-byte character in code page 932 or any other encoding read here; returns the
// new end. Needs room for five bytes for every byte and eight more (the fixed-size copies).
inline char* put_shown_as_text(char* w, const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (end - p >= 16) {
            const int k = first_markup_16(p);
            std::memcpy(w, p, 16);
            p += k;
            w += k;
            if (k == 16) continue;
        } else {
            while (p < end && !is_markup(*p))
                *w++ = char(*p++);
            if (p == end) break;
        }
        w = put_markup_as_text(w, *p++);
    }
    return w;
}

// Appends p to end to out with <, > and & as references.
inline void append_shown_as_text(QByteArray& out, const unsigned char* p,
                                 const unsigned char* end) {
    const qsizetype start = out.size();
    out.resize(start + (end - p) * 5 + 8);
    char* w = put_shown_as_text(out.data() + start, p, end);
    out.resize(w - out.constData());
}

// The EUC-JP character at p: two bytes A1-FE for JIS X 0208, 8E and one byte for
// half-width katakana, 8F and two bytes for JIS X 0212. A malformed one is replaced for
// its longest fitting start; a code the set leaves empty, whole.
inline decoded decode_euc(const unsigned char* p, const unsigned char* end) {
    auto fits = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    const unsigned char b = *p;
    const int n = b == 0x8F ? 3 : b == 0x8E || fits(b) ? 2 : 0;
    if (n == 0) return {status::malformed, 1, 0};
    for (int i = 1; i < n; ++i) {
        if (p + i == end) return {status::incomplete, i, 0};
        const bool ok = b == 0x8E ? p[i] >= 0xA1 && p[i] <= 0xDF : fits(p[i]);
        if (!ok) return {status::malformed, i, 0};
    }
    char32_t c = 0;
    if (b == 0x8E) {
        c = 0xFF61 + (p[1] - 0xA1);
    } else if (b == 0x8F) {
        c = jis0212_char(p[1] - 0xA0, p[2] - 0xA0);
    } else {
        c = jis0208_char(b - 0xA0, p[1] - 0xA0);
    }
    return {c != 0 ? status::character : status::malformed, n, c};
}

}  // namespace norvale::sequences
