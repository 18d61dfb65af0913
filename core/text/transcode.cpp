#include "core/text/transcode.h"

#include "core/text/cp932.h"
#include "core/text/jis.h"
#include "core/text/sequences.h"
#include "core/text/utf8.h"
#include "core/work/parallel.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace norvale {

using namespace sequences;

namespace {

constexpr int most_bytes_per_input_byte = 10;  // "&#65533;" for one bad byte, and slack

}  // namespace

encoding_mark read_encoding_mark(QByteArrayView start) {
    if (start.startsWith("\xEF\xBB\xBF")) return {text_encoding::utf8, 3};
    // UTF-32's little-endian mark starts as UTF-16's does; a UTF-16 text does not go on with
    // a NUL character.
    if (start.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) return {text_encoding::utf32le, 4};
    if (start.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) return {text_encoding::utf32be, 4};
    if (start.startsWith("\xFF\xFE")) return {text_encoding::utf16le, 2};
    if (start.startsWith("\xFE\xFF")) return {text_encoding::utf16be, 2};
    return {};
}

transcoder::transcoder(text_encoding encoding, bool markup_as_text, page_charset target)
    : encoding_(encoding == text_encoding::unknown ? text_encoding::utf8 : encoding),
      guessing_(encoding == text_encoding::unknown),
      markup_as_text_(markup_as_text),
      to_utf8_(target == page_charset::utf8) {}

namespace {

// Copies the ASCII at p, up to sixteen bytes at once, and moves p past it; with
// markup_as_text, <, > and & become references. A template, so that the loop for each
// choice has no test of it per byte; always in line, as p stays in a register only there.
template <bool markup_as_text>
Q_ALWAYS_INLINE char* put_ascii(const unsigned char*& p, const unsigned char* end, char* w) {
    // The ASCII run up to the next byte that is not ASCII (or is <, > or &), sixteen bytes
    // at most, in one copy of fixed size; a run of none starts with <, > or &. In Japanese
    // prose most runs are one byte between multibyte characters: those go on their own.
    if (end - p >= 16) {
        if (p[1] >= 0x80) {
            const unsigned char b = *p++;
            if (markup_as_text && is_markup(b)) [[unlikely]]
                return put_markup_as_text(w, b);
            *w++ = char(b);
            return w;
        }
        const int k = markup_as_text ? first_not_plain_16(p) : first_not_ascii_16(p);
        if (markup_as_text && k == 0) return put_markup_as_text(w, *p++);
        std::memcpy(w, p, 16);
        p += k;
        return w + k;
    }
    const unsigned char b = *p++;
    if (markup_as_text && is_markup(b)) [[unlikely]]
        return put_markup_as_text(w, b);
    *w++ = char(b);
    return w;
}

}  // namespace

char* transcoder::put(char* w, char32_t c) {
    if (!to_utf8_) return put_cp932_html(w, c);
    if (html_forbids(c)) return replacement(w);
    return put_utf8(w, c);
}

char* transcoder::put_character(char* w, char32_t c) {
    if (markup_as_text_ && c < 0x80 && is_markup(static_cast<unsigned char>(c))) {
        return put_markup_as_text(w, static_cast<unsigned char>(c));
    }
    return put(w, c);
}

qsizetype transcoder::designation_at(QByteArrayView chunk) {
    auto designates = [](char c) { return c == '$' || c == '('; };
    if (std::exchange(escape_waiting_, false) && designates(chunk.front())) return 0;
    for (qsizetype i = chunk.indexOf('\x1B'); i >= 0; i = chunk.indexOf('\x1B', i + 1)) {
        if (i + 1 == chunk.size()) {
            escape_waiting_ = true;
        } else if (designates(chunk[i + 1])) {
            return i;
        }
    }
    return -1;
}

bool transcoder::feed(QByteArrayView chunk, QByteArray& out) {
    if (failed_) return false;
    if (chunk.isEmpty()) return true;
    // A text taken for UTF-8 on trust is not, once ISO-2022-JP chooses a set of its own.
    if (guessing_ && designation_at(chunk) >= 0) {
        failed_ = true;
        return false;
    }
    return feed_text(chunk, out);
}

