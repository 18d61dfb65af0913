#include "core/page/ruby_notation.h"

#include "core/text/cp932.h"
#include "core/text/sequences.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvale {

namespace {

constexpr char32_t open_mark = 0x300A;   // 《
constexpr char32_t close_mark = 0x300B;  // 》

struct character {
    qsizetype at;  // its first byte in the line
    char32_t c;    // 0 for bytes that are no character
};

// The characters of line into out, and after them one that marks its end.
void characters_of(QByteArrayView line, page_charset charset, std::vector<character>& out) {
    // Room for every byte a character; written in place, as a push per character costs.
    out.resize(size_t(line.size()) + 1);
    character* w = out.data();
    const auto* const start = reinterpret_cast<const unsigned char*>(line.data());
    const auto* p = start;
    const auto* const end = p + line.size();
    const std::uint16_t* const chars = cp932_char_table();
    while (p < end) {
        const qsizetype at = p - start;
        char32_t c;
        if (*p < 0x80) {
            *w++ = {at, *p++};
        } else if (charset == page_charset::utf8) {
            // Three bytes, the form of nearly every Japanese character, in line.
            if (end - p >= 4 && sequences::three_bytes_at(p, c) && c >= 0x800) {
                *w++ = {at, c};
                p += 3;
                continue;
            }
            const sequences::decoded d = sequences::decode_utf8(p, end);
            *w++ = {at, d.step == sequences::status::character ? d.c : 0};
            p += d.length;
        } else if (is_cp932_lead_byte(*p) && end - p >= 2 &&
                   (c = chars[std::uint32_t(*p) << 8 | p[1]]) != 0) {
            *w++ = {at, c};
            p += 2;
        } else {
            *w++ = {at, chars[*p++]};
        }
    }
    *w++ = {line.size(), 0};
    out.resize(size_t(w - out.data()));
}

// What a ruby base without a bar is made of: ideographs, and 々 〆 〇 ヵ ヶ.
bool is_kanji(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
           (c >= 0x3005 && c <= 0x3007) || c == 0x30F5 || c == 0x30F6;
}

bool is_bar(char32_t c) {
    return c == u'|' || c == 0xFF5C;
}

enum class form { title, classic, html5 };

// Writes marks in one of the forms; the text between them is copied. Writes through a
// pointer into room made ahead, as a line has many small pieces; finish() ends the bytes
// where the writing did.
class writer {
public:
    writer(QByteArray& out, form f, page_charset charset, qsizetype line_size)
        : out_(out), form_(f), utf8_(charset == page_charset::utf8) {
        const qsizetype at = out_.size();
        out_.resize(at + line_size + line_size / 2 + 64);
        w_ = out_.data() + at;
        room_ = out_.size() - at;
    }

    void plain(QByteArrayView text) {
        const qsizetype n = text.size();
        if (n == 0) return;
        if (n > room_) grow(n);
        std::memcpy(w_, text.data(), size_t(n));
        w_ += n;
        room_ -= n;
    }

    void ruby(QByteArrayView base, QByteArrayView reading) {
        if (form_ == form::html5) plain("<ruby>");
        plain(base);
        if (form_ == form::title) return;
        if (form_ == form::html5) plain("<rp>");
        plain(utf8_ ? "\xEF\xBC\x88" : "\x81\x69");  // （
        if (form_ == form::html5) plain("</rp><rt>");
        plain(reading);
        if (form_ == form::html5) plain("</rt><rp>");
        plain(utf8_ ? "\xEF\xBC\x89" : "\x81\x6A");  // ）
        if (form_ == form::html5) plain("</rp></ruby>");
    }

    void emphasis(QByteArrayView text) {
        if (form_ == form::title) return plain(text);
        plain(form_ == form::html5 ? "<em class=\"bouten\">" : "<em>");
        plain(text);
        plain("</em>");
    }

    void finish() { out_.resize(w_ - out_.constData()); }

private:
    void grow(qsizetype n) {
        const qsizetype at = w_ - out_.constData();
        out_.resize(at + std::max(n, out_.size()));
        w_ = out_.data() + at;
        room_ = out_.size() - at;
    }

