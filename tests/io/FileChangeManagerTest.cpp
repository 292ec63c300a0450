// The file-change manager over the local-disk file system: directory watches, the settle
// delay (on a clock the test moves by hand), which files are reported, and the watch lists.
#include "IoTestSupport.h"

#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace iotest;

namespace
{
// The simulated time in seconds, shared by both fixtures. Each SetUp sets it anew (100.0 or 10.0),
// so no test depends on the time another one left behind.
double gNow = 0;
double testClock()
{
    return gNow;
}

// Records every report; can add or drop a watch from inside its call.
class RecordingClient final : public RefCounted<FileChangeClient>
{
public:
    IBase* queryInterface(u32 id) override { return id == IBase::IID ? this : nullptr; }
    void onFileChanged(const std::string& path, u32 userValue) override
    {
        reports.emplace_back(path, userValue);
        // The report is recorded before the callback runs, so a callback that drops the watch
        // cannot lose the report.
        if (onReport) onReport(path);
    }

    std::vector<std::pair<std::string, u32>> reports;
    std::function<void(const std::string&)> onReport;
};

class FileChangeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        installDiskFileManager(tmp.path());
        changes.reset(classRegistry().create<FileChangeManager>(FileChangeManager::ClassId));
        ASSERT_TRUE(changes.get());
        changes->setClock(&testClock);
        changes->setEnabled(true);
        gNow = 100.0;
        tmp.write("levels/a.con", "one");
        tmp.write("levels/b.con", "one");
        tmp.write("other/c.con", "one");
        // The new client starts with one reference, which the fixture owns through a plain pointer
        // and gives back in TearDown. The tests read the count to see how many watch records hold
        // the client.
        client = new RecordingClient;
    }
    void TearDown() override
    {
        // Each watch record holds a reference to the client, so the records go first. The release
        // after it then gives back the last reference, and no record is left that could call a
        // deleted client.
        changes->removeWatches(client);
        client->release();
        changes.reset();
        setFileManager(nullptr); // the root lets go of the manager's listener
    }

    // Rewrites a file and gives it a last-write time of its own, so that the change is
    // seen whatever the file system's time resolution.
    void rewrite(const std::string& rel, const std::string& text)
    {
        tmp.write(rel, text);
        // The step is shared by all tests and grows with each call, so rewrites get times one,
        // two, three seconds ahead of the clock. Several rewrites within a few milliseconds
        // therefore still differ in their last-write time.
        static int step = 0;
        auto when = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++step);
        std::filesystem::last_write_time(tmp / rel, when);
    }
    // One frame at the given time: the root delivers its notifications, then the manager checks.
    void frame(double now)
    {
        gNow = now;
        // The root comes first, so a notification it delivers is known to the manager in the same
        // frame. The other way round, each change would be noticed one frame late and the times in
        // the tests would no longer fit.
        fileManager()->update();
        changes->update();
    }

    TempDir tmp;
    RefPtr<FileChangeManager> changes;
    RecordingClient* client = nullptr;
};

TEST_F(FileChangeManagerTest, RewritesWithinTheDelayGiveOneReportAfterItSettles)
{
    // The watch is added with a backslash, yet the report further down names the file with a
    // forward slash: the manager keeps its own normalised path.
    ASSERT_TRUE(changes->addWatch(client, "levels\\a.con", 7));
    rewrite("levels/a.con", "two");
    frame(100.00);
    rewrite("levels/a.con", "three");
    frame(100.04);
    rewrite("levels/a.con", "four");
    frame(100.08);
    frame(100.17); // 0.09 s after the last write: still settling
    EXPECT_TRUE(client->reports.empty());
    // 100.19 is 0.11 s after the last notification at 100.08, just past the delay of 0.1 s. Had
    // the delay run from the first one at 100.00, the frame at 100.17 would already have reported.
    frame(100.19);
    ASSERT_EQ(client->reports.size(), 1u);
    EXPECT_EQ(client->reports[0].first, "levels/a.con");
    EXPECT_EQ(client->reports[0].second, 7u);
    frame(101.0);
    frame(102.0);
    EXPECT_EQ(client->reports.size(), 1u);
}

