/*
 * Exercises the disk file system on real files in a temporary directory that serves as its base.
 * Game paths with either separator, in any case and with optional prefixes go in, and the helper
 * tmp looks at the same files directly to confirm the outcome. Streams come back as raw pointers
 * that the caller has to release. Asynchronous transfers and directory watches are reached through
 * queryInterfaceAs, and changes are reported to a listener during calls of update, which is why
 * the watch test polls.
 */
#include "IoTestSupport.h"

#include "io/BufferedStream.h"
#include "io/Win32FileSystem.h"

#include "foundation/LoadCounter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace iotest;

namespace
{
class Win32FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        fs.reset(makeDiskFileSystem(tmp.path()));
        ASSERT_TRUE(fs);
    }

    // Reads the stream in one call and releases it, so the caller must not use the pointer
    // afterwards. The text is cut to the number of bytes read, and a failed open shows up as
    // "<null>" in the comparison instead of a crash.
    std::string readAll(Stream* s)
    {
        if (!s) return "<null>";
        std::string text(s->getSize(), '\0');
        u32 n = s->read(text.data(), u32(text.size()));
        text.resize(n);
        s->release();
        return text;
    }

    // Declared before the file system, so the directory is still there while the file system is
    // being destroyed.
    TempDir tmp;
    RefPtr<Win32FileSystem> fs;
};

struct ResolveCase
{
    const char* path;
    const char* expected; // with "<base>" and "<temp>" standing for the directories
};

TEST_F(Win32FileSystemTest, GamePathsResolveToMachinePaths)
{
    // Most paths land below the base, with or without a leading separator. A drive letter is
    // dropped and the rest counts from the root of the machine. "tmp:" is not a known prefix, so
    // it stays in the path as an ordinary directory name, unlike "temp:".
    const ResolveCase cases[] = {
        {"a\\b.dat", "<base>/a/b.dat"},
        {"a/b.dat", "<base>/a/b.dat"},
        {"/loadcounter.dat", "<base>/loadcounter.dat"},
        {"\\x\\y.con", "<base>/x/y.con"},
        {"temp:\\a\\b.dat", "<temp>/a/b.dat"},
        {"TEMP:/a.dat", "<temp>/a.dat"},
        {"pers:\\p.dat", "<base>/p.dat"}, // personal directory unset: relative
        {"user:\\a.dat", "<base>/a.dat"}, // user directory unset: relative
        {"C:\\x.txt", "/x.txt"},
        {"C:/x.txt", "/x.txt"},
        {"tmp:\\x", "<base>/tmp:/x"},
    };
    fs->setTempDirectory("/var/tmp/kv");
    for (const auto& c : cases)
    {
        std::string expected = c.expected;
        // Both placeholders are six characters long, so substr(6) keeps the part from the slash
        // on: "<base>/a/b.dat" becomes the directory followed by /a/b.dat.
        if (expected.rfind("<base>", 0) == 0) expected = tmp.path() + expected.substr(6);
        if (expected.rfind("<temp>", 0) == 0) expected = "/var/tmp/kv" + expected.substr(6);
        EXPECT_EQ(fs->resolvePath(c.path), expected) << c.path;
    }
    // Without a base the result is relative, and a leading slash is dropped, so the path does not
    // turn into one from the root of the machine.
    fs->setBaseDirectory("");
    EXPECT_EQ(fs->resolvePath("a\\b.dat"), "a/b.dat");
    EXPECT_EQ(fs->resolvePath("/a.dat"), "a.dat");
}

