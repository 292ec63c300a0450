/*
 * Tests the file manager's merge of archives into one tree above a root directory. The fixture
 * sets a disk root and registers a fake archive handler; addMergeDirectory then lists the archives
 * under a directory and opens them through that handler. An archive's path below the merge
 * directory, without extension or number suffix, is the directory it serves. Reads inside such a
 * directory are answered by its archives alone, while writes and other paths go to the root. Each
 * fake entry's content is the archive's name, a colon and the entry, so a test sees who answered.
 */
#include "IoTestSupport.h"

#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include "foundation/LoadCounter.h"
#include "foundation/StringHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace iotest;

namespace
{
// Gives the fake archive one spelling for each path. "/objects\Deeper/../X.con" becomes
// "/objects/Deeper/../X.con", then loses its leading slash, then "Deeper/../", and ends as
// "objects/x.con".
std::string normalisedEntry(std::string path)
{
    replacePathSeparators(path, '/');
    for (auto p = path.find("//"); p != std::string::npos; p = path.find("//"))
        path.erase(p, 1);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    // Doubled and leading slashes are already gone, so p is at least 1 and p - 1 cannot wrap
    // round. Each pass removes the directory before the ".." along with it; with no earlier slash
    // the cut starts at 0. A ".." at the very start or end stays.
    for (auto p = path.find("/../"); p != std::string::npos; p = path.find("/../"))
    {
        auto start = path.rfind('/', p - 1);
        start = start == std::string::npos ? 0 : start + 1;
        path.erase(start, p + 4 - start);
    }
    return toLower(path.c_str());
}

// An archive whose entries are listed one per line in its file; each entry's content
// names the archive and the entry.
class FakeArchive final : public RefCounted<FileSystem>
{
public:
    FakeArchive(std::string archiveName, const std::string& listing) : archiveName(std::move(archiveName))
    {
        std::istringstream in(listing);
        // The key is the normalised path and the value the line as written, so lookups ignore
        // spelling while contents and listings show the original one.
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) entries[normalisedEntry(line)] = line;
    }
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == FileSystem::IID) ? this : nullptr;
    }
    Stream* open(const std::string& path, u32, u32, u32) override
    {
        auto it = entries.find(normalisedEntry(path));
        if (it == entries.end()) return nullptr;
        auto* s = new MemoryTestStream;
        s->data = archiveName + ":" + it->second;
        return s;
    }
    bool exists(const std::string& path) override { return entries.count(normalisedEntry(path)) != 0; }
    bool remove(const std::string&) override { return false; }
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, u32, u32*) override { return false; }
    bool writeFile(const std::string&, const void*, u32, bool) override { return false; }
    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override
    {
        std::string dir = normalisedEntry(directory);
        for (const auto& [key, original] : entries)
        {
            // A plain text comparison: the directory has to end in a slash, or "Harbour" would
            // match "Harbour2/c.con" as well. The rest is cut from the original line by the length
            // of the normalised directory, so listings are written without leading or doubled
            // slashes or parent steps.
            if (key.compare(0, dir.size(), dir) != 0) continue;
            std::string rest = original.substr(dir.size());
            if (!recursive && rest.find('/') != std::string::npos) continue;
            FileInfo info;
            info.name = rest;
            // The length of the archive's name stands in for a size, so a test can tell from a
            // merged listing which archive an entry came from.
            info.size = u32(archiveName.size());
            out.push_back(info);
        }
        return u32(out.size());
    }
    bool getFileInfo(const std::string& path, FileInfo& info) override
    {
        if (!exists(path)) return false;
        // A name that no test asks for: it shows whether the manager replaces it with the
        // requested path.
        info.name = "inner";
        info.size = 7;
        return true;
    }
    bool getFullPath(std::string&) override { return false; }
    void update() override {}

    std::string archiveName;
    std::map<std::string, std::string> entries;
};

class FakeHandler final : public RefCounted<ArchiveHandler>
{
public:
    explicit FakeHandler(std::string extensions) : extensions(std::move(extensions)) {}
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == ArchiveHandler::IID) ? this : nullptr;
    }
    FileSystem* openArchive(const std::string& path, FileSystem* source, u32 flags) override
    {
        // Recorded before anything can fail, so the list holds each attempt in the order the
        // manager made it.
        opened.push_back(path);
        if (flags != 0 || !source) return nullptr;
        char buffer[4096];
        u32 n = 0;
        // The archive is read through the file system passed in, not from the disk directly. The
        // listing has to fit into the buffer of 4096 bytes.
        if (!source->readFile(path, buffer, sizeof buffer, &n)) return nullptr;
        return new FakeArchive(getFileName(path), std::string(buffer, n));
    }
    const std::string& getExtensions() override { return extensions; }
    bool reservedQuery() override { return false; }

    std::string extensions;
    std::vector<std::string> opened;
};

class FileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        manager.reset(classRegistry().create<FileManager>(FileManager::ClassId));
        ASSERT_TRUE(manager);
        RefPtr<Win32FileSystem> root(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
        ASSERT_TRUE(root);
        root->setBaseDirectory(tmp.path());
        manager->setRoot(root.get());
        // The handler has to be known before a test adds a merge directory, because the archives
        // are opened during that call.
        manager->addArchiveHandler(handler.get());
    }

    std::string readAll(Stream* s)
    {
        // Takes over the caller's reference and releases it after reading. A null stream becomes a
        // text, so a missing file shows up as a readable mismatch and not as a crash.
        if (!s) return "<null>";
        std::string text(s->getSize(), '\0');
        s->read(text.data(), u32(text.size()));
        s->release();
        return text;
    }
    std::string openRead(const std::string& path)
    {
        return readAll(manager->open(path, OpenExisting, Read, 0));
    }

    TempDir tmp;
    RefPtr<FakeHandler> handler{new FakeHandler("tya pk")};
    RefPtr<FileManager> manager;
};

TEST_F(FileManagerTest, MountedDirectoryIsServedByItsArchivesOnly)
{
    // Archives/objects.tya serves "objects/". The second file lies in the same directory on the
    // root, to show that the mount hides it.
    tmp.write("Archives/objects.tya", "objects/a/b.con\nobjects/x.con\n");
    tmp.write("objects/rootonly.con", "root");
    ASSERT_TRUE(manager->addMergeDirectory("Archives"));

    EXPECT_EQ(openRead("objects/a/b.con"), "objects.tya:objects/a/b.con");
    EXPECT_EQ(openRead("objects\\A\\B.con"), "objects.tya:objects/a/b.con");
    EXPECT_EQ(openRead("/objects/x.con"), "objects.tya:objects/x.con");
    EXPECT_EQ(openRead("objects//x.con"), "objects.tya:objects/x.con");
    EXPECT_EQ(openRead("objects/deeper/../x.con"), "objects.tya:objects/x.con");
    // The root has the file, but the mounted directory never falls back to it.
    EXPECT_EQ(manager->open("objects/rootonly.con", OpenExisting, Read, 0), nullptr);
    EXPECT_FALSE(manager->exists("objects/rootonly.con"));
    EXPECT_TRUE(manager->exists("objects/a/b.con"));

    // Writing goes to the root.
    Stream* w = manager->open("objects/a/b.con", CreateAlways, Write, 0);
    ASSERT_NE(w, nullptr);
    w->write("new", 3);
    w->release();
    EXPECT_EQ(tmp.read("objects/a/b.con"), "new");
    // The root now holds a newer file of the same name, but reading still goes to the archive:
    // writing does not change what a mounted path answers.
    EXPECT_EQ(openRead("objects/a/b.con"), "objects.tya:objects/a/b.con");
}

TEST_F(FileManagerTest, PathsOutsideMountedDirectoriesGoToTheRoot)
{
    tmp.write("Archives/objects.tya", "objects/x.con\n");
    tmp.write("Settings/Profiles/x/p.con", "profile");
    tmp.write("top.con", "top");
    manager->addMergeDirectory("Archives");
    EXPECT_EQ(openRead("Settings/Profiles/x/p.con"), "profile");
    EXPECT_EQ(openRead("/top.con"), "top");
    EXPECT_EQ(openRead("top.con"), "top");
    EXPECT_TRUE(manager->exists("settings\\profiles\\X\\P.CON"));
}

TEST_F(FileManagerTest, ArchivesOfOneKeyFormOneGroupInListingOrder)
{
    // "Harbour_001" loses its number and joins the key "Harbour", while "Desert_Pass" keeps its
    // ending, which is not a number. Both Harbour archives contain both.con, and the one listed
    // first answers for it.
    tmp.write("Archives/Kv2031/Levels/Harbour.tya",
              "Kv2031/Levels/Harbour/a.con\nKv2031/Levels/Harbour/both.con\n");
    tmp.write("Archives/Kv2031/Levels/Harbour_001.tya",
              "Kv2031/Levels/Harbour/b.con\nKv2031/Levels/Harbour/both.con\n");
    tmp.write("Archives/Kv2031/Levels/Desert_Pass.tya", "Kv2031/Levels/Desert_Pass/d.con\n");
    manager->addMergeDirectory("Archives/");

    EXPECT_EQ(openRead("Kv2031/Levels/Harbour/a.con"), "Harbour.tya:Kv2031/Levels/Harbour/a.con");
    EXPECT_EQ(openRead("Kv2031/Levels/Harbour/b.con"), "Harbour_001.tya:Kv2031/Levels/Harbour/b.con");
    EXPECT_EQ(openRead("Kv2031/Levels/Harbour/both.con"), "Harbour.tya:Kv2031/Levels/Harbour/both.con");
    EXPECT_EQ(openRead("Kv2031/Levels/Desert_Pass/d.con"), "Desert_Pass.tya:Kv2031/Levels/Desert_Pass/d.con");
}

