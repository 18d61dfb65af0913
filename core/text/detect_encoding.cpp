#include "core/text/detect_encoding.h"

#include "core/text/cp932.h"
#include "core/text/sequences.h"
#include "core/work/parallel.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace norvale {

using namespace sequences;

namespace {

using byte = unsigned char;

bool is_ascii_letter(byte b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool is_ascii_alnum(byte b) {
    return is_ascii_letter(b) || (b >= '0' && b <= '9');
}

// UTF-32 without a mark: every unit of four bytes a character, past U+0000 and not a
// control but for tab, line breaks and form feed; the top byte of each is zero, so no
// other text reads so. A whole text is of a length divisible by four.
text_encoding utf32_by_units(QByteArrayView start, bool whole_text) {
    const qsizetype n = std::min<qsizetype>(start.size(), 4096) & ~qsizetype(3);
    if (n == 0 || (whole_text && start.size() % 4 != 0)) return text_encoding::unknown;
    const auto* p = reinterpret_cast<const byte*>(start.data());
    for (const bool big : {false, true}) {
        bool all = true;
        for (qsizetype i = 0; all && i < n; i += 4) {
            const char32_t c =
                big ? char32_t(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]
                    : char32_t(p[i + 3]) << 24 | p[i + 2] << 16 | p[i + 1] << 8 | p[i];
            const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
            all = c != 0 && !control && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        }
        if (all) return big ? text_encoding::utf32be : text_encoding::utf32le;
    }
    return text_encoding::unknown;
}

// What the text is as UTF-16 in one byte order.
struct utf16_reading {
    qsizetype units = 0;
    qsizetype kana = 0;      // hiragana and katakana
    qsizetype japanese = 0;  // those, kanji code page 932 has, Japanese punctuation, full width
    qsizetype breaks = 0;    // line breaks
    // How much of a text it is: kana, spaces, punctuation, letters and digits count most,
    // kanji less (kana and ASCII read the wrong way round are kanji, some of them real),
    // anything else against.
    qsizetype score = 0;
    bool clean = true;  // no NUL, noncharacter or lone surrogate
};

utf16_reading read_utf16(const byte* p, qsizetype n, bool big) {
    utf16_reading r;
    bool high_waiting = false;
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        const char16_t u = big ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        ++r.units;
        if (u == 0 || u == 0xFFFE || u == 0xFFFF || high_waiting != QChar::isLowSurrogate(u)) {
            r.clean = false;
        }
        high_waiting = QChar::isHighSurrogate(u);
        const bool kana = u >= 0x3041 && u <= 0x30FE;
        const bool kanji = u >= 0x4E00 && u <= 0x9FFF && cp932_has(u);
        const bool marks = (u >= 0x3000 && u <= 0x301F) || (u >= 0xFF01 && u <= 0xFF9F) ||
                           (u >= 0x2010 && u <= 0x203B && cp932_has(u));
        const bool space = u == ' ' || u == '\t' || u == '\n' || u == '\r';
        const bool ascii = u > 0x20 && u < 0x7F;
        r.kana += kana;
        r.japanese += kana || kanji || marks;
        r.breaks += u == '\n' || u == '\r';
        r.score += kana || space ? 3 : marks || ascii ? 2 : kanji ? 1 : -2;
    }
    return r;
}

// UTF-16 without a mark, from what each byte order reads. With NUL bytes (which no text in
// the other encodings has, and every ASCII character in UTF-16 does), the line breaks
// decide, else the reading that gives more of a text. Without any, a reading of Japanese characters
// alone, kana among them (code page 932 and EUC-JP read as UTF-16 give none), or kanji where
// neither of those reads the bytes cleanly (whether they do is for the caller to say), two or
// more unless one_is_enough. Either way the reading must be clean: no NUL character, no
// noncharacter, no lone surrogate. A whole text of odd length is none. A tie of two readings
// with NUL bytes is little-endian's, and also_reads says another reading was as good.
text_encoding utf16_by_reading(QByteArrayView start, bool whole_text, bool others_clean,
                               bool* also_reads = nullptr, bool one_is_enough = false) {
    constexpr qsizetype window = 4096;
    if (whole_text && start.size() % 2 != 0) return text_encoding::unknown;
    const qsizetype n = std::min(start.size(), window) & ~qsizetype(1);
    if (n == 0) return text_encoding::unknown;
    const auto* p = reinterpret_cast<const byte*>(start.data());
    const utf16_reading r[2] = {read_utf16(p, n, false), read_utf16(p, n, true)};
    auto encoding = [](int side) {
        return side == 0 ? text_encoding::utf16le : text_encoding::utf16be;
    };
    const bool zeros = std::memchr(p, 0, size_t(n)) != nullptr;
    if (zeros) {
        if (r[0].breaks != r[1].breaks) {
            const int side = r[0].breaks > r[1].breaks ? 0 : 1;
            return r[side].clean ? encoding(side) : text_encoding::unknown;
        }
        for (int side = 0; side < 2; ++side) {
            const utf16_reading& x = r[side];
            const utf16_reading& y = r[side ^ 1];
            if (!x.clean || x.score <= 0 || (y.clean && x.score <= y.score)) continue;
            // Kanji alone read the other way round are ASCII and kana as often (一坪田 is
            // N, 橗 and ふ): a narrow win is a guess.
            if (also_reads && y.clean && y.score > 0 && x.score - y.score < 6) *also_reads = true;
            return encoding(side);
        }
        // Both read as well: little-endian, as Windows writes it, told as a guess.
        if (r[0].clean && r[1].clean && r[0].score > 0 && r[0].score == r[1].score) {
            if (also_reads) *also_reads = true;
            return text_encoding::utf16le;
        }
        return text_encoding::unknown;
    }
    // No NUL byte: no ASCII character, no line break.
    for (int side = 0; side < 2; ++side) {
        const utf16_reading& x = r[side];
        const utf16_reading& y = r[side ^ 1];
        const bool all_japanese = x.clean && x.japanese == x.units;
        const bool other_as_good = y.clean && y.japanese == y.units && y.kana >= x.kana;
        if (!all_japanese || other_as_good) continue;
        if (x.kana > 0 || (!others_clean && x.units >= (one_is_enough ? 1 : 2))) {
            return encoding(side);
        }
        if (also_reads) *also_reads = true;
    }
    return text_encoding::unknown;
}

// ISO-2022-JP: a 7-bit text with one of its escape sequences that choose a Japanese set.
bool looks_like_iso2022jp(QByteArrayView start) {
    bool escape = false;
    for (qsizetype i = 0; i < start.size(); ++i) {
        const byte b = byte(start[i]);
        if (b >= 0x80) return false;
        if (b != 0x1B || escape) continue;
        const QByteArrayView rest = start.sliced(i + 1);
        escape = rest.startsWith("$@") || rest.startsWith("$B") || rest.startsWith("(J") ||
                 rest.startsWith("(I") || rest.startsWith("$(D");
    }
    return escape;
}

// What the text is as UTF-8. A run of two-byte characters (U+00A0 to U+07FF: Latin
// letters with marks, Greek, Cyrillic and the scripts after them) counts as text when it
// touches an ASCII letter directly, as in "café", or a letter or digit across one space,
// as in "B7 ·", or is a
// Greek or Cyrillic word of three letters or more. The same bytes are also pairs of
// half-width katakana in code page 932 ("ﾃｽ" is Thaana U+07BD), so a run alone does not.
struct utf8_reading {
    qsizetype errors = 0;
    qsizetype wide = 0;          // characters past U+07FF: kana, kanji and the rest
    qsizetype wide_cp932 = 0;    // of those, characters code page 932 has
    qsizetype two_byte = 0;      // characters from U+0080 to U+07FF
    qsizetype foreign = 0;       // of those, C1 controls
    qsizetype words = 0;         // runs of two-byte characters that count as text
    qsizetype spaced_words = 0;  // of those, only for a letter or digit one space away
    bool cut_at_end = false;     // a whole text that ends inside a character
};

bool is_ascii_digit(byte b) {
    return b >= '0' && b <= '9';
}

utf8_reading read_utf8(const byte* p, const byte* end, bool whole_text) {
    utf8_reading r;
    const byte* const begin = p;
    // Whether an ASCII letter stands at q, or a letter or digit one space on in direction
    // step (2014ǯ is EUC-JP's 2014年, B7 · a code and its character).
    auto letter_near = [&](const byte* q, int step) {
        if (q == nullptr || q < begin || q >= end) return false;
        if (*q != ' ') return is_ascii_letter(*q);
        q += step;
        return q >= begin && q < end && is_ascii_alnum(*q);
    };
    // Only runs of Latin letters with marks, Greek, Cyrillic, Armenian, Hebrew and Arabic
    // count by touching (C0 Ը, ذ ARABIC, as tables of characters have them; EUC-JP reads
    // the last three as kanji of level 2): the rest of the range is EUC-JP's kanji after a
    // number as often (1970 ǯ is 1970 年).
    int run = 0, run_greek_or_cyrillic = 0, run_latin = 0, run_other = 0;
    bool run_touches = false, run_touches_letter = false;
    auto end_run = [&](const byte* after) {
        if (run == 0) return;
        const bool letters = run_latin + run_greek_or_cyrillic + run_other == run;
        const bool letter_after = after != nullptr && after < end && is_ascii_letter(*after);
        if (letters && (run_touches || letter_near(after, 1)) && !run_touches_letter &&
            !letter_after && run < 3) {
            ++r.spaced_words;
        }
        if ((letters && (run_touches || letter_near(after, 1))) ||
            (run >= 3 && run_greek_or_cyrillic == run)) {
            ++r.words;
        }
        run = 0;
        run_greek_or_cyrillic = 0;
        run_latin = 0;
        run_other = 0;
    };
    while (p < end) {
        if (*p < 0x80) {
            end_run(p);
            p += end - p >= 16 && all_ascii_16(p) ? 16 : 1;
            continue;
        }
        const decoded d = decode_utf8(p, end);
        if (d.step == status::incomplete) {
            if (whole_text) r.cut_at_end = true;
            break;
        }
        if (d.step == status::malformed) {
            ++r.errors;
            end_run(nullptr);
        } else if (d.c >= 0x800) {
            ++r.wide;
            r.wide_cp932 += cp932_has(d.c);
            end_run(nullptr);
        } else {
            ++r.two_byte;
            if (d.c < 0xA0) ++r.foreign;
            if (run == 0) {
                run_touches = letter_near(p - 1, -1);
                run_touches_letter = p > begin && is_ascii_letter(p[-1]);
            }
            ++run;
            if (d.c >= 0x370 && d.c < 0x530) ++run_greek_or_cyrillic;
            if (d.c >= 0x531 && d.c < 0x700) ++run_other;
            if (d.c >= 0xA0 && d.c < 0x180) ++run_latin;
        }
        p += d.length;
    }
    end_run(p);
    return r;
}

bool katakana_fits(byte prev, byte b);

// What the text is as EUC-JP, by the rows of JIS X 0208 its characters come from.
struct euc_reading {
    qsizetype errors = 0;
    qsizetype characters = 0;
    // Rows 1, 3, 4 and 5: punctuation, full-width letters and digits, hiragana, katakana.
    // Not box drawing (row 8) nor row 13's symbols: their lead bytes are code page 932's ｨ
    // and ｭ, common in half-width katakana words (ﾃﾞｨ, ｺﾝﾋﾟｭｰﾀ).
    qsizetype kana_and_marks = 0;
    qsizetype common_kanji = 0;           // rows 16 to 47, level 1, and Windows' rows 89 to 92
    qsizetype level_2 = 0;                // rows 48 to 84
    qsizetype everyday_kanji = 0;         // kanji taught in school
    qsizetype school_kanji = 0;           // of those, kanji taught in primary school
    qsizetype counted = 0;                // level 1 kanji right after a digit: 2014年, 3個
    qsizetype half_width = 0;             // half-width katakana, 8E and one byte
    qsizetype half_width_ill_formed = 0;  // of those, in no word's shape
    qsizetype half_width_marks = 0;       // of those, sound marks and long vowel marks
    qsizetype supplementary = 0;          // JIS X 0212 kanji, 8F and two bytes
};

euc_reading read_euc(const byte* p, const byte* end, bool whole_text) {
    euc_reading r;
    bool after_digit = false;
    byte kana_before = 0;  // the half-width katakana before, as code page 932 writes it
    while (p < end) {
        if (*p < 0x80) {
            const int n = end - p >= 16 && all_ascii_16(p) ? 16 : 1;
            p += n;
            after_digit = is_ascii_digit(p[-1]) || (after_digit && n == 1 && p[-1] == ' ');
            kana_before = 0;
            continue;
        }
        const decoded d = decode_euc(p, end);
        if (d.step == status::incomplete) {
            // A whole text does not end inside a character (ｵｲｽﾀｰ is no EUC-JP).
            r.errors += whole_text;
            break;
        }
        byte kana = 0;
        if (d.step == status::malformed) {
            ++r.errors;
        } else {
            ++r.characters;
            const int row = *p - 0xA0, cell = p[1] - 0xA0;
            if (*p == 0x8E) {
                kana = p[1];
                ++r.half_width;
                r.half_width_ill_formed += !katakana_fits(kana_before, kana);
                r.half_width_marks += kana == 0xB0 || kana == 0xDE || kana == 0xDF;
            } else if (*p == 0x8F) {
                ++r.supplementary;
            } else {
                const bool level_1 = row >= 16 && row <= 47;
                r.kana_and_marks += row == 1 || row == 3 || row == 4 || row == 5;
                r.common_kanji += level_1 || (row >= 89 && row <= 92);
                r.level_2 += row >= 48 && row <= 84;
                r.everyday_kanji += is_everyday_kanji(row, cell);
                r.school_kanji += is_school_kanji(row, cell);
                r.counted += after_digit && level_1;
            }
        }
        after_digit = false;
        kana_before = kana;
        p += d.length;
    }
    return r;
}

// What the text is as code page 932.
struct cp932_reading {
    qsizetype errors = 0;
    qsizetype characters = 0;    // past ASCII
    qsizetype half_width = 0;    // half-width katakana and their punctuation, A1 to DF
    qsizetype odd_bytes = 0;     // 80, A0, FD to FF: U+0080 and private-use characters
    qsizetype beside_kanji = 0;  // half-width katakana next to a double-byte character
    qsizetype ill_formed = 0;    // half-width katakana no word is written with
    qsizetype user_defined = 0;  // the user-defined area, F0 to F9 and a byte: no one's text
    // What katakana words are written with and kanji read as katakana seldom give: a sound
    // mark, a long vowel mark, a small kana, each where it fits a word (ﾃﾞｰﾀ, ｼｯﾀﾝ), and
    // ﾝ past a word's first letter.
    qsizetype word_marks = 0;
    qsizetype word_nn = 0;
    bool cut_word = false;  // the text starts with ｰ, as a word cut before it does (ｰﾑ)
};

// Whether half-width katakana b can follow prev (0 at the start of a run) in a word: a
// sound mark after a kana that takes it, a small kana after one it belongs with, a long
// vowel mark or small tsu after a kana.
bool katakana_fits(byte prev, byte b) {
    auto among = [](byte x, const char* set) {
        for (; *set; ++set) {
            if (byte(*set) == x) return true;
        }
        return false;
    };
    const bool after_kana = prev >= 0xA6 && prev <= 0xDF;
    switch (b) {
        case 0xDE:  // ﾞ after ｳ, ｶ to ﾄ, ﾊ to ﾎ
            return prev == 0xB3 || (prev >= 0xB6 && prev <= 0xC4) || (prev >= 0xCA && prev <= 0xCE);
        case 0xDF:  // ﾟ after ﾊ to ﾎ
            return prev >= 0xCA && prev <= 0xCE;
        case 0xA7:
        case 0xA8:
        case 0xA9:
        case 0xAA:
        case 0xAB:  // ｧ to ｫ: ﾌｧ, ﾃｨ, ｳｫ...
            return among(prev,
                         "\xB2\xB3\xB7\xB8\xBC\xBD\xC1\xC2\xC3\xC4\xC6\xCB\xCC\xD0\xD8\xDE\xDF");
        case 0xAC:
        case 0xAD:
        case 0xAE:  // ｬ ｭ ｮ after the i row (and ﾃ, ﾌ, ﾃﾞ, ﾋﾟ)
            return among(prev, "\xB7\xBC\xC1\xC3\xC6\xCB\xCC\xD0\xD8\xDE\xDF");
        case 0xAF:  // ｯ
            return after_kana;
        case 0xB0:  // ｰ, also where a word was cut before it (ｰﾑ), but not twice
            return (after_kana && prev != 0xB0) || prev == 0;
        default:
            return true;
    }
}

// Whether half-width katakana b after prev is one of the marks katakana words are written
// with: ﾞ and ﾟ where they fit, ｰ and ｯ after a kana (ｰ after a small one too), and a small
// kana in the pairs loanwords use (ﾌｧ, ﾃｨ, ｼｪ, ｷｬ); not ｸｫ nor ﾆｪ, which EUC-JP's 見 and 鐙
// give as well.
bool is_word_mark(byte prev, byte b) {
    auto among = [](byte x, const char* set) { return std::strchr(set, x) != nullptr; };
    const bool after_kana = prev >= 0xB1 && prev <= 0xDC;  // ｱ to ﾜ
    switch (b) {
        case 0xDE:
        case 0xDF:
            return katakana_fits(prev, b);
        case 0xAF:  // ｯ
            return after_kana || prev == 0xDE || prev == 0xDF;
        case 0xB0:  // ｰ, also after a small kana (ﾌｪｰｽ)
            return after_kana || prev == 0xDE || prev == 0xDF || (prev >= 0xA7 && prev <= 0xAE);
        case 0xA7:  // ｧ
            return among(prev, "\xCC\xC2\xDE");
        case 0xA8:  // ｨ
            return among(prev, "\xC3\xCC\xC2\xB3\xDE");
        case 0xA9:  // ｩ
            return among(prev, "\xC4\xCC\xDE");
        case 0xAA:  // ｪ
            return among(prev, "\xBC\xC1\xCC\xC2\xB2\xB3\xDE");
        case 0xAB:  // ｫ
            return among(prev, "\xCC\xC2\xB3\xDE");
        case 0xAC:
        case 0xAD:
        case 0xAE:  // ｬ ｭ ｮ
            return among(prev, "\xB7\xBC\xC1\xC6\xCB\xD0\xD8\xDE\xDF");
        default:
            return false;
    }
}

cp932_reading read_cp932(const byte* p, const byte* end, bool whole_text) {
    const byte* const begin = p;
    const std::uint16_t* const chars = cp932_char_table();
    cp932_reading r;
    enum { other, half, full } before = other;
    byte prev = 0;  // the half-width katakana before, 0 for none
    while (p < end) {
        if (*p < 0x80) {
            p += end - p >= 16 && all_ascii_16(p) ? 16 : 1;
            before = other;
            prev = 0;
            continue;
        }
        const byte b = *p++;
        ++r.characters;
        if (!is_cp932_lead_byte(b)) {
            const bool kana = b >= 0xA1 && b <= 0xDF;
            r.half_width += kana;
            r.odd_bytes += b == 0x80 || b == 0xA0 || b >= 0xFD;
            r.beside_kanji += kana && before == full;
            const bool fits = katakana_fits(prev, b);
            r.ill_formed += kana && !fits;
            // Nor starts one with punctuation (､ﾎﾙﾝ is EUC-JP's の掟).
            r.ill_formed +=
                prev == 0 && before == other && (b == 0xA1 || b == 0xA3 || b == 0xA4 || b == 0xA5);
            if (kana && prev != 0) {
                r.word_marks += is_word_mark(prev, b);
                r.word_nn += b == 0xDD;
            }
            r.cut_word = r.cut_word || (b == 0xB0 && p - 1 == begin);
            // An opening bracket ends no text (ｸｧﾈ｢ is EUC-JP's 硯箱).
            r.ill_formed += b == 0xA2 && p == end && whole_text;
            before = kana ? half : other;
            prev = kana ? b : 0;
            continue;
        }
        r.beside_kanji += before == half;
        before = full;
        prev = 0;
        if (p == end) {
            r.errors += whole_text;
            break;
        }
        r.user_defined += b >= 0xF0 && b <= 0xF9;
        if (chars[b << 8 | *p] == 0) {
            ++r.errors;
            if (*p < 0x80) continue;
        }
        ++p;
    }
    return r;
}

}  // namespace

