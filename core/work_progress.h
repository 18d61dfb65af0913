// Work done off the window's thread: how far it is, and the window's request to stop it.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

namespace norvale {

class work_progress {
public:
    void set_total(qint64 bytes) { total_.store(bytes, std::memory_order_relaxed); }
    void set_done(qint64 bytes) { done_.store(bytes, std::memory_order_relaxed); }
    qint64 total() const { return total_.load(std::memory_order_relaxed); }
    qint64 done() const { return done_.load(std::memory_order_relaxed); }

    // For the worker, between pieces of work.
    bool stop_requested() const { return state_.load() == state::stopping; }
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
    std::atomic<qint64> total_{0};
    std::atomic<qint64> done_{0};
    std::atomic<state> state_{state::running};
};

// Test seam: called on the worker's thread after each piece of input it has read, so a
// test can slow the reading down or hold it, as a slow or hung share would.
namespace work_seam {
inline std::function<void()> after_chunk;
}  // namespace work_seam

}  // namespace norvale