TEST_F(FileManagerTest, GroupSplitByTheListingKeepsAllItsArchives)
{
    // Harbour2.tya sorts between Harbour.tya and Harbour_001.tya and splits the key.
    tmp.write("Archives/Harbour.tya", "Harbour/a.con\n");
    // In character order "." (0x2E) comes before "2" (0x32) and "_" (0x5F) after it, so the two
    // archives of the key "Harbour" are not neighbours in the listing.
    tmp.write("Archives/Harbour2.tya", "Harbour2/c.con\n");
    tmp.write("Archives/Harbour_001.tya", "Harbour/b.con\n");
    testsupport::LogCapture log;
    manager->addMergeDirectory("Archives");
    ASSERT_EQ(handler->opened.size(), 3u);
    // Only the plain archive matches this text, since the other two names have something between
    // "Harbour" and ".tya".
    EXPECT_NE(handler->opened[0].find("Harbour.tya"), std::string::npos);
    EXPECT_NE(handler->opened[1].find("Harbour2.tya"), std::string::npos);
    // A grouping that looked only at neighbouring archives could lose the later one; b.con is in
    // that one alone.
    EXPECT_EQ(openRead("Harbour/b.con"), "Harbour_001.tya:Harbour/b.con");
    EXPECT_EQ(openRead("Harbour2/c.con"), "Harbour2.tya:Harbour2/c.con");
    EXPECT_TRUE(log.contains("Harbour"));
}

TEST_F(FileManagerTest, OnlyHandledExtensionsOfThreeOrMoreCharactersAreArchives)
{
    // The handler does name "pk", but an extension of two characters is passed over. "zip" has no
    // handler, and "TYA" matches "tya" because case is ignored.
    tmp.write("Archives/short.pk", "short/x.con\n");
    tmp.write("Archives/other.zip", "other/x.con\n");
    tmp.write("Archives/long.TYA", "long/x.con\n");
    manager->addMergeDirectory("Archives");
    ASSERT_EQ(handler->opened.size(), 1u);
    EXPECT_NE(handler->opened[0].find("long.TYA"), std::string::npos);
}

TEST_F(FileManagerTest, ListingUnitesTheGroupsWithoutDuplicates)
{
    tmp.write("Archives/Kv2031/Levels/Harbour.tya",
              "Kv2031/Levels/Harbour/a.con\nKv2031/Levels/Harbour/both.con\n");
    tmp.write("Archives/Kv2031/Levels/Harbour_001.tya",
              "Kv2031/Levels/Harbour/b.con\nKv2031/Levels/Harbour/both.con\n");
    tmp.write("Kv2031/Levels/Harbour/rootonly.con", "root");
    manager->addMergeDirectory("Archives");

    // The list starts with an old, unnamed entry. The result must be exactly the three names
    // found, so the manager has to drop what was there before.
    std::list<FileInfo> out{FileInfo{}};
    EXPECT_EQ(manager->list("Kv2031\\Levels\\Harbour\\", false, out), 3u);
    std::map<std::string, u32> names;
    for (const auto& f : out)
        names[f.name] = f.size;
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names.count("a.con"));
    EXPECT_TRUE(names.count("b.con"));
    // Harbour.tya has 11 characters and Harbour_001.tya has 15, so the size 11 shows that the
    // first archive's entry was kept and the second one's left out as a duplicate.
    EXPECT_EQ(names["both.con"], std::string("Harbour.tya").size()); // the archive asked first
    EXPECT_FALSE(names.count("rootonly.con"));

    // A directory above the groups collects them through the second pass.
    out.clear();
    EXPECT_EQ(manager->list("Kv2031/Levels/", true, out), 3u);
}

TEST_F(FileManagerTest, ListingWithoutGroupsAsksTheRoot)
{
    tmp.write("Settings/a.con", "a");
    tmp.write("Settings/b.con", "b");
    std::list<FileInfo> out;
    EXPECT_EQ(manager->list("Settings", false, out), 2u);
    // An empty directory name gives nothing, although the root holds files. The root itself is
    // asked for as "/", as the load counter test does.
    EXPECT_EQ(manager->list("", false, out), 0u);
}

