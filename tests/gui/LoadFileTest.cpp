// Loading a GUI file into a System: the start node and its show events, and the cache file
// that records one load's bytes and replays them without opening the files.
#include "GuiFixture.h"
#include "GuiTestSupport.h"

#include "gui/core/Tree.h"
#include "gui/io/ClassStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A root screen that refers to two more files by path.
class LoadFile : public GuiFixture
{
protected:
    // Builds the input through a second system, author, and then copies its saved bytes to the
    // system under test. That system therefore starts with none of these objects registered and
    // has to get each of them from a file.
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(author.init());
        auto* first = new PropertyNode;
        first->setName("First");
        ASSERT_NE(author.registerObject(first, "Screens"), nullptr);
        first->intValue = 11;
        auto* second = new PropertyNode;
        second->setName("Second");
        ASSERT_NE(author.registerObject(second, "Screens"), nullptr);
        second->intValue = 22;
        auto* root = new PropertyNode;
        root->setName("Root");
        ASSERT_NE(author.registerObject(root, "Screens"), nullptr);
        root->intValue = 7;
        root->child = first;
        root->list.items.push_back(second);
        // The recorder hangs on the root's next link, so it is saved inside the root's file. After
        // loading it is the node that journals the show events and updates reaching the start
        // node.
        root->setNext(new RecorderNode);
        for (const char* path : {"Screens/Root", "Screens/First", "Screens/Second"})
        {
            Object* field = author.findNamedObject(path);
            ASSERT_TRUE(Object::saveNamed(&author, &field)) << path << author.logLines.text;
        }
        // The saved bytes already hold both references, so the live root can drop them. First and
        // Second are registered under their own paths, which leaves the author's name tree as
        // their one holder.
        root->child = nullptr;
        root->list.items.clear();
        system.files = author.files;
    }

    // Takes the system as a parameter so that one check serves a load from files, a recording load
    // and a replay. A failed ASSERT returns from this helper only, and the calling test goes on.
    static void expectLoaded(TestSystem& gui)
    {
        auto* root = dynamic_cast<PropertyNode*>(gui.getStartNode());
        ASSERT_NE(root, nullptr) << gui.logLines.text;
        EXPECT_EQ(root->intValue, 7);
        auto* first = dynamic_cast<PropertyNode*>(root->child);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->intValue, 11);
        ASSERT_EQ(root->list.items.size(), 1u);
        auto* second = dynamic_cast<PropertyNode*>(root->list.items[0]);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->intValue, 22);
        // The path lookup has to give the very object that the root's list refers to, which shows
        // that the reference was resolved to the registered object and not to a second copy.
        EXPECT_EQ(gui.findNamedObject("Screens/Second"), second);
    }

    TestSystem author;
};
} // namespace

TEST_F(LoadFile, RootBecomesTheStartNodeAndGetsItsShowEventsInOrder)
{
    ASSERT_TRUE(system.loadFile("Screens/Root", nullptr)) << system.logLines.text;
    expectLoaded(system);
    EXPECT_EQ(system.opened["Screens/Root"], 1);
    // The journal also holds update lines, so the show lines are filtered out first and their
    // order is compared alone.
    std::vector<std::string> shows;
    for (const std::string& line : journal())
        if (line.find("Show") != std::string::npos) shows.push_back(line);
    // A loaded recorder has no label.
    EXPECT_EQ(shows, (std::vector<std::string>{":PreWaitShow", ":PreShow", ":PostShow"}));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), ":update 0.000000"), 1) << "one update";
}

TEST_F(LoadFile, AnExistingStartNodeStaysAndGetsNoShowEvents)
{
    // The start node is set before loading. The loaded root must not replace it, and with no new
    // start node there are no show lines in the journal, neither from "start" nor from the loaded
    // recorder.
    auto* start = new RecorderNode("start");
    system.setStartNode(start);
    ASSERT_TRUE(system.loadFile("Screens/Root", nullptr));
    EXPECT_EQ(system.getStartNode(), start);
    EXPECT_NE(system.findNamedObject("Screens/Root"), nullptr) << "the root is still registered";
    for (const std::string& line : journal())
        EXPECT_EQ(line.find("Show"), std::string::npos) << line;
}

// Loading and starting are separate results: a Tree as root loads, is registered and makes
// loadFile answer true, while the start node stays null.
TEST_F(LoadFile, ARootThatIsNoNodeNeverStarts)
{
    auto* tree = new Tree;
    ASSERT_TRUE(tree->setName("Plain"));
    ASSERT_NE(author.registerObject(tree, "Trees"), nullptr);
    Object* field = tree;
    ASSERT_TRUE(Object::saveNamed(&author, &field));
    // SetUp copied the files before this tree was saved, so the map is copied again to bring
    // "Trees/Plain" across.
    system.files = author.files;
    EXPECT_TRUE(system.loadFile("Trees/Plain", nullptr));
    EXPECT_NE(system.findNamedObject("Trees/Plain"), nullptr);
    EXPECT_EQ(system.getStartNode(), nullptr);
}

