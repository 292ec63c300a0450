// The foundation's console objects through the interpreter: Debug (log filters, load
// statistics, remote console switch), Memory, Profiler and ConsoleProfiler, with their
// access rights and the refusal of bad script input.
#include "ConsoleTestSupport.h"

#include "console/ConsoleRegistry.h"
#include "console/FoundationConsoleObjects.h"
#include "foundation/LoadCounter.h"
#include "foundation/MemoryStatistics.h"
#include "foundation/Profiler.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;
namespace fs = std::filesystem;

namespace
{
// Runs single lines with chosen rights. The log filter, load counter, profilers and remote hooks
// belong to the process and not to the fixture, so the destructor puts them back for the next
// test.
class FoundationObjectsTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    FoundationObjectsTest() { registerFoundationConsoleMembers(); }
    ~FoundationObjectsTest() override
    {
        // Undoes whatever levels or modules a test switched off, even when one of its checks
        // failed.
        for (i32 level = 0; level < LogLevelCount; ++level)
            turnOnAll(level);
        LoadCounter::instance().outputFlag = false;
        mainProfiler().enable(false);
        consoleProfiler().enable(false);
        // Empty hooks are the state that the remote console test expects to start from.
        setRemoteConsoleHooks({});
    }

    // Rights are passed per call, so one test can compare a permitted and a refused line without
    // changing the console. The status goes to last because the returned text alone does not tell
    // how the line ended.
    std::string line(const std::string& text, u32 access = ConsoleAccess::Total)
    {
        std::string result;
        last = console.executeLine(text, result, access);
        return result;
    }

    LineResult last = LineResult::Done;
};

// A level-5 message as if from a source file of the given folder.
void logFrom(const std::string& folder, const std::string& text)
{
    // The filter takes the module from the folder in the path: "kv\console\File.cpp" belongs to
    // module "console".
    LogStream(LogLog, "kv\\" + folder + "\\File.cpp", 1) << text;
}

TEST_F(FoundationObjectsTest, DebugSwitchesTheLogFilterByLevelAndModule)
{
    testsupport::LogCapture log;
    // Switches off one module at one level, so the message from "io" still passes at the same
    // level.
    line("Debug.turnOffDebug 5 console");
    logFrom("console", "dropped");
    logFrom("io", "passes");
    line("debug.turnOnDebug 5 console");
    logFrom("console", "back");
    EXPECT_EQ(log.texts(LogLog), (std::vector<std::string>{"passes", "back"}));

    // Everything off and then one module on leaves that module as the only exception, which the
    // two checks below confirm from both sides.
    line("Debug.turnOffAllDebug 4");
    line("Debug.turnOnDebug 4 console");
    EXPECT_TRUE(isLogPassing(LogError, "console"));
    EXPECT_FALSE(isLogPassing(LogError, "io"));
    EXPECT_FALSE(isLogPassing(LogError, "Console")); // modules match with regard to case
    line("Debug.turnOnAllDebug 4");
    EXPECT_TRUE(isLogPassing(LogError, "io"));
}

TEST_F(FoundationObjectsTest, DebugRefusesLevelsOutsideTheTable)
{
    testsupport::LogCapture log;
    // Covers both ends of the range: the first value past the last level, negative numbers, and
    // the largest i32.
    const char* lines[] = {"Debug.turnOffAllDebug 6", "Debug.turnOffAllDebug -1", "Debug.turnOffDebug 99 io",
                           "Debug.turnOnDebug -5 io", "Debug.turnOnAllDebug 2147483647"};
    for (const char* text : lines)
    {
        line(text);
        // A refused level is reported in the log; the line itself still counts as done.
        EXPECT_EQ(last, LineResult::Done) << text;
    }
    EXPECT_EQ(log.texts(LogWarning).size(), std::size(lines));
    // The refused calls included switching off whole levels, so a level that no longer passes here
    // would mean the table had been written after all.
    for (i32 level = 0; level < LogLevelCount; ++level)
        EXPECT_TRUE(isLogPassing(level, "io")) << level;
}