    QByteArray& out_;
    form form_;
    bool utf8_;
    char* w_;
    qsizetype room_;
};

// The next place at or after from where a character (or two) is found, n for none;
// remembered, as the places asked for only grow, so that a line of many unclosed marks is
// still read once.
class next_place {
public:
    template <class Is>
    int at_or_after(int from, int n, Is&& is) {
        if (found_ < from) {
            found_ = from;
            while (found_ < n && !is(found_))
                ++found_;
        }
        return found_;
    }

private:
    int found_ = -1;
};

// UTF-8 is read by its bytes: a lead byte never stands inside another character, so the
// marks' bytes (E3 80 8A, E3 80 8B, EF BD 9C, 7C) are the marks wherever they are found, the
// text between them is copied undecoded, and only the characters right before a 《 are
// looked at, backwards.
constexpr unsigned char open_last = 0x8A, close_last = 0x8B;  // 《 and 》 after E3 80

// The first 《 (or, with closes too, 》) in p to end whose three bytes are all there, or end.
// Sixteen places at a time, as E3 leads every kana.
template <bool closes_too>
const char* find_utf8_mark(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i lead = _mm_set1_epi8('\xE3'), second = _mm_set1_epi8('\x80');
    const __m128i fold = _mm_set1_epi8(closes_too ? 1 : 0);
    const __m128i want = _mm_set1_epi8(char(closes_too ? close_last : open_last));
    // The places among the sixteen at q where a mark starts, one bit each.
    auto hits = [&](const char* q) {
        auto at = [q](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)); };
        const __m128i third = closes_too ? _mm_or_si128(at(2), fold) : at(2);
        return unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), lead), _mm_cmpeq_epi8(at(1), second)),
                          _mm_cmpeq_epi8(third, want))));
    };
    for (; end - p >= 34; p += 32) {
        if (const unsigned bits = hits(p) | hits(p + 16) << 16) return p + std::countr_zero(bits);
    }
    for (; end - p >= 18; p += 16) {
        if (const unsigned bits = hits(p)) return p + std::countr_zero(bits);
    }
#endif
    for (; end - p >= 3; ++p) {
        const auto third = static_cast<unsigned char>(p[2]);
        if (p[0] == '\xE3' && p[1] == '\x80' &&
            (third == open_last || (closes_too && third == close_last)))
            return p;
    }
    return end;
}

bool is_wide_bar_at(const unsigned char* p) {
    return p[0] == 0xEF && p[1] == 0xBD && p[2] == 0x9C;
}

// The last bar in s[from, to), or -1.
qsizetype last_bar_utf8(const unsigned char* s, qsizetype from, qsizetype to) {
    for (qsizetype i = to; i > from;) {
        --i;
        if (s[i] == '|') return i;
        if (s[i] == 0x9C && i - 2 >= from && is_wide_bar_at(s + i - 2)) return i - 2;
    }
    return -1;
}

// Where the kanji right before s[to] start, not before from; to when there are none. Only
// what the forward reading takes for a character counts: no overlong form, no surrogate.
qsizetype kanji_run_start_utf8(const unsigned char* s, qsizetype from, qsizetype to) {
    auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    for (;;) {
        const unsigned char* const p = s + to;
        char32_t c;
        int width;
        if (to - from >= 3 && (p[-3] & 0xF0) == 0xE0 && sequences::second_byte_fits(p[-3], p[-2]) &&
            continues(p[-1])) {
            c = char32_t(p[-3] & 0x0F) << 12 | char32_t(p[-2] & 0x3F) << 6 | (p[-1] & 0x3F);
            width = 3;
        } else if (to - from >= 4 && p[-4] == 0xF0 && sequences::second_byte_fits(0xF0, p[-3]) &&
                   continues(p[-2]) && continues(p[-1])) {
            c = char32_t(p[-3] & 0x3F) << 12 | char32_t(p[-2] & 0x3F) << 6 | (p[-1] & 0x3F);
            width = 4;
        } else {
            return to;
        }
        if (!is_kanji(c)) return to;
        to -= width;
    }
}