TEST_F(FileManagerTest, FileInfoFromAnArchiveNamesTheRequestedPath)
{
    tmp.write("Archives/objects.tya", "objects/x.con\n");
    manager->addMergeDirectory("Archives");
    FileInfo info;
    ASSERT_TRUE(manager->getFileInfo("objects/x.con", info));
    EXPECT_EQ(info.name, "objects/x.con");
    EXPECT_EQ(info.size, 7u);
    EXPECT_FALSE(manager->getFileInfo("objects/none.con", info));
}

TEST_F(FileManagerTest, OpenArchiveChoosesTheHandlerByExtension)
{
    tmp.write("Archives/objects.tya", "objects/x.con\n");
    // The handler is found by the extension but refuses flags other than 0, and the manager passes
    // that on as null.
    EXPECT_EQ(manager->openArchive("Archives/objects.tya", 1), nullptr);
    FileSystem* archive = manager->openArchive("Archives/objects.tya", 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->exists("objects/x.con"));
    archive->release();
    // Without an extension, or with one that no handler names, no handler can be chosen, whether
    // or not the file exists.
    EXPECT_EQ(manager->openArchive("Archives/objects", 0), nullptr);
    EXPECT_EQ(manager->openArchive("Archives/objects.zip", 0), nullptr);
}

TEST_F(FileManagerTest, EmptyPathsAreRefused)
{
    EXPECT_EQ(manager->open("", OpenExisting, Read, 0), nullptr);
    EXPECT_FALSE(manager->exists(""));
    std::list<FileInfo> out;
    EXPECT_EQ(manager->list("", true, out), 0u);
}

TEST_F(FileManagerTest, PathOverloadsAreAddedAndRemovedByPair)
{
    EXPECT_FALSE(manager->removePathOverload("a", "b"));
    // Both halves are normalised before they are stored or compared: separators, case and a
    // trailing slash do not matter. That is why the removal further down finds this pair under
    // another spelling.
    EXPECT_TRUE(manager->addPathOverload("Levels\\Harbour", "Mods/Harbour/"));
    // "/" and the empty string both mean the root, so the last removal matches this pair.
    EXPECT_TRUE(manager->addPathOverload("/", "Mods"));
    EXPECT_TRUE(manager->removePathOverload("levels/harbour/", "mods\\harbour"));
    EXPECT_FALSE(manager->removePathOverload("levels/harbour/", "mods\\harbour"));
    EXPECT_TRUE(manager->removePathOverload("", "Mods"));
}

TEST_F(FileManagerTest, RemovingAMergeDirectoryWithdrawsItsArchives)
{
    tmp.write("Archives/objects.tya", "objects/x.con\n");
    manager->addMergeDirectory("Archives");
    EXPECT_TRUE(manager->exists("objects/x.con"));
    EXPECT_FALSE(manager->removeMergeDirectory("Elsewhere"));
    EXPECT_TRUE(manager->removeMergeDirectory("archives/"));
    // With its archive gone the path goes to the root, which has no such file.
    EXPECT_FALSE(manager->exists("objects/x.con"));
}

TEST_F(FileManagerTest, FeedsTheLoadCounter)
{
    // The counter is process-wide, so it is cleared before the test and again after it.
    LoadCounter::reset();
    tmp.write("a.con", "a");
    manager->exists("a.con");
    std::list<FileInfo> out;
    manager->list("/", false, out);
    // One check comes from exists and one from list: a listing is counted as an existence check
    // too.
    EXPECT_EQ(LoadCounter::instance().existenceCheckCount, 2u);
    Stream* s = manager->open("a.con", OpenExisting, Read, 0);
    ASSERT_NE(s, nullptr);
    char c;
    s->read(&c, 1);
    s->release();
    // Only open raises the open count, and the byte count follows the single byte read through the
    // stream.
    EXPECT_EQ(LoadCounter::instance().openCount, 1u);
    EXPECT_EQ(LoadCounter::instance().byteCount, 1u);
    LoadCounter::reset();
}

TEST_F(FileManagerTest, WithoutARootNothingIsFound)
{
    manager->setRoot(nullptr);
    EXPECT_EQ(manager->open("a.con", OpenExisting, Read, 0), nullptr);
    EXPECT_FALSE(manager->exists("a.con"));
    // Starts at 5, so that the 0 afterwards shows that a failed readFile sets the count itself.
    u32 n = 5;
    char buffer[4];
    EXPECT_FALSE(manager->readFile("a.con", buffer, 4, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(manager->addMergeDirectory("Archives"));
}
} // namespace
