// Runs the built KV2031 program on a copy of the shipped data in a temporary folder: the
// copy, a home folder of its own, the start in the install folder with a clean display
// environment and the wait with a time-out.
#pragma once

#include "support/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
// A temporary folder with the copy of data/ in install/ and the home folder in home/.
struct ProgramInstall
{
    std::string root, install, home;
};

// What a run of the program writes into its install folder (the ignored files of data/): a
// relative path with '/' separators.
inline bool writtenAtRunTime(const std::string& relative)
{
    for (const char* folder : {"Logs/", "cache/", "ScreenShots/", "Settings/Profiles/", "Settings/Restart/"})
        if (relative.rfind(folder, 0) == 0) return true;
    for (const char* file : {"Settings/TempFileName", "Settings/Controls.con", "Settings/Profile.con",
                             "Settings/Video.con", "Settings/Sound.con", "Settings/GeneralOptions.con"})
        if (relative == file) return true;
    const auto endsWith = [&](const std::string& end)
    {
        return relative.size() >= end.size() &&
               relative.compare(relative.size() - end.size(), end.size(), end) == 0;
    };
    return (relative.rfind("Kv2031/Levels/", 0) == 0 && endsWith("/loadcounter.dat")) ||
           (relative.rfind("Shaders/", 0) == 0 && endsWith(".vso"));
}

// Makes the folder <temp>/<prefix>-XXXXXX and fills it with the shipped data only (not what
// someone's earlier run of the program wrote into data/); false when it could not be made.
// A failed copy throws.
inline bool makeProgramInstall(const std::string& prefix, ProgramInstall& made)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return false;
    made.root = buffer.data();
    made.install = made.root + "/install";
    made.home = made.root + "/home";
    const fs::path shipped = KV_DATA_DIR;
    fs::create_directories(made.install);
    for (auto it = fs::recursive_directory_iterator(shipped); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string relative = it->path().lexically_relative(shipped).generic_string();
        const bool folder = it->is_directory();
        if (writtenAtRunTime(folder ? relative + "/" : relative))
        {
            if (folder) it.disable_recursion_pending();
            continue;
        }
        // Folders come with their files: one left empty by a run (a level's folder that held
        // only its load count) is not shipped.
        if (folder) continue;
        const fs::path target = fs::path(made.install) / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(it->path(), target);
    }
    fs::create_directories(made.home);
    return true;
}

// The log files of the programs run on the install, sorted: each writes
// Logs/KvLog_<computer>.log (a number added while another holds that name) in its home folder,
// the install's home/ or a home-<name>/ beside it.
inline std::vector<std::filesystem::path> logFilesOf(const ProgramInstall& made)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator folder(made.root, ec), end; !ec && folder != end; folder.increment(ec))
    {
        const std::string name = folder->path().filename().string();
        const fs::path logs = folder->path() / "Logs";
        if ((name != "home" && name.rfind("home-", 0) != 0) || !fs::is_directory(logs)) continue;
        for (const auto& entry : fs::directory_iterator(logs))
            if (entry.path().filename().string().rfind("KvLog_", 0) == 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline void removeProgramInstall(const ProgramInstall& made)
{
    std::error_code ec;
    std::filesystem::remove_all(made.root, ec);
}

// Starts the program in the install folder with the home folder and the video driver set
// (an inherited display or home does not count); 0 when it could not be started. With
// errorFile (outputFile) set, the program's error output (its output) goes to that file in the
// install folder. A launcher (a command found on the PATH, with its arguments) starts the
// program in its place, as one that execs it (the pid is the program's). With ownGroup set it
// leads a process group of its own, as a program the test stops (SIGSTOP) must: the kernel
// hangs up (SIGHUP) the stopped processes of a group that loses its last parent outside it,
// and the test's group is the whole run's, whose starting shell may end before the run does.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ProgramInstall& made, const std::string& videoDriver = "offscreen",
                          const char* errorFile = nullptr, const char* outputFile = nullptr,
                          const std::vector<std::string>& launcher = {}, bool ownGroup = false)
{
    namespace fs = std::filesystem;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        if (entry.rfind("KV2031_HOME=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("KV2031_HOME=" + made.home);
    env.push_back("SDL_VIDEODRIVER=" + videoDriver);
    // The same draws every run (each tree's size among them), so that a picture repeats; a
    // seed of the test's own environment is passed on.
    if (!std::getenv("KV2031_RANDOM_SEED")) env.push_back("KV2031_RANDOM_SEED=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = launcher;
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path previous = fs::current_path();
    fs::current_path(made.install);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFile)
        posix_spawn_file_actions_addopen(&actions, 2, errorFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outputFile)
        posix_spawn_file_actions_addopen(&actions, 1, outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup)
    {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    const int spawned = launcher.empty()
                            ? posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                            : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    fs::current_path(previous);
    return spawned == 0 ? pid : 0;
}

// Waits for the started program to end, calling poll() between looks, and kills it once
// the time-out has passed. Answers its exit code (128 + the signal when a signal ended it),
// or nothing when it was killed for taking too long.
template <typename Poll>
std::optional<int> waitForProgram(pid_t pid, std::chrono::steady_clock::duration timeout,
                                  std::chrono::steady_clock::duration interval, Poll&& poll)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        poll();
        std::this_thread::sleep_for(interval);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A loopback port that nothing listens on right now.
// True when a socket of the given type can bind the loopback port now.
inline bool loopbackPortBindable(int type, std::uint16_t port)
{
    const int s = ::socket(AF_INET, type, 0);
    if (s < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// Whether this process keeps the port for itself among the tests that draw ports: a name in
// the abstract socket namespace, held until the process ends (the programs a test starts do
// not inherit it), so that two tests that draw at once never hand one port to two servers.
inline bool reservePortForThisProcess(std::uint16_t port)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return true; // nothing to share the draw with
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const std::string text = "kv2031-test-port-" + std::to_string(port);
    std::copy(text.begin(), text.end(), name.sun_path + 1); // a leading zero: abstract
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    if (::bind(s, reinterpret_cast<sockaddr*>(&name), length) == 0) return true; // kept open on purpose
    ::close(s);
    return false;
}

// A loopback port free for both TCP and UDP, drawn below the kernel's ephemeral range so that
// no socket another test binds to port 0 (a client's, a query's) can take it before the
// program opens it, outside the ranges where a hosting program's host services take the first
// free query port (from 22000 and from 23000), and kept from the other tests' draws; 0 when
// none is found.
inline std::uint16_t freeLoopbackPort()
{
    std::random_device seed;
    std::mt19937 draw(seed() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> ports(20000, 32000);
    const auto queryPort = [](int port)
    { return (port >= 22000 && port < 22100) || (port >= 23000 && port < 23100); };
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        const auto port = static_cast<std::uint16_t>(ports(draw));
        if (queryPort(port)) continue;
        if (loopbackPortBindable(SOCK_STREAM, port) && loopbackPortBindable(SOCK_DGRAM, port) &&
            reservePortForThisProcess(port))
            return port;
    }
    return 0;
}
} // namespace testsupport
