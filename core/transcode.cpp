#include "core/transcode.h"

#include "core/cp932.h"

#include <QtEndian>
#include <cstring>
#include <system_error>
#include <exception>
#include <thread>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvale {

namespace {

constexpr int most_bytes_per_input_byte = 10;  // "&#65533;" for one bad byte, and slack

// The length of the UTF-8 sequence that lead byte b starts, 0 for a byte that starts
// none (a continuation byte, C0, C1, F5 and above).
int sequence_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The range the second byte of a sequence must lie in, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char b) {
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

enum class utf8_step { character, incomplete, malformed };

struct decoded {
    utf8_step step;
    int length;  // bytes taken: the whole character, or the malformed part to replace
    char32_t c;
};

// Decodes the sequence at p. An incomplete one ran into end before it was whole; a
// malformed one is replaced by one U+FFFD for its longest valid start.
decoded decode_utf8(const unsigned char* p, const unsigned char* end) {
    const int n = sequence_length(*p);
    if (n == 0) return {utf8_step::malformed, 1, 0};
    char32_t c = *p & (0xFF >> (n + 1));
    for (int i = 1; i < n; ++i) {
        if (p + i == end) return {utf8_step::incomplete, i, 0};
        const unsigned char b = p[i];
        const bool fits = i == 1 ? second_byte_fits(*p, b) : (b & 0xC0) == 0x80;
        if (!fits) return {utf8_step::malformed, i, 0};
        c = c << 6 | (b & 0x3F);
    }
    return {utf8_step::character, n, c};
}

bool all_ascii_16(const unsigned char* p) {
#ifdef __SSE2__
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ull) == 0;
#endif
}

}  // namespace

encoding_mark read_encoding_mark(QByteArrayView start) {
    if (start.startsWith("\xEF\xBB\xBF")) return {text_encoding::utf8, 3};
    if (start.startsWith("\xFF\xFE")) return {text_encoding::utf16le, 2};
    if (start.startsWith("\xFE\xFF")) return {text_encoding::utf16be, 2};
    return {};
}

transcoder::transcoder(text_encoding encoding)
    : encoding_(encoding == text_encoding::unknown ? text_encoding::utf8 : encoding),
      guessing_(encoding == text_encoding::unknown) {}

bool transcoder::feed(QByteArrayView chunk, QByteArray& out) {
    if (failed_) return false;
    if (chunk.isEmpty()) return true;
    const qsizetype start = out.size();
    out.resize(start + (chunk.size() + 8) * most_bytes_per_input_byte + 16);
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    char* w = out.data() + start;
    w = encoding_ == text_encoding::utf8 ? feed_utf8(p, p + chunk.size(), w)
                                         : feed_utf16(p, p + chunk.size(), w);
    out.resize(w - out.constData());
    return !failed_;
}

bool transcoder::feed_in_halves(QByteArrayView chunk, QByteArray& first, QByteArray& second) {
    constexpr qsizetype worth_a_thread = 1 << 20;
    if (encoding_ != text_encoding::utf8 || failed_ || chunk.size() < worth_a_thread) {
        return feed(chunk, first);
    }
    // The second half starts where a character does (after at most three continuation
    // bytes); where none starts there, the text is malformed and one thread goes through it.
    qsizetype cut = chunk.size() / 2;
    for (int i = 0; i < 3 && (static_cast<unsigned char>(chunk[cut]) & 0xC0) == 0x80; ++i)
        ++cut;
    if ((static_cast<unsigned char>(chunk[cut]) & 0xC0) == 0x80) return feed(chunk, first);

    transcoder rest(guessing_ ? text_encoding::unknown : encoding_);
    bool rest_fits = true;
    // What the helper throws (bad_alloc) is thrown here, once both halves are done: an
    // exception that leaves a thread ends the program.
    std::exception_ptr rest_failure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                rest_fits = rest.feed(chunk.sliced(cut), second);
            } catch (...) {
                rest_failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return feed(chunk, first);  // no thread to be had: one goes through it all
    }
    bool first_fits = false;
    try {
        first_fits = feed(chunk.first(cut), first);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (rest_failure) std::rethrow_exception(rest_failure);
    if (!first_fits) return false;
    // A character the first half left unfinished meets the start of another: malformed.
    if (pending_size_ > 0) {
        if (guessing_) {
            failed_ = true;
            return false;
        }
        pending_size_ = 0;
        first += "&#65533;";
    }
    if (!rest_fits) {
        failed_ = true;
        return false;
    }
    saw_multibyte_ = saw_multibyte_ || rest.saw_multibyte_;
    std::memcpy(pending_, rest.pending_, sizeof pending_);
    pending_size_ = rest.pending_size_;
    return true;
}

char* transcoder::feed_utf8(const unsigned char* p, const unsigned char* end, char* w) {
    // A character the previous chunk cut: complete it from this one's first bytes.
    while (pending_size_ > 0 && p < end) {
        pending_[pending_size_++] = *p++;
        const decoded d = decode_utf8(pending_, pending_ + pending_size_);
        if (d.step == utf8_step::incomplete) continue;
        if (d.step == utf8_step::malformed && guessing_) {
            failed_ = true;
            return w;
        }
        if (d.step == utf8_step::character) saw_multibyte_ = true;
        w = put_cp932_html(w, d.step == utf8_step::character ? d.c : 0xFFFD);
        // Bytes past the character (or past the malformed part) are read again.
        p -= pending_size_ - d.length;
        pending_size_ = 0;
    }
    const std::uint16_t* const codes = cp932_code_table();
    // Kept in a local: every byte written through w might alias a member otherwise.
    bool multibyte = false;
    while (p < end) {
        // Three bytes, the form of nearly every Japanese character, decoded in line: the
        // range check on the result rules out overlong forms and surrogates.
        if (end - p >= 4) {
            std::uint32_t x;
            std::memcpy(&x, p, 4);
            x = qFromLittleEndian(x);
            if ((x & 0xC0C0F0) == 0x8080E0) {
                const char32_t c = (x & 0x0F) << 12 | (x >> 2 & 0xFC0) | (x >> 16 & 0x3F);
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
        }
        if (*p < 0x80) {
            if (end - p >= 16 && all_ascii_16(p)) {
                std::memcpy(w, p, 16);
                p += 16;
                w += 16;
            } else {
                *w++ = char(*p++);
            }
            continue;
        }
        const decoded d = decode_utf8(p, end);
        switch (d.step) {
            case utf8_step::character:
                multibyte = true;
                w = put_cp932_html(w, d.c);
                break;
            case utf8_step::incomplete:
                std::memcpy(pending_, p, size_t(d.length));
                pending_size_ = d.length;
                break;
            case utf8_step::malformed:
                if (guessing_) {
                    failed_ = true;
                    return w;
                }
                w = put_cp932_html(w, 0xFFFD);
                break;
        }
        p += d.length;
    }
    if (multibyte) saw_multibyte_ = true;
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
                w = put_cp932_html(w, QChar::surrogateToUcs4(high, unit));
                continue;
            }
            w = put_cp932_html(w, 0xFFFD);
        }
        if (QChar::isHighSurrogate(unit)) {
            high_surrogate_ = unit;
        } else {
            w = put_cp932_html(w, unit);  // a lone low surrogate comes out as U+FFFD
        }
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
        out += "&#65533;";
    pending_size_ = 0;
    high_surrogate_ = 0;
    return true;
}

}  // namespace norvale
