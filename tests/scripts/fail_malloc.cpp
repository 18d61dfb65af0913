// Loaded with LD_PRELOAD: the first allocation of at least NORVALE_FAIL_MALLOC_SIZE bytes
// fails, as a full memory would fail it: the first made on a thread other than the
// program's first, or with NORVALE_FAIL_MALLOC_ON=any the first on any thread. Writes
// "fail_malloc: refused N bytes" to standard error when it did.
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {

std::atomic<bool> refused{false};

bool refuse(std::size_t size) {
    static const std::size_t at_least = [] {
        const char* value = std::getenv("NORVALE_FAIL_MALLOC_SIZE");
        return value ? std::size_t(std::strtoull(value, nullptr, 10)) : std::size_t(0);
    }();
    static const bool any_thread = [] {
        const char* value = std::getenv("NORVALE_FAIL_MALLOC_ON");
        return value && std::strcmp(value, "any") == 0;
    }();
    if (at_least == 0 || size < at_least || (!any_thread && gettid() == getpid())) return false;
    if (refused.exchange(true)) return false;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "fail_malloc: refused %zu bytes\n", size);
    if (n > 0) (void)!write(2, line, std::size_t(n));
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    return refuse(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* realloc(void* old, std::size_t size) {
    return refuse(size) ? nullptr : __libc_realloc(old, size);
}
