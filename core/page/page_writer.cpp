#include "core/page/page_writer.h"

#include "core/output/safe_output.h"
#include "core/page/body_chunks.h"
#include "core/page/ruby_notation.h"
#include "core/text/cp932.h"
#include "core/text/detect_encoding.h"
#include "core/text/line_splitter.h"
#include "core/text/transcode.h"
#include "core/text/utf8.h"
#include "core/work/parallel.h"
#include "core/work/work_progress.h"
#include "core/work/write_behind.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <new>
#include <vector>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace norvale {

namespace {

constexpr qsizetype chunk_size = body_chunks::largest;
#ifdef PATH_MAX
constexpr qsizetype path_limit = PATH_MAX;
#else
constexpr qsizetype path_limit = 4096;
#endif
// How far past its size at opening a file may go on giving bytes: one that does not stop
// (a log another program keeps writing) is not read for ever.
constexpr qint64 growth_limit = qint64(64) << 20;
// A first line longer than this is not held for the title: it is read once to learn what
// it is, and again, in pieces, straight into the page's head.
constexpr qsizetype title_hold_limit = 1 << 20;

file_error input_error(const QString& path, file_reason reason) {
    return {file_role::input, reason, path, old_file::none, {}, {}};
}

// Files of the kernel's own file systems (/proc, /sys) say size 0 and may never end.
bool on_a_kernel_file_system(const QString& path) {
#ifdef Q_OS_LINUX
    struct statfs fs {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0) return false;
    constexpr decltype(fs.f_type) proc = 0x9fa0, sysfs = 0x62656572;
    return fs.f_type == proc || fs.f_type == sysfs;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Why the input cannot be read, or nothing when it opened.
std::optional<file_error> open_input(QFile& file) {
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (QFile::encodeName(info.absoluteFilePath()).size() >= path_limit) {
        return input_error(path, file_reason::path_too_long);
    }
    // A name whose bytes were no characters (Shift_JIS names from an old archive) reached
    // us with U+FFFD in their place: the file is there, but that name does not find it.
    if (!path.isEmpty() && !info.exists() && path.contains(QChar::ReplacementCharacter)) {
        return input_error(path, file_reason::name_unreadable);
    }
    if (path.isEmpty() || !info.exists()) return input_error(path, file_reason::not_found);
    // Checked before opening: opening a pipe for reading waits for a writer.
    if (!info.isFile() || on_a_kernel_file_system(path)) {
        return input_error(path, file_reason::not_a_file);
    }
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        return input_error(path, errno == EACCES || errno == EPERM ? file_reason::cannot_open
                                                                   : file_reason::read_failed);
    }
    if (file.isSequential()) return input_error(path, file_reason::not_a_file);
    return std::nullopt;
}

// Holds the page on its way to the file; a failed write is remembered by the file.
class page_sink {
public:
    explicit page_sink(output_file& file) : file_(file) { buffer_.reserve(chunk_size + 4096); }

    QByteArray& buffer() { return buffer_; }

