#include "tests/store-crash/SystemCallStandIns.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> gMode{0};
// Calls still allowed: Arm sets it, each counted call takes one, and Disarm parks it at -1.
std::atomic<long> gLeft{-1};
std::atomic<long> gCounted{0};
std::atomic<bool> gReached{false};
std::vector<std::string>* gNames = nullptr;
char gTarget[512] = {};
const char* gCall = "";

// readlink does not end the path with a terminator, so one is placed at the returned length; when
// readlink fails (-1) the target becomes empty.
void NoteTarget(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, gTarget, sizeof gTarget - 1);
    gTarget[n > 0 ? n : 0] = '\0';
}

// 0: go on; 1: fail with ENOSPC. Dies itself in Die mode.
int Count(const char* name, bool dataWrite, int fd = -1) {
    // Off is checked first, so a disarmed process records no names and moves no counters.
    if (gMode.load(std::memory_order_relaxed) == 0) return 0;
    if (gNames) gNames->push_back(name);
    gCounted.fetch_add(1, std::memory_order_relaxed);
    // fetch_sub returns the old value. With allowed = 2, the calls see 2 and 1 and pass, and the
    // third sees 0 and faults.
    if (gLeft.fetch_sub(1, std::memory_order_relaxed) > 0) return 0;
    const auto mode = static_cast<SystemCalls::TMode>(gMode.load());
    if (mode == SystemCalls::TMode::Die) {
        // SIGKILL cannot be caught, so no handler or destructor runs; _exit is reached only if
        // raise returns.
        raise(SIGKILL);
        _exit(9);
    }
    // A rename or removal is never failed here. Resetting the count to 0 leaves the budget spent,
    // so the next data write takes the ENOSPC instead.
    if (!dataWrite) {
        gLeft.store(0);  // the next data write fails instead
        return 0;
    }
    gReached = true;
    gCall = name;
    NoteTarget(fd);
    return 1;
}

// Resolves the next definition of the name after this binary, which is the library call these
// functions stand in for.
template <typename T>
T Next(const char* name) {
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace SystemCalls {

void Arm(TMode mode, long allowed) {
    gCounted = 0;
    gReached = false;
    gLeft = allowed;
    // The mode is stored last, after the counters are reset, so counting starts on a fresh budget.
    gMode = static_cast<int>(mode);
}
void Disarm() {
    gMode = 0;
    gLeft = -1;
}
long Counted() {
    return gCounted.load();
}
bool FaultReached() {
    return gReached.load();
}
std::string FaultTarget() {
    return gTarget;
}
std::string FaultCall() {
    return gCall;
}
void Record(std::vector<std::string>* names) {
    gNames = names;
}

}  // namespace SystemCalls

extern "C" {

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    // Resolved once, on the first call, and kept in a function-local static.
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    // The comma expression sets errno and returns -1, as a failing pwrite does.
    if (Count("pwrite", true, fd)) return errno = ENOSPC, -1;
    return next(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    // Descriptors 0 to 2 are not counted, so writes to the standard streams never spend the
    // budget.
    if (fd > 2 && Count("write", true, fd)) return errno = ENOSPC, -1;
    return next(fd, buffer, count);
}

int ftruncate(int fd, off_t length) noexcept {
    static const auto next = Next<int (*)(int, off_t)>("ftruncate");
    if (Count("ftruncate", true, fd)) return errno = ENOSPC, -1;
    return next(fd, length);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept {
    static const auto next = Next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    if (Count("sendfile", true, out)) return errno = ENOSPC, -1;
    return next(out, in, offset, count);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                        unsigned flags) noexcept {
    static const auto next =
        Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (Count("copy_file_range", true, out)) return errno = ENOSPC, -1;
    return next(in, inOffset, out, outOffset, count, flags);
}

int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    // The result of Count is ignored: these calls can only die in Die mode, never fail.
    Count("rename", false);
    return next(from, to);
}

int remove(const char* path) noexcept {
    static const auto next = Next<int (*)(const char*)>("remove");
    Count("remove", false);
    return next(path);
}

int unlink(const char* path) noexcept {
    static const auto next = Next<int (*)(const char*)>("unlink");
    Count("unlink", false);
    return next(path);
}

int rmdir(const char* path) noexcept {
    static const auto next = Next<int (*)(const char*)>("rmdir");
    Count("rmdir", false);
    return next(path);
}

}  // extern "C"