bool transcoder::feed_text(QByteArrayView chunk, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + (chunk.size() + 8) * most_bytes_per_input_byte + 16);
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    char* w = out.data() + start;
    switch (encoding_) {
        case text_encoding::eucjp:
            w = feed_euc(p, p + chunk.size(), w);
            break;
        case text_encoding::iso2022jp:
            w = feed_iso2022(p, p + chunk.size(), w);
            break;
        case text_encoding::utf16le:
        case text_encoding::utf16be:
            w = feed_utf16(p, p + chunk.size(), w);
            break;
        case text_encoding::utf32le:
        case text_encoding::utf32be:
            w = feed_utf32(p, p + chunk.size(), w);
            break;
        case text_encoding::cp932:
            w = markup_as_text_ ? feed_cp932<true>(p, p + chunk.size(), w)
                                : feed_cp932<false>(p, p + chunk.size(), w);
            break;
        default:
            w = feed_utf8(p, p + chunk.size(), w);
            break;
    }
    out.resize(w - out.constData());
    return !failed_;
}

qsizetype transcoder::slice_start(QByteArrayView chunk, qsizetype from) const {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(chunk[i]); };
    if (encoding_ == text_encoding::utf8) {
        // A character starts after at most three continuation bytes.
        for (qsizetype i = from; i < chunk.size() && i < from + 4; ++i) {
            if ((at(i) & 0xC0) != 0x80) return i;
        }
    } else if (encoding_ == text_encoding::cp932) {
        // A line feed is never part of a character.
        for (qsizetype i = from; i < chunk.size() && i < from + 4096; ++i) {
            if (at(i) == '\n') return i + 1;
        }
    } else if (encoding_ == text_encoding::eucjp) {
        // An ASCII byte is never part of a character of more.
        for (qsizetype i = from; i < chunk.size() && i < from + 4096; ++i) {
            if (at(i) < 0x80) return i;
        }
    }
    return -1;
}

bool transcoder::feed_in_slices(QByteArrayView chunk, std::vector<QByteArray>& outs,
                                worker_set& workers) {
    constexpr qsizetype worth_a_thread = 1 << 18;
    const bool sliceable = encoding_ == text_encoding::utf8 || encoding_ == text_encoding::eucjp ||
                           encoding_ == text_encoding::cp932;
    if (!sliceable || failed_ || outs.size() < 2 || chunk.size() < 2 * worth_a_thread) {
        return feed(chunk, outs.front());
    }
    if (guessing_ && designation_at(chunk) >= 0) {
        failed_ = true;
        return false;
    }
    // Slices start where characters do; where none starts near a cut, the slice before
    // goes on through it.
    const qsizetype wanted =
        std::min<qsizetype>(qsizetype(outs.size()), chunk.size() / worth_a_thread);
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 1; i < wanted; ++i) {
        const qsizetype start = slice_start(chunk, chunk.size() * i / wanted);
        if (start > starts.back() && start < chunk.size()) starts.push_back(start);
    }
    starts.push_back(chunk.size());
    const qsizetype slices = qsizetype(starts.size()) - 1;
    auto slice = [&](qsizetype i) { return chunk.sliced(starts[i], starts[i + 1] - starts[i]); };
    if (slices < 2) return feed_text(chunk, outs.front());

    // The first slice goes on from this transcoder's state; the others start afresh.
    std::vector<transcoder> rest;
    rest.reserve(size_t(slices - 1));
    for (qsizetype i = 1; i < slices; ++i)
        rest.emplace_back(guessing_ ? text_encoding::unknown : encoding_, markup_as_text_,
                          to_utf8_ ? page_charset::utf8 : page_charset::cp932);
    std::vector<char> still_utf8(size_t(slices), 1);  // always, for a known encoding
    workers.run(int(slices), [&](int i) {
        transcoder& t = i == 0 ? *this : rest[size_t(i - 1)];
        still_utf8[size_t(i)] = t.feed_text(slice(i), outs[size_t(i)]);
    });
    if (!still_utf8[0]) return false;
    // A character a slice left unfinished meets the start of another: malformed.
    for (qsizetype i = 0; i + 1 < slices; ++i) {
        transcoder& t = i == 0 ? *this : rest[size_t(i - 1)];
        if (!still_utf8[size_t(i)]) break;
        if (t.pending_size_ == 0) continue;
        if (guessing_) {
            failed_ = true;
            return false;
        }
        t.pending_size_ = 0;
        outs[size_t(i)] += replacement_text();
        replaced_ = true;
    }
    for (qsizetype i = 1; i < slices; ++i) {
        const transcoder& t = rest[size_t(i - 1)];
        if (!still_utf8[size_t(i)]) {
            failed_ = true;
            return false;
        }
        saw_multibyte_ = saw_multibyte_ || t.saw_multibyte_;
        replaced_ = replaced_ || t.replaced_;
    }
    const transcoder& last = rest.back();
    std::memcpy(pending_, last.pending_, sizeof pending_);
    pending_size_ = last.pending_size_;
    return true;
}

