// Runs a sound probe program with OpenAL Soft settings that name the wave-file writer as the
// output, writing to a file in the test's folder.
#pragma once

#include "SoundTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace soundtest
{
// Runs the program (args[0]) with OpenAL Soft writing 22050 Hz 16-bit stereo to mixFile
// (empty: the wave writer has no file and does not open); answers its exit status, -1 when
// it could not run.
inline int runWaveProbe(const iotest::TempDir& dir, const std::string& mixFile, std::vector<std::string> args)
{
    dir.write("alsoft.conf", "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=22050\n"
                             "[wave]\nfile=" +
                                 mixFile + "\n");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ALSOFT_", 0) != 0) env.emplace_back(*e);
    env.push_back("ALSOFT_CONF=" + (dir / "alsoft.conf"));
    env.push_back("ALSOFT_DRIVERS=wave");
    env.push_back("ALSOFT_LOGLEVEL=1");
    std::vector<char*> envp, argv;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace soundtest