// Writes line's marks; returns how many of its bytes were written. A line whose end has not
// come yet (whole false) is written only as far as the bytes still to come cannot change:
// up to a 《 that the bytes so far do not settle (from its base on), or else up to the last
// bar, the kanji at the end or a character cut there. The line is read exactly as if whole
// when the rest is given again, from there, with what follows.
qsizetype convert_marks_utf8(QByteArrayView line, writer& w, bool whole = true) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const auto* const s = reinterpret_cast<const unsigned char*>(begin);
    const qsizetype n = line.size();
    auto bytes = [&](qsizetype from, qsizetype to) { return line.sliced(from, to - from); };
    auto mark_at = [&](qsizetype i, unsigned char last) {
        return i + 3 <= n && s[i] == 0xE3 && s[i + 1] == 0x80 && s[i + 2] == last;
    };
    // Whether the three bytes at i are there to be looked at, or still to come.
    auto known = [&](qsizetype i) { return whole || i + 3 <= n; };
    qsizetype copied = 0;  // the bytes before it are written
    qsizetype from = 0;    // past the last mark or 《: where a bar or a base may start
    auto stop_at = [&](qsizetype at) {
        w.plain(bytes(copied, at));
        return at;
    };
    for (;;) {
        const qsizetype open = find_utf8_mark<false>(begin + from, end) - begin;
        if (open == n) break;
        const qsizetype after = open + 3;
        // A bar right before the 《 has it written as it is.
        const qsizetype bar_before = open - 1 >= from && s[open - 1] == '|'             ? open - 1
                                     : open - 3 >= from && is_wide_bar_at(s + open - 3) ? open - 3
                                                                                        : -1;
        if (bar_before >= 0) {
            w.plain(bytes(copied, bar_before));
            w.plain(bytes(open, after));
            copied = from = after;
            continue;
        }
        // Ruby: after a bar everything from it, else the kanji right before.
        const qsizetype bar = last_bar_utf8(s, from, open);
        const qsizetype start = bar >= 0 ? bar : kanji_run_start_utf8(s, from, open);
        if (!known(after)) return stop_at(start);
        if (mark_at(after, open_last)) {
            // Emphasis: up to the first 》》, with no 《 on the way and something inside.
            qsizetype close = -1;
            for (qsizetype at = after + 3;;) {
                const qsizetype m = find_utf8_mark<true>(begin + at, end) - begin;
                if (m == n) {
                    if (!whole) return stop_at(open);
                    break;
                }
                if (s[m + 2] == open_last) break;
                if (!known(m + 3)) return stop_at(open);
                if (mark_at(m + 3, close_last)) {
                    close = m;
                    break;
                }
                at = m + 3;
            }
            if (close > after + 3) {
                w.plain(bytes(copied, open));
                w.emphasis(bytes(after + 3, close));
                copied = from = close + 6;
                continue;
            }
            from = after;
            continue;
        }
        // Then a reading up to the first 》, with no 《 on the way and something inside.
        const qsizetype base = bar >= 0 ? bar + (s[bar] == '|' ? 1 : 3) : start;
        if (base < open) {
            const qsizetype close = find_utf8_mark<true>(begin + after, end) - begin;
            if (close == n && !whole) return stop_at(start);
            if (close < n && s[close + 2] == close_last && close > after) {
                w.plain(bytes(copied, start));
                w.ruby(bytes(base, open), bytes(after, close));
                copied = from = close + 3;
                continue;
            }
        }
        from = after;
    }
    if (whole) return stop_at(n);
    // The rest may become part of a mark: a character cut at the end, the kanji before it,
    // everything from the last bar on.
    qsizetype rest = n;
    for (qsizetype i = n; i > std::max(from, n - 3);) {
        --i;
        if ((s[i] & 0xC0) == 0x80) continue;
        if (sequences::sequence_length(s[i]) > n - i) rest = i;
        break;
    }
    rest = kanji_run_start_utf8(s, from, rest);
    const qsizetype last_bar = last_bar_utf8(s, from, rest);
    return stop_at(last_bar >= 0 ? last_bar : rest);
}

