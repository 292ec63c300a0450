#include "platform/win32/Files.h"
#include "platform/win32/AsyncFileIo.h"
#include "platform/win32/FileWatch.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace platform::win32;

namespace
{
class FilesTest : public ::testing::Test
{
protected:
    std::string at(const std::string& rel) const { return tmp / rel; }
    void write(const std::string& rel, const std::string& bytes) const { tmp.write(rel, bytes); }
    std::string read(const std::string& rel) const { return tmp.read(rel); }

    testsupport::TempDir tmp{"kvfiles"};
};

TEST_F(FilesTest, FindsPathsWithoutRegardToCase)
{
    write("Data/Levels/Init.con", "x");
    struct Case
    {
        const char* asked;
        const char* found;
    } cases[] = {
        {"Data/Levels/Init.con", "Data/Levels/Init.con"},
        {"data/LEVELS/init.CON", "Data/Levels/Init.con"},
        {"data/levels/new.con", "Data/Levels/new.con"}, // the missing name stays as written
        {"data/none/Init.con", "Data/none/Init.con"},   // so does everything after it
        {"data/levels/", "Data/Levels/"},
        {"data//levels/./init.con", "Data//Levels/./Init.con"},
        {"Data/Levels/INIT.CON", "Data/Levels/Init.con"}, // only the last name differs
        {"Data/Levels/None.con", "Data/Levels/None.con"},
        {"Data//Levels/./INIT.con", "Data//Levels/./Init.con"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findPathNoCase(at(c.asked)), at(c.found)) << c.asked;
    EXPECT_EQ(findPathNoCase(""), "");
}

// A folder unchanged for a while is read once for many look-ups; a name made in it or taken
// from it afterwards is seen by the next look-up all the same. Here every folder counts as
// settled, and each change waits until the file system's clock has moved past the folder's
// last change (as it has for a folder that settled for real).
TEST_F(FilesTest, FolderChangesAreSeenAfterLookUpsInASettledFolder)
{
    struct Restore
    {
        long seconds = setSettledFolderSeconds(0);
        ~Restore() { setSettledFolderSeconds(seconds); }
    } restore;
    const auto changeTime = [](const std::string& path)
    {
        struct stat st{};
        ::stat(path.c_str(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const auto pastLastChange = [&]
    {
        const auto last = changeTime(at("Old"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (changeTime(at("tick")) <= last && std::chrono::steady_clock::now() < deadline)
            write("tick", "t");
        ASSERT_GT(changeTime(at("tick")), last);
    };
    write("Old/Keep.tga", "x");
    EXPECT_EQ(findPathNoCase(at("old/KEEP.TGA")), at("Old/Keep.tga"));
    EXPECT_EQ(findPathNoCase(at("old/NEW.TGA")), at("Old/NEW.TGA"));

    pastLastChange();
    write("Old/New.tga", "y");
    EXPECT_EQ(findPathNoCase(at("old/NEW.TGA")), at("Old/New.tga")) << "made after the folder was read";

    pastLastChange();
    std::filesystem::remove(at("Old/New.tga"));
    EXPECT_EQ(findPathNoCase(at("old/NEW.TGA")), at("Old/NEW.TGA")) << "taken away after the folder was read";

    pastLastChange();
    std::filesystem::rename(at("Old/Keep.tga"), at("Old/kept.tga"));
    EXPECT_EQ(findPathNoCase(at("old/KEEP.TGA")), at("Old/KEEP.TGA")) << "renamed after the folder was read";
    EXPECT_EQ(findPathNoCase(at("old/KEPT.TGA")), at("Old/kept.tga"));
}

TEST_F(FilesTest, DispositionsFollowTheWindowsMeaning)
{
    File f;
    EXPECT_EQ(f.open(at("a"), Disposition::OpenExisting, Access::Read), ENOENT);
    EXPECT_EQ(f.open(at("a"), Disposition::CreateNew, Access::Write), 0);
    EXPECT_EQ(f.write("hello", 5), 5);
    f.close();
    EXPECT_EQ(f.open(at("a"), Disposition::CreateNew, Access::Write), EEXIST);
    EXPECT_EQ(f.open(at("a"), Disposition::OpenAlways, Access::ReadWrite), 0);
    EXPECT_EQ(f.size(), 5);
    EXPECT_TRUE(f.seek(0, 2));
    EXPECT_EQ(f.write("!", 1), 1);
    f.close();
    EXPECT_EQ(read("a"), "hello!");
    EXPECT_EQ(f.open(at("a"), Disposition::CreateAlways, Access::Read), 0);
    EXPECT_EQ(f.size(), 0);
    EXPECT_EQ(f.open(tmp.path(), Disposition::OpenExisting, Access::Read), EISDIR);
    EXPECT_FALSE(f.isOpen());
}

TEST_F(FilesTest, ListingIsSortedAndLeavesOutDots)
{
    write("d/b", "bb");
    write("d/a", "a");
    write("d/sub/c", "c");
    std::vector<DirEntry> entries;
    ASSERT_EQ(listDirectory(at("D"), entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_GT(entries[0].lastWriteTime, toFileTime(1600000000, 0));
    EXPECT_EQ(listDirectory(at("none"), entries), ENOENT);

    DirEntry e;
    EXPECT_EQ(findFirst(at("d/*"), e), 0);
    EXPECT_EQ(e.name, "a");
    EXPECT_EQ(findFirst(at("D/S*"), e), 0);
    EXPECT_EQ(e.name, "sub");
    EXPECT_EQ(findFirst(at("d/*.x"), e), ENOENT);
}

TEST_F(FilesTest, FileTimesCountFrom1601)
{
    EXPECT_EQ(toFileTime(0, 0), 116444736000000000ull);
    EXPECT_EQ(toFileTime(1, 500), 116444736010000005ull);
    EXPECT_EQ(toFileTime(-11644473601LL, 0), 0u);
}

TEST_F(FilesTest, MovesNeverReplaceAndCopiesKeepTheWriteTime)
{
    write("a", "a");
    write("b", "b");
    EXPECT_EQ(moveNoReplace(at("a"), at("B")), EEXIST);
    EXPECT_EQ(read("b"), "b");
    EXPECT_EQ(moveNoReplace(at("A"), at("c")), 0);
    EXPECT_EQ(read("c"), "a");

    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("c").c_str(), old, 0), 0);
    EXPECT_EQ(copyFile(at("c"), at("b"), true), EEXIST);
    EXPECT_EQ(copyFile(at("C"), at("b"), false), 0);
    EXPECT_EQ(read("b"), "a");
    DirEntry e;
    ASSERT_EQ(findFirst(at("b"), e), 0);
    EXPECT_EQ(e.lastWriteTime, toFileTime(1000000000, 0));
    EXPECT_EQ(copyFile(at("b"), at("B"), false), EINVAL) << "a copy onto itself would empty the file";
    EXPECT_EQ(read("b"), "a");
    EXPECT_EQ(removeFile(at("B")), 0);
    EXPECT_EQ(removeFile(at("b")), ENOENT);
}

TEST_F(FilesTest, CreateDirectoriesReusesExistingOnesOfAnyCase)
{
    write("Cache/x", "");
    EXPECT_EQ(createDirectories(at("cache/Sub/Deeper")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(at("Cache/Sub/Deeper")));
    EXPECT_FALSE(std::filesystem::exists(at("cache")));
    EXPECT_EQ(createDirectories(at("Cache/x/y")), ENOTDIR);
}

TEST_F(FilesTest, FullPathFoldsDots)
{
    EXPECT_EQ(fullPathName("a/./b/../c", "/base"), "/base/a/c");
    EXPECT_EQ(fullPathName("/x/../../y/", "/base"), "/y/");
    EXPECT_EQ(fullPathName("..", "/"), "/");
}

TEST_F(FilesTest, AsyncTransfersCompleteOnTheWorker)
{
    write("a", std::string(100000, 'q'));
    File f;
    ASSERT_EQ(f.open(at("a"), Disposition::OpenExisting, Access::ReadWrite), 0);
    std::string buffer(50000, '\0');
    auto t = AsyncFileIo::startRead(f.descriptor(), buffer.data(), buffer.size(), 60000);
    ASSERT_TRUE(t);
    f.close(); // the transfer has its own descriptor
    EXPECT_TRUE(t->wait(10000));
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(t->result(), 40000);
    EXPECT_EQ(buffer.substr(0, 40000), std::string(40000, 'q'));

    ASSERT_EQ(f.open(at("a"), Disposition::OpenExisting, Access::ReadWrite), 0);
    auto w = AsyncFileIo::startWrite(f.descriptor(), "xyz", 3, 1);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->wait(10000));
    EXPECT_EQ(w->result(), 3);
    EXPECT_EQ(read("a").substr(0, 5), "qxyzq");
    EXPECT_EQ(AsyncFileIo::startRead(-1, buffer.data(), 1, 0), nullptr);
}

bool signalledWithin(DirectoryWatch& w)
{
    for (int i = 0; i < 200; ++i)
    {
        if (w.isSignalled()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(FilesTest, DirectoryWatchSignalsUntilRearmed)
{
    write("w/a", "1");
    DirectoryWatch flat, deep;
    EXPECT_EQ(flat.start(at("none"), false, ChangeLastWrite), ENOENT);
    EXPECT_EQ(flat.start(at("w"), false, 0x100), EINVAL);
    ASSERT_EQ(flat.start(at("W"), false, ChangeLastWrite), 0);
    ASSERT_EQ(deep.start(at("w"), true, ChangeFileName), 0);
    EXPECT_FALSE(flat.isSignalled());

    write("w/a", "22");
    EXPECT_TRUE(signalledWithin(flat));
    EXPECT_TRUE(flat.isSignalled()) << "stays signalled until rearmed";
    flat.rearm();
    EXPECT_FALSE(flat.isSignalled());

    // A directory made after the start is watched too when recursive.
    std::filesystem::create_directory(at("w/new"));
    EXPECT_TRUE(signalledWithin(deep));
    deep.rearm();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    deep.isSignalled();
    deep.rearm();
    write("w/new/file", "x");
    EXPECT_TRUE(signalledWithin(deep));
}
} // namespace
