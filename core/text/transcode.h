// Texts saved as UTF-8, UTF-16, UTF-32, EUC-JP or ISO-2022-JP, turned into code page 932
// for the classic pages, and every text the program reads turned into UTF-8 for an HTML5
// page. Code page 932 texts pass through a code page 932 page byte for byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace norvale {

class worker_set;

enum class text_encoding {
    unknown,  // no byte-order mark: UTF-8 until a sequence says otherwise
    utf8,     // byte-order mark EF BB BF
    utf16le,  // FF FE
    utf16be,  // FE FF
    utf32le,  // FF FE 00 00
    utf32be,  // 00 00 FE FF
    cp932,    // passes through unchanged
    eucjp,
    iso2022jp,
};

// What a page is written in: code page 932, or UTF-8 for an HTML5 page.
enum class page_charset { cp932, utf8 };

// The encoding a byte-order mark at the start of text names, and the mark's length; an
// unknown encoding (length 0) without one.
struct encoding_mark {
    text_encoding encoding = text_encoding::unknown;
    int length = 0;
};
encoding_mark read_encoding_mark(QByteArrayView start);

// Turns text arriving in chunks, split anywhere, into code page 932 bytes; characters
// the code page lacks become "&#N;". Line breaks come out as the same CR and LF bytes.
// For an unknown encoding, feed() and finish() return false as soon as the text is not
// UTF-8 with at least one complete multi-byte character, or has an escape sequence of
// ISO-2022-JP: it is then to be judged again where that shows. Known encodings never fail: a
// malformed sequence (or a code its character set lacks) becomes "&#65533;", and replaced() says
// so. With markup_as_text, the text's own <, > and & come out as &lt;, &gt; and &amp;.
// For a UTF-8 page every character is written as itself; a UTF-8 text is checked and
// copied, a code page 932 text read through the code page's table. A code point an HTML
// page must not hold (a control other than tab, line feed and carriage return, a
// noncharacter, private use) becomes U+FFFD there, and counts as replaced.
class transcoder {
public:
    explicit transcoder(text_encoding encoding, bool markup_as_text = false,
                        page_charset target = page_charset::cp932);

    // Appends the code page 932 form of chunk to out.
    bool feed(QByteArrayView chunk, QByteArray& out);
    // The same for a large chunk of UTF-8 or EUC-JP, in slices side by side on workers:
    // at most outs.size() slices, slice i's form appended to outs[i]. Other encodings and
    // small chunks go to outs[0] whole.
    bool feed_in_slices(QByteArrayView chunk, std::vector<QByteArray>& outs, worker_set& workers);
    bool finish(QByteArray& out);

    // Whether some part of the text could not be read and became "&#65533;" (U+FFFD in a
    // UTF-8 page).
    bool replaced() const { return replaced_; }

private:
    // feed() without the look for ISO-2022-JP's escape sequences.
    bool feed_text(QByteArrayView chunk, QByteArray& out);
    // Where chunk (after the chunks before) has an escape sequence that chooses a set of
    // ISO-2022-JP, or -1.
    qsizetype designation_at(QByteArrayView chunk);
    char* feed_utf8(const unsigned char* p, const unsigned char* end, char* w);
    template <bool markup_as_text>
    char* feed_utf8_whole(const unsigned char* p, const unsigned char* end, char* w);
    // The UTF-8 sequence at p, other than the common three-byte ones: written, kept for the
    // next chunk when cut, or replaced; false when a text taken on trust is not UTF-8.
    bool put_sequence(const unsigned char*& p, const unsigned char* end, char*& w, bool& multibyte);
    template <bool markup_as_text>
    char* copy_utf8(const unsigned char* p, const unsigned char* end, char* w);
    template <bool markup_as_text>
    char* feed_cp932(const unsigned char* p, const unsigned char* end, char* w);
    // The form of c in the page's charset, or its reference; a code point a page must not
    // hold, U+FFFD.
    char* put(char* w, char32_t c);
    char* feed_utf16(const unsigned char* p, const unsigned char* end, char* w);
    char* feed_utf32(const unsigned char* p, const unsigned char* end, char* w);
    char* feed_euc(const unsigned char* p, const unsigned char* end, char* w);
    char* feed_iso2022(const unsigned char* p, const unsigned char* end, char* w);
    // Reads one character or escape sequence of ISO-2022-JP at p; 0 when it runs into end.
    int iso2022_step(const unsigned char* p, const unsigned char* end, char*& w);
    char* replacement(char* w);
    QByteArrayView replacement_text() const { return to_utf8_ ? "\xEF\xBF\xBD" : "&#65533;"; }
    // Where a slice may start at or just after from, or -1.
    qsizetype slice_start(QByteArrayView chunk, qsizetype from) const;
    char* put_character(char* w, char32_t c);

    text_encoding encoding_;
    bool guessing_;
    bool markup_as_text_;
    bool to_utf8_;
    bool failed_ = false;
    bool saw_multibyte_ = false;
    bool escape_waiting_ = false;    // the last chunk ended in ESC
    unsigned char pending_[4] = {};  // the start of a character the last chunk cut
    int pending_size_ = 0;
    char16_t high_surrogate_ = 0;  // UTF-16: waiting for its low half
    bool replaced_ = false;
    // ISO-2022-JP: the character set the last escape sequence chose.
    enum class jis_set { ascii, roman, katakana, x0208, x0212 } jis_set_ = jis_set::ascii;
    bool shifted_out_ = false;  // ISO-2022-JP: SO chose katakana until SI
};

// Follows code page 932 text as it passes through, in chunks split anywhere, for bytes
// that decode to no character: a lead byte without a fitting trail byte, or a code the
// code page leaves empty.
class cp932_check {
public:
    void feed(QByteArrayView chunk);
    // Ends the text: a lead byte at the very end has no trail.
    void finish();
    bool clean() const { return clean_; }

private:
    int lead_ = -1;  // the last chunk ended in this lead byte
    bool clean_ = true;
};

}  // namespace norvale