char* transcoder::feed_utf8(const unsigned char* p, const unsigned char* end, char* w) {
    // A character the previous chunk cut: complete it from this one's first bytes.
    while (pending_size_ > 0 && p < end) {
        pending_[pending_size_++] = *p++;
        const decoded d = decode_utf8(pending_, pending_ + pending_size_);
        if (d.step == status::incomplete) continue;
        if (d.step == status::malformed && guessing_) {
            failed_ = true;
            return w;
        }
        if (d.step == status::character) saw_multibyte_ = true;
        w = d.step == status::character ? put(w, d.c) : replacement(w);
        // Bytes past the character (or past the malformed part) are read again.
        p -= pending_size_ - d.length;
        pending_size_ = 0;
    }
    if (to_utf8_) return markup_as_text_ ? copy_utf8<true>(p, end, w) : copy_utf8<false>(p, end, w);
    return markup_as_text_ ? feed_utf8_whole<true>(p, end, w) : feed_utf8_whole<false>(p, end, w);
}

bool transcoder::put_sequence(const unsigned char*& p, const unsigned char* end, char*& w,
                              bool& multibyte) {
    const decoded d = decode_utf8(p, end);
    switch (d.step) {
        case status::character:
            multibyte = true;
            w = put(w, d.c);
            break;
        case status::incomplete:
            std::memcpy(pending_, p, size_t(d.length));
            pending_size_ = d.length;
            break;
        case status::malformed:
            if (guessing_) {
                failed_ = true;
                return false;
            }
            w = replacement(w);
            break;
    }
    p += d.length;
    return true;
}

// The characters from p on, the last one perhaps cut. A template, so that each loop has no
// test of the choice per character.
template <bool markup>
char* transcoder::feed_utf8_whole(const unsigned char* p, const unsigned char* end, char* w) {
    const std::uint16_t* const codes = cp932_code_table();
    // Kept in locals: every byte written through w might alias a member otherwise.
    bool multibyte = false;
    while (p < end) {
        // Three bytes, the form of nearly every Japanese character, decoded in line: the
        // range check on the result rules out overlong forms and surrogates.
        char32_t c;
        if (end - p >= 4 && three_bytes_at(p, c)) {
            const std::uint16_t code = codes[c];
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF) && code != 0) {
                multibyte = true;
                // Both bytes are written; a one-byte code keeps only the first. Which
                // it is follows from c alone (half-width katakana and U+F8F0 to
                // U+F8F3 are the only three-byte characters with one), so the next
                // write's place does not wait for the table.
                const bool two = c - 0xFF61 >= 0x3F && c - 0xF8F0 >= 4;
                w[0] = char(two ? code >> 8 : code);
                w[1] = char(code);
                w += two ? 2 : 1;
                p += 3;
                continue;
            }
        }
        if (*p < 0x80) {
            w = put_ascii<markup>(p, end, w);
            continue;
        }
        if (!put_sequence(p, end, w, multibyte)) return w;
    }
    if (multibyte) saw_multibyte_ = true;
    return w;
}