TEST_F(FoundationObjectsTest, DebugLoadStatsAndAccess)
{
    EXPECT_EQ(line("Debug.outputLoadStats"), "0");
    line("Debug.outputLoadStats 1");
    EXPECT_EQ(line("Debug.outputLoadStats"), "1");
    // Gives the counter something to lose, so that the zero below comes from the reset.
    LoadCounter::addOpen();
    line("Debug.resetLoadStats");
    EXPECT_EQ(LoadCounter::instance().openCount, 0u);

    EXPECT_EQ(line("Debug.turnOffAllDebug 1", ConsoleAccess::EndUser), "Unauthorised method!");
    EXPECT_EQ(line("Debug.outputLoadStats", ConsoleAccess::EndUser), "Unauthorised method!");
}

// Record what the hooks did. They are file variables because the hooks are plain function pointers
// and cannot capture a test's locals.
bool remoteOn = false;
int remoteCalls = 0;
bool enableRemote()
{
    ++remoteCalls;
    remoteOn = true;
    return true;
}
bool disableRemote()
{
    ++remoteCalls;
    remoteOn = false;
    return true;
}
// Does not count itself, so remoteCalls tells only how often the console was switched and not how
// often its state was read.
bool isRemoteOn()
{
    return remoteOn;
}

TEST_F(FoundationObjectsTest, RemoteConsoleSwitchCallsTheApplicationHooks)
{
    testsupport::LogCapture log;
    // Before the application installs its hooks: off, and a write is logged.
    EXPECT_EQ(line("Debug.remoteConsoleEnabled"), "0");
    // With no hook to call, the write has no effect beyond one warning, and the line still ends
    // normally.
    line("Debug.remoteConsoleEnabled 1");
    EXPECT_EQ(last, LineResult::Done);
    EXPECT_EQ(log.texts(LogWarning).size(), 1u);

    // These outlive a single test, so they are set back in case the tests are repeated in one
    // process.
    remoteOn = false;
    remoteCalls = 0;
    setRemoteConsoleHooks({&enableRemote, &disableRemote, &isRemoteOn});
    line("Debug.remoteConsoleEnabled 1");
    EXPECT_TRUE(remoteOn);
    EXPECT_EQ(line("debug.remoteConsoleEnabled"), "1");
    line("Debug.remoteConsoleEnabled 0");
    EXPECT_FALSE(remoteOn);
    // One enable and one disable; the reads in between went to isRemoteOn.
    EXPECT_EQ(remoteCalls, 2);
    EXPECT_EQ(line("Debug.remoteConsoleEnabled"), "0");
    // Ordinary rights cannot start a console server that runs lines.
    EXPECT_EQ(line("Debug.remoteConsoleEnabled 1", ConsoleAccess::EndUser), "Unauthorised method!");
    EXPECT_FALSE(remoteOn);
    // Still 2, so the refused line never reached the enabling hook.
    EXPECT_EQ(remoteCalls, 2);
}