encoding_choice choose_encoding(QByteArrayView start, bool whole_text, worker_set* workers) {
    const encoding_mark mark = read_encoding_mark(start);
    if (mark.encoding != text_encoding::unknown) return {mark.encoding, mark.length};
    if (const text_encoding e = utf32_by_units(start, whole_text); e != text_encoding::unknown) {
        return {e};
    }
    const auto* p = reinterpret_cast<const byte*>(start.data());
    const auto* const end = p + start.size();
    const bool has_nul = std::find(p, end, byte(0)) != end;
    if (has_nul) {
        bool narrow = false;
        if (const text_encoding e = utf16_by_reading(start, whole_text, true, &narrow);
            e != text_encoding::unknown) {
            encoding_choice choice{e};
            choice.guessed = narrow;
            return choice;
        }
    }
    if (looks_like_iso2022jp(start)) return {text_encoding::iso2022jp};

    const bool ascii_only = std::all_of(p, end, [](byte b) { return b < 0x80; });
    if (ascii_only) {
        // Hiragana in UTF-16 are bytes below 0x80 alone (あ is 42 30); a line break byte
        // there is one of an ASCII text.
        const bool breaks =
            std::find(p, end, byte('\n')) != end || std::find(p, end, byte('\r')) != end;
        bool kanji_alone = false;  // UTF-16 kanji as well (世態 is 16 4E 4B 61)
        const text_encoding e = utf16_by_reading(start, whole_text, true, &kanji_alone);
        if (!has_nul && !breaks && e != text_encoding::unknown) return {e};
        // Nothing to go by yet: UTF-8 on trust for a longer text, as the rest may show.
        encoding_choice choice{whole_text ? text_encoding::cp932 : text_encoding::unknown};
        if (whole_text && !has_nul && e != text_encoding::unknown) {
            // Kana and kanji in UTF-16 whose bytes hold a line break (上 is 0A 4E): a guess,
            // and UTF-16 when the ASCII reading has a control character no text has (縮み上が
            // is 2E 7E 7F 30 0A 4E 4C 30).
            const bool control = std::any_of(p, end, [](byte b) {
                return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F;
            });
            choice.encoding = control ? e : text_encoding::cp932;
            kanji_alone = true;
        }
        choice.guessed = whole_text && kanji_alone && !has_nul;
        return choice;
    }

    // Read as EUC-JP and code page 932 beside UTF-8 when that is worth a thread; else only
    // once UTF-8 has not decided.
    constexpr qsizetype worth_threads = 64 << 10;
    utf8_reading utf8;
    std::optional<euc_reading> euc_beside;
    std::optional<cp932_reading> cp932_beside;
    if (workers && start.size() >= worth_threads) {
        workers->run(3, [&](int part) {
            if (part == 0) {
                utf8 = read_utf8(p, end, whole_text);
            } else if (part == 1) {
                euc_beside = read_euc(p, end, whole_text);
            } else {
                cp932_beside = read_cp932(p, end, whole_text);
            }
        });
    } else {
        utf8 = read_utf8(p, end, whole_text);
    }
    const bool utf8_clean = utf8.errors == 0 && (utf8.wide + utf8.two_byte > 0);
    // The common case, decided without the other readings.
    if (utf8_clean && utf8.wide > 0) {
        // Unless no character of UTF-8's is one code page 932 has and UTF-16 reads the
        // bytes as Japanese alone (郡家 is E1 90 B6 5B: ᐶ[ in UTF-8): UTF-16, told.
        bool as_well = false;
        const text_encoding e = utf8.wide_cp932 > 0 || has_nul
                                    ? text_encoding::unknown
                                    : utf16_by_reading(start, whole_text, false, &as_well);
        encoding_choice choice{e == text_encoding::unknown ? text_encoding::utf8 : e};
        choice.guessed = e != text_encoding::unknown || as_well;
        return choice;
    }
    const euc_reading euc = euc_beside ? *euc_beside : read_euc(p, end, whole_text);
    const cp932_reading cp932 = cp932_beside ? *cp932_beside : read_cp932(p, end, whole_text);
    const bool euc_clean = euc.errors == 0 && euc.characters > 0;
    // Bytes that code page 932 has as characters only for Windows' sake are no evidence
    // of it: they stand in two-byte UTF-8 (Š is C5 A0).
    const bool cp932_clean = cp932.errors == 0 && cp932.odd_bytes == 0 && cp932.user_defined == 0;
    bool utf16_also = false;  // a reading as UTF-16 of kanji alone, not taken
    if (const text_encoding e =
            utf16_by_reading(start, whole_text, euc_clean || cp932_clean, &utf16_also);
        !has_nul && e != text_encoding::unknown) {
        return {e};
    }
    utf16_also = utf16_also && !has_nul;
    const bool utf8_text = utf8.foreign == 0 && (utf8.words > 0 || cp932.odd_bytes > 0);
    if (utf8_clean && utf8_text) {
        // A letter or two beside a word are EUC-JP's kanji as well (GNU ή is GNU 流).
        // So are UTF-16's kanji alone (伊雄山 is 0A 4F C4 96 71 5C, OĖq\ after a line break).
        encoding_choice choice{text_encoding::utf8};
        choice.guessed =
            (euc_clean && utf8.words > 0 && utf8.words == utf8.spaced_words) || utf16_also;
        return choice;
    }

    if (euc_clean && cp932_clean) {
        // Both read. EUC-JP's kana and kanji come out of code page 932 as half-width
        // katakana, alone or beside kanji, that no word is written with (ｰﾜｿ｢ for 移植);
        // its half-width katakana (8E and a byte) as kanji of one row (ﾌﾞﾚｰｶｰ as
        // 捨酌尺鴫叱鴫). EUC-JP needs a reading made mostly of kana, punctuation, level 1
        // and supplementary kanji and half-width katakana words (with a sound or long vowel
        // mark, or of four or more: ﾀｿ is also 実質), and then one of: half-width katakana
        // beside kanji or not in the shape of a word in code page 932's reading; when that
        // is half-width katakana alone, kana, punctuation or a counted kanji (2014年) in
        // EUC-JP's; no half-width katakana at all.
        // Three without a mark are a word too, but code page 932's kanji of one row as
        // well (悉蛇借 for ｻﾖﾘ): told.
        const bool three_half_width = euc.half_width_ill_formed == 0 && euc.half_width_marks == 0 &&
                                      euc.half_width == 3 && euc.half_width == euc.characters;
        const bool half_width_words =
            euc.half_width_ill_formed == 0 &&
            (euc.half_width_marks > 0 || euc.half_width >= 4 || three_half_width);
        const qsizetype evidence = euc.kana_and_marks + euc.common_kanji + euc.supplementary +
                                   (half_width_words ? euc.half_width : 0);
        const bool common = 4 * evidence >= 3 * euc.characters;
        const bool half_width_alone = cp932.half_width == cp932.characters;
        const bool japanese =
            common &&
            (cp932.beside_kanji > 0 || cp932.ill_formed > 0 ||
             (half_width_alone ? euc.kana_and_marks + euc.counted > 0 : cp932.half_width == 0));
        // Code page 932 is sure when its reading has nothing against it: no half-width
        // katakana beside kanji or in no word's shape, and not half-width katakana alone.
        // EUC-JP's half-width katakana without a mark, of two (ﾀﾈ), are no evidence either
        // way.
        const bool euc_half_width_alone = euc.half_width == euc.characters;
        const bool against_cp932 =
            cp932.beside_kanji > 0 || cp932.ill_formed > 0 || euc_half_width_alone;
        if (japanese || (!half_width_alone && !against_cp932)) {
            encoding_choice choice{japanese ? text_encoding::eucjp : text_encoding::cp932};
            // Two-byte UTF-8 characters alone read as well (® is EUC-JP's 賛).
            const bool utf8_as_well =
                utf8_clean && euc.characters <= 2 && euc.kana_and_marks + euc.counted == 0;
            choice.guessed =
                (!japanese && utf16_also) || utf8_as_well || (japanese && three_half_width);
            return choice;
        }
        // Two bytes that are also a UTF-8 letter of Latin-1 (ﾃｽ is ý, and EUC-JP's 棚) or
        // a kanji of level 2 (ﾞｽ, also Thaana) stay code page 932's: nothing favours any.
        const bool three_ways = utf8_clean && start.size() == 2 &&
                                (!common || (byte(start[0]) <= 0xC3 && utf8.two_byte == 1));
        // Half-width katakana beside kanji or in no word's shape are no text's, even where
        // EUC-JP's reading has rarer kanji (上渕名 is ｾ, a kanji and ｼﾌｾ).
        const bool cp932_odd = (cp932.beside_kanji > 0 || cp932.ill_formed > 0) && !three_ways;
        if (cp932_odd || !half_width_alone) {
            encoding_choice guess{cp932_odd ? text_encoding::eucjp : text_encoding::cp932};
            guess.guessed = true;
            return guess;
        }
        // Half-width katakana words or kanji alone: nothing tells ﾌｧｲﾙ from the same bytes
        // in EUC-JP, 肯堡. Kanji win, as a text this short more often is (形式, not ｷﾁｼｰ),
        // unless the katakana have marks words are written with (a sound or long vowel mark,
        // a small kana where it fits, ﾝ past the first of three or more) and the kanji are
        // not all of those taught in primary school, and then: some kanji of level 2, or two
        // kanji not of everyday use (ﾃﾞｰﾀ, not 筑粟), or two marks or more at more than one
        // katakana in four (ｲﾝｽﾄｰﾙ, not 課縦為; 起動 stays, ｵｯﾆｰ has kanji of school). A
        // text of two that starts with ｰ is a word cut before it (ｰﾑ, not 委). Kanji of level
        // 2 with none of primary school lose even without marks (ｱﾌﾘｶ, not 洩惷; 挾石
        // stays). Either way the reading is told as a guess.
        const qsizetype marks = cp932.word_marks + (cp932.characters > 2 ? cp932.word_nn : 0);
        const qsizetype not_everyday = euc.characters - euc.everyday_kanji;
        const bool katakana_word =
            three_ways || (cp932.cut_word && cp932.characters == 2) ||
            (euc.level_2 > 0 && euc.school_kanji == 0) ||
            (marks > 0 && euc.school_kanji < euc.characters &&
             (!common || not_everyday >= 2 || (marks >= 2 && 4 * marks > cp932.characters)));
        encoding_choice guess{katakana_word ? text_encoding::cp932 : text_encoding::eucjp};
        guess.guessed = true;
        return guess;
    }
    if (cp932_clean) {
        // Two-byte UTF-8 characters standing alone are also half-width katakana: è is ﾃｨ.
        encoding_choice choice{text_encoding::cp932};
        choice.guessed = (utf8_clean && cp932.half_width == cp932.characters) || utf16_also;
        return choice;
    }
    if (euc_clean) return {text_encoding::eucjp};
    if (utf8_clean) {
        // A lone two-byte character is a lone UTF-16 kanji as well (dž is 蛇).
        encoding_choice choice{text_encoding::utf8};
        choice.guessed = utf16_also;
        return choice;
    }
    // Nothing reads cleanly but a lone UTF-16 kanji (柵 is F5 67): that, told.
    if (utf16_also) {
        if (const text_encoding e = utf16_by_reading(start, whole_text, false, nullptr, true);
            e != text_encoding::unknown) {
            encoding_choice guess{e};
            guess.guessed = true;
            return guess;
        }
    }
    // Nothing reads cleanly: the reading with the fewest faults, code page 932 on a tie.
    if (utf8.errors < std::min(euc.errors, cp932.errors + cp932.odd_bytes) && utf8.wide > 0) {
        return {text_encoding::utf8};
    }
    const qsizetype cp932_faults =
        cp932.errors + cp932.odd_bytes + cp932.user_defined + cp932.ill_formed;
    if (euc.errors < cp932_faults && euc.characters > euc.errors) return {text_encoding::eucjp};
    return {text_encoding::cp932};
}