TEST_F(FileChangeManagerTest, OnlyTheRewrittenFileIsReported)
{
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 1));
    // Both files lie in one directory, and a notification names only the directory. The manager
    // has to tell them apart by their write times, and "LEVELS" must find the same directory as
    // "levels".
    ASSERT_TRUE(changes->addWatch(client, "LEVELS/b.con", 2));
    rewrite("levels/b.con", "two");
    frame(100.0);
    frame(100.5);
    ASSERT_EQ(client->reports.size(), 1u);
    EXPECT_EQ(client->reports[0].second, 2u);
}

TEST_F(FileChangeManagerTest, DeletedFileIsReportedOnce)
{
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 1));
    std::filesystem::remove(tmp / "levels/a.con");
    frame(100.0);
    frame(100.5);
    EXPECT_EQ(client->reports.size(), 1u);
    // Another change in the same directory makes the manager check its files again. The missing
    // file was already reported, so it has to stay silent this time.
    tmp.write("levels/b.con", "touch the directory again");
    frame(101.0);
    frame(101.5);
    EXPECT_EQ(client->reports.size(), 1u);
}

TEST_F(FileChangeManagerTest, DisabledManagerKeepsNothing)
{
    changes->setEnabled(false);
    EXPECT_FALSE(changes->addWatch(client, "levels/a.con", 1));
    EXPECT_FALSE(changes->removeWatches(client));
    // One reference is the fixture's own: the refused watch has not kept the client.
    EXPECT_EQ(client->getRefCount(), 1u);

    changes->setEnabled(true);
    EXPECT_FALSE(changes->addWatch(client, "no/such/dir/x.con", 1)); // nothing to watch
    EXPECT_FALSE(changes->addWatch(nullptr, "levels/a.con", 1));
    EXPECT_FLOAT_EQ(changes->getDelayTime(), 0.1f);
}

TEST_F(FileChangeManagerTest, RemoveWatchesReachesEveryDirectory)
{
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 1));
    ASSERT_TRUE(changes->addWatch(client, "other/c.con", 2));
    // One reference belongs to the fixture and one to each of the two records, in two different
    // directories.
    EXPECT_EQ(client->getRefCount(), 3u);
    EXPECT_TRUE(changes->removeWatches(client));
    EXPECT_EQ(client->getRefCount(), 1u);
    // No record is left, and the result says whether anything was removed.
    EXPECT_FALSE(changes->removeWatches(client));
    rewrite("levels/a.con", "two");
    rewrite("other/c.con", "two");
    frame(100.0);
    frame(101.0);
    frame(102.0);
    EXPECT_TRUE(client->reports.empty());
}

TEST_F(FileChangeManagerTest, RemoveWatchByFileName)
{
    RefPtr<RecordingClient> other(new RecordingClient);
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 1));
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 2));
    ASSERT_TRUE(changes->addWatch(client, "levels/b.con", 3));
    ASSERT_TRUE(changes->addWatch(other.get(), "levels/a.con", 4));
    // The file name a.con alone does not match: the directory counts as well.
    EXPECT_FALSE(changes->removeWatch(client, "other/a.con"));
    EXPECT_TRUE(changes->removeWatch(client, "Levels/A.CON")); // both of its records
    EXPECT_FALSE(changes->removeWatch(client, "levels/a.con"));
    rewrite("levels/a.con", "two");
    rewrite("levels/b.con", "two");
    frame(100.0);
    frame(101.0);
    ASSERT_EQ(client->reports.size(), 1u);
    // Of the client's three records only the one for b.con is left. The other client's record for
    // a.con has survived, since removal matches the client as well as the path.
    EXPECT_EQ(client->reports[0].second, 3u);
    ASSERT_EQ(other->reports.size(), 1u);
    EXPECT_EQ(other->reports[0].second, 4u);
    changes->removeWatches(other.get());
}