namespace {

#ifdef __SSE2__
// The bytes of v that end a run of plain ASCII for a UTF-8 page: past ASCII, a control
// (signed, every byte from 0x80 is below 0x20 too), DEL, and <, > and & when they are
// shown as text.
template <bool markup_as_text>
inline int first_stop_for_utf8_16(const unsigned char* p) {
    const __m128i v = load_16(p);
    __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    if constexpr (markup_as_text) stop = _mm_or_si128(stop, markup_in(v));
    return first_set_16(stop);
}
#endif

// Copies the ASCII at p (at least one byte) into a UTF-8 page and moves p past it: plain
// bytes up to sixteen at once, <, > and & as references when markup_as_text, a control the
// page may not hold as U+FFFD (replaced is then set).
template <bool markup_as_text>
Q_ALWAYS_INLINE char* put_ascii_for_utf8(const unsigned char*& p, const unsigned char* end, char* w,
                                         bool& replaced) {
#ifdef __SSE2__
    if (end - p >= 16 && p[1] < 0x80) {
        const int k = first_stop_for_utf8_16<markup_as_text>(p);
        if (k > 0) {
            std::memcpy(w, p, 16);
            p += k;
            return w + k;
        }
    }
#endif
    const unsigned char b = *p++;
    if (b >= 0x20 && b != 0x7F) {
        if (markup_as_text && is_markup(b)) [[unlikely]]
            return put_markup_as_text(w, b);
        *w++ = char(b);
        return w;
    }
    if (!html_forbids(b)) {
        *w++ = char(b);
        return w;
    }
    replaced = true;
    std::memcpy(w, utf8_replacement, 3);
    return w + 3;
}

}  // namespace

// A UTF-8 text for a UTF-8 page: checked and copied, what is malformed or may not stand in
// a page replaced.
template <bool markup>
char* transcoder::copy_utf8(const unsigned char* p, const unsigned char* end, char* w) {
    bool multibyte = false;
    bool replaced = false;
    while (p < end) {
        if (*p < 0x80) {
            w = put_ascii_for_utf8<markup>(p, end, w, replaced);
            continue;
        }
        char32_t c;
        if (end - p >= 4 && three_bytes_at(p, c)) {
            // Past overlong forms, surrogates and private use, and the noncharacters
            // of the BMP.
            if (c >= 0x800 && (c < 0xD800 || c > 0xF8FF) && (c < 0xFDD0 || c > 0xFDEF) &&
                c < 0xFFFE) {
                multibyte = true;
                std::memcpy(w, p, 4);  // the fourth byte is written over next
                w += 3;
                p += 3;
                continue;
            }
        }
        // Through copies: were p, w and multibyte themselves handed on by reference, they
        // would live in memory, and every character would load and store them.
        const unsigned char* q = p;
        char* v = w;
        bool m = false;
        const bool ok = put_sequence(q, end, v, m);
        p = q;
        w = v;
        multibyte = multibyte || m;
        if (!ok) return w;
    }
    if (multibyte) saw_multibyte_ = true;
    if (replaced) replaced_ = true;
    return w;
}

namespace {

// The two-byte characters of code page 932 as a UTF-8 page writes them, by lead byte and
// trail: the UTF-8 bytes in the low three bytes (in the order they are written), their
// count in bits 24 to 25, 0 for a code the code page leaves empty; a character a page may
// not hold is already U+FFFD, with the top bit set. Made once from the code page's table,
// so that a character costs one look-up and one fixed-size copy.
constexpr std::uint32_t utf8_replaced = 0x80000000u;
constexpr int cp932_lead_rows = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

int cp932_lead_row(unsigned char lead) {
    return lead >= 0xE0 ? lead - 0xE0 + (0x9F - 0x81 + 1) : lead - 0x81;
}

const std::uint32_t* cp932_utf8_table() {
    static const std::vector<std::uint32_t> table = [] {
        const std::uint16_t* const chars = cp932_char_table();
        std::vector<std::uint32_t> t(size_t(cp932_lead_rows) * 256, 0);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char32_t c = chars[lead << 8 | trail];
                if (c == 0) continue;
                const bool forbidden = html_forbids(c);
                unsigned char bytes[4] = {};
                const char* const end =
                    put_utf8(reinterpret_cast<char*>(bytes), forbidden ? 0xFFFD : c);
                const auto length = std::uint32_t(end - reinterpret_cast<char*>(bytes));
                const std::uint32_t entry = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                            std::uint32_t(bytes[2]) << 16 | length << 24 |
                                            (forbidden ? utf8_replaced : 0);
                t[size_t(cp932_lead_row(static_cast<unsigned char>(lead))) * 256 + trail] = entry;
            }
        }
        return t;
    }();
    return table.data();
}

}  // namespace

