// Loaded with LD_PRELOAD: every flush to disk takes a second and a half, as on a slow
// device, so that a page being saved stays in that stage long enough to be noticed.
#include <dlfcn.h>
#include <time.h>

namespace {
void wait_as_a_slow_disk() {
    timespec pause{1, 500'000'000};
    while (nanosleep(&pause, &pause) != 0) {
    }
}
}  // namespace

extern "C" int fsync(int fd) {
    wait_as_a_slow_disk();
    static auto* real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
