// A program a case stops (SIGSTOP) while the shell job that started the test run ends: the
// run's process group is then left with no parent in another group of the session, and the
// kernel hangs up (SIGHUP, then SIGCONT) a stopped process of it, which a game does not survive.
// Started in a process group of its own, the program stays stopped.
#include "support/ProgramInstall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace stoppedprogram
{
// What became of the stopped program.
enum Fate : char
{
    StillStopped = 's',
    HungUp = 'h',
    // The run's group kept a parent outside it (a subreaper of the session took the starter).
    GroupKept = 'k',
    NotSetUp = 'x',
};

// The state letter of the process (its /proc stat), 0 when it cannot be read.
char stateOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t end = line.rfind(") ");
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

// A job's leader (a group of its own, its parent this test in another group of the session)
// forks the starter, which stays in the leader's group as the test program does in the run's,
// starts a program there and stops it; then the leader ends. Answers the program's fate.
Fate fateOfAStoppedProgram(bool ownGroup, const testsupport::ProgramInstall& made)
{
    int stopped[2], reaped[2], fate[2];
    if (pipe(stopped) != 0 || pipe(reaped) != 0 || pipe(fate) != 0) return NotSetUp;
    const pid_t leader = fork();
    if (leader < 0) return NotSetUp;
    if (leader == 0)
    {
        setpgid(0, 0);
        const pid_t starter = fork();
        if (starter == 0)
        {
            // A kernel that hangs up the whole group ends the starter too unless it takes the signal.
            struct sigaction take
            {
            };
            take.sa_handler = [](int) {};
            sigaction(SIGHUP, &take, nullptr);
            char result = NotSetUp;
            const pid_t program = testsupport::startProgram("/bin/sleep", {"60"}, made, "offscreen", nullptr,
                                                            nullptr, {}, ownGroup);
            int status = 0;
            if (program > 0 && kill(program, SIGSTOP) == 0 &&
                waitpid(program, &status, WUNTRACED) == program && WIFSTOPPED(status))
            {
                char byte = 0;
                if (write(stopped[1], &byte, 1) == 1 && read(reaped[0], &byte, 1) == 1)
                {
                    // The leader has been reaped: the kernel has sent what it sends, and a
                    // process it hung up no longer waits stopped.
                    const pid_t parent = getppid();
                    const bool news = stateOf(program) != 'T';
                    result = news ? HungUp : StillStopped;
                    if (!news && getsid(parent) == getsid(0) && getpgid(parent) != getpgrp())
                        result = GroupKept;
                }
            }
            if (program > 0)
            {
                kill(program, SIGKILL);
                waitpid(program, nullptr, 0);
            }
            if (write(fate[1], &result, 1) != 1) _exit(1);
            _exit(0);
        }
        char byte = 0;
        if (starter > 0 && read(stopped[0], &byte, 1) != 1) _exit(1);
        _exit(0);
    }
    close(stopped[0]);
    close(stopped[1]);
    close(fate[1]);
    waitpid(leader, nullptr, 0);
    char result = NotSetUp;
    if (write(reaped[1], &result, 1) == 1)
    {
        pollfd answer{fate[0], POLLIN, 0};
        if (poll(&answer, 1, 60000) == 1 && read(fate[0], &result, 1) != 1) result = NotSetUp;
    }
    close(reaped[0]);
    close(reaped[1]);
    close(fate[0]);
    return Fate(result);
}

TEST(StoppedProgram, StartedInAGroupOfItsOwnItStaysStoppedWhenTheRunsGroupLosesItsLastOutsideParent)
{
    testsupport::TempDir folder("kv2031-stopped");
    const testsupport::ProgramInstall made{folder.path(), folder.path(), folder.path()};
    struct Row
    {
        const char* name;
        bool ownGroup;
        Fate expected;
    };
    for (const Row& row :
         {Row{"in the run's group", false, HungUp}, Row{"in a group of its own", true, StillStopped}})
    {
        SCOPED_TRACE(row.name);
        const Fate fate = fateOfAStoppedProgram(row.ownGroup, made);
        if (fate == GroupKept) GTEST_SKIP() << "a subreaper of this session keeps the group linked";
        EXPECT_EQ(char(fate), char(row.expected));
    }
}
} // namespace stoppedprogram
} // namespace
