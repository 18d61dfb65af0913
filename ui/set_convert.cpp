// Several texts dropped on the window: each becomes the page beside it, with the window's
// options, in one piece of background work that stops before the next text when asked.
#include "core/convert/convert.h"
#include "core/convert/messages.h"
#include "core/convert/paths.h"
#include "ui/frm_main.h"
#include "ui/messages.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace norvale {

namespace {

// Shared with the worker, which may outlive the window's wait when a read hangs.
struct set_state {
    std::atomic<int> current{0};
    std::mutex mutex;
    std::vector<convert_outcome> outcomes;  // one per text converted or tried, in order
    work_progress* text = nullptr;          // the text being converted, if any
};

// The window's stop of the set, once no further text is to begin: the text being converted
// stops too, unless its page is being saved already. false then: the set's end, with that
// page, is to be waited for, however long the save takes.
bool stop_text(set_state& state) {
    const std::lock_guard lock(state.mutex);
    return !state.text || state.text->request_stop();
}

// One text of the set, unless the set was stopped: false then, and nothing is begun. The
// look at the stop and the text's start are one step for the window's stop_text, so a stop
// either comes before the text and nothing of it is begun, or reaches the text.
bool convert_one(const convert_request& request, work_progress& set_progress, set_state& state,
                 const work_hooks& hooks) {
    work_progress progress(hooks);
    progress.set_total(QFileInfo(request.input_path).size());
    {
        const std::lock_guard lock(state.mutex);
        if (set_progress.stop_requested()) return false;
        state.text = &progress;
    }
    convert_outcome outcome = convert(request, progress);
    const std::lock_guard lock(state.mutex);
    state.text = nullptr;
    state.outcomes.push_back(std::move(outcome));
    return true;
}

}  // namespace

void frm_main::convert_set(const QStringList& paths) {
    if (converting || stop_work) return;
    converting = true;
    const qsizetype existing = std::count_if(paths.begin(), paths.end(), [](const QString& p) {
        return QFileInfo::exists(derive_output_path(p));
    });
    const QString question = existing > 0
                                 ? window_texts::set_question.arg(paths.size()).arg(existing)
                                 : window_texts::set_question_new.arg(paths.size());
    if (prompt(question, prompt_kind::yes_no, window_texts::overwrite_title) !=
        prompt_answer::yes) {
        converting = false;
        return;
    }

    const convert_request options = convert_request_from_controls();
    auto state = std::make_shared<set_state>();
    const int count = int(paths.size());
    auto describe = [state, paths, count] {
        const int i = std::min(state->current.load(), count - 1);
        return window_texts::set_converting.arg(QFileInfo(paths[i]).fileName())
            .arg(i + 1)
            .arg(count);
    };
    const auto error = run_in_background(
        paths.first(),
        [state, paths, options, hooks = work_seams](work_progress& set_progress) {
            set_progress.set_total(paths.size());
            for (int i = 0; i < paths.size(); ++i) {
                state->current = i;
                set_progress.set_done(i);
                convert_request request = options;
                request.input_path = paths[i];
                request.output_path = derive_output_path(paths[i]);
                if (!convert_one(request, set_progress, *state, hooks)) break;
            }
            return std::optional<file_error>{};
        },
        describe, [state] { return stop_text(*state); });

    std::vector<convert_outcome> outcomes;
    {
        const std::lock_guard lock(state->mutex);
        outcomes = state->outcomes;
    }
    const auto written = std::count_if(outcomes.begin(), outcomes.end(), [](const auto& o) {
        return o.reason == convert_reason::done;
    });
    const bool stopped = error && error->reason == file_reason::cancelled;
    QStringList lines{
        (stopped ? window_texts::set_stopped : window_texts::set_written).arg(written).arg(count)};
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const convert_outcome& outcome = outcomes[i];
        const QString& path = paths[qsizetype(i)];
        if (outcome.reason == convert_reason::done) {
            if (outcome.unreadable_part) lines << window_texts::set_unreadable.arg(path);
        } else if (outcome.reason != convert_reason::cancelled) {
            lines << window_texts::set_failed.arg(path, outcome_text(outcome));
        }
    }
    prompt(lines.join(QStringLiteral("\r\n")), prompt_kind::ok_only);
    converting = false;
    if (std::exchange(close_after_work, false)) close();
}

}  // namespace norvale