TEST_F(LoadFile, MissingFileFailsWithALogLine)
{
    EXPECT_FALSE(system.loadFile("Screens/None", nullptr));
    EXPECT_EQ(system.logLines.count("Quil: Error: Unable to open istream \"Screens/None\"\r\n"), 1);
    EXPECT_EQ(system.getStartNode(), nullptr);
}

TEST_F(LoadFile, RecordedCacheReplaysTheThreeFilesWithoutOpeningThem)
{
    // The cache file does not exist yet, so this load reads the real files and records what it
    // reads. Naming the same cache once it exists makes loadFile replay it instead, as the second
    // half of the test does.
    ASSERT_TRUE(system.loadFile("Screens/Root", "load.cache")) << system.logLines.text;
    EXPECT_EQ(system.logLines.count("Quil: Creating cache file 'load.cache'\r\n"), 1);
    expectLoaded(system);
    ASSERT_EQ(system.files.count("load.cache"), 1u);
    const std::vector<u8> cache = system.files["load.cache"];
    std::size_t total = 0;
    // The sizes are summed to show that the cache is a bare run of the bytes read, with no index,
    // length or separator of its own between the files.
    for (const char* path : {"Screens/Root", "Screens/First", "Screens/Second"})
        total += system.files[path].size();
    EXPECT_EQ(cache.size(), total) << "every byte of the three files, nothing skipped";
    const std::vector<u8>& rootBytes = system.files["Screens/Root"];
    EXPECT_TRUE(std::equal(rootBytes.begin(), rootBytes.begin() + 16, cache.begin()))
        << "the root's header first";

    // The second system is given the cache and nothing else, so a load that still needed one of
    // the three files would fail here. The opened counters must also stay at 0.
    TestSystem replay;
    ASSERT_TRUE(replay.init());
    replay.files["load.cache"] = cache;
    ASSERT_TRUE(replay.loadFile("Screens/Root", "load.cache")) << replay.logLines.text;
    EXPECT_EQ(replay.logLines.count("Quil: Using cache file 'load.cache' for loading\r\n"), 1);
    expectLoaded(replay);
    for (const char* path : {"Screens/Root", "Screens/First", "Screens/Second"})
        EXPECT_EQ(replay.opened[path], 0) << path;
}

TEST_F(LoadFile, OldLayoutIsRecordedTwiceAndReplayed)
{
    // A root in the old layout: the class name and its body without a header.
    auto* tree = new Tree;
    ASSERT_TRUE(tree->setName("Old"));
    // The old layout is written by hand, class name first and then the body, because saveNamed is
    // not used for this layout.
    MemoryOStream bytes(256);
    ASSERT_TRUE(bytes.writeStaticString(&author, "vesk::quil::Tree", "Class name"));
    ASSERT_TRUE(tree->describeForSave(&author, &bytes));
    // Registering gives the tree to the author's name tree, which then releases it. The bytes were
    // taken before this point and do not depend on it.
    ASSERT_NE(author.registerObject(tree, nullptr), nullptr);
    system.files["Old"] = std::vector<u8>(bytes.data(), bytes.data() + bytes.tell());

    ASSERT_TRUE(system.loadFile("Old", "old.cache")) << system.logLines.text;
    const std::vector<u8> cache = system.files["old.cache"];
    const std::vector<u8>& old = system.files["Old"];
    // The loader first tries to read a header, fails, and reads again from the start. With N bytes
    // in the file and k taken by the failed try, the cache holds at least N + k bytes, and its
    // last N equal the file. Replay needs both runs, since it goes through the same failed try.
    EXPECT_GT(cache.size(), old.size()) << "the failed header attempt is recorded too";
    EXPECT_TRUE(std::equal(old.begin(), old.end(), cache.end() - long(old.size())))
        << "the retry reads it whole";

    TestSystem replay;
    ASSERT_TRUE(replay.init());
    replay.files["old.cache"] = cache;
    ASSERT_TRUE(replay.loadFile("Old", "old.cache")) << replay.logLines.text;
    EXPECT_EQ(replay.opened["Old"], 0);
    EXPECT_NE(replay.findNamedObject("Old"), nullptr);
}

TEST_F(LoadFile, UncreatableCacheFallsBackToTheFiles)
{
    // Only the recording is lost when the cache cannot be created: the load still succeeds from
    // the files and leaves one log line.
    system.refuseWrites = true;
    ASSERT_TRUE(system.loadFile("Screens/Root", "load.cache"));
    EXPECT_EQ(
        system.logLines.count("Quil: Cannot create cache file 'load.cache', using standard reading\r\n"), 1);
    expectLoaded(system);
}