TEST_F(FileChangeManagerTest, ClientMayChangeWatchesFromItsCall)
{
    ASSERT_TRUE(changes->addWatch(client, "levels/a.con", 1));
    ASSERT_TRUE(changes->addWatch(client, "levels/b.con", 2));
    // The callback changes the watch list while the manager is walking it. The walk must still
    // reach b.con, and the record added with the value 9 must not be reported in the same walk or
    // at 102.0, because the file has not changed since it was added.
    client->onReport = [&](const std::string& path)
    {
        changes->removeWatch(client, path); // drops the record being reported
        changes->addWatch(client, path, 9);
    };
    rewrite("levels/a.con", "two");
    rewrite("levels/b.con", "two");
    frame(100.0);
    frame(101.0);
    ASSERT_EQ(client->reports.size(), 2u);
    EXPECT_EQ(client->reports[0].first, "levels/a.con");
    EXPECT_EQ(client->reports[1].first, "levels/b.con");
    frame(102.0);
    EXPECT_EQ(client->reports.size(), 2u);
}

// A file system that only records the watches asked of it and lets the test notify.
class CountingWatcher final : public RefCounted<FileSystem, DirectoryWatcher>
{
public:
    IBase* queryInterface(u32 id) override
    {
        // Each cast picks the base that the returned pointer goes through, so a caller who
        // converts it back to the interface asked for ends up at the right part of the object.
        if (id == IBase::IID || id == FileSystem::IID) return static_cast<FileSystem*>(this);
        if (id == DirectoryWatcher::IID) return static_cast<DirectoryWatcher*>(this);
        return nullptr;
    }
    // Accepts each directory without looking for it, so the tests can watch directories that do
    // not exist on disk. Order and spelling are recorded as the manager passes them.
    bool watch(DirectoryChangeListener* l, const std::string& directory, bool, u32 filter) override
    {
        directories.push_back(directory);
        filters.push_back(filter);
        // Each recorded watch holds a reference to its listener. It is given back in the
        // destructor and not by unwatch, so the listener stays valid as long as the watcher lives.
        l->addRef();
        listeners.push_back(l);
        return true;
    }
    void unwatch(DirectoryChangeListener*) override {}
    ~CountingWatcher() override
    {
        for (auto* l : listeners)
            l->release();
    }
    Stream* open(const std::string&, u32, u32, u32) override { return nullptr; }
    bool exists(const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, u32, u32*) override { return false; }
    bool writeFile(const std::string&, const void*, u32, bool) override { return false; }
    u32 list(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    bool getFileInfo(const std::string& path, FileInfo& info) override
    {
        // A path not set by the test is entered with the time 0 on first access. A test plays a
        // rewrite by storing another number under the normalised path, such as "maps/x.con".
        info.lastWriteTime = FileTime::from(times[path]);
        return true;
    }
    bool getFullPath(std::string&) override { return false; }
    void update() override {}

    std::vector<std::string> directories;
    std::vector<u32> filters;
    std::vector<DirectoryChangeListener*> listeners;
    std::map<std::string, u64> times;
};

class FileChangeManagerListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        RefPtr<FileManager> manager(classRegistry().create<FileManager>(FileManager::ClassId));
        watcher = new CountingWatcher;
        manager->setRoot(watcher);
        setFileManager(manager.get());
        changes.reset(classRegistry().create<FileChangeManager>(FileChangeManager::ClassId));
        changes->setClock(&testClock);
        changes->setEnabled(true);
        // The manager's own listener side. The tests call it directly, in place of a file system
        // that notices changes, and so decide the moment of each notification.
        listener =
            interfaceCast<DirectoryChangeListener>(changes->queryInterface(DirectoryChangeListener::IID));
        client = new RecordingClient;
        gNow = 10.0;
    }
    void TearDown() override
    {
        changes->removeWatches(client);
        client->release();
        changes.reset();
        // Gives back the reference from new. The file manager is still installed here and lets go
        // of its root in the next step.
        watcher->release();
        setFileManager(nullptr);
    }

    CountingWatcher* watcher = nullptr;
    RefPtr<FileChangeManager> changes;
    DirectoryChangeListener* listener = nullptr;
    RecordingClient* client = nullptr;
};

