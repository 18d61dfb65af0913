#include "core/convert/convert.h"

#include "core/output/safe_output.h"
#include "core/page/color_code.h"
#include "core/page/page_writer.h"
#include "core/text/cp932.h"
#include "core/text/utf8.h"

#include <new>

namespace norvale {

namespace {

convert_outcome with_reason(convert_reason reason, std::optional<file_error> error = {}) {
    convert_outcome outcome;
    outcome.reason = reason;
    outcome.error = std::move(error);
    return outcome;
}

// A stop is told as such; any other failure with its error.
convert_outcome from_error(const file_error& error) {
    switch (error.reason) {
        case file_reason::cancelled:
            return with_reason(convert_reason::cancelled, error);
        case file_reason::not_a_text:
            return with_reason(convert_reason::not_a_text, error);
        default:
            return with_reason(convert_reason::failed, error);
    }
}

// text in the page's charset: code page 932, where a character it lacks becomes a
// reference, or UTF-8.
QByteArray in_page_charset(const QString& text, html_version mode) {
    return charset_of(mode) == page_charset::utf8 ? encode_utf8_html(text)
                                                  : encode_cp932_html(text);
}

// The title as the page holds it. A typed title is shown as typed as well: its <, > and &
// become references before the characters the code page lacks do, so those stay
// references.
page_title title_of(const convert_request& request) {
    if (request.title_from_first_line) return page_title::first_line(request.trim_title);
    QString typed = request.typed_title;
    if (request.markup == markup_handling::as_text) {
        typed.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
    }
    return page_title(in_page_charset(typed, request.html_mode));
}

}  // namespace

convert_outcome check_input(const convert_request& request) {
    convert_outcome outcome;
    // Every code of hexadecimal digits that converts passes, whatever its length; the first
    // that does not stops the check, and the later ones are not looked at. The page holds
    // a code as typed, so any other character could end its attribute.
    for (int i = 0; i < color_box_count; ++i) {
        if (all_hex_digits(request.colors[i])) outcome.colors[i] = code_to_color(request.colors[i]);
        if (!outcome.colors[i]) {
            outcome.reason = convert_reason::bad_color;
            outcome.color_box = i;
            return outcome;
        }
    }
    if (auto problem = input_problem(request.input_path)) {
        outcome.reason = problem->reason == file_reason::not_found
                             ? convert_reason::input_missing
                             : convert_reason::input_unreadable;
        outcome.error = std::move(problem);
    }
    return outcome;
}

convert_outcome read_title_line(const convert_request& request, work_progress& progress) {
    // A typed title needs only the text's start, to tell that it is a text; a first line is
    // only read through here, not held: it may be the whole text.
    const auto error = request.title_from_first_line
                           ? read_first_line(request.input_path, &progress, false).error
                           : text_problem(request.input_path);
    return error ? from_error(*error) : with_reason(convert_reason::ready);
}

convert_outcome check_output(const convert_request& request) {
    // Replacing the text by its own page would lose the only copy of the text.
    if (same_file(request.input_path, request.output_path)) {
        return with_reason(convert_reason::output_is_input);
    }
    // Another user's link in a shared folder is refused before anyone is asked about
    // replacing what it names.
    if (auto refused = follow_links(request.output_path, file_role::output).refused) {
        return with_reason(convert_reason::failed, std::move(refused));
    }
    convert_outcome outcome;
    // Anything that would be replaced counts, also a file we may not read.
    outcome.output_exists = exists_as_file(request.output_path);
    return outcome;
}

convert_outcome write_converted(const convert_request& request, work_progress& progress,
                                const output_hooks& output_seams) {
    page_options page;
    page.html_mode = request.html_mode;
    page.break_style = request.breaks;
    page.markup = request.markup;
    page.ruby = request.ruby;
    for (int i = 0; i < color_box_count; ++i)
        page.colors[i] = in_page_charset(request.colors[i], request.html_mode);
    page.title = title_of(request);
    page_report report;
    const auto error =
        write_page(request.input_path, request.output_path, page, &progress, &report, output_seams);
    if (error) return from_error(*error);
    convert_outcome outcome = with_reason(convert_reason::done);
    outcome.unreadable_part = report.unreadable_part;
    if (report.encoding_guessed) outcome.guessed_encoding = report.encoding;
    outcome.hidden = report.hidden;
    return outcome;
}

namespace {

convert_outcome all_steps(const convert_request& request, work_progress& progress,
                          existing_output existing, const output_hooks& output_seams) {
    convert_outcome outcome = check_input(request);
    if (outcome.reason != convert_reason::ready) return outcome;
    outcome = read_title_line(request, progress);
    if (outcome.reason != convert_reason::ready) return outcome;
    outcome = check_output(request);
    if (outcome.reason != convert_reason::ready) return outcome;
    if (outcome.output_exists && existing == existing_output::keep) {
        return with_reason(convert_reason::output_kept);
    }
    return write_converted(request, progress, output_seams);
}

}  // namespace

convert_outcome convert(const convert_request& request, work_progress& progress,
                        existing_output existing, const output_hooks& output_seams) {
    // Memory that runs out is this text's failure; a caller with other texts goes on.
    try {
        return all_steps(request, progress, existing, output_seams);
    } catch (const std::bad_alloc&) {
        return from_error(
            {file_role::input, file_reason::too_large, request.input_path, old_file::none, {}, {}});
    }
}

}  // namespace norvale
