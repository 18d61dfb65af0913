// The window's Convert: gathers the request from the controls, runs core's steps (those that
// read the text off the window's thread) and turns each outcome into its prompt and focus.
#include "core/convert/convert.h"
#include "core/convert/messages.h"
#include "ui/frm_main.h"
#include "ui/messages.h"

#include <memory>

namespace norvale {

convert_request frm_main::convert_request_from_controls() const {
    convert_request request;
    request.input_path = text(text_box::input);
    request.output_path = text(text_box::output);
    for (int i = 0; i < color_box_count; ++i)
        request.colors[i] = color_text(i);
    request.html_mode = html_type();
    request.breaks = break_markers_selected() ? break_kind::markers : break_kind::preformatted;
    request.markup = markup_as_text() ? markup_handling::as_text : markup_handling::as_markup;
    request.ruby = ruby_notation();
    request.title_from_first_line = title_from_first_line();
    request.trim_title = trim_title();
    request.typed_title = text(text_box::title);
    return request;
}

convert_outcome frm_main::run_step(const QString& input_path, convert_step step) {
    // Filled in by the work, read once it has ended; shared, as a stopped work may end later.
    auto outcome = std::make_shared<convert_outcome>();
    const auto error = run_in_background(input_path, [outcome, step](work_progress& progress) {
        *outcome = step(progress);
        return outcome->error && outcome->reason != convert_reason::done ? outcome->error
                                                                         : std::nullopt;
    });
    if (!error) return *outcome;
    // A step that ended with a reason of its own says it.
    if (outcome->error && outcome->reason == convert_reason::not_a_text) return *outcome;
    // Stopped, or broken off by what the work threw: the error is all there is.
    convert_outcome ended;
    ended.reason = error->reason == file_reason::cancelled ? convert_reason::cancelled
                                                           : convert_reason::failed;
    ended.error = error;
    return ended;
}

void frm_main::run_convert() {
    const convert_request request = convert_request_from_controls();

    convert_outcome outcome = check_input(request);
    // The codes that converted are shown before a bad one stops the command.
    for (int i = 0; i < color_box_count && outcome.colors[i]; ++i)
        show_color(i, *outcome.colors[i]);
    if (outcome.reason == convert_reason::bad_color) {
        prompt(outcome_text(outcome), prompt_kind::ok_only);
        focus_color(outcome.color_box);
        return;
    }
    if (outcome.reason != convert_reason::ready) {
        prompt(outcome_text(outcome), prompt_kind::ok_only);
        focus(text_box::input);
        return;
    }

    outcome = run_step(request.input_path,
                       [request](work_progress& p) { return read_title_line(request, p); });
    if (outcome.reason != convert_reason::ready) {
        prompt(outcome_text(outcome), prompt_kind::ok_only);
        if (outcome.reason != convert_reason::cancelled) focus(text_box::input);
        return;
    }

    outcome = check_output(request);
    if (outcome.reason != convert_reason::ready) {
        prompt(outcome_text(outcome), prompt_kind::ok_only);
        focus(text_box::output);
        return;
    }
    // A page left half written by a write that stopped is offered back before it is
    // written again: its backup would otherwise stay beside a page that is whole.
    offer_left_backups(request.output_path);
    if (outcome.output_exists && prompt(window_texts::overwrite, prompt_kind::yes_no,
                                        window_texts::overwrite_title) != prompt_answer::yes) {
        focus(text_box::output);
        return;
    }

    outcome = run_step(request.input_path,
                       [request](work_progress& p) { return write_converted(request, p); });
    if (outcome.reason != convert_reason::done) {
        prompt(outcome_text(outcome), prompt_kind::ok_only);
        if (outcome.reason == convert_reason::not_a_text) focus(text_box::input);
        if (outcome.reason == convert_reason::failed) {
            focus(outcome.error->role == file_role::input ? text_box::input : text_box::output);
        }
        return;
    }
    if (prompt(outcome_text(outcome), prompt_kind::ok_or_open_page) == prompt_answer::open_page &&
        !open_page(request.output_path)) {
        prompt(window_texts::page_not_opened.arg(request.output_path), prompt_kind::ok_only);
    }
}

}  // namespace norvale