TEST_F(FileChangeManagerListenerTest, OneDirectoryWatchPerDirectory)
{
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(changes->addWatch(client, "maps\\x.con", 1));
    ASSERT_TRUE(changes->addWatch(client, "Maps/y.con", 2));
    ASSERT_TRUE(changes->addWatch(client, "z.con", 3));
    // Three files give two watches: "maps\x.con" and "Maps/y.con" both fold to "maps", and z.con
    // lies in the root, whose name is the empty string.
    EXPECT_EQ(watcher->directories, (std::vector<std::string>{"maps", ""}));
    EXPECT_EQ(watcher->filters, (std::vector<u32>{0x10, 0x10}));
}

TEST_F(FileChangeManagerListenerTest, PendingListHoldsElevenDirectories)
{
    for (int i = 0; i < 12; ++i)
    {
        std::string file = "d";
        file.append(std::to_string(i)).append("/f.con"); // appended: g++ 12 misreads a prepend
        ASSERT_TRUE(changes->addWatch(client, file, u32(i)));
        // The time is set after the watch was added, when the fake still answered 0. Each file
        // therefore looks changed as soon as its directory is checked.
        watcher->times[file] = 5;
    }
    for (int i = 0; i < 11; ++i)
        listener->onDirectoryChanged(std::string("d").append(std::to_string(i)), false, 0x10);
    listener->onDirectoryChanged("d11", false, 0x10); // dropped: the list is full
    gNow = 10.05;
    listener->onDirectoryChanged("d0", false, 0x10); // dropped too: its time stays

    // One settled directory per update, in list order.
    gNow = 10.2;
    std::vector<u32> order;
    // Thirteen updates for eleven pending directories: the last two must report nothing, and the
    // value 11 must be missing because its notification was dropped.
    for (int i = 0; i < 13; ++i)
    {
        changes->update();
        if (!client->reports.empty()) order.push_back(client->reports.back().second);
        client->reports.clear();
    }
    EXPECT_EQ(order, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // After the list drains a new notification of the dropped directory brings the check back.
    listener->onDirectoryChanged("d11/", false, 0x10);
    gNow = 11.0;
    changes->update();
    ASSERT_EQ(client->reports.size(), 1u);
    EXPECT_EQ(client->reports[0].second, 11u);
}

TEST_F(FileChangeManagerListenerTest, RepeatedNotificationRestartsTheDelay)
{
    ASSERT_TRUE(changes->addWatch(client, "maps/x.con", 1));
    watcher->times["maps/x.con"] = 42;
    listener->onDirectoryChanged("maps", false, 0x10);
    gNow = 10.08;
    listener->onDirectoryChanged("MAPS", false, 0x10);
    // This is 0.15 s after the first notification but only 0.07 s after the second, which is still
    // under the delay of 0.1 s. The second one was written "MAPS", so case is ignored here too.
    gNow = 10.15;
    changes->update();
    EXPECT_TRUE(client->reports.empty());
    // The time stays at 10.15, and 0.07 s is now enough. The delay is thus compared at each update
    // and not fixed when the notification arrives.
    changes->setDelayTime(0.05f);
    changes->update();
    EXPECT_EQ(client->reports.size(), 1u);

    // Disabled: notifications wait.
    watcher->times["maps/x.con"] = 43;
    listener->onDirectoryChanged("maps", false, 0x10);
    // The notification came in while the manager was enabled. At 20.0 it is long past its delay,
    // but it stays pending until the manager is enabled again, and the next update reports it.
    changes->setEnabled(false);
    gNow = 20.0;
    changes->update();
    EXPECT_EQ(client->reports.size(), 1u);
    changes->setEnabled(true);
    changes->update();
    EXPECT_EQ(client->reports.size(), 2u);
}
} // namespace