    void drain() {
        if (!buffer_.isEmpty()) file_.write(buffer_);
        buffer_.resize(0);
    }

private:
    output_file& file_;
    QByteArray buffer_;
};

// How a reading ended. enough: its taker had what it wanted (the first line); not_utf8: a
// text taken for UTF-8 on trust turned out not to be, and is to be read again as cp932.
enum class reading { done, enough, not_utf8, failed, endless, cancelled };

// Reads the rest of input in chunks, handing each to on_chunk until it returns false.
// Reports each chunk to progress, and ends when it asks to stop.
template <class OnChunk>
reading read_chunks(QFile& input, qsizetype size, work_progress* progress, OnChunk&& on_chunk) {
    QByteArray chunk(size, Qt::Uninitialized);
    const qint64 bound = input.size() + growth_limit;
    for (;;) {
        const qint64 n = input.read(chunk.data(), chunk.size());
        if (n < 0) return reading::failed;
        if (input.pos() > bound) return reading::endless;
        if (progress) {
            progress->set_done(input.pos());
            if (progress->hooks().after_chunk) progress->hooks().after_chunk();
            if (progress->stop_requested()) return reading::cancelled;
        }
        if (n == 0) return reading::done;
        if (!on_chunk(QByteArrayView(chunk.constData(), n))) return reading::enough;
    }
}

// The encoding to read input in, judged from its start, or not_a_text; input is left where
// it was.
std::optional<file_error> encoding_of(QFile& input, encoding_choice& choice,
                                      worker_set* workers = nullptr) {
    const qint64 at = input.pos();
    const QByteArray start = input.read(encoding_sample_size);
    const bool whole = input.atEnd();
    input.seek(at);
    choice = choose_encoding(start, whole, workers);
    if (is_not_text(start, choice.encoding)) {
        return input_error(input.fileName(), file_reason::not_a_text);
    }
    return std::nullopt;
}

// The encoding of a text taken for UTF-8 on trust that turned out not to be, judged again
// from its first byte past ASCII or its first escape sequence on, where the evidence is;
// input is left where it was. What still looks like UTF-8 there is not: it passes through.
// guessed, when given, says whether the reading there was a guess.
text_encoding encoding_after_ascii(QFile& input, int mark_length, bool* guessed = nullptr) {
    const qint64 at = input.pos();
    qint64 from = mark_length;
    input.seek(from);
    for (bool found = false; !found;) {
        const QByteArray chunk = input.read(64 << 10);
        if (chunk.isEmpty()) break;
        const auto it = std::find_if(chunk.cbegin(), chunk.cend(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || c == '\x1B';
        });
        found = it != chunk.cend();
        from += it - chunk.cbegin();
    }
    input.seek(from);
    const QByteArray sample = input.read(encoding_sample_size);
    const bool whole = input.atEnd();
    input.seek(at);
    const encoding_choice choice = choose_encoding(sample, whole);
    const text_encoding e = choice.encoding;
    if (guessed) *guessed = choice.guessed;
    return e == text_encoding::utf8 || e == text_encoding::unknown ? text_encoding::cp932 : e;
}

// Hands on_text the rest of input in the page's charset, for its first line: the bytes
// themselves for cp932 into a code page 932 page, else what a transcoder makes of them, a
// small chunk at a time. Ends not_utf8 when a text taken for UTF-8 on trust turns out not
// to be after all, enough when on_text returns false. markup_as_text: a transcoder shows the text's
// own <, > and & as text (the references it writes itself stay references); code page 932
// bytes are handed on as they are.
template <class OnText>
reading read_for_page(QFile& input, text_encoding encoding, page_charset charset, qsizetype size,
                      work_progress* progress, bool markup_as_text, OnText&& on_text) {
    if (encoding == text_encoding::cp932 && charset == page_charset::cp932) {
        return read_chunks(input, size, progress, on_text);
    }
    transcoder decode(encoding, markup_as_text, charset);
    QByteArray text;
    bool not_utf8 = false;
    const reading r = read_chunks(input, size, progress, [&](QByteArrayView chunk) {
        text.resize(0);
        if (!decode.feed(chunk, text)) {
            not_utf8 = true;
            return false;
        }
        return on_text(QByteArrayView(text));
    });
    if (r != reading::done) return not_utf8 ? reading::not_utf8 : r;
    text.resize(0);
    if (!decode.finish(text)) return reading::not_utf8;
    on_text(QByteArrayView(text));
    return reading::done;
}

// About how much of the page goes to be written at a time.
constexpr qsizetype piece_size = 1 << 20;

// write_body's making of the page, handed to behind as it is built.
template <class Build>
reading make_body(QFile& input, text_encoding encoding, page_charset charset,
                  work_progress* progress, bool markup_as_text, bool& unreadable, QByteArray& page,
                  write_behind& behind, worker_set& workers, Build& build) {
    // Transcoding goes in more slices than most machines have cores: a core that the
    // writing leaves free takes up slices the others have not reached.
    constexpr std::size_t slices = 8;
    const qint64 bound = input.size() + growth_limit;
    struct read_result {
        qint64 length = 0, end = 0;  // bytes read (-1: failed), the offset after them
    };
    QByteArray chunks[2] = {QByteArray(chunk_size, Qt::Uninitialized),
                            QByteArray(chunk_size, Qt::Uninitialized)};
    auto read_into = [&input](QByteArray& chunk, qsizetype size) {
        const qint64 n = input.read(chunk.data(), size);
        return read_result{n, input.pos()};
    };
    const bool pass_through = encoding == text_encoding::cp932 && charset == page_charset::cp932;
    transcoder decode(pass_through ? text_encoding::utf8 : encoding, markup_as_text, charset);
    cp932_check check;
    // What a chunk's turn gives, by slice: the one being made and the one before it, which
    // is built meanwhile.
    std::vector<QByteArray> texts[2] = {std::vector<QByteArray>(slices),
                                        std::vector<QByteArray>(slices)};
    bool to_build = false;  // texts[which ^ 1] hold the last chunk's, not yet built
    qint64 built_to = 0;    // where the input of the page being built ends
    bool still_utf8 = true;
    // The page goes to be written a piece at a time as it is built, so that the few
    // buffers it goes in stay small and are soon used again.
    bool write_failed = false;
    auto hand_over = [&] {
        if (!page.isEmpty() && !write_failed) write_failed = !behind.hand_over(page, built_to);
    };
    auto build_in_pieces = [&](QByteArrayView text) {
        for (qsizetype at = 0; at < text.size() && !write_failed; at += piece_size) {
            build(text.sliced(at, std::min(piece_size, text.size() - at)));
            if (page.size() >= piece_size) hand_over();
        }
    };

    qsizetype size = body_chunks::first;
    read_result current = read_into(chunks[0], size);
    for (int which = 0;; which ^= 1) {
        if (current.length < 0) return reading::failed;
        if (current.end > bound) return reading::endless;
        const QByteArrayView chunk(chunks[which].constData(), current.length);
        size = body_chunks::after(size);

        // The next chunk is read and this one turned into the page's charset while the page
        // of the last is built, on this thread, where its memory stays.
        read_result next;
        auto build_page = [&] {
            if (pass_through) {
                build_in_pieces(chunk);  // passed-through bytes go in while they are checked
                built_to = current.end;
            } else if (std::exchange(to_build, false)) {
                for (const QByteArray& text : texts[which ^ 1])
                    build_in_pieces(text);
            }
        };
        auto turn = [&] {
            if (pass_through) {
                check.feed(chunk);
                return;
            }
            std::vector<QByteArray>& made = texts[which];
            for (QByteArray& text : made)
                text.resize(0);
            still_utf8 = decode.feed_in_slices(chunk, made, workers);
        };
        if (current.length > 0) {
            workers.run(3, [&](int part) {
                if (part == 0) {
                    build_page();
                } else if (part == 1) {
                    next = read_into(chunks[which ^ 1], size);
                } else {
                    turn();
                }
            });
        } else {
            build_page();
        }
        // Written while the next is made; should a write fail, nothing more is made.
        hand_over();
        if (write_failed) return reading::done;  // the caller tells why
        if (progress) {
            if (progress->hooks().after_chunk) progress->hooks().after_chunk();
            if (progress->stop_requested()) return reading::cancelled;
        }
        if (current.length == 0) break;
        if (!still_utf8) return reading::not_utf8;
        if (!pass_through) {
            to_build = true;
            built_to = current.end;
        }
        current = next;
    }
    if (pass_through) {
        check.finish();
        unreadable = !check.clean();
        return reading::done;
    }
    QByteArray rest;
    if (!decode.finish(rest)) return reading::not_utf8;
    unreadable = decode.replaced();
    build(QByteArrayView(rest));
    return reading::done;
}

// The page's body from the rest of input, a chunk at a time, as a pipeline: while chunk n
// is turned into the page's charset (in slices, on workers) and chunk n+1 read, the page of
// chunk n-1 is built from what its turn gave (passed-through bytes as they stand are built
// while they are checked), and the pages before it are written on a thread of their own.
// Memory stays at a few chunks whatever the size of the text. build appends a piece of
// text in the page's charset to page, which holds the page so far and is handed to the
// writer and emptied as it goes; the last of it is left there, for the caller to end. The
// reading ends as read_for_page's does; a failed write leaves output failed.
template <class Build>
reading write_body(QFile& input, text_encoding encoding, page_charset charset,
                   work_progress* progress, bool markup_as_text, bool& unreadable, QByteArray& page,
                   output_file& output, worker_set& workers, Build&& build) {
    write_behind behind([&](const QByteArray& piece, qint64 end) {
        if (!output.write(piece)) return false;
        if (progress) progress->set_done(end);
        return true;
    });
    reading how = reading::done;
    workers.run(2, [&](int part) {
        if (part == 1) {
            behind.serve();
            return;
        }
        const auto closing = qScopeGuard([&] { behind.close(); });
        how = make_body(input, encoding, charset, progress, markup_as_text, unreadable, page,
                        behind, workers, build);
        // The rest of the page is written by the caller, after what is on its way.
        if (how == reading::done) behind.drain();
    });
    return how;
}

// Whether a UTF-8 line, given in pieces, would make an HTML5 title that shows nothing:
// spaces, tabs and line feeds (U+0020, 09, 0A, 0C, 0D) only, with U+3000 allowed at its ends
// when the title is trimmed (trimming takes U+0020 and U+3000 from both ends).
class blank_watch {
public:
    void feed(QByteArrayView piece) {
        for (const char c : piece) {
            const auto b = static_cast<unsigned char>(c);
            if (ideographic_ > 0) {
                if (b == 0x80) {
                    if (++ideographic_ == 3) {
                        ideographic_ = 0;
                        any_ideographic_ = true;
                        ideographic_after_other_space_ = after_other_space_;
                    }
                    continue;
                }
                ideographic_ = 0;
                shown_ = true;
            }
            if (b == 0xE3) {
                ideographic_ = 1;
            } else if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
                if (ideographic_after_other_space_) inner_ideographic_ = true;
                after_other_space_ = true;
            } else if (c != ' ') {
                shown_ = true;
            }
        }
    }
    bool blank(bool trimmed) const {
        if (shown_ || ideographic_ > 0) return false;
        return trimmed ? !inner_ideographic_ : !any_ideographic_;
    }

private:
    int ideographic_ = 0;  // bytes of E3 80 80 seen so far
    bool shown_ = false;   // a character that is no space of any kind
    bool any_ideographic_ = false;
    bool after_other_space_ = false;  // a tab or line feed has come
    bool ideographic_after_other_space_ = false;
    bool inner_ideographic_ = false;  // U+3000 between two tabs or line feeds: trimming keeps it
};

