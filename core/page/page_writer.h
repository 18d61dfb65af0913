// The file work of a conversion: reading the input text and writing the page.
#pragma once

#include "core/output/file_error.h"
#include "core/output/safe_output.h"
#include "core/page/hidden_markup.h"
#include "core/page/page_template.h"
#include "core/text/transcode.h"
#include "core/work/work_progress.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace norvale {

// Why path cannot be read as a text, or nothing when it names a regular file that opens
// for reading. Folders, pipes, devices and the kernel's files (/proc, /sys) do not count:
// reading a pipe would hang the window, a device may never end.
std::optional<file_error> input_problem(const QString& path);
bool opens_for_reading(const QString& path);

// Whether a and b name one file (the same device and inode), through links as well.
bool same_file(const QString& a, const QString& b);

// Whether something other than a folder stands at path, so writing would replace it.
bool exists_as_file(const QString& path);

// Why path cannot be read as a text: input_problem's reasons, or a start that shows it is
// no text (not_a_text). Reads only the start of the file.
std::optional<file_error> text_problem(const QString& path);

struct first_line_result {
    QByteArray line;  // code page 932 bytes, as the page would hold it; empty for an empty file
    std::optional<file_error> error;
};

// The text's first line. A text in UTF-8 or UTF-16 is read as code page 932 the way the
// page writer turns it into one, without its byte-order mark.
// progress, when given, follows the bytes read and can stop the reading (reason cancelled).
// keep_line false: the line is only read through, for what reading it tells, and not kept.
first_line_result read_first_line(const QString& input_path, work_progress* progress = nullptr,
                                  bool keep_line = true);

// Removes U+0020 and U+3000 from both ends of a line in charset. Code page 932 text is
// walked from its start, since 0x81 0x40 can also be the last byte of one character
// followed by "@".
QByteArray trim_title_spaces(const QByteArray& line, page_charset charset = page_charset::cp932);

// The page title: typed (bytes in the page's charset), or the text's first line, trimmed or not.
struct page_title {
    // A typed title.
    page_title(QByteArray typed_title = {}) : typed(std::move(typed_title)) {}
    page_title(const char* typed_title) : typed(typed_title) {}
    static page_title first_line(bool trimmed) {
        page_title title;
        title.from_first_line = true;
        title.trimmed = trimmed;
        return title;
    }

    QByteArray typed;
    bool from_first_line = false;
    bool trimmed = false;
};

// What write_page found in the text: the encoding it read it in (cp932: passed through),
// and whether some part of it decoded to no character (kept as it was in code page 932,
// or "&#65533;" in the others).
struct page_report {
    text_encoding encoding = text_encoding::cp932;
    bool unreadable_part = false;
    // The text read as well in another encoding and nothing told which: its encoding is a
    // guess (choose_encoding's guessed).
    bool encoding_guessed = false;
    // With the text copied as markup: the first place the browser would hide.
    std::optional<hidden_markup> hidden;
};

// What a page is made of besides the text: its flavour and ruby choice, the colours and
// the title, all in the flavour's charset (code page 932, or UTF-8 for HTML5).
struct page_options {
    html_version html_mode = html_version::html401;
    break_kind break_style = break_kind::markers;
    // How the text's own <, > and & reach the page, in the body and in a title from the
    // first line; a typed title is taken as it is.
    markup_handling markup = markup_handling::as_markup;
    bool ruby = false;  // ruby notation becomes ruby, in the body and a first-line title
    std::array<QByteArray, 5> colors;
    page_title title;
};

// Reads every line of the input, builds the page and puts it at output_path in one
// piece: the old file there is replaced only once the new page is complete and on disk,
// so a failure leaves it as it was. Input and output may be the same file. The first
// failed write ends the reading.
// A text is read in the encoding choose_encoding finds for it and turned into the page's
// charset; a code page 932 text passes through a code page 932 page byte for byte. An
// HTML5 page whose title would be empty takes the text's file name.
// Empty on success. progress, when given, follows the bytes read and can stop the work
// before the page replaces the old file: the error is then cancelled, and the old file is
// as it was. output_seams are the page file's test hooks.
std::optional<file_error> write_page(const QString& input_path, const QString& output_path,
                                     const page_options& page, work_progress* progress = nullptr,
                                     page_report* report = nullptr,
                                     const output_hooks& output_seams = {});

// The same for a classic page without ruby, its options one by one.
inline std::optional<file_error> write_page(
    const QString& input_path, const QString& output_path, html_version html_mode,
    break_kind break_style, const std::array<QByteArray, 5>& colors, const page_title& title,
    work_progress* progress = nullptr, page_report* report = nullptr,
    markup_handling markup = markup_handling::as_markup, const output_hooks& output_seams = {}) {
    return write_page(input_path, output_path,
                      page_options{html_mode, break_style, markup, false, colors, title}, progress,
                      report, output_seams);
}

}  // namespace norvale