// A code page 932 text for a UTF-8 page, through the code page's own table: a lead byte
// without a fitting trail, or a code the code page leaves empty, becomes U+FFFD (a trail
// below 0x80 is then read again).
template <bool markup>
char* transcoder::feed_cp932(const unsigned char* p, const unsigned char* end, char* w) {
    const std::uint16_t* const chars = cp932_char_table();
    const std::uint32_t* const pairs = cp932_utf8_table();
    bool replaced = false;
    if (pending_size_ == 1 && p < end) {
        pending_size_ = 0;
        const std::uint16_t c = chars[std::uint32_t(pending_[0]) << 8 | *p];
        if (c != 0) {
            w = put(w, c);
            ++p;
        } else {
            w = replacement(w);
            if (*p >= 0x80) ++p;
        }
    }
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            w = put_ascii_for_utf8<markup>(p, end, w, replaced);
            continue;
        }
        if (!is_cp932_lead_byte(b)) {
            // Half-width katakana, and the bytes Windows reads as U+0080 (a control, which a
            // page may not hold) and as private-use characters.
            w = put(w, chars[b]);
            ++p;
            continue;
        }
        if (end - p == 1) {
            pending_[0] = b;
            pending_size_ = 1;
            break;
        }
        const std::uint32_t entry = pairs[cp932_lead_row(b) * 256 + p[1]];
        if (entry != 0) {
            // Four bytes written, the fourth to be written over next.
            const std::uint32_t bytes = qToLittleEndian(entry);
            std::memcpy(w, &bytes, 4);
            w += entry >> 24 & 3;
            replaced = replaced || (entry & utf8_replaced);  // the user-defined rows
            p += 2;
        } else {
            w = replacement(w);
            p += p[1] >= 0x80 ? 2 : 1;
        }
    }
    if (replaced) replaced_ = true;
    return w;
}

char* transcoder::feed_utf16(const unsigned char* p, const unsigned char* end, char* w) {
    const bool big = encoding_ == text_encoding::utf16be;
    while (p < end) {
        char16_t unit;
        if (pending_size_ == 1) {
            unit = big ? char16_t(pending_[0] << 8 | *p) : char16_t(*p << 8 | pending_[0]);
            pending_size_ = 0;
            ++p;
        } else if (end - p >= 2) {
            unit = big ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
            p += 2;
        } else {
            pending_[0] = *p++;
            pending_size_ = 1;
            break;
        }
        if (high_surrogate_ != 0) {
            const char16_t high = std::exchange(high_surrogate_, 0);
            if (QChar::isLowSurrogate(unit)) {
                w = put(w, QChar::surrogateToUcs4(high, unit));
                continue;
            }
            w = replacement(w);
        }
        if (QChar::isHighSurrogate(unit)) {
            high_surrogate_ = unit;
        } else if (QChar::isLowSurrogate(unit)) {
            w = replacement(w);
        } else {
            w = put_character(w, unit);
        }
    }
    return w;
}

char* transcoder::feed_utf32(const unsigned char* p, const unsigned char* end, char* w) {
    const bool big = encoding_ == text_encoding::utf32be;
    while (p < end) {
        // Units come whole from pending_ once the last chunk's cut one is made up.
        const unsigned char* unit = p;
        if (pending_size_ > 0 || end - p < 4) {
            while (pending_size_ < 4 && p < end)
                pending_[pending_size_++] = *p++;
            if (pending_size_ < 4) break;
            pending_size_ = 0;
            unit = pending_;
        } else {
            p += 4;
        }
        const char32_t c = big ? char32_t(unit[0]) << 24 | unit[1] << 16 | unit[2] << 8 | unit[3]
                               : char32_t(unit[3]) << 24 | unit[2] << 16 | unit[1] << 8 | unit[0];
        const bool character = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        w = character ? put_character(w, c) : replacement(w);
    }
    return w;
}

char* transcoder::replacement(char* w) {
    replaced_ = true;
    if (to_utf8_) {
        std::memcpy(w, utf8_replacement, 3);
        return w + 3;
    }
    return put_cp932_html(w, 0xFFFD);
}