// trim_title_spaces for a line that comes in pieces: what it keeps goes to out as it can
// be told, the spaces at the end held back until something follows them.
class title_trimmer {
public:
    explicit title_trimmer(page_charset charset) : utf8_(charset == page_charset::utf8) {}

    template <class Out>
    void feed(QByteArrayView piece, Out&& out) {
        QByteArray kept;
        const qsizetype n = piece.size();
        for (qsizetype i = 0; i < n;) {
            if (started_ && held_.isEmpty() && partial_.isEmpty()) {
                // Past the start and after a character that is no space: everything up to
                // the next byte that may begin a space is kept as it stands.
                const qsizetype from = i;
                i = plain_run_end(piece, i);
                kept.append(piece.sliced(from, i - from));
                if (i == n) break;
            }
            partial_ += piece[i++];
            if (!whole_character()) continue;
            if (is_space()) {
                if (started_) held_ += partial_;
            } else {
                started_ = true;
                kept += held_;
                kept += partial_;
                held_.clear();
            }
            partial_.clear();
        }
        if (!kept.isEmpty()) out(QByteArrayView(kept));
    }
    // The line's end: a character left unfinished is kept, the spaces before it too; spaces
    // at the very end are not.
    template <class Out>
    void finish(Out&& out) {
        if (partial_.isEmpty()) return;
        out(QByteArrayView(held_ + partial_));
        partial_.clear();
    }

private:
    bool whole_character() const {
        const auto first = static_cast<unsigned char>(partial_[0]);
        if (utf8_) {
            // U+3000 is E3 80 80; everything else counts byte by byte.
            if (first != 0xE3) return true;
            if (partial_.size() >= 2 && static_cast<unsigned char>(partial_[1]) != 0x80)
                return true;
            return partial_.size() == 3;
        }
        return !is_cp932_lead_byte(first) || partial_.size() == 2;
    }
    // Where the bytes from i on that cannot begin a space end: a space, or U+3000's first
    // byte, or code page 932's 0x81 0x40 (walked a character at a time), or a lead byte
    // whose trail is in the next piece.
    qsizetype plain_run_end(QByteArrayView piece, qsizetype i) const {
        const qsizetype n = piece.size();
        while (i < n) {
            const auto b = static_cast<unsigned char>(piece[i]);
            if (b == ' ') break;
            if (utf8_) {
                if (b == 0xE3) break;
                ++i;
            } else if (is_cp932_lead_byte(b)) {
                if (i + 1 >= n || (b == 0x81 && piece[i + 1] == 0x40)) break;
                i += 2;
            } else {
                ++i;
            }
        }
        return i;
    }
    bool is_space() const {
        if (partial_ == " ") return true;
        return utf8_ ? partial_ == "\xE3\x80\x80" : partial_ == "\x81\x40";
    }

