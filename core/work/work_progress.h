// Work done off the window's thread: how far it is, and the window's request to stop it.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <utility>

namespace norvale {

// Test hooks, given with the work and called on the worker's thread: after_chunk after
// each piece of input read, so a test can slow the reading down or hold it as a slow or
// hung share would; after_last_stop_check once the work has looked at a stop request for
// the last time, before it asks to commit, so a test can stop it just then;
// before_commit once the page can no longer be stopped, as a slow flush would.
struct work_hooks {
    std::function<void()> after_chunk;
    std::function<void()> after_last_stop_check;
    std::function<void()> before_commit;
};

class work_progress {
public:
    explicit work_progress(work_hooks hooks = {}) : hooks_(std::move(hooks)) {}

    const work_hooks& hooks() const { return hooks_; }

    void set_total(qint64 bytes) { total_.store(bytes, std::memory_order_relaxed); }
    void set_done(qint64 bytes) { done_.store(bytes, std::memory_order_relaxed); }
    qint64 total() const { return total_.load(std::memory_order_relaxed); }
    qint64 done() const { return done_.load(std::memory_order_relaxed); }

    // For the worker, between pieces of work.
    bool stop_requested() const { return state_.load() == state::stopping; }
    // Whether the worker is making its result final (the page is being saved).
    bool committing() const { return state_.load() == state::committing; }
    // For the worker, just before its result becomes final (the page replaces the old
    // file): false when the window asked to stop first, and then the worker must not.
    bool begin_commit() {
        auto expected = state::running;
        return state_.compare_exchange_strong(expected, state::committing);
    }
    // For the window: true when the work will stop without a result; false when it is
    // already making its result final, which is then to be waited for.
    bool request_stop() {
        auto expected = state::running;
        return state_.compare_exchange_strong(expected, state::stopping) ||
               expected == state::stopping;
    }

private:
    enum class state { running, stopping, committing };
    work_hooks hooks_;
    std::atomic<qint64> total_{0};
    std::atomic<qint64> done_{0};
    std::atomic<state> state_{state::running};
};

}  // namespace norvale