char* transcoder::feed_euc(const unsigned char* p, const unsigned char* end, char* w) {
    const bool markup = markup_as_text_;
    while (pending_size_ > 0 && p < end) {
        pending_[pending_size_++] = *p++;
        const decoded d = decode_euc(pending_, pending_ + pending_size_);
        if (d.step == status::incomplete) continue;
        w = d.step == status::character ? put(w, d.c) : replacement(w);
        p -= pending_size_ - d.length;
        pending_size_ = 0;
    }
    while (p < end) {
        if (*p < 0x80) {
            if (to_utf8_) {
                w = put_character(w, *p++);
                continue;
            }
            w = markup ? put_ascii<true>(p, end, w) : put_ascii<false>(p, end, w);
            continue;
        }
        const decoded d = decode_euc(p, end);
        if (d.step == status::incomplete) {
            std::memcpy(pending_, p, size_t(d.length));
            pending_size_ = d.length;
        } else {
            w = d.step == status::character ? put(w, d.c) : replacement(w);
        }
        p += d.length;
    }
    return w;
}

int transcoder::iso2022_step(const unsigned char* p, const unsigned char* end, char*& w) {
    const unsigned char b = *p;
    if (b == 0x1B) {
        // The escape sequences that choose a set: ESC ( B, ESC ( J, ESC ( I, ESC $ @,
        // ESC $ B, ESC $ ( D (and ESC $ ( B, which some write for ESC $ B).
        // Held for more only while what came so far can still be one of them.
        if (end - p < 2) return 0;
        const unsigned char a = p[1];
        if (a != '(' && a != '$') {
            w = replacement(w);
            return 1;
        }
        if (end - p < 3) return 0;
        const unsigned char c = p[2];
        if (a == '(' && (c == 'B' || c == 'J' || c == 'I')) {
            jis_set_ = c == 'B' ? jis_set::ascii : c == 'J' ? jis_set::roman : jis_set::katakana;
            return 3;
        }
        if (a == '$' && (c == '@' || c == 'B')) {
            jis_set_ = jis_set::x0208;
            return 3;
        }
        if (a == '$' && c == '(') {
            if (end - p < 4) return 0;
            if (p[3] == 'D' || p[3] == 'B') {
                jis_set_ = p[3] == 'D' ? jis_set::x0212 : jis_set::x0208;
                return 4;
            }
        }
        w = replacement(w);
        return 1;
    }
    if (b == 0x0E || b == 0x0F) {
        shifted_out_ = b == 0x0E;
        return 1;
    }
    // Line breaks stand for themselves whatever the set.
    if (b == '\r' || b == '\n') {
        *w++ = char(b);
        return 1;
    }
    if (b >= 0x80) {
        w = replacement(w);
        return 1;
    }
    const bool printable = b >= 0x21 && b <= 0x7E;
    if (shifted_out_ || jis_set_ == jis_set::katakana) {
        w = printable && b <= 0x5F ? put(w, 0xFF61 + (b - 0x21)) : replacement(w);
        return 1;
    }
    if (jis_set_ == jis_set::x0208 || jis_set_ == jis_set::x0212) {
        if (!printable) {
            w = put(w, b);  // a space or control byte between the pairs
            return 1;
        }
        if (end - p < 2) return 0;
        if (p[1] < 0x21 || p[1] > 0x7E) {
            w = replacement(w);
            return 1;
        }
        const char16_t c = jis_set_ == jis_set::x0208 ? jis0208_char(b - 0x20, p[1] - 0x20)
                                                      : jis0212_char(b - 0x20, p[1] - 0x20);
        w = c != 0 ? put(w, c) : replacement(w);
        return 2;
    }
    if (jis_set_ == jis_set::roman && (b == 0x5C || b == 0x7E)) {
        w = put(w, b == 0x5C ? 0x00A5 : 0x203E);  // yen sign, overline
        return 1;
    }
    w = put_character(w, b);
    return 1;
}

