#include "platform/win32/ProcessStart.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::win32
{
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
        struct stat info
        {
        };
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            result.error = "program not found: " + path;
            return result;
        }
        if (access(path.c_str(), X_OK) != 0)
        {
            result.error = "program not executable: " + path;
            return result;
        }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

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