    bool utf8_;
    bool started_ = false;  // past the spaces at the start
    QByteArray partial_;    // the bytes of a character not yet whole
    QByteArray held_;       // spaces since the last character that is none
};

// A first line's pieces without their ruby marks, as its title holds them: each goes on as
// far as its marks are settled, so that a long line is not held whole.
class title_without_ruby {
public:
    explicit title_without_ruby(page_charset charset) : charset_(charset) {}

    template <class Out>
    void feed(QByteArrayView piece, Out&& out) {
        held_ += piece;
        if (held_.size() < limit_) return;
        QByteArray text;
        held_.remove(0, without_ruby_so_far(text, held_, charset_));
        // Tried again once that has doubled: a mark that stays open is read in linear time.
        limit_ = std::max(title_hold_limit, 2 * held_.size());
        if (!text.isEmpty()) out(QByteArrayView(text));
    }
    // The line's end.
    template <class Out>
    void finish(Out&& out) {
        const QByteArray text = without_ruby(held_, charset_);
        held_.clear();
        if (!text.isEmpty()) out(QByteArrayView(text));
    }

private:
    page_charset charset_;
    QByteArray held_;
    qsizetype limit_ = title_hold_limit;
};

struct first_line {
    QByteArray line;  // empty when the line is longer than the holding limit
    reading how;
    bool held = true;  // the whole line is in line
    blank_watch blank = {};
};

