#include "core/page/ruby_notation.h"

#include "core/text/cp932.h"
#include "core/text/sequences.h"

#include <vector>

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

// Writes marks in one of the forms; the text between them is copied.
class writer {
public:
    writer(QByteArray& out, form f, page_charset charset)
        : out_(out), form_(f), utf8_(charset == page_charset::utf8) {}

    void plain(QByteArrayView text) { out_ += text; }

    void ruby(QByteArrayView base, QByteArrayView reading) {
        if (form_ == form::html5) out_ += "<ruby>";
        plain(base);
        if (form_ == form::title) return;
        if (form_ == form::html5) out_ += "<rp>";
        out_ += utf8_ ? "\xEF\xBC\x88" : "\x81\x69";  // （
        if (form_ == form::html5) out_ += "</rp><rt>";
        plain(reading);
        if (form_ == form::html5) out_ += "</rt><rp>";
        out_ += utf8_ ? "\xEF\xBC\x89" : "\x81\x6A";  // ）
        if (form_ == form::html5) out_ += "</rp></ruby>";
    }

    void emphasis(QByteArrayView text) {
        if (form_ == form::title) return plain(text);
        out_ += form_ == form::html5 ? "<em class=\"bouten\">" : "<em>";
        plain(text);
        out_ += "</em>";
    }

private:
    QByteArray& out_;
    form form_;
    bool utf8_;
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

void convert_marks(QByteArrayView line, page_charset charset, writer& w) {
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
    for (int i = 0; i < n;) {
        const char32_t c = cs[size_t(i)].c;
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
    w.plain(bytes(copied, n));
}

}  // namespace

bool may_hold_ruby(QByteArrayView text, page_charset charset) {
    return text.contains(charset == page_charset::utf8 ? QByteArrayView("\xE3\x80\x8A")
                                                       : QByteArrayView("\x81\x73"));
}

void append_with_ruby(QByteArray& out, QByteArrayView line, const ruby_style& style) {
    writer w(out, style.ruby_elements ? form::html5 : form::classic, style.charset);
    convert_marks(line, style.charset, w);
}

QByteArray without_ruby(QByteArrayView line, page_charset charset) {
    QByteArray out;
    writer w(out, form::title, charset);
    convert_marks(line, charset, w);
    return out;
}

}  // namespace norvale
