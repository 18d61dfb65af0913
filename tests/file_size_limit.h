// A real write failure for the tests, root included: the process's file-size limit.
#pragma once

#include <sys/resource.h>
#include <csignal>

namespace norvale::testing {

// Lowers RLIMIT_FSIZE to bytes while it lives (writes past it fail with EFBIG instead of
// killing the process); lower() may move it later.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        lower(bytes);
    }
    file_size_limit() : file_size_limit(RLIM_INFINITY) {}
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

    void lower(rlim_t bytes) {
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

}  // namespace norvale::testing