// The first line of input from just past its mark, as the page's body would hold it, or
// only what it is when it is longer than hold_limit bytes. An unknown encoding becomes
// cp932 when the line is not UTF-8. ruby: the line without its ruby marks, as a title.
first_line first_line_of(QFile& input, int mark_length, text_encoding& encoding,
                         work_progress* progress, page_charset charset = page_charset::cp932,
                         markup_handling markup = markup_handling::as_markup,
                         qsizetype hold_limit = std::numeric_limits<qsizetype>::max(),
                         bool ruby = false) {
    const bool as_text = markup == markup_handling::as_text;
    for (;;) {
        if (!input.seek(mark_length)) return {{}, reading::failed};
        first_line result{{}, reading::done};
        bool found = false;
        line_splitter splitter;
        auto keep = [&](QByteArrayView piece) {
            result.blank.feed(piece);
            if (!result.held) return;
            if (piece.size() > hold_limit - result.line.size()) {
                result.held = false;
                result.line = QByteArray();
                return;
            }
            result.line.append(piece);
        };
        title_without_ruby marks(charset);
        auto on_piece = [&](QByteArrayView piece) {
            if (found) return;
            if (ruby) {
                marks.feed(piece, keep);
            } else {
                keep(piece);
            }
        };
        result.how = read_for_page(input, encoding, charset, 64 * 1024, progress, as_text,
                                   [&](QByteArrayView text) {
                                       splitter.split(text, on_piece, [&] { found = true; });
                                       return !found;
                                   });
        if (ruby && (result.how == reading::done || result.how == reading::enough)) {
            marks.finish(keep);
        }
        if (result.how == reading::not_utf8) {
            encoding = encoding_after_ascii(input, mark_length);
            continue;
        }
        if (result.how == reading::enough) result.how = reading::done;
        if (result.how != reading::done) return result;
        if (as_text && encoding == text_encoding::cp932 && charset == page_charset::cp932) {
            result.line = markup_shown_as_text(result.line);
        }
        return result;
    }
}