bool is_not_text(QByteArrayView start, text_encoding encoding) {
    static constexpr std::string_view signatures[] = {
        "\x89PNG\r\n\x1A\n",
        "\xFF\xD8\xFF",
        "GIF87a",
        "GIF89a",
        "%PDF-",
        "\x7F"
        "ELF",
        "\x1F\x8B",
        "PK\x03\x04",
        "PK\x05\x06",
        {"\xFD"
         "7zXZ\0",
         6},
        "BZh91AY&SY",
    };
    for (const std::string_view signature : signatures) {
        if (start.startsWith(QByteArrayView(signature.data(), qsizetype(signature.size())))) {
            return true;
        }
    }
    const bool wide = encoding == text_encoding::utf16le || encoding == text_encoding::utf16be ||
                      encoding == text_encoding::utf32le || encoding == text_encoding::utf32be;
    if (wide) return false;
    qsizetype nuls = 0, controls = 0;
    for (const char c : start) {
        const byte b = byte(c);
        nuls += b == 0;
        // Tab, line breaks, form feed, ISO-2022-JP's shifts and escapes stand in texts.
        controls += (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x0E &&
                     b != 0x0F && b != 0x1B) ||
                    b == 0x7F;
    }
    return nuls >= 2 || (controls >= 4 && 10 * controls >= start.size());
}

}  // namespace norvale
