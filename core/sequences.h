// One character at a time of the multi-byte encodings the program reads, for the
// transcoder and for judging which encoding a text is in.
#pragma once

#include "core/jis.h"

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

// Whether the sixteen bytes at p are ASCII without <, > and &.
inline bool plain_ascii_16(const unsigned char* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // < and > differ in one bit: with it set, both are >.
    const __m128i markup =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    return _mm_movemask_epi8(_mm_or_si128(v, markup)) == 0;
#else
    for (int i = 0; i < 16; ++i) {
        if (p[i] >= 0x80 || p[i] == '<' || p[i] == '>' || p[i] == '&') return false;
    }
    return true;
#endif
}

#ifdef __SSE2__
// The offset of the first of the sixteen bytes at p that is not ASCII; 16 for none.
inline int first_not_ascii_16(const unsigned char* p) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return mask == 0 ? 16 : std::countr_zero(unsigned(mask));
}

// The offset of the first of the sixteen bytes at p that is not ASCII or is <, > or &;
// 16 for none.
inline int first_not_plain_16(const unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // < and > differ in one bit: with it set, both are >.
    const __m128i markup =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    const int mask = _mm_movemask_epi8(_mm_or_si128(v, markup));
    return mask == 0 ? 16 : std::countr_zero(unsigned(mask));
}
#endif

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
