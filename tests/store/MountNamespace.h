#pragma once
// Runs a piece of a test in a child process with its own user and mount
// namespaces, where it may bind-mount freely: a folder read-only, a file over
// another so that it cannot be deleted. Used for the faults a test running
// as root cannot otherwise make (permissions do not stop root).
//
// The child reports through its exit code: body returns 0 for success, or
// the number of the check that failed after writing the details to stderr.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

namespace mount_namespace {

inline bool WriteProc(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Bind-mounts source over target; read-only when asked.
inline bool Bind(const std::filesystem::path& source, const std::filesystem::path& target,
                 bool readOnly) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (!readOnly) return true;
    return ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
           0;
}

}  // namespace mount_namespace

// The child's exit code, 77 when namespaces are not available here (the
// caller skips), 78 when a mount failed.
inline int RunWithMounts(const std::function<bool()>& mounts, const std::function<int()>& body) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    std::fflush(nullptr);  // the child must not print the parent's buffered output again
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        mount_namespace::WriteProc("/proc/self/setgroups", "deny");
        if (!mount_namespace::WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !mount_namespace::WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        if (!mounts()) ::_exit(78);
        int result = 99;
        try {
            result = body();
        } catch (const std::exception& e) {
            std::cerr << "child: " << e.what() << '\n';
        }
        std::cerr.flush();
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a test body: runs and expects success, skipping where namespaces are missing.
#define EXPECT_CHILD_PASSES(mounts, body)                                        \
    do {                                                                         \
        const int code_ = RunWithMounts(mounts, body);                           \
        if (code_ == 77) GTEST_SKIP() << "no user and mount namespaces here";    \
        EXPECT_EQ(code_, 0) << "the check that failed in the child (78: mount)"; \
    } while (false)