// Hands on_title the first line of input again, in pieces, as first_line_of would hold it
// and trimmed when asked; encoding is what first_line_of settled on.
template <class OnTitle>
reading stream_first_line(QFile& input, int mark_length, text_encoding encoding,
                          work_progress* progress, page_charset charset, markup_handling markup,
                          bool trimmed, bool ruby, OnTitle&& on_title) {
    if (!input.seek(mark_length)) return reading::failed;
    const bool as_text = markup == markup_handling::as_text;
    const bool show_markup =
        as_text && encoding == text_encoding::cp932 && charset == page_charset::cp932;
    title_trimmer trimmer(charset);
    bool found = false;
    auto put = [&](QByteArrayView piece) {
        if (trimmed) {
            trimmer.feed(piece, on_title);
        } else {
            on_title(piece);
        }
    };
    line_splitter splitter;
    // Marks are taken out before the markup is shown as text: either way round gives the
    // same, as a reference holds no mark and a mark no <, > or &.
    auto shown = [&](QByteArrayView piece) {
        if (show_markup) {
            put(QByteArrayView(markup_shown_as_text(piece)));
        } else {
            put(piece);
        }
    };
    title_without_ruby marks(charset);
    auto on_piece = [&](QByteArrayView piece) {
        if (found) return;
        if (ruby) {
            marks.feed(piece, shown);
        } else {
            shown(piece);
        }
    };
    reading how = read_for_page(input, encoding, charset, 64 * 1024, progress, as_text,
                                [&](QByteArrayView text) {
                                    splitter.split(text, on_piece, [&] { found = true; });
                                    return !found;
                                });
    if (how == reading::enough) how = reading::done;
    // The line was read once already in this encoding: it cannot turn out otherwise now.
    if (how == reading::not_utf8) how = reading::failed;
    if (how == reading::done && ruby) marks.finish(shown);
    if (how == reading::done && trimmed) trimmer.finish(on_title);
    return how;
}

// Whether an HTML5 title holds nothing but the spaces a page does not show: the page would
// then have an empty title, which HTML5 does not allow.
bool is_blank(QByteArrayView title) {
    return std::all_of(title.begin(), title.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    });
}

// The text's file name, as the title of an HTML5 page that would have none.
QByteArray name_as_title(const QString& input_path) {
    return markup_shown_as_text(encode_utf8_html(QFileInfo(input_path).fileName()));
}

// The error for a reading that ended without its text.
file_error reading_error(const QString& path, reading how) {
    switch (how) {
        case reading::endless:
            return input_error(path, file_reason::kept_growing);
        case reading::cancelled:
            return input_error(path, file_reason::cancelled);
        default:
            return input_error(path, file_reason::read_failed);
    }
}

}  // namespace

