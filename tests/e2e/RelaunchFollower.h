// Runs that relaunch the program: the first run ends and a new process of the program starts
// once it has gone. This test process adopts that process (it is the child of a watcher whose
// parent ends), reads its pid from the first run's error output, waits for it and never
// leaves it running. The relaunched run reads the same settings: a step of the first run puts
// the relaunched run's steps in place of the first step script.
#pragma once

#include "MenuClicks.h"
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace e2etest
{
class RelaunchFollower : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        captureErrors = true;
    }
    void TearDown() override
    {
        // Whatever this test adopted still runs (a relaunch after a run killed for its time-out,
        // one not followed to its end) is ended.
        for (pid_t child : adoptedChildren())
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        ProgramRun::TearDown();
    }
    static std::vector<pid_t> adoptedChildren()
    {
        std::vector<pid_t> children;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::ifstream in(task.path() / "children");
            for (pid_t pid; in >> pid;)
                children.push_back(pid);
        }
        return children;
    }

    // A player leaves the running game from its menus: Escape, Back, Leave game, Yes. The
    // relaunched run takes the steps given, then a screenshot, then quits.
    void leaveTheGameThenShoot(std::vector<ProgramStep> steps, std::vector<ProgramStep> relaunchedSteps = {})
    {
        using namespace menuclicks;
        menuclicks::key(steps, "Escape", 150);
        click(steps, ToBottomRight, ToLeftBottomButton); // Back
        click(steps, ToBottomRight, ToLeaveGame);
        // The relaunched run's steps take the place of the first step script.
        steps.push_back({"FileManager.deleteFile Tests/Step0.con\n"
                         "FileManager.moveFile Tests/Relaunched0.con Tests/Step0.con"});
        click(steps, ToBottomRight, ToYes);
        steps.back().framesAfter = 600; // the program ends long before
        steps.push_back({"quit"});
        runSteps(steps);

        relaunchedSteps.insert(relaunchedSteps.begin(), {"rem the menus show", 60});
        relaunchedSteps.push_back({Shot, 5});
        relaunchedSteps.push_back({"quit"});
        for (std::size_t i = 0; i < relaunchedSteps.size(); ++i)
        {
            std::string text = relaunchedSteps[i].lines + "\n";
            if (i + 1 < relaunchedSteps.size())
                text += "Debug.runScriptAfterFrames " + std::to_string(relaunchedSteps[i].framesAfter) +
                        " Tests/Relaunched" + std::to_string(i + 1) + ".con\n";
            write("Tests/Relaunched" + std::to_string(i) + ".con", text);
        }
    }
    // The relaunched run's screenshot looks like the reference picture of tests/data/e2e.
    void expectRelaunchedShotLike(const std::string& reference, int shot = 0)
    {
        kv::ScreenPicture picture;
        ASSERT_TRUE(levelimages::readPicture(shotFile(shot), picture));
        levelimages::expectLikeReference(levelimages::shrink(picture),
                                         std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / reference);
    }

    // The pid the first run named for its relaunch (0: none), and the arguments it gave.
    pid_t relaunchedPid(std::string& arguments) const
    {
        static const std::regex line("The program starts again once this one has ended, as process (\\d+): [^ \\n]+([^\\n]*)");
        const std::string errors = read("stderr.txt");
        std::smatch match;
        if (!std::regex_search(errors, match, line)) return 0;
        arguments = match[2];
        return pid_t(std::stoi(match[1]));
    }

    // Runs the first run to its end, then follows the relaunched run to its end.
    struct Relaunch
    {
        RunResult first, second;
        std::string arguments; // of the relaunched run
    };
    Relaunch runAndFollow(const std::vector<std::string>& arguments, int firstSeconds, int secondSeconds)
    {
        Relaunch r;
        // The relaunched run writes its log over the first one's: the first is kept as it grows.
        const pid_t pid = start(arguments);
        if (pid == 0) return r;
        const auto firstExit = testsupport::waitForProgram(pid, std::chrono::seconds(firstSeconds),
                                                           std::chrono::milliseconds(50), [&] { firstLog = logText(); });
        if (!firstExit)
        {
            ADD_FAILURE() << "KV2031 did not end within " << firstSeconds << " s\n" << firstLog;
            return r;
        }
        r.first.finished = true;
        r.first.exitCode = *firstExit;
        const pid_t relaunched = relaunchedPid(r.arguments);
        if (relaunched == 0)
        {
            ADD_FAILURE() << "no relaunch\n" << read("stderr.txt") << logText();
            return r;
        }
        const auto exitCode = testsupport::waitForProgram(relaunched, std::chrono::seconds(secondSeconds),
                                                          std::chrono::milliseconds(20), [] {});
        if (!exitCode)
        {
            ADD_FAILURE() << "the relaunched program did not end within " << secondSeconds << " s";
            return r;
        }
        r.second.finished = true;
        r.second.exitCode = *exitCode;
        return r;
    }

    std::string firstLog; // the first run's log as last read while it ran
};
} // namespace e2etest
