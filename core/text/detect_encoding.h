// Which encoding a text is in, judged from its first bytes.
#pragma once

#include "core/text/transcode.h"

#include <QByteArrayView>

namespace norvale {

// The encoding to read a text in and the length of its byte-order mark.
// unknown: UTF-8 taken on trust, since the start showed nothing else; the text passes
// through as code page 932 after all once a sequence is not UTF-8.
struct encoding_choice {
    text_encoding encoding = text_encoding::cp932;
    int mark_length = 0;
    // The bytes read as well in another encoding, and nothing in them told which: a
    // short text of half-width katakana alone in code page 932, or of kanji in EUC-JP, or
    // of two-byte characters in UTF-8.
    bool guessed = false;
};

// How much of the start of a text choose_encoding looks at.
constexpr qsizetype encoding_sample_size = 256 << 10;

// Judges the text from start, its first bytes (encoding_sample_size or all there are;
// whole_text says which). A byte-order mark decides; without one the evidence does:
// NUL bytes on one side of the pairs (UTF-16), ISO-2022-JP's escape sequences in a 7-bit
// text, and otherwise which of UTF-8, EUC-JP and code page 932 reads the bytes cleanly
// and gives what a Japanese text is made of. Where it cannot tell, code page 932 wins:
// its texts pass through as they are. Given workers, a long start is read in its three
// ways side by side.
encoding_choice choose_encoding(QByteArrayView start, bool whole_text,
                                worker_set* workers = nullptr);

// Whether start, the first bytes of a file read in encoding, shows it is no text: the
// signature of a well-known file format (PNG, JPEG, GIF, PDF, ELF, gzip, zip, bzip2, xz),
// NUL bytes in a text read in neither UTF-16 nor UTF-32, or a tenth of its bytes control
// characters no text is written with. A stray control character does not count.
bool is_not_text(QByteArrayView start, text_encoding encoding);

}  // namespace norvale
