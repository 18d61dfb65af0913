#include "core/work/parallel.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace norvale {

namespace {

// One call of run: the parts go to whichever thread asks first. Shared with the workers,
// since a worker may only come to it after the call has returned (and then finds nothing).
struct batch {
    const std::function<void(int)>* part = nullptr;  // valid until every part has ended
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable all_ended;
    int ended = 0;               // guarded by mutex
    std::exception_ptr failure;  // the first exception; guarded by mutex
};

void run_part(batch& b, int i) {
    std::exception_ptr caught;
    if (!b.failed.load()) {
        try {
            (*b.part)(i);
        } catch (...) {
            caught = std::current_exception();
        }
    }
    const std::lock_guard lock(b.mutex);
    if (caught && !b.failure) {
        b.failure = caught;
        b.failed = true;
    }
    if (++b.ended == b.count) b.all_ended.notify_all();
}

void take_parts(batch& b) {
    for (int i = b.next.fetch_add(1); i < b.count; i = b.next.fetch_add(1))
        run_part(b, i);
}

}  // namespace

int usable_cores() {
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

worker_set::worker_set(int workers) {
    pool_.setMaxThreadCount(std::max(workers, 1));
    pool_.setExpiryTimeout(-1);  // kept until the set ends
}

worker_set::~worker_set() {
    pool_.waitForDone();
}

void worker_set::run(int count, const std::function<void(int)>& part) {
    if (count <= 0) return;
    auto b = std::make_shared<batch>();
    b->part = &part;
    b->count = count;
    b->next = 1;  // part 0 is this thread's
    const int helpers = std::min(count - 1, pool_.maxThreadCount());
    try {
        for (int k = 0; k < helpers; ++k)
            pool_.start([b] { take_parts(*b); });
    } catch (...) {
        // Fewer helpers than asked for: this thread takes up their parts.
    }
    run_part(*b, 0);
    take_parts(*b);
    std::unique_lock lock(b->mutex);
    b->all_ended.wait(lock, [&] { return b->ended == b->count; });
    if (b->failure) std::rethrow_exception(b->failure);
}

}  // namespace norvale
