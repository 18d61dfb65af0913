#include "core/page/hidden_markup.h"

#include "core/text/cp932.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace norvale {

namespace {

// The elements of each flavour, in order. HTML5 keeps the presentational ones a text
// written with tags still uses (font, center), since browsers show their content.
constexpr std::string_view html4_elements[] = {
    "a",        "abbr",     "acronym",  "address",    "applet",   "area",     "b",      "base",
    "basefont", "bdo",      "big",      "blockquote", "body",     "br",       "button", "caption",
    "center",   "cite",     "code",     "col",        "colgroup", "dd",       "del",    "dfn",
    "dir",      "div",      "dl",       "dt",         "em",       "fieldset", "font",   "form",
    "frame",    "frameset", "h1",       "h2",         "h3",       "h4",       "h5",     "h6",
    "head",     "hr",       "html",     "i",          "iframe",   "img",      "input",  "ins",
    "isindex",  "kbd",      "label",    "legend",     "li",       "link",     "map",    "menu",
    "meta",     "noframes", "noscript", "object",     "ol",       "optgroup", "option", "p",
    "param",    "pre",      "q",        "s",          "samp",     "script",   "select", "small",
    "span",     "strike",   "strong",   "style",      "sub",      "sup",      "table",  "tbody",
    "td",       "textarea", "tfoot",    "th",         "thead",    "title",    "tr",     "tt",
    "u",        "ul",       "var",
};
constexpr std::string_view html5_elements[] = {
    "a",        "abbr",    "address", "area",     "article",    "aside",    "audio",    "b",
    "base",     "bdi",     "bdo",     "big",      "blockquote", "body",     "br",       "button",
    "canvas",   "caption", "center",  "cite",     "code",       "col",      "colgroup", "data",
    "datalist", "dd",      "del",     "details",  "dfn",        "dialog",   "div",      "dl",
    "dt",       "em",      "embed",   "fieldset", "figcaption", "figure",   "font",     "footer",
    "form",     "h1",      "h2",      "h3",       "h4",         "h5",       "h6",       "head",
    "header",   "hgroup",  "hr",      "html",     "i",          "iframe",   "img",      "input",
    "ins",      "kbd",     "label",   "legend",   "li",         "link",     "main",     "map",
    "mark",     "menu",    "meta",    "meter",    "nav",        "noscript", "object",   "ol",
    "optgroup", "option",  "output",  "p",        "param",      "picture",  "pre",      "progress",
    "q",        "rp",      "rt",      "ruby",     "s",          "samp",     "script",   "search",
    "section",  "select",  "slot",    "small",    "source",     "span",     "strike",   "strong",
    "style",    "sub",     "summary", "sup",      "table",      "tbody",    "td",       "template",
    "textarea", "tfoot",   "th",      "thead",    "time",       "title",    "tr",       "track",
    "tt",       "u",       "ul",      "var",      "video",      "wbr",
};

bool is_letter(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool is_digit(unsigned char b) {
    return b >= '0' && b <= '9';
}

bool is_space(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\f';
}

bool is_break(unsigned char b) {
    return b == '\n' || b == '\r';
}

constexpr qsizetype longest_name = 16;
constexpr qsizetype longest_snippet = 40;

}  // namespace

hidden_markup_finder::hidden_markup_finder(html_version flavour) : flavour_(flavour) {}

void hidden_markup_finder::found(bool reference) {
    capturing_reference_ = reference;
    state_ = state::capture;
}

void hidden_markup_finder::judge_name() {
    QByteArray name = name_;
    // XHTML's names are lower case; HTML takes them in any case.
    if (flavour_ != html_version::xhtml10) name = name.toLower();
    const std::string_view n(name.constData(), size_t(name.size()));
    bool known = false;
    if (flavour_ == html_version::html5) {
        known = std::find(std::begin(html5_elements), std::end(html5_elements), n) !=
                std::end(html5_elements);
    } else {
        known = std::find(std::begin(html4_elements), std::end(html4_elements), n) !=
                std::end(html4_elements);
    }
    if (known) {
        state_ = state::text;
    } else {
        found(false);
    }
}

void hidden_markup_finder::step(unsigned char b) {
    // Lines: CR, LF and CR LF each end one.
    const bool breaks_line = b == '\r' || (b == '\n' && !cr_);
    switch (state_) {
        case state::text:
            if (b == '<' || (b == '&' && flavour_ == html_version::xhtml10)) {
                snippet_ = QByteArray(1, char(b));
                name_.clear();
                state_ = b == '<' ? state::after_lt : state::after_amp;
            }
            break;
        case state::after_lt:
        case state::after_slash:
            if (is_letter(b)) {
                snippet_ += char(b);
                name_ += char(b);
                state_ = state::name;
            } else if (b == '/' && state_ == state::after_lt) {
                snippet_ += char(b);
                state_ = state::after_slash;
            } else {
                // < before a space, a digit or a sign is shown as it is; <! and <? are
                // declarations and comments, written as such.
                state_ = state::text;
                if (b == '<') {
                    step(b);
                    return;
                }
            }
            break;
        case state::name:
            if (is_letter(b) || is_digit(b)) {
                snippet_ += char(b);
                name_ += char(b);
                if (name_.size() > longest_name) found(false);
            } else if (is_space(b) || is_break(b) || b == '/' || b == '>') {
                judge_name();
                if (state_ == state::capture) {
                    step(b);
                    return;
                }
            } else {
                snippet_ += char(b);
                found(false);
            }
            break;
        case state::after_amp:
            snippet_ += char(b);
            if (b == '#') {
                state_ = state::number;
            } else if (is_letter(b)) {
                state_ = state::entity;
            } else {
                snippet_.chop(1);
                found(true);
                step(b);
                return;
            }
            break;
        case state::entity:
        case state::number:
        case state::hex:
            snippet_ += char(b);
            if (b == ';') {
                state_ = state::text;
            } else if (state_ == state::number && snippet_.size() == 3 && (b == 'x' || b == 'X')) {
                state_ = state::hex;
            } else if (!(state_ == state::entity ? is_letter(b) || is_digit(b)
                         : state_ == state::hex  ? std::isxdigit(b) != 0
                                                 : is_digit(b))) {
                snippet_.chop(1);
                found(true);
                step(b);
                return;
            }
            break;
        case state::capture:
            // The place, to the > that ends it, without a line break; a few words at most
            // (and never half a character).
            if (is_break(b) || (capturing_reference_ && is_space(b)) ||
                (snippet_.size() >= longest_snippet && b < 0x80)) {
                first_ = hidden_markup{line_, {}, capturing_reference_};
                return;
            }
            snippet_ += char(b);
            if (b == '>') first_ = hidden_markup{line_, {}, capturing_reference_};
            return;
    }
    if (breaks_line) ++line_;
    cr_ = b == '\r';
}

#ifdef __SSE2__
namespace {

__m128i equal(const unsigned char* p, char c) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(c));
}