TEST_F(Win32FileSystemTest, FindsPathsWithoutRegardToCaseAndWithEitherSeparator)
{
    tmp.write("Data/Levels/Harbour/Init.con", "init");
    EXPECT_EQ(readAll(fs->open("data\\levels\\HARBOUR\\init.CON", OpenExisting, Read, 0)), "init");
    EXPECT_TRUE(fs->exists("DATA/Levels/harbour/INIT.con"));
    EXPECT_TRUE(fs->exists("data/levels"));
    EXPECT_FALSE(fs->exists("data/levels/none.con"));
    EXPECT_FALSE(fs->exists(""));
    FileInfo info;
    ASSERT_TRUE(fs->getFileInfo("data/LEVELS/harbour/init.con", info));
    // The name is only the last part of the path and is spelled as on the disk, not as it was
    // asked for.
    EXPECT_EQ(info.name, "Init.con");
    EXPECT_EQ(info.size, 4u);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_NE(info.lastWriteTime.value(), 0u);
}

TEST_F(Win32FileSystemTest, CreatingAFileMakesItsDirectoriesAndReusesExistingOnesOfAnyCase)
{
    // Creates "Settings" with a capital letter. The open below asks for "settings" and has to use
    // this directory instead of making a second one beside it.
    tmp.write("Settings/keep.con", "");
    Stream* s = fs->open("settings\\Profiles\\Default\\Profile.con", CreateAlways, Write, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->write("abc", 3), 3u);
    // The stream is released before the file is read back, so nothing written can still be held by
    // it.
    s->release();
    EXPECT_EQ(tmp.read("Settings/Profiles/Default/Profile.con"), "abc");
}