TEST_F(FoundationObjectsTest, MemoryMembers)
{
    struct Case
    {
        const char* line;
        const char* result;
    };
    // The rows run in order and depend on each other: the boundary switch is read as 0, set, and
    // read as 1. The similarly named vesk switch is read while the first is on and still answers
    // 0, which shows that the two are separate. A null result means that the line is run but its
    // text is not compared.
    const Case cases[] = {
        {"Memory.listAllocations 3", "No allocations."},
        {"Memory.listDiffAllocations 0", "No allocations."},
        {"Memory.resetDiffAllocations", ""},
        {"Memory.startTrace 4", ""},
        {"Memory.stopTrace 4", ""},
        {"Memory.newEnableBounderyChecking", "0"},
        {"Memory.newEnableBounderyChecking 1", ""},
        {"Memory.newEnableBounderyChecking", "1"},
        {"Memory.veskNewEnableBounderyChecking", "0"},
        {"Memory.newEnableBounderyChecking 0", ""},
        {"Memory.info", nullptr},
        {"Memory.listAllocations", "Too few arguments, the min no of arguments is 1!"},
    };
    for (const Case& c : cases)
    {
        std::string r = line(c.line);
        if (c.result)
        {
            EXPECT_EQ(r, c.result) << c.line;
        }
    }
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(line("Memory.info").rfind("Used:      ", 0), 0u);
    EXPECT_EQ(line("Memory.info", ConsoleAccess::EndUser), "Unauthorised method!");

    line("Memory.traceAllocations 3 1");
    EXPECT_TRUE(memoryDebugSwitches().isTracing(3));
    line("Memory.traceAllocations 3 0");
    EXPECT_FALSE(memoryDebugSwitches().isTracing(3));
    // Created only now, so it does not count warnings from the lines above.
    testsupport::LogCapture log;
    // 24 lies outside the ids that can be traced, so it is refused with a warning.
    line("Memory.traceAllocations 24 1");
    EXPECT_EQ(log.texts(LogWarning).size(), 1u);
}

TEST_F(FoundationObjectsTest, MemoryReportsTheStatistics)
{
    // Both entries go under the same two headings, so the reports have a group with more than one
    // item to show.
    MemoryStatistics::addMemory("BoneAnimation", "Skin", "a", 1000);
    MemoryStatistics::addMemory("BoneAnimation", "Skin", "b", 3000);
    // -1 asks for the whole tree, down to single entries such as "a".
    const std::string all = line("Memory.systemMemoryReportById -1");
    EXPECT_EQ(all.rfind("O BoneAnimation ", 0), 0u);
    EXPECT_NE(all.find("            a "), std::string::npos);
    // The summary stops at the top level: the "Skin" group is left out but the total is kept.
    const std::string summary = line("Memory.systemMemoryReport");
    EXPECT_EQ(summary.find("Skin"), std::string::npos);
    EXPECT_NE(summary.find("Total memory:"), std::string::npos);
    EXPECT_EQ(line("Memory.systemMemoryReportById 1").rfind("1     Skin", 0), 0u);
    // The statistics are shared by the process. The checks above do not end the test when they
    // fail, so this line is still reached.
    MemoryStatistics::instance().clear();
}

TEST_F(FoundationObjectsTest, ProfilerEnableIsReadBackAtTheNextFrame)
{
    EXPECT_EQ(line("Profiler.enable", ConsoleAccess::EndUser), "0");
    line("profiler.enable 1", ConsoleAccess::EndUser);
    // The switch is only a request until the next frame begins, so it still reads 0;
    // startGlobalTimer puts it into effect.
    EXPECT_EQ(line("Profiler.enable"), "0");
    mainProfiler().startGlobalTimer();
    EXPECT_EQ(line("Profiler.enable"), "1");
    // Closes the frame opened above, so the shared profiler is not left inside one.
    mainProfiler().stopGlobalTimer();

    line("Profiler.enableVTune 1");
    EXPECT_EQ(line("Profiler.getEnableVTune"), "1");
    line("Profiler.enableVTune 0");
    EXPECT_EQ(line("Profiler.enableVTune"), "0");
}

