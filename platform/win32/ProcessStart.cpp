#include "platform/win32/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::win32
{
namespace
{
// Why the file cannot be run; empty when it can.
std::string unrunnable(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "program not found: " + path;
    if (access(path.c_str(), X_OK) != 0) return "program not executable: " + path;
    return {};
}

std::vector<char*> argumentVector(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Only async-signal-safe calls from here on: the watcher is a fork of a process with threads.
void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= std::size_t(n);
    }
}

void writeNumber(int fd, int value)
{
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    do
        digits[sizeof(digits) - 1 - n++] = char('0' + v % 10);
    while ((v /= 10) != 0 && n < int(sizeof(digits)));
    writeAll(fd, digits + sizeof(digits) - n, std::size_t(n));
}

[[noreturn]] void watchThenExec(int endOfParent, pid_t parent, const char* path, char* const* argv,
                                const char* failureLog, const std::string& failureText)
{
    // Nothing of the parent's stays open here (a listening socket would keep its port) but the
    // pipe whose end says that the parent has gone, and the standard streams.
    const unsigned pipeEnd = unsigned(endOfParent);
    if ((pipeEnd > 3 && close_range(3, pipeEnd - 1, 0) != 0) || close_range(pipeEnd + 1, ~0u, 0) != 0)
        for (int fd = 3; fd < 65536; ++fd)
            if (fd != endOfParent) close(fd);
    // The pipe's end closes while the parent is still ending, its files closed one by one: the
    // program starts once the parent has gone, so that nothing it held (its log's lock) is held
    // still. Without the parent's process descriptor (it has gone already) the pipe suffices.
    const int parentGone = int(syscall(SYS_pidfd_open, parent, 0));
    char byte;
    while (read(endOfParent, &byte, 1) < 0 && errno == EINTR)
    {
    }
    close(endOfParent);
    if (parentGone >= 0)
    {
        pollfd ended{parentGone, POLLIN, 0};
        while (poll(&ended, 1, -1) < 0 && errno == EINTR)
        {
        }
        close(parentGone);
    }
    // The program starts as from a shell: no signal blocked that a thread here had blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    const int failure = errno;
    for (int fd : {failureLog != nullptr ? open(failureLog, O_WRONLY | O_APPEND | O_CREAT, 0644) : -1, 2})
    {
        if (fd < 0) continue;
        writeAll(fd, failureText.data(), failureText.size());
        writeNumber(fd, failure);
        writeAll(fd, ")\n", 2);
        if (fd != 2) close(fd);
    }
    _exit(127);
}
} // namespace

ProcessStart startProcess(const std::string& path, const std::vector<std::string>& args)
{
    ProcessStart result;
    if (path.empty())
    {
        result.error = "no program given";
        return result;
    }
    bool searched = path.find('/') == std::string::npos;
    if (!searched)
    {
        result.error = unrunnable(path);
        if (!result.error.empty()) return result;
    }
    std::vector<char*> argv = argumentVector(path, args);

    pid_t pid = 0;
    int status = searched ? posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (status != 0)
    {
        result.error = "cannot start " + path + ": " + std::strerror(status);
        return result;
    }
    result.pid = pid;
    return result;
}

ProcessStart startProcessAfterThisEnds(const std::string& path, const std::vector<std::string>& args,
                                       const std::string& failureLog)
{
    ProcessStart result;
    result.error = path.empty() ? std::string("no program given") : unrunnable(path);
    if (!result.error.empty()) return result;
    // The watcher reads the pipe until its write end closes: that end stays in this process
    // alone (not in programs it starts) and closes when the process ends, however it ends.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        result.error = std::string("cannot make the watcher's pipe: ") + std::strerror(errno);
        return result;
    }
    std::vector<char*> argv = argumentVector(path, args);
    const std::string failureText = "The program could not be started again: " + path + " (error ";
    const char* log = failureLog.empty() ? nullptr : failureLog.c_str();
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(ends[1]);
        // The read end is kept across the exec only until it is closed before it.
        watchThenExec(ends[0], self, path.c_str(), argv.data(), log, failureText);
    }
    const int forkError = errno;
    close(ends[0]);
    if (pid < 0)
    {
        close(ends[1]);
        result.error = std::string("cannot start the watcher: ") + std::strerror(forkError);
        return result;
    }
    // The write end is left open on purpose until this process ends.
    result.pid = pid;
    return result;
}

bool waitForProcess(int pid, int& exitCode, std::string* error)
{
    int status = 0;
    pid_t done;
    do
        done = waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0)
    {
        if (error != nullptr) *error = std::string("cannot wait for the process: ") + std::strerror(errno);
        return false;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return true;
}

void detachProcess(int pid)
{
    if (pid <= 0) return;
    std::thread(
        [pid]
        {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}

std::string executablePath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return {};
    return std::string(buffer, std::size_t(length));
}

std::string executableDirectory()
{
    std::string path = executablePath();
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

int currentProcessId()
{
    return int(getpid());
}
} // namespace platform::win32