// Whether the 64 bytes at p hold a < (or, with references, an &).
bool first_markup_in_64(const unsigned char* p, bool references) {
    __m128i marks = _mm_or_si128(_mm_or_si128(equal(p, '<'), equal(p + 16, '<')),
                                 _mm_or_si128(equal(p + 32, '<'), equal(p + 48, '<')));
    if (references) {
        marks =
            _mm_or_si128(marks, _mm_or_si128(_mm_or_si128(equal(p, '&'), equal(p + 16, '&')),
                                             _mm_or_si128(equal(p + 32, '&'), equal(p + 48, '&'))));
    }
    return _mm_movemask_epi8(marks) != 0;
}

// The sum of the byte counters in v.
qint64 sum_bytes(__m128i v) {
    const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

}  // namespace

// Skips blocks of 64 bytes without < (or &) from p, while a byte past the block is there,
// counting their line breaks in byte counters: every CR and LF, less each CR LF.
const unsigned char* hidden_markup_finder::skip_plain(const unsigned char* p,
                                                      const unsigned char* end, bool references) {
    if (first_markup_in_64(p, references)) return p;
    // An LF right after a CR that step() has counted ends no further line.
    if (cr_ && *p == '\n') --line_;
    cr_ = false;
    while (end - p > 64) {
        __m128i breaks = _mm_setzero_si128(), pairs = _mm_setzero_si128();
        int blocks = 0;
        // Each counter takes at most four a block: 63 blocks stay below 256.
        for (; blocks < 63 && end - p > 64 && !first_markup_in_64(p, references); ++blocks) {
            for (int k = 0; k < 64; k += 16) {
                const __m128i cr = equal(p + k, '\r');
                breaks = _mm_sub_epi8(breaks, _mm_or_si128(cr, equal(p + k, '\n')));
                pairs = _mm_sub_epi8(pairs, _mm_and_si128(cr, equal(p + k + 1, '\n')));
            }
            p += 64;
        }
        line_ += sum_bytes(breaks) - sum_bytes(pairs);
        if (blocks < 63) break;
    }
    // A CR LF across the last block's end was counted whole: cr_ stays false, so that
    // step() counts the LF as the pair's other half.
    return p;
}
#endif

void hidden_markup_finder::feed(QByteArrayView chunk) {
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* const end = p + chunk.size();
    const bool references = flavour_ == html_version::xhtml10;
    while (p < end && !first_) {
#ifdef __SSE2__
        // Plain text goes by in blocks; the rest, and the block with a < or &, byte by byte.
        if (state_ == state::text && end - p > 64) {
            p = skip_plain(p, end, references);
            if (p == end) break;
        }
#endif
        step(*p++);
    }
}

std::optional<hidden_markup> hidden_markup_finder::finish() {
    // A place cut off by the end of the text is taken as far as it goes.
    if (!first_ && state_ == state::capture)
        first_ = hidden_markup{line_, {}, capturing_reference_};
    if (!first_ && state_ == state::name) {
        judge_name();
        if (state_ == state::capture) first_ = hidden_markup{line_, {}, false};
    }
    if (!first_ && (state_ == state::entity || state_ == state::number || state_ == state::hex ||
                    state_ == state::after_amp)) {
        first_ = hidden_markup{line_, {}, true};
    }
    if (first_) {
        first_->text = flavour_ == html_version::html5 ? QString::fromUtf8(snippet_)
                                                       : restore_references(decode_cp932(snippet_));
    }
    return first_;
}

}  // namespace norvale