TEST_F(FoundationObjectsTest, ProfilerReportDefaults)
{
    Profiler& p = mainProfiler();
    line("Profiler.enable 1");
    p.startGlobalTimer();
    // Starts without a timer; startTimer takes the variable and stores in it the id that the later
    // lines use.
    u32 id = Profiler::NoTimerId;
    p.startTimer(id, "ConsoleTestWork");
    p.stopTimer(id);
    p.stopGlobalTimer();

    const std::string defaults = line("Profiler.report");
    // Fixes the defaults as 0, 16 and true. The line with "0 0" further down shows that a partial
    // call keeps the default for the missing last argument.
    EXPECT_EQ(defaults, p.report(0.0f, 16, true));
    EXPECT_EQ(defaults, line("Profiler.report 0 16 1"));
    EXPECT_EQ(line("Profiler.report 0 16 0"), p.report(0.0f, 16, false));
    EXPECT_EQ(line("Profiler.report 0 0"), p.report(0.0f, 0, true));
    EXPECT_EQ(line("Profiler.reportPerTimer"), p.reportPerTimer());
    EXPECT_EQ(line("Profiler.listTimers"), p.listTimers());

    // The beginning of the name is enough, and case is ignored: "consoletestw" finds
    // "ConsoleTestWork".
    line("Profiler.disableTimerFromName consoletestw");
    EXPECT_FALSE(p.isTimerEnabled(id));
    line("Profiler.enableTimer " + std::to_string(id));
    EXPECT_TRUE(p.isTimerEnabled(id));
    line("Profiler.disableAllTimers");
    EXPECT_FALSE(p.isTimerEnabled(0));
    line("Profiler.enableAllTimers");
    // Sent while the timers are enabled, so the check after it would notice if -1 had switched
    // this one off.
    line("Profiler.disableTimer -1"); // ignored
    EXPECT_TRUE(p.isTimerEnabled(id));
    // Drops the collected frame, so the report falls back to its text for no data.
    line("Profiler.reset");
    EXPECT_EQ(line("Profiler.report"), "No profiling data available\n");
}

// Runs each test in an empty temporary folder, because the reports are written relative to the
// working folder.
class ProfilerFileFixture : public FoundationObjectsTest
{
protected:
    ProfilerFileFixture()
    {
        saved = fs::current_path();
        fs::current_path(dir);
        previousFiles = setProfilerFiles(nullptr); // report numbers are looked for in this folder afresh
        // Records one frame, so that there is data to report. Enabling has to come first, since it
        // takes effect when the frame starts.
        mainProfiler().enable(true);
        mainProfiler().startGlobalTimer();
        mainProfiler().stopGlobalTimer();
    }
    ~ProfilerFileFixture() override
    {
        setProfilerFiles(previousFiles);
        // Leaves the temporary folder before its member is destroyed, so the process is not inside
        // a folder that is being removed.
        fs::current_path(saved);
    }
    ProfilerFiles* previousFiles = nullptr;

    testsupport::TempDir temp{"kv-console-profiler"};
    fs::path saved;
    // Must stay declared after temp, because members are initialised in that order and this one
    // reads its path.
    fs::path dir = temp.path();
};

TEST_F(ProfilerFileFixture, ReportFileWritesNumberedFiles)
{
    EXPECT_EQ(line("Profiler.reportFile", ConsoleAccess::EndUser), "1");
    // The first free number is used: 01 in the empty folder, then 02 once 01 exists.
    ASSERT_TRUE(fs::exists(dir / "Profile01.txt"));
    EXPECT_FALSE(fs::exists(dir / "Profile02.txt"));
    EXPECT_EQ(line("Profiler.reportFile 0 16 1"), "1");
    ASSERT_TRUE(fs::exists(dir / "Profile02.txt"));
    // Binary mode prevents line end conversion, so the text can be compared byte for byte.
    std::ifstream in(dir / "Profile02.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // No frame runs between writing and comparing, so reports made now match the ones in the file.
    EXPECT_EQ(text, mainProfiler().report(0.0f, 16, true) + "\n\n" + mainProfiler().reportPerTimer());
}

TEST_F(ProfilerFileFixture, NamedReportFileKeepsToTheWorkingFolder)
{
    // Both descriptors are registered; a lookup by name answers the numbered one.
    ConsoleMethod* named = nullptr;
    // The two forms share object and method name, so the minimum of one argument, the file name,
    // is what picks out this one.
    for (ConsoleMethod* m : consoleRegistry().getMethodList())
        if (std::string(m->getObjectName()) == "profiler" &&
            std::string(m->getMethodName()) == "reportFile" && m->getMinArguments() == 1)
            named = m;
    // Stops the test here, since the pointer is used straight afterwards.
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->getArgumentType(0)), "std::string");

    const std::string good[] = {"named.txt", "0.5", "0", "1"};
    EXPECT_EQ(named->invoke(good, 4), "1");
    EXPECT_TRUE(fs::exists(dir / "named.txt"));

    testsupport::LogCapture log;
    // Tries a parent folder, an absolute path, a drive letter, and paths that enter "sub" and then
    // climb two levels, which ends one above the working folder. Both kinds of slash are covered.
    for (const char* bad :
         {"../escape.txt", "/tmp/abs.txt", "c:\\x.txt", "sub/../../x.txt", "sub\\..\\..\\x.txt"})
    {
        const std::string args[] = {bad};
        EXPECT_EQ(named->invoke(args, 1), "0") << bad;
    }
    // One warning for each refused name.
    EXPECT_EQ(log.texts(LogWarning).size(), 5u);
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));
}

