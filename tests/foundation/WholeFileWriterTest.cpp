// Files written whole or not at all: the target changes only when every byte reached the
// disk; a failed write (a full disk, here a file size limit) leaves the old file and no
// temporary file behind.
#include "foundation/WholeFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace vesk::tyr3;

namespace
{
namespace fs = std::filesystem;

// Reads in binary so that line endings come back unchanged. A missing file gives an empty string,
// which matches none of the texts expected below.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name in the folder, hidden ones included.
std::set<std::string> namesIn(const std::string& folder)
{
    // A set, because the folder is listed in no fixed order. Comparing the whole set also reveals
    // a stray temporary file under whatever name.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(WholeFileWriterTest, WritesReplaceOrKeepTheTargetAsAsked)
{
    // Each row gives the file's old text, whether it may be replaced, the error code expected (0
    // for success) and the text afterwards. The same row drives a write and then a copy.
    struct Case
    {
        const char* what;
        const char* old; // null: no file before
        bool replace;
        int error;
        const char* after;
    } cases[] = {
        {"new file", nullptr, true, 0, "new text"},
        {"new file, no replacing", nullptr, false, 0, "new text"},
        {"replaced", "old text", true, 0, "new text"},
        {"kept", "old text", false, EEXIST, "old text"},
    };
    for (const Case& c : cases)
    {
        testsupport::TempDir tmp;
        const std::string target = tmp / "Settings.con";
        if (c.old) tmp.write("Settings.con", c.old);
        const std::string text = "new text";
        EXPECT_EQ(writeWholeFile(target, text.data(), text.size(), c.replace), c.error) << c.what;
        EXPECT_EQ(readText(target), c.after) << c.what;
        EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"Settings.con"}) << c.what;

        const std::string source = tmp / "source.con";
        tmp.write("source.con", "copied text");
        if (c.old) tmp.write("Copy.con", c.old);
        // The last argument has the opposite sense to the writer's: true makes the copy fail when
        // the target exists, so replace is negated.
        EXPECT_EQ(copyWholeFile(source, tmp / "Copy.con", !c.replace), c.error) << c.what;
        // c.old is read only when an error is expected, and the one such row has old text, so no
        // null pointer is compared.
        EXPECT_EQ(readText(tmp / "Copy.con"), c.error ? c.old : "copied text") << c.what;
        EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"Copy.con", "Settings.con", "source.con"}))
            << c.what;
    }
}

TEST(WholeFileWriterTest, AFailedWriteLeavesTheOldFileAndSaysSo)
{
    testsupport::TempDir tmp;
    tmp.write("Common.con", "old controls\n");
    // The source is written before the limit applies, since its 5000 bytes exceed the 1000 allowed
    // below.
    tmp.write("big.con", std::string(5000, 'b'));
    const std::string longer(5000, 'n');
    testsupport::LogCapture log;
    int written = 0, copiedOver = 0, copiedNew = 0;
    {
        testsupport::FileSizeLimit full(1000);
        written = writeWholeFile(tmp / "Common.con", longer.data(), longer.size(), true);
        copiedOver = copyWholeFile(tmp / "big.con", tmp / "Common.con", false);
        copiedNew = copyWholeFile(tmp / "big.con", tmp / "Infantry.con", true);
    }
    EXPECT_EQ(written, EFBIG);
    EXPECT_NE(copiedOver, 0);
    EXPECT_NE(copiedNew, 0);
    EXPECT_EQ(readText(tmp / "Common.con"), "old controls\n");
    // Infantry.con had no old version, so the failed copy must leave no such file, not a partial
    // one.
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"Common.con", "big.con"}));
    EXPECT_TRUE(log.contains("the file stays as it was"));
    EXPECT_TRUE(log.contains("Common.con"));
}

TEST(WholeFileWriterTest, AWriterLeftUnfinishedChangesNothing)
{
    testsupport::TempDir tmp;
    tmp.write("Profile.con", "old");
    {
        WholeFileWriter out;
        ASSERT_EQ(out.begin(tmp / "Profile.con"), 0);
        // The bytes are accepted, but without a commit they never reach the target, and leaving
        // the block removes the temporary file.
        EXPECT_TRUE(out.write("half", 4));
    }
    EXPECT_EQ(readText(tmp / "Profile.con"), "old");
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"Profile.con"});

    // Two writers of one target at once each get a temporary file of their own.
    WholeFileWriter first, second;
    ASSERT_EQ(first.begin(tmp / "Profile.con"), 0);
    ASSERT_EQ(second.begin(tmp / "Profile.con"), 0);
    EXPECT_NE(first.getTemporaryPath(), second.getTemporaryPath());
    EXPECT_TRUE(first.write("one", 3) && second.write("two", 3));
    // Both commits succeed and the last one decides the content. Neither writer has been destroyed
    // at the final check, so the commits themselves must have used up the temporary files.
    EXPECT_EQ(first.commit(true), 0);
    EXPECT_EQ(second.commit(true), 0);
    EXPECT_EQ(readText(tmp / "Profile.con"), "two");
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"Profile.con"});
}
} // namespace
