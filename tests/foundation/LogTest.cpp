/*
 * Checks the way of a message from a LogStream to the sink of its level. The stream takes module
 * and file name from the source path, and a filter kept per level decides by module whether the
 * message passes. LogCapture collects what arrives, so the tests compare that with what was sent.
 * The filter is shared by the whole process, so the fixture opens all levels again after each
 * test.
 */
#include "foundation/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <thread>

using namespace vesk::tyr3;
using testsupport::LogCapture;

namespace
{
class LogTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // turnOnAll also removes the exceptions made for single modules, so nothing carries over
        // into the next test.
        for (int l = 0; l < LogLevelCount; ++l) turnOnAll(l);
    }
    LogCapture capture;
};

struct SplitCase
{
    const char* path;
    const char* module;
    const char* fileName;
};
} // namespace

class LogPathSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(LogPathSplit, SplitsAtBackslashesOnly)
{
    std::string module, fileName;
    LogStream::splitSourcePath(GetParam().path, module, fileName);
    EXPECT_EQ(module, GetParam().module);
    EXPECT_EQ(fileName, GetParam().fileName);
}

// The module is the folder right before the file name, so "a\b\c" gives "b". With no folder name
// there, as in "\c", or no backslash at all, the file name serves as module too. A forward slash
// is an ordinary character.
INSTANTIATE_TEST_SUITE_P(Table, LogPathSplit,
                         testing::Values(SplitCase{"a\\b\\c", "b", "c"}, SplitCase{"a\\c", "a", "c"},
                                         SplitCase{"\\c", "c", "c"}, SplitCase{"a/b/c", "a/b/c", "a/b/c"},
                                         SplitCase{"", "", ""},
                                         SplitCase{"x\\io\\FileManager.cpp", "io", "FileManager.cpp"}));

TEST_F(LogTest, DeliversAllPartsToTheSink)
{
    LogStream(LogLog, "src\\io\\Files.cpp", 17) << "opened " << 3 << " files";
    LogStream(LogAssert, "src\\io\\Files.cpp", 20, "n > 0") << "bad";
    auto logs = capture.messages();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].level, LogLog);
    EXPECT_EQ(logs[0].module, "io");
    EXPECT_EQ(logs[0].fileName, "Files.cpp");
    EXPECT_EQ(logs[0].line, 17);
    EXPECT_EQ(logs[0].text, "opened 3 files");
    EXPECT_EQ(logs[0].path, "src\\io\\Files.cpp");
    EXPECT_EQ(logs[1].expression, "n > 0");
}

TEST_F(LogTest, MacrosUseTheSourceFolderAsModule)
{
    KV_LOG_PROGRESS << "progress";
    KV_LOG_ERROR << "failure";
    auto logs = capture.messages();
    ASSERT_EQ(logs.size(), 2u);
    // This and the next check hold only while the file keeps its name and stays in the
    // "foundation" folder.
    EXPECT_EQ(logs[0].module, "foundation");
    EXPECT_EQ(logs[0].fileName, "LogTest.cpp");
    EXPECT_GT(logs[0].line, 0);
    // The error macro passes no source position, so a filter by module can reach its messages only
    // through the empty name.
    EXPECT_EQ(logs[1].module, "");
    EXPECT_EQ(logs[1].path, "");
    EXPECT_EQ(logs[1].line, 0);
}

TEST_F(LogTest, TurnOffAndOnAModule)
{
    // Applies to this one level and module: the same module still passes at error level, and other
    // modules still pass at this one.
    turnOff(LogLog, "io");
    LogStream(LogLog, "x\\io\\a.cpp", 1) << "dropped";
    LogStream(LogLog, "x\\net\\a.cpp", 1) << "passes";
    LogStream(LogError, "x\\io\\a.cpp", 1) << "other level passes";
    turnOn(LogLog, "io");
    LogStream(LogLog, "x\\io\\a.cpp", 1) << "passes again";
    EXPECT_EQ(capture.texts(LogLog), (std::vector<std::string>{"passes", "passes again"}));
    EXPECT_EQ(capture.texts(LogError), (std::vector<std::string>{"other level passes"}));
}

TEST_F(LogTest, OffByDefaultPassesOnlyListedModules)
{
    turnOffAll(LogError);
    // Once the level is off, turnOn lists the modules that may pass. The empty name lets messages
    // without a path through.
    turnOn(LogError, "");
    turnOn(LogError, "io");
    LogStream(LogError) << "no path";
    LogStream(LogError, "x\\io\\a.cpp") << "io";
    LogStream(LogError, "x\\IO\\a.cpp") << "IO differs in case";
    LogStream(LogError, "x\\net\\a.cpp") << "net";
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"no path", "io"}));
    turnOff(LogError, "io");
    LogStream(LogError, "x\\io\\a.cpp") << "io off";
    EXPECT_EQ(capture.texts().size(), 2u);
}

TEST_F(LogTest, TurnOnAllClearsTheExceptions)
{
    turnOff(LogWarning, "io");
    // Names are compared with regard to case, so these are two separate exceptions and lifting one
    // leaves the other.
    turnOff(LogWarning, "IO");
    EXPECT_FALSE(isLogPassing(LogWarning, "io"));
    EXPECT_FALSE(isLogPassing(LogWarning, "IO"));
    turnOn(LogWarning, "IO");
    EXPECT_FALSE(isLogPassing(LogWarning, "io"));
    EXPECT_TRUE(isLogPassing(LogWarning, "IO"));
    turnOnAll(LogWarning);
    EXPECT_TRUE(isLogPassing(LogWarning, "io"));
}

TEST_F(LogTest, LevelsOutsideTheRangeAreRefused)
{
    // Levels outside the range are ignored by each of these calls, so the valid levels keep their
    // filters and sinks.
    turnOffAll(-1);
    turnOffAll(6);
    turnOff(99, "io");
    setLogSink(7, nullptr);
    LogStream(6) << "ignored";
    LogStream(-3) << "ignored";
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_FALSE(isLogPassing(6, "io"));
    EXPECT_STREQ(logLevelName(4), "Error");
    EXPECT_STREQ(logLevelName(9), "");
}

TEST_F(LogTest, LevelWithoutSinkDropsSilently)
{
    // The filter still lets the level pass, but without a sink the message has nowhere to go.
    setLogSink(LogError, nullptr);
    KV_LOG_ERROR << "nowhere";
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(LogTest, ManyThreadsLogWhileTheFilterChanges)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) LogStream(LogError, "x\\net\\a.cpp") << "m";
        });
    // The threads log for "net" while only "io" is switched, so no message may be lost whatever
    // the timing: 4 threads with 500 each make 2000.
    for (int i = 0; i < 200; ++i)
    {
        turnOff(LogError, "io");
        turnOn(LogError, "io");
    }
    // The count is complete only after all threads have ended, and destroying a thread that was
    // not joined would terminate the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(capture.messages().size(), 2000u);
}