TEST_F(FoundationObjectsTest, ConsoleProfilerTimesAScript)
{
    // Ordinary rights are refused here, although they are enough for Profiler.enable.
    EXPECT_EQ(line("ConsoleProfiler.enable 1", ConsoleAccess::EndUser), "Unauthorised method!");
    line("ConsoleProfiler.enable 1");
    line("ConsoleProfiler.startGlobalTimer");
    // The answer is the timer's id as text, which a script has to keep in order to stop the timer.
    const std::string id = line("ConsoleProfiler.startTimer scriptWork");
    line("ConsoleProfiler.stopTimer " + id);
    // Starting the same name again answers the same id, so a timer is found by its name and not
    // created twice.
    EXPECT_EQ(line("consoleprofiler.STARTTIMER scriptWork"), id);
    line("ConsoleProfiler.stopTimer " + id);
    line("ConsoleProfiler.stopGlobalTimer");
    EXPECT_EQ(consoleProfiler().getFrameCount(), 1u);
    // Zero shows that the starts and stops were balanced within the frame.
    EXPECT_EQ(consoleProfiler().getDepth(), 0u);

    const std::string report = line("ConsoleProfiler.report");
    EXPECT_EQ(report, consoleProfiler().report(0.0f, 16, true));
    EXPECT_NE(report.find("scriptWork"), std::string::npos);
    // A single argument replaces the first default only; 16 and true still apply.
    EXPECT_EQ(line("ConsoleProfiler.report 100"), consoleProfiler().report(100.0f, 16, true));
    EXPECT_EQ(line("ConsoleProfiler.enable"), "1");
}

TEST_F(FoundationObjectsTest, ConsoleProfilerSurvivesUnbalancedScripts)
{
    testsupport::LogCapture log;
    line("ConsoleProfiler.enable 1");
    line("ConsoleProfiler.startGlobalTimer");
    // Nesting ends at 15, so the last 5 of these 20 starts are refused with a warning.
    for (int i = 0; i < 20; ++i)
        line("ConsoleProfiler.startTimer deep" + std::to_string(i));
    EXPECT_EQ(consoleProfiler().getDepth(), 15u);
    // 25 stops against 20 starts leave 5 without a partner. The 5 that pair with the refused
    // starts add no warning, which is why the total below is 12 and not 17.
    for (int i = 0; i < 25; ++i)
        line("ConsoleProfiler.stopTimer 1");
    EXPECT_EQ(consoleProfiler().getDepth(), 0u);
    line("ConsoleProfiler.stopTimer 9999");
    line("ConsoleProfiler.stopTimer -1");
    EXPECT_EQ(last, LineResult::Done);
    line("ConsoleProfiler.stopGlobalTimer");
    // The frame still closes and counts once, in spite of the unmatched calls inside it.
    EXPECT_EQ(consoleProfiler().getFrameCount(), 1u);
    // 5 refused starts, 5 unmatched stops, 2 unknown ids.
    EXPECT_EQ(log.texts(LogWarning).size(), 12u);
}
} // namespace
