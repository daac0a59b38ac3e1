/*
 * Finds external programs on PATH and starts them with fork and execve. RunChildProcess passes the
 * input over a socket pair, collects standard output and errors through non-blocking pipes in a
 * poll loop, and kills the program's whole process group on timeout or cancel.
 * StartDetachedProcess forks twice so the program runs on its own. Both build argv and the
 * environment before forking and learn of a failed start through a close-on-exec status pipe:
 * reading a whole int means the child reported errno, and end of file means execve succeeded.
 */
#include "common/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace {

// True only for a regular file this process may execute.
bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A file descriptor closed when it goes out of scope.
class TFd {
public:
    // Copying is deleted, so each descriptor has a single owner and is closed once.
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Close(); }
    int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // Setting -1 makes a second Close, or the destructor, do nothing. The poll loop treats Get() <
    // 0 as a stream already closed.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Everything the child needs, built before fork: after fork only
// async-signal-safe calls are made.
struct TExecImage {
    // argv and envp point into strings and envStrings, so the image must outlive execve and the
    // string vectors must not change after the pointers are taken.
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
};

TExecImage BuildImage(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
    TExecImage image;
    image.strings.push_back(program.string());
    image.strings.insert(image.strings.end(), arguments.begin(), arguments.end());
    for (auto& s : image.strings) image.argv.push_back(s.data());
    image.argv.push_back(nullptr);

    // The inherited variables come first, in their order, then those from the options. An option
    // with an inherited name replaces its value in place, and a new name goes at the end.
    // PATH=/bin and LANG=C merged with LANG=en and TZ=UTC give PATH=/bin, LANG=en, TZ=UTC.
    std::map<std::string, std::string> vars;
    std::vector<std::string> order;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        if (!vars.count(name)) order.push_back(name);
        // An entry without '=' keeps an empty value and is written back as "NAME=". A repeated
        // inherited name keeps its first position and its last value.
        vars[name] = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment) {
        if (!vars.count(name)) order.push_back(name);
        vars[name] = value;
    }
    for (const auto& name : order) image.envStrings.push_back(name + "=" + vars[name]);
    for (auto& s : image.envStrings) image.envp.push_back(s.data());
    image.envp.push_back(nullptr);
    return image;
}