char* transcoder::feed_iso2022(const unsigned char* p, const unsigned char* end, char* w) {
    // A sequence the last chunk cut: made whole from this chunk's first bytes. What a step
    // leaves of the held bytes is read again, as from the text.
    while (pending_size_ > 0) {
        const int n = iso2022_step(pending_, pending_ + pending_size_, w);
        if (n == 0) {
            if (p == end) return w;
            pending_[pending_size_++] = *p++;
            continue;
        }
        std::memmove(pending_, pending_ + n, size_t(pending_size_ - n));
        pending_size_ -= n;
    }
    while (p < end) {
        const int n = iso2022_step(p, end, w);
        if (n == 0) {
            std::memcpy(pending_, p, size_t(end - p));
            pending_size_ = int(end - p);
            break;
        }
        p += n;
    }
    return w;
}

bool transcoder::finish(QByteArray& out) {
    if (failed_) return false;
    const int cut = (pending_size_ > 0 ? 1 : 0) + (high_surrogate_ != 0 ? 1 : 0);
    // A cut last character alone does not make a text UTF-8: code page 932 texts may end
    // in a lead byte that looks like one.
    if (guessing_ && !saw_multibyte_ && cut > 0) return false;
    for (int i = 0; i < cut; ++i)
        out += replacement_text();
    if (cut > 0) replaced_ = true;
    pending_size_ = 0;
    high_surrogate_ = 0;
    return true;
}

namespace {

// Which double-byte codes are characters, one bit each: small enough to stay in the
// fastest cache while a large text is checked.
struct code_bits {
    std::uint64_t words[0x10000 / 64] = {};
    code_bits() {
        const std::uint16_t* const chars = cp932_char_table();
        for (std::uint32_t code = 0x8100; code < 0x10000; ++code) {
            if (chars[code] != 0) words[code >> 6] |= std::uint64_t(1) << (code & 63);
        }
    }
    bool has(std::uint32_t code) const { return words[code >> 6] >> (code & 63) & 1; }
};

const code_bits& double_byte_codes() {
    static const code_bits bits;
    return bits;
}

#ifdef __SSE2__
// One bit for each of the 64 bytes at p that can lead a double-byte character: 81 to 9F
// and E0 to FC.
std::uint64_t lead_range_bits(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        // As signed bytes after flipping the top bit, 81..9F is 01..1F and E0..FC 60..7C.
        const __m128i v = _mm_xor_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), _mm_set1_epi8(-128));
        const __m128i low = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x00)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x5F)),
                                           _mm_cmplt_epi8(v, _mm_set1_epi8(0x7D)));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(low, high)));
        bits |= std::uint64_t(mask) << (16 * k);
    }
    return bits;
}

// The lead bytes among the 64 at p, given the bytes that can lead and whether the first is
// the trail of a lead before them. A byte that cannot lead ends a character; in a run of
// bytes that can, every other byte from the run's start leads. Runs that start at an even
// place are found by adding their first bit, which carries through the run and clears it.
std::uint64_t lead_bits(std::uint64_t can_lead, bool first_is_trail) {
    constexpr std::uint64_t even = 0x5555555555555555ull;
    const std::uint64_t b = first_is_trail ? can_lead & ~std::uint64_t(1) : can_lead;
    const std::uint64_t starts = b & ~(b << 1);
    const std::uint64_t from_even = b & ~(b + (starts & even));
    const std::uint64_t from_odd = b & ~from_even;
    return (from_even & even) | (from_odd & ~even);
}

