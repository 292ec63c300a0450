/*
 * Checks where a message of the debug callback ends up: the debugger output, the console, the log
 * file or the error box, depending on its level, on switches of Setup and on whether a content
 * file is being read. The fixture catches debugger lines and boxes in two shared vectors and keeps
 * the log in a program folder of its own. Tests that install the callback take the log sinks off
 * again before the fixture destroys its Setup, and the log is read only after its file is closed.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/DebugCallback.h"
#include "KVMainNewRend/FatalFailure.h"
#include "KVMainNewRend/Setup.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
std::vector<std::string> debuggerLines;
std::vector<std::string> boxes;

class DebugCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        debuggerLines.clear();
        boxes.clear();
        // Both replacements are in place before Setup is made, so an error during its construction
        // could not hold up the run at a message box.
        setDebuggerOutput([](const std::string& line) { debuggerLines.push_back(line); });
        setErrorBoxFunction(
            [](const std::string& text, const std::string& caption)
            {
                boxes.push_back(caption + "|" + text);
                return 0;
            });
        setup = std::make_unique<kv::Setup>();
        setup->graphics->setFullscreen(false);
        setup->logFile.open("Logs/test.log", vesk::tyr3::io::CreateAlways, vesk::tyr3::io::Write, 0);
    }
    void TearDown() override
    {
        setup.reset();
        setDebuggerOutput(nullptr);
        setErrorBoxFunction(nullptr);
    }
    std::string logText()
    {
        // Closing brings the written text to disk and ends the logging to this file, so a test
        // calls this after its last message.
        setup->logFile.close();
        return folder.read("Logs/test.log");
    }
    // The last line the main console printed.
    std::string lastConsoleLine()
    {
        std::vector<std::string> lines;
        // Of the three display lines asked for, the last is not the printed one; the line before
        // it is. Fewer than two lines give an empty text.
        vesk::tyr3::io::mainConsole->getDisplayLines(3, lines);
        return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
    }

    apptest::ProgramFolder folder;
    std::unique_ptr<kv::Setup> setup;
};

TEST(LogFormat, LineAndReport)
{
    // Level 4 gives "Error" and level 3 "Assert"; the expression stands in brackets before the
    // text and is left out when empty. The report likewise drops its expression or its text part
    // when that is empty.
    EXPECT_EQ(formatLogLine(4, "KVMainNewRend", 12, "", "failed", "KVMainNewRend\\Setup"),
              "KVMainNewRend\\Setup(12): Error: KVMainNewRend: failed\n");
    EXPECT_EQ(formatLogLine(3, "io", 7, "p != 0", "null", "io\\File"),
              "io\\File(7): Assert: io: (p != 0) null\n");
    EXPECT_EQ(formatErrorReport("io", 7, "", "text", "io\\File"),
              "Debug asertion failed!\n\nModule: io\nFile: io\\File\nLine: 7\n\nText: text\n\n");
    EXPECT_EQ(formatErrorReport("io", 7, "x", "", "p"),
              "Debug asertion failed!\n\nModule: io\nFile: p\nLine: 7\n\nExpression: x\n\n");
}

TEST_F(DebugCallbackTest, LogLevelWritesTheBareTextToTheFile)
{
    debugCallback(LogLog, "mod", "f", 3, "", "hello", "mod\\f");
    debugCallback(LogDebug, "mod", "f", 3, "", "debug only", "mod\\f");
    EXPECT_EQ(logText(), "hello\n");
    // Both messages reach the debugger, in the full form with place and level, though only the
    // first one is in the file.
    ASSERT_EQ(debuggerLines.size(), 2u);
    EXPECT_EQ(debuggerLines[0], "mod\\f(3): Log: mod: hello\n");
}

TEST_F(DebugCallbackTest, InfoAndWarningGoToTheConsole)
{
    debugCallback(LogInfo, "mod", "f", 1, "", "plain info", "p");
    EXPECT_EQ(lastConsoleLine(), "plain info");
    debugCallback(LogWarning, "mod", "f", 1, "", "careful", "p");
    EXPECT_EQ(lastConsoleLine(), "Warning[mod] : careful");
    EXPECT_EQ(logText(), "");
}

TEST_F(DebugCallbackTest, DisabledCallbackDropsWarningsButErrorsStillReachTheLog)
{
    setup->debugCallbackDisabled = true;
    debugCallback(LogWarning, "mod", "f", 1, "", "dropped warning", "p");
    EXPECT_TRUE(debuggerLines.empty());
    EXPECT_NE(lastConsoleLine(), "Warning[mod] : dropped warning");
    // The switch stops the warning before both the debugger and the console, but an error passes
    // it.
    debugCallback(LogError, "mod", "f", 1, "", "bad", "p");
    EXPECT_EQ(lastConsoleLine(), "Error[mod] : bad");
    EXPECT_NE(logText().find("Debug asertion failed!\n\nModule: mod\n"), std::string::npos);
}

TEST_F(DebugCallbackTest, ErrorsAndFailedChecksAreReportedInTheLogAndNeverEndTheProgram)
{
    for (bool noErrorWindow : {false, true})
    {
        setup->doNotDisplayErrorWindow = noErrorWindow;
        EXPECT_NO_THROW(debugCallback(LogAssert, "mod", "f", 9, "", "no expression", "mod\\f"));
        EXPECT_NO_THROW(debugCallback(LogError, "mod", "f", 10, "", "fatal?", "mod\\f"));
    }
    // Neither value of the switch brings a box here; an ordinary error or failed check is told in
    // the console and the log alone.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lastConsoleLine(), "Error[mod] : fatal?");
    const std::string text = logText();
    EXPECT_NE(text.find("Debug asertion failed!"), std::string::npos);
    // An empty expression leaves out its whole line, so the report goes from the line number
    // straight to the text.
    EXPECT_EQ(text.find("Expression: "), std::string::npos);
    EXPECT_NE(text.find("Text: no expression\n"), std::string::npos);
    EXPECT_NE(text.find("Line: 10\n\nText: fatal?\n"), std::string::npos);
}

TEST_F(DebugCallbackTest, AFatalFailureIsToldOnceInTheLogAndInABox)
{
    struct Case
    {
        const char* what;
        bool failed;
        bool noErrorWindow;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"a failure", true, false, 1},
        {"a failure with no error window", true, true, 0},
        {"a quit during the start", false, false, 0},
    };
    setup->installDebugCallback();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // Setup keeps a failure once it has one; without the reset, the quit in the third case
        // would still carry the failure of the second.
        setup->fatalFailure.reset();
        setup->doNotDisplayErrorWindow = c.noErrorWindow;
        if (c.failed)
        {
            EXPECT_FALSE(setup->failStart(FatalFailure::NoRenderer, "no object drawer"));
            // The first failure is the one told.
            setup->failStart(FatalFailure::NoFonts);
        }
        setup->reportFatalFailure();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes)
        {
            EXPECT_EQ(boxes[0], "Kv2031 Error|The renderer could not be started: no object drawer");
        }
    }
    // The sinks are set for the whole process and not for one Setup, so they are taken off while
    // this Setup still exists. A later log line could otherwise reach a callback whose Setup is
    // gone.
    for (int level = 0; level < LogLevelCount; ++level)
        setLogSink(level, nullptr);
    const std::string text = logText();
    const std::string line = "Start failed: The renderer could not be started: no object drawer\n";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // The first find is the case with a box, the second the case without one. The search starts
    // one character further on, so it cannot find the same line again.
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << "told without the box too";
    EXPECT_EQ(text.find("fonts"), std::string::npos) << text;
}

TEST_F(DebugCallbackTest, OpenLogFileWritesTheHead)
{
    // openLogFile works on the same logFile member, so the log the fixture opened is closed first.
    setup->logFile.close();
    // The log file's own start-up makes a local disk over the current folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    setup->installDebugCallback();
    const bool opened = setup->openLogFile();
    // The folder is restored before the assertion, which would otherwise leave later tests in the
    // wrong folder when it fails.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(setup->logFileName, "KvLog_" + setup->computerName + ".log");
    KV_LOG_AT(vesk::tyr3::LogLog) << "after head";
    for (int level = 0; level < vesk::tyr3::LogLevelCount; ++level)
        vesk::tyr3::setLogSink(level, nullptr);
    setup->logFile.close();
    EXPECT_EQ(setup->logFilePath, "user:/Logs/" + setup->logFileName);
    const std::string text = folder.read("home/Logs/" + setup->logFileName);
    EXPECT_EQ(text.rfind("Version KV2031 (Ver:25929/2002-08-28, 16:04)\nLog created ", 0), 0u) << text;
    EXPECT_NE(text.find("\n--------------------------\n\nafter head\n"), std::string::npos) << text;
}

TEST_F(DebugCallbackTest, ErrorsWhileAContentFileIsReadNameItOnceAndShowNoBox)
{
    {
        vesk::tyr3::ContentFileScope outer("Levels/A/Heightmap");
        {
            // Each scope names its own file and reports one error. The first message names
            // Heightmap.raw, the second is dropped, and once the inner scope has ended the third
            // names the outer file: three errors, two lines.
            vesk::tyr3::ContentFileScope inner("Levels/A/Heightmap.raw");
            debugCallback(LogError, "geom", "f", 1, "", "ended early", "p");
            // What the damage causes next is not told again.
            debugCallback(LogError, "geom", "f", 1, "", "no rows", "p");
        }
        debugCallback(LogError, "geom", "f", 2, "", "no terrain", "p");
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lastConsoleLine(), "Warning[geom] : Damaged file Levels/A/Heightmap skipped: no terrain");
    // Outside any content file an error is reported as ever.
    debugCallback(LogError, "geom", "f", 3, "", "plain", "p");
    EXPECT_EQ(lastConsoleLine(), "Error[geom] : plain");
    EXPECT_EQ(logText().rfind("Damaged file Levels/A/Heightmap.raw skipped: ended early\n"
                              "Damaged file Levels/A/Heightmap skipped: no terrain\n"
                              "Debug asertion failed!",
                              0),
              0u);
}

// A console line refused for an argument that does not read is bad input, not a failed check:
// one line in the log file and the line's answer, never the "Debug asertion failed!" report.
TEST_F(DebugCallbackTest, ARefusedConsoleArgumentIsOneLineInTheLog)
{
    // The refusal comes from the console and not from a direct call of debugCallback, so the
    // callback has to be installed for it to reach the log file.
    setup->installDebugCallback();
    std::string answer;
    vesk::tyr3::io::mainConsole->executeProgramText("Debug.turnOnAllDebug high\n", answer);
    for (int level = 0; level < LogLevelCount; ++level)
        setLogSink(level, nullptr);
    EXPECT_EQ(answer, "debug.turnOnAllDebug: argument 1 \"high\" is not a int; the call is refused");
    // The whole file is compared, so a report written after the line would fail here too.
    EXPECT_EQ(logText(), answer + "\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DebugCallbackTest, ALogThatAnotherSetupHoldsIsLeftToItAndTheNextNumberTaken)
{
    setup->logFile.close();
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    setup->installDebugCallback();
    auto second = std::make_unique<kv::Setup>();
    // The left side runs first, so setup takes the plain name and second finds that log held.
    const bool opened = setup->openLogFile() && second->openLogFile();
    std::filesystem::current_path(previous);
    for (int level = 0; level < vesk::tyr3::LogLevelCount; ++level)
        vesk::tyr3::setLogSink(level, nullptr);
    ASSERT_TRUE(opened);
    const std::string first = "KvLog_" + setup->computerName;
    EXPECT_EQ(setup->logFileName, first + ".log");
    EXPECT_EQ(second->logFileName, first + "_2.log");
    second.reset(); // lets go of its log
    setup->logFile.close();
    const std::string text = folder.read("home/Logs/" + first + ".log");
    EXPECT_EQ(text.find("Another KV2031"), std::string::npos) << text;
    const std::string logs = folder.home() + "/Logs/";
    EXPECT_NE(folder.read("home/Logs/" + first + "_2.log")
                  .find("Another KV2031 is running on these folders and writes " + logs + first +
                        ".log; this one logs to " + logs + first + "_2.log"),
              std::string::npos);
}

TEST(LogServiceTest, PollHandsOverQueuedLines)
{
    LogService service;
    EXPECT_EQ(service.getName(), "LogService");
    EXPECT_TRUE(service.request("anything"));
    std::vector<std::string> lines;
    // poll returns true even when nothing is queued.
    EXPECT_TRUE(service.poll(lines));
    EXPECT_TRUE(lines.empty());
    service.queue("a");
    service.queue("b");
    service.poll(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    // The list is emptied so that lines in it could only come from the second poll; it stays empty
    // because the first one took them out of the queue.
    lines.clear();
    service.poll(lines);
    EXPECT_TRUE(lines.empty());
}
} // namespace
