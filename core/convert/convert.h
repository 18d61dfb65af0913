// The Convert command without a window: what a conversion is asked to do, and what came of
// it. The window (or a command line) gathers the request and turns the outcome into words.
#pragma once

#include "core/output/file_error.h"
#include "core/output/safe_output.h"
#include "core/page/hidden_markup.h"
#include "core/page/page_template.h"
#include "core/text/transcode.h"
#include "core/work/work_progress.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace norvale {

inline constexpr int color_box_count = 5;  // background, text, link, visited, active

struct convert_request {
    QString input_path;
    QString output_path;
    std::array<QString, color_box_count> colors;  // codes as typed
    html_version html_mode = html_version::html401;
    break_kind breaks = break_kind::markers;
    // How the text's own <, > and & reach the page, in the body and in every title.
    markup_handling markup = markup_handling::as_markup;
    bool ruby = false;  // ruby notation (｜漢字《かんじ》) becomes ruby
    bool title_from_first_line = false;
    bool trim_title = false;
    QString typed_title;  // the title when it is not the first line
};

enum class convert_reason {
    ready,             // a check passed: the next step may follow
    done,              // the page is written
    bad_color,         // color_box holds no colour code
    input_missing,     // nothing at the input path, or an empty one
    input_unreadable,  // error tells why the text cannot be read
    output_is_input,   // the page would replace its own text
    output_kept,       // a file stands at the output path and was to be kept
    cancelled,         // stopped before the page replaced anything
    not_a_text,        // the input is some other kind of file; no page was written
    failed,            // error tells what went wrong reading the text or writing the page
};

struct convert_outcome {
    convert_reason reason = convert_reason::ready;
    int color_box = -1;  // for bad_color
    // The colours of the codes checked, in box order up to a bad one (which has none).
    std::array<std::optional<std::int32_t>, color_box_count> colors;
    std::optional<file_error> error;  // for input_missing, input_unreadable, not_a_text, failed
    bool output_exists = false;       // from check_output: writing replaces a file
    bool unreadable_part = false;     // for done: some of the text decoded to no character
    // For done: the text read as well in another encoding, and was read in this one.
    std::optional<text_encoding> guessed_encoding;
    // For done: the first place of the text the browser hides, with the text copied as markup.
    std::optional<hidden_markup> hidden;
};

// The steps of a conversion, in the order they must run. A caller that asks before an
// existing page is replaced (the window) asks between check_output and write_converted.
//
// The colour codes in box order, then the input: it must be a text that opens.
convert_outcome check_input(const convert_request& request);
// Reads the text's first line through (or, with a typed title, only the text's start), where
// a text that cannot be read as a whole fails first. Work for another thread: a text that is
// one huge line is read to its end, though not held.
convert_outcome read_title_line(const convert_request& request, work_progress& progress);
// The page must not replace its own text, nor follow another user's link in a shared folder
// (failed); tells whether a file would be replaced.
convert_outcome check_output(const convert_request& request);
// Writes the page; output_seams are the page file's test hooks.
convert_outcome write_converted(const convert_request& request, work_progress& progress,
                                const output_hooks& output_seams = {});

// What to do with a file that stands at the output path.
enum class existing_output { replace, keep };

// All the steps, one after the other, with no one to ask. Memory that runs out fails the
// text as too large.
convert_outcome convert(const convert_request& request, work_progress& progress,
                        existing_output existing = existing_output::replace,
                        const output_hooks& output_seams = {});

}  // namespace norvale