TEST_F(Win32FileSystemTest, PlainReadsComeBackBuffered)
{
    tmp.write("a.dat", "0123456789");
    struct Case
    {
        u32 creation, access, flags;
        // True for one combination only: an existing file, opened for reading alone and without
        // flags. Either flag, write access or another creation mode gives a plain stream.
        bool buffered;
    } cases[] = {{OpenExisting, Read, 0, true},
                 {OpenExisting, Read, OpenUnbuffered, false},
                 {OpenExisting, Read, OpenAsync, false},
                 {OpenExisting, ReadWrite, 0, false},
                 {OpenAlways, Read, 0, false}};
    for (const auto& c : cases)
    {
        Stream* s = fs->open("a.dat", c.creation, c.access, c.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(queryInterfaceAs<BufferedStream>(s) != nullptr, c.buffered);
        // readAll also releases the stream, so each case gives back what it opened. All five read
        // the same bytes, OpenAlways included, which leaves an existing file as it is.
        EXPECT_EQ(readAll(s), "0123456789");
    }
}

TEST_F(Win32FileSystemTest, OpenParametersAreChecked)
{
    tmp.write("a.dat", "x");
    // 4 as creation mode and 3 as access are values the file system does not accept; the file
    // exists, so nothing else stands in the way of these two opens.
    EXPECT_EQ(fs->open("a.dat", 4, Read, 0), nullptr);
    EXPECT_EQ(fs->open("a.dat", OpenExisting, 3, 0), nullptr);
    EXPECT_EQ(fs->open("none.dat", OpenExisting, Read, 0), nullptr);
    EXPECT_EQ(fs->open("a.dat", CreateNew, Write, 0), nullptr);
    Stream* s = fs->open("b.dat", CreateNew, Write, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->canRead());
    EXPECT_TRUE(s->canWrite());
    char c;
    // Access that was not asked for fails softly: the read answers 0 bytes, as the write further
    // down does on a stream opened for reading.
    EXPECT_EQ(s->read(&c, 1), 0u);
    s->release();
    // CreateAlways empties an existing file even when only read access is asked for, so the "x" is
    // gone.
    s = fs->open("a.dat", CreateAlways, Read, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSize(), 0u);
    EXPECT_EQ(s->write("x", 1), 0u);
    s->release();
}

TEST_F(Win32FileSystemTest, OnlyRegularFilesOpen)
{
    ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
    // A pipe without a writer would block a read open; it is refused instead.
    EXPECT_EQ(fs->open("pipe", OpenExisting, Read, 0), nullptr);
    // Refused for writing as well, so neither direction can hang on the pipe.
    EXPECT_EQ(fs->open("pipe", OpenExisting, Write, 0), nullptr);
    tmp.write("dir/x", "");
    // "dir" exists, but a directory does not open as a stream.
    EXPECT_EQ(fs->open("dir", OpenExisting, Read, 0), nullptr);
}

TEST_F(Win32FileSystemTest, StreamSeeksAndReportsPositions)
{
    tmp.write("a.dat", "0123456789");
    Stream* s = fs->open("a.dat", OpenExisting, Read, OpenUnbuffered);
    ASSERT_NE(s, nullptr);
    // Origin 0 counts from the start and 2 from the end. The positions run 4, then 6 after the
    // skip, 7 after reading '6', 9 by the seek to one before the end, and 10 after reading '9'.
    EXPECT_TRUE(s->seek(0, 4));
    EXPECT_EQ(s->getPosition(), 4u);
    EXPECT_EQ(s->bytesLeft(), 6u);
    EXPECT_TRUE(s->skip(2));
    char c;
    s->read(&c, 1);
    EXPECT_EQ(c, '6');
    EXPECT_TRUE(s->seek(2, -1));
    s->read(&c, 1);
    EXPECT_EQ(c, '9');
    // A position before the start is refused and the old one kept, so the next seek counts from 10
    // and 10 - 3 gives 7.
    EXPECT_FALSE(s->seek(0, -1));
    EXPECT_EQ(s->getPosition(), 10u);
    EXPECT_TRUE(s->seek(7, -3)); // unknown origins count from the current position
    EXPECT_EQ(s->getPosition(), 7u);
    s->release();
}

TEST_F(Win32FileSystemTest, CloneHasItsOwnPositionAndSurvivesADeletedFile)
{
    tmp.write("a.dat", "abcdef");
    Stream* s = fs->open("a.dat", OpenExisting, Read, OpenUnbuffered);
    ASSERT_NE(s, nullptr);
    // The original stands at 3, yet its clone starts at 0 and reads "abc".
    s->seek(0, 3);
    BasicStream* c = s->clone();
    ASSERT_NE(c, nullptr);
    char buffer[3];
    EXPECT_EQ(c->read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    c->release();

    ASSERT_TRUE(fs->remove("a.dat"));
    // Cloning after the file was removed still gives an object that has to be released, but its
    // reads answer 0 bytes. A caller therefore cannot take a non-null clone as proof that there is
    // data.
    c = s->clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->read(buffer, 3), 0u);
    c->release();
    s->release();
}

TEST_F(Win32FileSystemTest, ReadFileReadsAtMostMaxSize)
{
    tmp.write("a.dat", "0123456789");
    char buffer[16] = {};
    // 99 is a value the call must replace: n is set on success and becomes 0 when the file is
    // missing.
    u32 n = 99;
    // The limit cuts the read without making it a failure: 4 of 10 bytes still answer true. With
    // room for 16, the count is the file's own 10.
    EXPECT_TRUE(fs->readFile("A.DAT", buffer, 4, &n));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_TRUE(fs->readFile("a.dat", buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 10u);
    n = 99;
    EXPECT_FALSE(fs->readFile("none.dat", buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 0u);
}

TEST_F(Win32FileSystemTest, WriteFileCreatesDirectoriesAndHonoursOverwrite)
{
    EXPECT_TRUE(fs->writeFile("Cache\\sub\\a.dat", "abc", 3, false));
    EXPECT_EQ(tmp.read("Cache/sub/a.dat"), "abc");
    // The path matches the existing file in spite of its case, so without the overwrite flag the
    // write fails and the old content stays.
    EXPECT_FALSE(fs->writeFile("cache/SUB/a.dat", "xy", 2, false));
    EXPECT_EQ(tmp.read("Cache/sub/a.dat"), "abc");
    EXPECT_TRUE(fs->writeFile("cache/SUB/a.dat", "xy", 2, true));
    // The shorter text replaces the whole content: "xy" remains, not "xyc".
    EXPECT_EQ(tmp.read("Cache/sub/a.dat"), "xy");
    // An empty write creates or truncates the file and succeeds.
    EXPECT_TRUE(fs->writeFile("Cache/sub/a.dat", "", 0, true));
    EXPECT_TRUE(tmp.exists("Cache/sub/a.dat"));
    EXPECT_EQ(tmp.read("Cache/sub/a.dat"), "");
    // With a length of 0 the data pointer may be null, and the file is created all the same.
    EXPECT_TRUE(fs->writeFile("empty.dat", nullptr, 0, false));
    EXPECT_TRUE(tmp.exists("empty.dat"));
}

TEST_F(Win32FileSystemTest, MoveNeverReplacesItsTarget)
{
    tmp.write("a.dat", "a");
    tmp.write("b.dat", "b");
    // "B.dat" meets the existing b.dat because names are compared without regard to case. The
    // refused move leaves both files as they were.
    EXPECT_FALSE(fs->move("a.dat", "B.dat"));
    EXPECT_EQ(tmp.read("b.dat"), "b");
    EXPECT_TRUE(tmp.exists("a.dat"));
    EXPECT_TRUE(fs->move("A.DAT", "c.dat"));
    EXPECT_FALSE(tmp.exists("a.dat"));
    EXPECT_EQ(tmp.read("c.dat"), "a");
    EXPECT_FALSE(fs->move("none.dat", "d.dat"));
    tmp.write("dir/x", "x");
    // Directories move too, along with what they hold.
    EXPECT_TRUE(fs->move("dir", "dir2"));
    EXPECT_EQ(tmp.read("dir2/x"), "x");
}

TEST_F(Win32FileSystemTest, CopyHonoursFailIfExists)
{
    tmp.write("a.dat", "aaa");
    tmp.write("b.dat", "b");
    // The last argument is failIfExists: true protects the target, false replaces its whole
    // content.
    EXPECT_FALSE(fs->copy("a.dat", "b.dat", true));
    EXPECT_EQ(tmp.read("b.dat"), "b");
    EXPECT_TRUE(fs->copy("a.dat", "b.dat", false));
    EXPECT_EQ(tmp.read("b.dat"), "aaa");
    EXPECT_TRUE(fs->copy("A.dat", "c.dat", true));
    EXPECT_EQ(tmp.read("c.dat"), "aaa");
    EXPECT_FALSE(fs->copy("none.dat", "d.dat", false));
    // Both names mean the same file, so the copy is refused even though replacing is allowed, and
    // the content survives.
    EXPECT_FALSE(fs->copy("c.dat", "C.DAT", false));
    EXPECT_EQ(tmp.read("c.dat"), "aaa");
}

TEST_F(Win32FileSystemTest, RemoveDeletesFilesOnly)
{
    tmp.write("a.dat", "a");
    tmp.write("dir/x", "x");
    EXPECT_TRUE(fs->remove("A.dat"));
    EXPECT_FALSE(tmp.exists("a.dat"));
    EXPECT_FALSE(fs->remove("a.dat"));
    // The directory exists, so this is a refusal and not a missing name.
    EXPECT_FALSE(fs->remove("dir"));
}

TEST_F(Win32FileSystemTest, RecursiveListingNamesSubEntriesWithBackslashesInCaseInsensitiveOrder)
{
    tmp.write("root/sub/b.txt", "bb");
    tmp.write("root/a.txt", "a");
    tmp.write("root/C.txt", "c");
    tmp.write("root/.hidden", "h");
    std::list<FileInfo> out{FileInfo{}};
    out.front().name = "before";
    // Entries are added behind those already in the list, and the answer is the size of the whole
    // list: "before" and four found ones make 5. The file .hidden is left out.
    EXPECT_EQ(fs->list("ROOT", true, out), 5u);
    std::vector<std::string> names;
    for (const auto& f : out)
        names.push_back(f.name);
    // Without regard to case, a.txt comes before C.txt; by plain character codes the capital would
    // come first. A directory is followed by its own entries.
    EXPECT_EQ(names, (std::vector<std::string>{"before", "a.txt", "C.txt", "sub", "sub\\b.txt"}));
    auto sub = std::next(out.begin(), 3);
    EXPECT_TRUE(sub->isDirectory);
    EXPECT_EQ(std::next(sub)->size, 2u);

    out.clear();
    // A trailing separator is accepted. Without recursion the directory sub is still listed, but
    // not what it holds: a.txt, C.txt and sub make 3.
    EXPECT_EQ(fs->list("root\\", false, out), 3u);
    out.clear();
    EXPECT_EQ(fs->list("none", true, out), 0u);
}

TEST_F(Win32FileSystemTest, FailedFileInfoClearsTheRecord)
{
    FileInfo info;
    // The fields are filled beforehand so that old values would be noticed: a failed call resets
    // the record instead of leaving it alone.
    info.name = "x";
    info.isDirectory = true;
    info.size = 5;
    info.lastWriteTime = FileTime::from(123);
    EXPECT_FALSE(fs->getFileInfo("none.dat", info));
    EXPECT_TRUE(info.name.empty());
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.lastWriteTime.value(), 0u);
    EXPECT_EQ(info.creationTime.value(), 0u);
}

TEST_F(Win32FileSystemTest, ExistsAcceptsPatterns)
{
    tmp.write("Levels/Harbour.con", "");
    // A pattern is compared without regard to case, and one match is enough for true.
    EXPECT_TRUE(fs->exists("levels/*.CON"));
    EXPECT_TRUE(fs->exists("levels/*.*"));
    EXPECT_FALSE(fs->exists("levels/*.tya"));
}

TEST_F(Win32FileSystemTest, FullPathIsAbsolute)
{
    tmp.write("Data/x.con", "");
    // No directory "sub" is ever made, so "sub\.." has to be resolved in the text, not by walking
    // the disk. The string is replaced in place and takes on the spelling of the disk.
    std::string path = "data\\sub\\..\\X.con";
    ASSERT_TRUE(fs->getFullPath(path));
    EXPECT_EQ(path, tmp.path() + "/Data/x.con");
}

TEST_F(Win32FileSystemTest, AsyncTransfersAboveTheLimitRunOnTheWorker)
{
    std::string bytes = patternBytes(4096);
    tmp.write("a.dat", bytes);
    Stream* s = fs->open("a.dat", OpenExisting, Read, OpenAsync);
    ASSERT_NE(s, nullptr);
    AsyncStream* as = queryInterfaceAs<AsyncStream>(s);
    ASSERT_NE(as, nullptr);
    // Puts the stream at an odd place, so the check in the loop would notice a transfer that moved
    // it. The requests carry their own offset, 10.
    s->seek(0, 7);

    // 500 bytes is the last size done at once and 501 the first that goes to the worker. The
    // largest read ends at 10 + 4000 = 4010, still inside the 4096 bytes.
    for (u32 size : {1u, 500u, 501u, 4000u})
    {
        std::string buffer(size, '\0');
        AsyncRequest* r = as->readAsync(buffer.data(), 10, size);
        ASSERT_NE(r, nullptr) << size;
        if (size <= 500)
        {
            EXPECT_TRUE(r->isDone());
            EXPECT_FALSE(r->wait(0)); // completed at once: nothing to wait on
        }
        else
            EXPECT_TRUE(r->wait(10000));
        // finishRead gives the number of bytes transferred and comes before the release, as it
        // needs the request.
        EXPECT_EQ(as->finishRead(r), size);
        r->release();
        EXPECT_EQ(buffer, bytes.substr(10, size));
        EXPECT_EQ(s->getPosition(), 7u) << "the position never moves";
    }
    EXPECT_EQ(as->readAsync(nullptr, 0, 0), nullptr);
    s->release();
}

TEST_F(Win32FileSystemTest, AsyncWritesNeedAReadableAsyncStream)
{
    // Write access never gets an overlapped handle: asynchronous writes are refused.
    Stream* w = fs->open("w.dat", CreateAlways, Write, OpenAsync);
    ASSERT_NE(w, nullptr);
    // The stream opens and offers the interface, so a caller learns of the refusal only from the
    // null request.
    EXPECT_EQ(queryInterfaceAs<AsyncStream>(w)->writeAsync("abc", 0, 3), nullptr);
    w->release();

    Stream* rw = fs->open("rw.dat", CreateAlways, ReadWrite, OpenAsync);
    ASSERT_NE(rw, nullptr);
    AsyncStream* as = queryInterfaceAs<AsyncStream>(rw);
    // The file is empty and the write starts at offset 2, so the two bytes before it are filled
    // with zeros.
    AsyncRequest* r = as->writeAsync("abc", 2, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(as->finishWrite(r), 3u);
    r->release();
    rw->release();
    EXPECT_EQ(tmp.read("rw.dat"), std::string("\0\0abc", 5));

    // Without the async flag the transfer is done at once and keeps the position.
    Stream* sync = fs->open("rw.dat", OpenExisting, ReadWrite, 0);
    ASSERT_NE(sync, nullptr);
    as = queryInterfaceAs<AsyncStream>(sync);
    // Replaces the first byte only. The other four stay, which gives "Z", a zero byte and "abc".
    r = as->writeAsync("Z", 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(as->finishWrite(r), 1u);
    r->release();
    EXPECT_EQ(sync->getPosition(), 0u);
    sync->release();
    EXPECT_EQ(tmp.read("rw.dat"), std::string("Z\0abc", 5));
}

TEST_F(Win32FileSystemTest, ReadsFeedTheLoadCounter)
{
    tmp.write("a.dat", "0123456789");
    // The counter is shared by the whole process, so it is reset before counting and again at the
    // end.
    LoadCounter::reset();
    static int redraws = 0;
    // The variable is static so that the lambda can use it without a capture, and it therefore has
    // to be set to 0 for each run of the test.
    redraws = 0;
    LoadCounter::instance().redrawCallback = [] { ++redraws; };
    Stream* s = fs->open("a.dat", OpenExisting, Read, OpenUnbuffered);
    ASSERT_NE(s, nullptr);
    char buffer[4];
    s->read(buffer, 4);
    s->read(buffer, 4);
    s->release();
    EXPECT_EQ(LoadCounter::instance().byteCount, 8u);
    EXPECT_EQ(LoadCounter::instance().openCount, 1u);
    // One redraw for each of the two reads of 4 bytes; the open causes none.
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(LoadCounter::instance().currentFile, tmp / "a.dat");
    // The callback is taken out so that reads in later tests no longer call it.
    LoadCounter::instance().redrawCallback = nullptr;
    LoadCounter::reset();
}

class RecordingListener final : public RefCounted<DirectoryChangeListener>
{
public:
    IBase* queryInterface(u32 id) override
    {
        // Answers the plain pointer without taking a reference, so the reference counts checked at
        // the end of the watch test are not changed by a query.
        return (id == IBase::IID || id == DirectoryChangeListener::IID) ? this : nullptr;
    }
    void onDirectoryChanged(const std::string& directory, bool recursive, u32 filter) override
    {
        // Keeps the arguments as they came, so a test can compare them with what it passed to
        // watch.
        calls.push_back({directory, recursive, filter});
    }
    struct Call
    {
        std::string directory;
        bool recursive;
        u32 filter;
    };
    std::vector<Call> calls;
};

// Gives the kernel's notification a moment to arrive; true once the listener was called.
bool pollUntil(FileSystem* fs, RecordingListener* l, size_t calls)
{
    // At most 200 rounds with 5 milliseconds of sleep, so a notice that does not come costs about
    // a second. The loop ends as soon as enough calls are recorded.
    for (int i = 0; i < 200 && l->calls.size() < calls; ++i)
    {
        fs->update();
        if (l->calls.size() < calls) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return l->calls.size() >= calls;
}

// Why the machine cannot give `count` more kernel watches of the directory (each watch of the
// file system is an inotify instance of its own, and the instances and watches a user may hold
// at once are limited machine-wide: /proc/sys/fs/inotify/max_user_instances and
// max_user_watches, shared by every program the user runs); empty when it can.
std::string inotifyShortage(const std::string& directory, int count)
{
    std::vector<int> instances;
    std::string why;
    for (int i = 0; i < count && why.empty(); ++i)
    {
        const int fd = ::inotify_init1(IN_CLOEXEC);
        if (fd < 0)
        {
            why = std::string("no free inotify instance: ") + std::strerror(errno);
            break;
        }
        // The instances are kept open until the loop is done. Closing each at once would only show
        // that one is free, not that count of them are free together.
        instances.push_back(fd);
        if (::inotify_add_watch(fd, directory.c_str(), IN_MODIFY) < 0)
            why = std::string("no free inotify watch: ") + std::strerror(errno);
    }
    for (int fd : instances)
        ::close(fd);
    return why;
}

// The watches depend on the machine's free inotify instances and watches, which the other
// programs of the user (a test run's many programs among them) use too: when a watch is
// refused while the machine has none to give, the case is skipped with the reason, after the
// refusals that need none are checked.
TEST_F(Win32FileSystemTest, WatchedDirectoriesReportChangesFromUpdate)
{
    tmp.write("Levels/a.con", "1");
    tmp.write("Levels/Deep/b.con", "1");
    DirectoryWatcher* watcher = queryInterfaceAs<DirectoryWatcher>(fs.get());
    ASSERT_NE(watcher, nullptr);
    RefPtr<RecordingListener> flat(new RecordingListener), deep(new RecordingListener);
    // The two calls are joined with &&, so the second watch is not tried when the first was
    // refused.
    const bool watched = watcher->watch(flat.get(), "levels", false, 0x10 | 0x100) &&
                         watcher->watch(deep.get(), "LEVELS\\", true, ChangeLastWrite);
    // Refused for reasons of their own, a missing directory and an empty filter, so these checks
    // hold on a machine without free watches too.
    EXPECT_FALSE(watcher->watch(flat.get(), "none", false, ChangeLastWrite));
    EXPECT_FALSE(watcher->watch(flat.get(), "levels", false, 0));
    if (!watched)
    {
        // Measured before the unwatch calls, so a watch already granted still takes up its share
        // and the figure reflects the moment of the refusal.
        const std::string shortage = inotifyShortage(tmp.path() + "/Levels", 3);
        watcher->unwatch(flat.get());
        watcher->unwatch(deep.get());
        if (!shortage.empty()) GTEST_SKIP() << "the machine lends no watch: " << shortage;
        FAIL() << "a watch was refused while the machine has watches to give";
    }
    // Nothing has changed since the watch began, so an update must not call the listener; the
    // files written earlier do not count.
    fs->update();
    EXPECT_TRUE(flat->calls.empty());

    tmp.write("Levels/Deep/b.con", "22");
    ASSERT_TRUE(pollUntil(fs.get(), deep.get(), 1));
    // The listener gets the directory as it was spelled in the call to watch, trailing backslash
    // included, not as on the disk and without the name of the changed file.
    EXPECT_EQ(deep->calls[0].directory, "LEVELS\\");
    EXPECT_TRUE(deep->calls[0].recursive);
    fs->update();
    EXPECT_TRUE(flat->calls.empty()) << "a change below is not seen by a flat watch";

    tmp.write("Levels/a.con", "22");
    ASSERT_TRUE(pollUntil(fs.get(), flat.get(), 1));
    EXPECT_EQ(flat->calls[0].directory, "levels");
    EXPECT_EQ(flat->calls[0].filter, 0x110u); // kept unchanged

    watcher->unwatch(flat.get());
    watcher->unwatch(deep.get());
    // The file system held a reference while watching. After unwatch only the test's own pointer
    // is left, so a count above 1 would mean a listener that is still held.
    EXPECT_EQ(flat->getRefCount(), 1u);
    EXPECT_EQ(deep->getRefCount(), 1u);
}
} // namespace
