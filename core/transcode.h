// Texts saved as UTF-8 or UTF-16, turned into code page 932 for the page. Code page 932
// texts pass through byte for byte and never come here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace norvale {

enum class text_encoding {
    unknown,  // no byte-order mark: UTF-8 until a sequence says otherwise
    utf8,     // byte-order mark EF BB BF
    utf16le,  // FF FE
    utf16be,  // FE FF
    cp932,    // passes through unchanged
};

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
// UTF-8 with at least one complete multi-byte character: it is then to be passed
// through as code page 932 from its start. Known encodings never fail: a malformed
// sequence becomes "&#65533;".
class transcoder {
public:
    explicit transcoder(text_encoding encoding);

    // Appends the code page 932 form of chunk to out.
    bool feed(QByteArrayView chunk, QByteArray& out);
    // The same for a large chunk of UTF-8, in two halves side by side on two threads:
    // the first half's form goes to first, the second's to second.
    bool feed_in_halves(QByteArrayView chunk, QByteArray& first, QByteArray& second);
    bool finish(QByteArray& out);

private:
    char* feed_utf8(const unsigned char* p, const unsigned char* end, char* w);
    char* feed_utf16(const unsigned char* p, const unsigned char* end, char* w);

    text_encoding encoding_;
    bool guessing_;
    bool failed_ = false;
    bool saw_multibyte_ = false;
    unsigned char pending_[4] = {};  // the start of a character the last chunk cut
    int pending_size_ = 0;
    char16_t high_surrogate_ = 0;  // UTF-16: waiting for its low half
};

}  // namespace norvale
