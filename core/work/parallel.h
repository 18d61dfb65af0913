// Work spread over a few threads and joined again, whatever the parts do.
#pragma once

#include <QThreadPool>
#include <functional>

namespace norvale {

// The cores this process may run on, up to eight: a CPU mask, as taskset or a container
// sets, can make them fewer than the machine's.
int usable_cores();

// A fixed set of worker threads, made as they are first needed and joined when the set
// ends: one set serves a whole conversion, however many chunks it forks.
class worker_set {
public:
    explicit worker_set(int workers = usable_cores());
    ~worker_set();
    worker_set(const worker_set&) = delete;
    worker_set& operator=(const worker_set&) = delete;

    // Runs part(0) to part(count - 1), part(0) on the calling thread and the others on
    // the workers or there too, and returns once every part has ended. Once a part throws, the
    // parts not yet begun are left out, and the first exception is thrown here. A part may run
    // parts of its own: the calling thread takes up whatever no worker has begun, so it never waits
    // for a free worker, and no thread to be had only makes the work slower.
    void run(int count, const std::function<void(int)>& part);

private:
    QThreadPool pool_;
};

}  // namespace norvale