// Pairs that are characters by rule, without the table: kanji rows whose every trail is a
// character, and the common parts of the kana and punctuation rows. Real text is mostly
// these; the rest is looked up.
constexpr bool in_range(unsigned b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

constexpr bool known_pair(unsigned lead, unsigned trail) {
    const bool any_trail = in_range(trail, 0x40, 0xFC) && trail != 0x7F;
    if (in_range(lead, 0x89, 0x97) || in_range(lead, 0x99, 0x9F) || in_range(lead, 0xE0, 0xE9))
        return any_trail;                                                   // kanji
    if (lead == 0x81) return in_range(trail, 0x40, 0xAC) && trail != 0x7F;  // punctuation
    if (lead == 0x82) return in_range(trail, 0x9F, 0xF1);                   // hiragana
    if (lead == 0x83) return in_range(trail, 0x40, 0x96) && trail != 0x7F;  // katakana
    return false;
}

// Whether every pair the rule takes is in the table, proved once: should the table ever
// differ, the rule is not used and every pair is looked up.
bool known_pairs_hold() {
    static const bool hold = [] {
        const code_bits& codes = double_byte_codes();
        for (std::uint32_t code = 0x8100; code < 0x10000; ++code) {
            if (known_pair(code >> 8, code & 0xFF) && !codes.has(code)) return false;
        }
        return true;
    }();
    return hold;
}

// One bit for each of the 64 bytes at p that, with the byte after it, is a pair the rule
// takes (p[64] is read).
std::uint64_t known_pair_bits(const unsigned char* p) {
    // b in lo..hi: b - lo, as unsigned, is at most hi - lo.
    auto in = [](__m128i b, int lo, int hi) {
        const __m128i d = _mm_sub_epi8(b, _mm_set1_epi8(char(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(char(hi - lo))), d);
    };
    auto is = [](__m128i b, int value) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(char(value))); };
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i lead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i trail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
        const __m128i not_7f = _mm_xor_si128(is(trail, 0x7F), _mm_set1_epi8(-1));
        const __m128i kanji = _mm_or_si128(_mm_or_si128(in(lead, 0x89, 0x97), in(lead, 0x99, 0x9F)),
                                           in(lead, 0xE0, 0xE9));
        __m128i ok = _mm_and_si128(kanji, in(trail, 0x40, 0xFC));
        ok = _mm_or_si128(ok, _mm_and_si128(is(lead, 0x81), in(trail, 0x40, 0xAC)));
        ok = _mm_and_si128(ok, not_7f);
        ok = _mm_or_si128(ok, _mm_and_si128(is(lead, 0x82), in(trail, 0x9F, 0xF1)));
        ok = _mm_or_si128(
            ok, _mm_and_si128(_mm_and_si128(is(lead, 0x83), in(trail, 0x40, 0x96)), not_7f));
        bits |= std::uint64_t(unsigned(_mm_movemask_epi8(ok))) << (16 * k);
    }
    return bits;
}
#endif

// Checks p to end, which starts after lead (or -1 for none); returns whether it is clean
// and leaves in lead the lead byte it ends in, or -1.
bool check_cp932(const unsigned char* p, const unsigned char* end, int& lead) {
    const code_bits& codes = double_byte_codes();
    bool clean = true;
    if (lead >= 0 && p < end) {
        clean = codes.has(std::uint32_t(lead) << 8 | *p);
        // An ASCII byte after a lead without a fitting trail is a character of its own.
        if (clean || *p >= 0x80) ++p;
        lead = -1;
    }
#ifdef __SSE2__
    // Sixty-four bytes at a time: where the lead bytes are follows from the bits alone, and
    // each pair is looked up without a branch on what the bytes are.
    std::uint64_t faults = 0;
    bool first_is_trail = false;
    const bool by_rule = known_pairs_hold();
    while (end - p > 64) {
        const std::uint64_t can_lead = lead_range_bits(p);
        std::uint64_t leads = lead_bits(can_lead, first_is_trail);
        first_is_trail = leads >> 63;
        if (by_rule) leads &= ~known_pair_bits(p);
        while (leads != 0) {
            const int i = std::countr_zero(leads);
            leads &= leads - 1;
            const std::uint32_t code = std::uint32_t(p[i]) << 8 | p[i + 1];
            faults |= ~(codes.words[code >> 6] >> (code & 63)) & 1;
        }
        p += 64;
    }
    clean = clean && faults == 0;
    if (first_is_trail) ++p;  // the trail of the block's last lead, checked with it
#endif
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            p += end - p >= 16 && all_ascii_16(p) ? 16 : 1;
            continue;
        }
        if (!is_cp932_lead_byte(b)) {  // every single byte is a character
            ++p;
            continue;
        }
        if (end - p == 1) {
            lead = b;
            break;
        }
        if (!codes.has(std::uint32_t(b) << 8 | p[1])) {
            clean = false;
            if (p[1] < 0x80) {
                ++p;
                continue;
            }
        }
        p += 2;
    }
    return clean;
}

}  // namespace

void cp932_check::feed(QByteArrayView chunk) {
    if (chunk.isEmpty()) return;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    if (!check_cp932(p, p + chunk.size(), lead_)) clean_ = false;
}

void cp932_check::finish() {
    if (lead_ >= 0) clean_ = false;
    lead_ = -1;
}

}  // namespace norvale
