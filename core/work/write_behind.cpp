/*
 * Queues finished pieces for writing and gives their buffers back for reuse. hand_over, drain and
 * serve all write through write_oldest, and writing_ admits one of them at a time, which keeps the
 * pieces in order. mutex_ guards everything but the write itself, so a new piece can be queued
 * meanwhile.
 */
#include "core/work/write_behind.h"

#include <algorithm>
#include <utility>

namespace norvale {

write_behind::write_behind(write_function write, int buffers) : write_(std::move(write)) {
    // With two buffers, a third hand_over needs a write to end first.
    spare_.resize(size_t(std::max(buffers, 1)));
}

void write_behind::write_oldest(std::unique_lock<std::mutex>& lock) {
    piece_to_write piece = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    lock.unlock();
    bool ok = false;
    std::exception_ptr thrown;
    try {
        ok = write_(piece.bytes, piece.tag);
    } catch (...) {
        thrown = std::current_exception();
    }
    piece.bytes.resize(0);
    lock.lock();
    writing_ = false;
    // A throw leaves ok false too, so either kind of failure drops the queue.
    if (!ok) {
        failed_ = true;
        if (!thrown_) thrown_ = thrown;
        waiting_.clear();
    }
    spare_.push_back(std::move(piece.bytes));
    changed_.notify_all();
}

void write_behind::rethrow_failure() {
    // The exception goes out once; failed_ stays set, so later calls return false.
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

bool write_behind::hand_over(QByteArray& piece, qint64 tag) {
    std::unique_lock lock(mutex_);
    rethrow_failure();
    if (failed_) return false;
    waiting_.push_back({std::exchange(piece, QByteArray()), tag});
    changed_.notify_all();
    for (;;) {
        rethrow_failure();
        if (failed_) return false;
        if (!spare_.empty()) {
            piece.swap(spare_.back());
            spare_.pop_back();
            return true;
        }
        // waiting_ cannot be empty here: no spare buffer and no write under way means every buffer
        // is queued.
        if (!writing_) {
            write_oldest(lock);
        } else {
            changed_.wait(lock);
        }
    }
}

bool write_behind::drain() {
    std::unique_lock lock(mutex_);
    for (;;) {
        rethrow_failure();
        if (failed_) return false;
        // A piece being written has already left waiting_, so both must be checked.
        if (waiting_.empty() && !writing_) return true;
        if (!writing_) {
            write_oldest(lock);
        } else {
            changed_.wait(lock);
        }
    }
}

void write_behind::close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    waiting_.clear();
    changed_.notify_all();
}

void write_behind::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) return;
        if (!waiting_.empty() && !writing_) {
            write_oldest(lock);
        } else {
            changed_.wait(lock);
        }
    }
}

}  // namespace norvale