// The marks of line read a character at a time, in either charset; how many of its bytes
// were written. A code page 932 line whose end has not come yet (whole false) is written as
// convert_marks_utf8 writes a UTF-8 one.
qsizetype convert_marks_by_characters(QByteArrayView line, page_charset charset, writer& w,
                                      bool whole = true) {
    // Kept from line to line: a page has many.
    thread_local std::vector<character> cs;
    characters_of(line, charset, cs);
    const int n = int(cs.size()) - 1;
    next_place opens, closes, double_closes;
    auto next_open = [&](int from) {
        return opens.at_or_after(from, n, [&](int i) { return cs[size_t(i)].c == open_mark; });
    };
    auto next_close = [&](int from) {
        return closes.at_or_after(from, n, [&](int i) { return cs[size_t(i)].c == close_mark; });
    };
    auto next_double_close = [&](int from) {
        return double_closes.at_or_after(from, n, [&](int i) {
            return cs[size_t(i)].c == close_mark && cs[size_t(i) + 1].c == close_mark;
        });
    };
    auto bytes = [&](int from, int to) {
        return line.sliced(cs[size_t(from)].at, cs[size_t(to)].at - cs[size_t(from)].at);
    };
    int copied = 0;  // the characters before it are written
    int bar = -1;    // the last bar since the last mark
    int run = -1;    // where the kanji right before here start
    // Nothing from the bar or the kanji that a mark still to come may take (or from i) is
    // written yet.
    auto stop_at = [&](int i) {
        const int keep = bar >= 0 ? bar : run >= 0 ? run : i;
        w.plain(bytes(copied, keep));
        return cs[size_t(keep)].at;
    };
    // The characters known: a lead byte at the very end waits for its trail.
    const bool cut = !whole && n > 0 && cs[size_t(n) - 1].at == line.size() - 1 &&
                     is_cp932_lead_byte(static_cast<unsigned char>(line.back()));
    const int known = cut ? n - 1 : n;
    for (int i = 0; i < n;) {
        if (i == known) return stop_at(i);
        const char32_t c = cs[size_t(i)].c;
        // What follows is still to come.
        if ((is_bar(c) || c == open_mark) && !whole && i + 1 == known) return stop_at(i);
        if (is_bar(c) && cs[size_t(i) + 1].c == open_mark) {
            w.plain(bytes(copied, i));
            w.plain(bytes(i + 1, i + 2));
            i += 2;
            copied = i;
            bar = run = -1;
            continue;
        }
        if (is_bar(c)) {
            bar = i++;
            run = -1;
            continue;
        }
        if (c == open_mark && cs[size_t(i) + 1].c == open_mark) {
            const int close = next_double_close(i + 2);
            if (!whole && close == n && next_open(i + 2) == n) return stop_at(i);
            if (close < n && close > i + 2 && next_open(i + 2) > close) {
                w.plain(bytes(copied, i));
                w.emphasis(bytes(i + 2, close));
                i = close + 2;
                copied = i;
                bar = run = -1;
                continue;
            }
        } else if (c == open_mark) {
            const int close = next_close(i + 1);
            const int start = bar >= 0 ? bar : run;
            const int base = bar >= 0 ? bar + 1 : run;
            if (!whole && start >= 0 && base < i && close == n && next_open(i + 1) == n) {
                return stop_at(i);
            }
            if (start >= 0 && base < i && close < n && close > i + 1 && next_open(i + 1) > close) {
                w.plain(bytes(copied, start));
                w.ruby(bytes(base, i), bytes(i + 1, close));
                i = close + 1;
                copied = i;
                bar = run = -1;
                continue;
            }
        }
        if (c == open_mark) {
            bar = run = -1;
        } else if (is_kanji(c)) {
            if (run < 0) run = i;
        } else {
            run = -1;
        }
        ++i;
    }
    if (!whole) return stop_at(n);
    w.plain(bytes(copied, n));
    return line.size();
}

void convert_marks(QByteArrayView line, page_charset charset, writer& w) {
    if (charset == page_charset::utf8) {
        convert_marks_utf8(line, w);
        return;
    }
    convert_marks_by_characters(line, charset, w);
}

}  // namespace

const char* find_open_mark(const char* p, const char* end, page_charset charset) {
    if (charset == page_charset::utf8) return find_utf8_mark<false>(p, end);
        // Sixteen places at a time: 81 leads the commonest punctuation.
#ifdef __SSE2__
    const __m128i a = _mm_set1_epi8('\x81'), b = _mm_set1_epi8('\x73');
    while (end - p >= 17) {
        auto at = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
        const int bits =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(at(0), a), _mm_cmpeq_epi8(at(1), b)));
        if (bits != 0) return p + std::countr_zero(unsigned(bits));
        p += 16;
    }
#endif
    for (; end - p >= 2; ++p) {
        if (p[0] == '\x81' && p[1] == '\x73') return p;
    }
    return end;
}

bool may_hold_ruby(QByteArrayView text, page_charset charset) {
    const char* const end = text.data() + text.size();
    return find_open_mark(text.data(), end, charset) != end;
}

void append_with_ruby(QByteArray& out, QByteArrayView line, const ruby_style& style) {
    writer w(out, style.ruby_elements ? form::html5 : form::classic, style.charset, line.size());
    convert_marks(line, style.charset, w);
    w.finish();
}

void append_with_ruby_by_characters(QByteArray& out, QByteArrayView line, const ruby_style& style) {
    writer w(out, style.ruby_elements ? form::html5 : form::classic, style.charset, line.size());
    convert_marks_by_characters(line, style.charset, w);
    w.finish();
}

namespace {

qsizetype so_far(QByteArray& out, QByteArrayView line, form f, page_charset charset) {
    writer w(out, f, charset, line.size());
    const qsizetype written = charset == page_charset::utf8
                                  ? convert_marks_utf8(line, w, false)
                                  : convert_marks_by_characters(line, charset, w, false);
    w.finish();
    return written;
}

}  // namespace

qsizetype append_with_ruby_so_far(QByteArray& out, QByteArrayView line, const ruby_style& style) {
    return so_far(out, line, style.ruby_elements ? form::html5 : form::classic, style.charset);
}

qsizetype without_ruby_so_far(QByteArray& out, QByteArrayView line, page_charset charset) {
    return so_far(out, line, form::title, charset);
}

QByteArray without_ruby(QByteArrayView line, page_charset charset) {
    QByteArray out;
    writer w(out, form::title, charset, line.size());
    convert_marks(line, charset, w);
    w.finish();
    return out;
}

}  // namespace norvale