// Reports errno to the parent over the status pipe and ends the child.
[[noreturn]] void ChildFail(int statusFd) {
    // errno is saved before write can change it. The write result is ignored, and the child leaves
    // with code 127 through _exit.
    int error = errno;
    ssize_t ignored = ::write(statusFd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// A name containing '/' is checked as given, without any search. Otherwise each PATH entry is
// tried in order, and an empty entry means the current folder, so "a::b" tries a, then ".", then
// b. The condition start <= size also tries the empty entry after a trailing colon.
std::optional<std::filesystem::path> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (IsExecutableFile(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

TChildProcessResult RunChildProcess(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const TChildProcessOptions& options) {
    TChildProcessResult result;
    auto found = FindProgram(program);
    if (!found) {
        // Nothing was started; started stays false and startError reports ENOENT.
        result.startError = ENOENT;
        return result;
    }
    TExecImage image = BuildImage(*found, arguments, options.environment);

    // Every descriptor is close-on-exec, so after execve the program keeps only the copies placed
    // on 0, 1 and 2. The status pipe's write end then closes, which gives the parent end of file.
    int outPipe[2], errPipe[2], statusPipe[2], inPair[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    // Each end is wrapped as soon as it exists, so any early return closes it.
    TFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    TFd errRead(errPipe[0]), errWrite(errPipe[1]);
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    TFd statusRead(statusPipe[0]), statusWrite(statusPipe[1]);
    // A socket pair for the input: send() with MSG_NOSIGNAL does not raise
    // SIGPIPE when the program never reads its input.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair) != 0) {
        result.startError = errno;
        return result;
    }
    TFd inWrite(inPair[0]), inRead(inPair[1]);
    // The folder string is built before fork, so the child does not allocate it after fork.
    std::string folder = options.workingFolder.string();

    pid_t pid = ::fork();
    if (pid < 0) {
        result.startError = errno;
        return result;
    }
    if (pid == 0) {
        // Own process group, so a kill reaches everything the program started.
        ::setpgid(0, 0);
        // dup2 leaves the new descriptor without close-on-exec, so 0, 1 and 2 survive execve.
        if (::dup2(inRead.Get(), 0) < 0 || ::dup2(outWrite.Get(), 1) < 0 ||
            ::dup2(errWrite.Get(), 2) < 0)
            ChildFail(statusWrite.Get());
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ChildFail(statusWrite.Get());
        ::execve(image.argv[0], image.argv.data(), image.envp.data());
        ChildFail(statusWrite.Get());
    }
    ::setpgid(pid, pid);
    // The parent closes its copies of the child's ends; while it held a write end, its reads would
    // never see end of file.
    outWrite.Close();
    errWrite.Close();
    statusWrite.Close();
    inRead.Close();

    int childError = 0;
    ssize_t got;
    do {
        got = ::read(statusRead.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    // A whole int means the child failed before or at execve. It is reaped, and its errno becomes
    // startError.
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.startError = childError;
        return result;
    }
    result.started = true;

    SetNonBlocking(outRead.Get());
    SetNonBlocking(errRead.Get());
    SetNonBlocking(inWrite.Get());
    size_t inputSent = 0;
    // With no input, the write end closes at once, so the program reads end of file on its
    // standard input.
    if (options.input.empty()) inWrite.Close();

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool killed = false;
    // The loop runs until both output streams are closed; the input end may still be open.
    while (outRead.Get() >= 0 || errRead.Get() >= 0) {
        if (options.cancel && options.cancel->load()) {
            result.cancelled = true;
            killed = true;
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            result.timedOut = true;
            killed = true;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd fds[3];
        int count = 0;
        for (int fd : {outRead.Get(), errRead.Get()})
            if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
        if (inWrite.Get() >= 0) fds[count++] = pollfd{inWrite.Get(), POLLOUT, 0};
        // Each wait lasts at most 50 ms, or less when the deadline is nearer, so the cancel flag
        // and the deadline are checked at least that often.
        int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left, 50)));
        // A poll error other than EINTR leaves the loop without killing the program.
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        for (int i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inWrite.Get()) {
                ssize_t sent = ::send(inWrite.Get(), options.input.data() + inputSent,
                                      options.input.size() - inputSent, MSG_NOSIGNAL);
                if (sent > 0) inputSent += static_cast<size_t>(sent);
                // The input end is closed on a hard send error or once all input is sent. EAGAIN
                // and EINTR leave it open for the next poll.
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) ||
                    inputSent == options.input.size())
                    inWrite.Close();
                continue;
            }
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == outRead.Get() ? result.output : result.errors)
                    .append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                (fds[i].fd == outRead.Get() ? outRead : errRead).Close();
            }
        }
    }
    // A negative pid sends the signal to the whole process group.
    if (killed) ::kill(-pid, SIGKILL);

    // Output closed: the program is ending; still bounded by the deadline.
    int status = 0;
    for (;;) {
        // After a kill the wait blocks. Otherwise it polls every 5 ms with WNOHANG and still
        // applies the deadline and the cancel flag.
        pid_t done = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            killed = true;
            ::kill(-pid, SIGKILL);
            continue;
        }
        if (!killed && !(options.cancel && options.cancel->load())) {
            ::usleep(5000);
        } else if (!killed) {
            result.cancelled = true;
            killed = true;
            ::kill(-pid, SIGKILL);
        }
    }
    // exitCode is set only for a normal exit that was not killed; a death by signal leaves it as
    // it was.
    if (!killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Returns true once the program has been executed. Otherwise it returns false with errno set.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments) {
    auto found = FindProgram(program);
    if (!found) {
        errno = ENOENT;
        return false;
    }
    TExecImage image = BuildImage(*found, arguments, {});
    int statusPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) return false;
    TFd statusRead(statusPipe[0]), statusWrite(statusPipe[1]);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The grandchild runs the program; the child ends at once, so the
        // program is nobody's zombie.
        ::setsid();
        // setsid above gives the program its own session. The first child exits at once and is
        // reaped below, so the program keeps running after it.
        pid_t inner = ::fork();
        if (inner < 0) ChildFail(statusWrite.Get());
        if (inner > 0) ::_exit(0);
        // Standard input and output go to /dev/null; standard errors stay inherited.
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::execve(image.argv[0], image.argv.data(), image.envp.data());
        ChildFail(statusWrite.Get());
    }
    statusWrite.Close();
    int status;
    // The first child is reaped before the status read. That read sees end of file once every
    // write end is closed, and a whole int if the inner fork or execve failed.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(statusRead.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        errno = childError;
        return false;
    }
    return true;
}