std::optional<file_error> input_problem(const QString& path) {
    QFile file(path);
    return open_input(file);
}

bool opens_for_reading(const QString& path) {
    return !input_problem(path).has_value();
}

bool same_file(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#else
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
#endif
}

bool exists_as_file(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

std::optional<file_error> text_problem(const QString& input_path) {
    QFile input(input_path);
    if (auto error = open_input(input)) return error;
    try {
        encoding_choice choice;
        return encoding_of(input, choice);
    } catch (const std::bad_alloc&) {
        return input_error(input_path, file_reason::too_large);
    }
}

first_line_result read_first_line(const QString& input_path, work_progress* progress,
                                  bool keep_line) {
    QFile input(input_path);
    if (auto error = open_input(input)) return {{}, error};
    try {
        encoding_choice choice;
        if (auto refused = encoding_of(input, choice)) return {{}, refused};
        text_encoding encoding = choice.encoding;
        first_line first = first_line_of(input, choice.mark_length, encoding, progress,
                                         page_charset::cp932, markup_handling::as_markup,
                                         keep_line ? std::numeric_limits<qsizetype>::max() : 0);
        if (first.how != reading::done) return {{}, reading_error(input_path, first.how)};
        return {first.line, std::nullopt};
    } catch (const std::bad_alloc&) {
        return {{}, input_error(input_path, file_reason::too_large)};
    }
}

QByteArray trim_title_spaces(const QByteArray& line, page_charset charset) {
    if (charset == page_charset::utf8) {
        // U+3000 is E3 80 80, bytes that are nothing else in UTF-8.
        QByteArrayView rest(line);
        for (;;) {
            if (rest.startsWith(' ')) {
                rest = rest.sliced(1);
            } else if (rest.startsWith("\xE3\x80\x80")) {
                rest = rest.sliced(3);
            } else if (rest.endsWith(' ')) {
                rest.chop(1);
            } else if (rest.endsWith("\xE3\x80\x80")) {
                rest.chop(3);
            } else {
                return rest.toByteArray();
            }
        }
    }
    const qsizetype n = line.size();
    auto is_ideographic_space = [&](qsizetype i) {
        return i + 1 < n && static_cast<unsigned char>(line[i]) == 0x81 && line[i + 1] == 0x40;
    };
    qsizetype start = 0;
    for (;;) {
        if (start < n && line[start] == ' ') {
            ++start;
        } else if (is_ideographic_space(start)) {
            start += 2;
        } else {
            break;
        }
    }
    qsizetype end = start;  // one past the last character that is not a space
    for (qsizetype i = start; i < n;) {
        qsizetype width = 1;
        bool space = line[i] == ' ';
        if (is_cp932_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < n) {
            width = 2;
            space = is_ideographic_space(i);
        }
        i += width;
        if (!space) end = i;
    }
    return line.mid(start, end - start);
}

std::optional<file_error> write_page(const QString& input_path, const QString& output_path,
                                     const page_options& page, work_progress* progress,
                                     page_report* report, const output_hooks& output_seams) {
    QFile input(input_path);
    if (auto error = open_input(input)) return error;
    worker_set workers;
    // Something that is no text is refused before the page is begun.
    encoding_choice choice;
    try {
        if (auto refused = encoding_of(input, choice, &workers)) return refused;
    } catch (const std::bad_alloc&) {
        return input_error(input_path, file_reason::too_large);
    }

    document_options options;
    options.html_mode = page.html_mode;
    options.break_style = page.break_style;
    options.ruby = page.ruby;
    options.title = page.title.typed;
    options.colors = page.colors;
    const markup_handling markup = page.markup;
    const page_charset charset = charset_of(page.html_mode);

    // The output may be the input itself: the old file is replaced only after the whole
    // input has been read and the page is complete.
    output_file output(output_path, file_role::output, output_seams);
    if (auto error = output.open()) return error;
    // Given up before the old file is touched: an abandoned page leaves no trace.
    const file_error cancelled = output.error(file_reason::cancelled);
    try {
        text_encoding encoding = choice.encoding;
        bool guessed = choice.guessed;
        bool unreadable = false;
        // A text taken for UTF-8 on trust stays so until a sequence says otherwise; then
        // the page starts again in the encoding judged from there.
        for (;;) {
            // A first line too long to hold goes into the head in pieces, its ruby marks
            // taken out as it comes.
            bool title_in_pieces = false;
            if (page.title.from_first_line) {
                first_line first = first_line_of(input, choice.mark_length, encoding, progress,
                                                 charset, markup, title_hold_limit, page.ruby);
                if (first.how == reading::cancelled) return cancelled;
                if (first.how != reading::done) return reading_error(input_path, first.how);
                options.title =
                    page.title.trimmed ? trim_title_spaces(first.line, charset) : first.line;
                title_in_pieces = !first.held && !(page.html_mode == html_version::html5 &&
                                                   first.blank.blank(page.title.trimmed));
            }
            if (page.html_mode == html_version::html5 && !title_in_pieces &&
                is_blank(options.title)) {
                options.title = name_as_title(input_path);
            }
            // A transcoder shows the markup as text itself; passed-through bytes, the page.
            const bool as_text = markup == markup_handling::as_text;
            options.markup =
                as_text && encoding == text_encoding::cp932 && charset == page_charset::cp932
                    ? markup_handling::as_text
                    : markup_handling::as_markup;
            page_sink sink(output);
            page_builder builder(options, sink.buffer());
            if (title_in_pieces) {
                builder.begin_head();
                const reading r = stream_first_line(input, choice.mark_length, encoding, progress,
                                                    charset, markup, page.title.trimmed, page.ruby,
                                                    [&](QByteArrayView piece) {
                                                        builder.add_title(piece);
                                                        if (sink.buffer().size() >= chunk_size)
                                                            sink.drain();
                                                    });
                if (r == reading::cancelled) return cancelled;
                if (r != reading::done) return reading_error(input_path, r);
                builder.end_head();
            } else {
                builder.begin();
            }
            if (!input.seek(choice.mark_length)) {
                return input_error(input_path, file_reason::read_failed);
            }
            // Copied as markup, the text is followed for markup the browser would hide.
            std::optional<hidden_markup_finder> finder;
            if (!as_text) finder.emplace(page.html_mode);
            const reading r = write_body(input, encoding, charset, progress, as_text, unreadable,
                                         sink.buffer(), output, workers, [&](QByteArrayView text) {
                                             builder.add_text(text);
                                             if (finder) finder->feed(text);
                                         });
            if (!output.ok()) break;  // commit() tells why
            if (r == reading::cancelled) return cancelled;
            if (r != reading::done && r != reading::not_utf8) return reading_error(input_path, r);
            if (r == reading::not_utf8) {
                // A short tail after a long ASCII start may be a guess too.
                encoding = encoding_after_ascii(input, choice.mark_length, &guessed);
                if (!output.restart()) break;  // commit() tells why
                continue;
            }
            builder.end();
            sink.drain();
            if (report)
                // A text taken for UTF-8 on trust was read as UTF-8 to its end.
                *report = {encoding == text_encoding::unknown ? text_encoding::utf8 : encoding,
                           unreadable, guessed, finder ? finder->finish() : std::nullopt};
            break;
        }
    } catch (const std::bad_alloc&) {
        return input_error(input_path, file_reason::too_large);
    }
    // The last moment to stop; past it the page replaces the old file whatever comes.
    if (progress && progress->hooks().after_last_stop_check) {
        progress->hooks().after_last_stop_check();
    }
    if (progress && !progress->begin_commit()) return cancelled;
    if (progress && progress->hooks().before_commit) progress->hooks().before_commit();
    return output.commit();
}

}  // namespace norvale
