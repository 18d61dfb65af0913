#include "core/transcode.h"

#include "core/cp932.h"
#include "core/jis.h"
#include "core/sequences.h"

#include <QtEndian>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace norvale {

using namespace sequences;

namespace {

constexpr int most_bytes_per_input_byte = 10;  // "&#65533;" for one bad byte, and slack

}  // namespace


encoding_mark read_encoding_mark(QByteArrayView start) {
    if (start.startsWith("\xEF\xBB\xBF")) return {text_encoding::utf8, 3};
    if (start.startsWith("\xFF\xFE")) return {text_encoding::utf16le, 2};
    if (start.startsWith("\xFE\xFF")) return {text_encoding::utf16be, 2};
    return {};
}

transcoder::transcoder(text_encoding encoding, bool markup_as_text)
    : encoding_(encoding == text_encoding::unknown ? text_encoding::utf8 : encoding),
      guessing_(encoding == text_encoding::unknown),
      markup_as_text_(markup_as_text) {}

char* transcoder::put_ascii(const unsigned char*& p, const unsigned char* end, char* w) {
    const bool plain = end - p >= 16 && (markup_as_text_ ? plain_ascii_16(p) : all_ascii_16(p));
    if (plain) {
        std::memcpy(w, p, 16);
        p += 16;
        return w + 16;
    }
    const unsigned char b = *p++;
    if (markup_as_text_ && is_markup(b)) return put_markup_as_text(w, b);
    *w++ = char(b);
    return w;
}

char* transcoder::put_character(char* w, char32_t c) {
    if (markup_as_text_ && c < 0x80 && is_markup(static_cast<unsigned char>(c))) {
        return put_markup_as_text(w, static_cast<unsigned char>(c));
    }
    return put_cp932_html(w, c);
}

bool transcoder::feed(QByteArrayView chunk, QByteArray& out) {
    if (failed_) return false;
    if (chunk.isEmpty()) return true;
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
        default:
            w = feed_utf8(p, p + chunk.size(), w);
            break;
    }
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

    transcoder rest(guessing_ ? text_encoding::unknown : encoding_, markup_as_text_);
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
        replaced_ = true;
    }
    if (!rest_fits) {
        failed_ = true;
        return false;
    }
    saw_multibyte_ = saw_multibyte_ || rest.saw_multibyte_;
    replaced_ = replaced_ || rest.replaced_;
    std::memcpy(pending_, rest.pending_, sizeof pending_);
    pending_size_ = rest.pending_size_;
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
        w = d.step == status::character ? put_cp932_html(w, d.c) : replacement(w);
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
            w = put_ascii(p, end, w);
            continue;
        }
        const decoded d = decode_utf8(p, end);
        switch (d.step) {
            case status::character:
                multibyte = true;
                w = put_cp932_html(w, d.c);
                break;
            case status::incomplete:
                std::memcpy(pending_, p, size_t(d.length));
                pending_size_ = d.length;
                break;
            case status::malformed:
                if (guessing_) {
                    failed_ = true;
                    return w;
                }
                w = replacement(w);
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

char* transcoder::replacement(char* w) {
    replaced_ = true;
    return put_cp932_html(w, 0xFFFD);
}

char* transcoder::feed_euc(const unsigned char* p, const unsigned char* end, char* w) {
    while (pending_size_ > 0 && p < end) {
        pending_[pending_size_++] = *p++;
        const decoded d = decode_euc(pending_, pending_ + pending_size_);
        if (d.step == status::incomplete) continue;
        w = d.step == status::character ? put_cp932_html(w, d.c) : replacement(w);
        p -= pending_size_ - d.length;
        pending_size_ = 0;
    }
    while (p < end) {
        if (*p < 0x80) {
            w = put_ascii(p, end, w);
            continue;
        }
        const decoded d = decode_euc(p, end);
        if (d.step == status::incomplete) {
            std::memcpy(pending_, p, size_t(d.length));
            pending_size_ = d.length;
        } else {
            w = d.step == status::character ? put_cp932_html(w, d.c) : replacement(w);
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
        if (end - p < 3) return 0;
        const unsigned char a = p[1], c = p[2];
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
        w = printable && b <= 0x5F ? put_cp932_html(w, 0xFF61 + (b - 0x21)) : replacement(w);
        return 1;
    }
    if (jis_set_ == jis_set::x0208 || jis_set_ == jis_set::x0212) {
        if (!printable) {
            *w++ = char(b);  // a space or control byte between the pairs
            return 1;
        }
        if (end - p < 2) return 0;
        if (p[1] < 0x21 || p[1] > 0x7E) {
            w = replacement(w);
            return 1;
        }
        const char16_t c = jis_set_ == jis_set::x0208 ? jis0208_char(b - 0x20, p[1] - 0x20)
                                                      : jis0212_char(b - 0x20, p[1] - 0x20);
        w = c != 0 ? put_cp932_html(w, c) : replacement(w);
        return 2;
    }
    if (jis_set_ == jis_set::roman && (b == 0x5C || b == 0x7E)) {
        w = put_cp932_html(w, b == 0x5C ? 0x00A5 : 0x203E);  // yen sign, overline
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
        out += "&#65533;";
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
    const auto* const end = p + chunk.size();
    // A large chunk in two halves side by side: a line break, which is never part of a
    // character, starts the second.
    constexpr qsizetype worth_a_thread = 1 << 20;
    const unsigned char* cut = nullptr;
    if (chunk.size() >= worth_a_thread && std::thread::hardware_concurrency() > 1) {
        cut = static_cast<const unsigned char*>(std::memchr(p + chunk.size() / 2, '\n', size_t(end - p) - size_t(chunk.size() / 2)));
    }
    if (cut == nullptr) {
        clean_ = check_cp932(p, end, lead_) && clean_;
        return;
    }
    bool second_clean = true;
    int second_lead = -1;
    std::thread helper;
    try {
        helper = std::thread([&] { second_clean = check_cp932(cut, end, second_lead); });
    } catch (const std::system_error&) {
        clean_ = check_cp932(p, end, lead_) && clean_;
        return;
    }
    const bool first_clean = check_cp932(p, cut, lead_);
    helper.join();
    // The first half ends just before a line break: a lead byte there has no trail.
    clean_ = clean_ && first_clean && second_clean && lead_ < 0;
    lead_ = second_lead;
}

void cp932_check::finish() {
    if (lead_ >= 0) clean_ = false;
    lead_ = -1;
}

}  // namespace norvale
