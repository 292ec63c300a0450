// The level editor's Object console in the hosted sample level: its members are privileged,
// so a player's typed line is refused; with the console's access raised to full, lines typed
// at the console (opened with its key) put a crate beside the yard's crates, describe it, and
// save the level's objects, which load back the same.
#include "HostedGame.h"

#include "tools/editor/Editor.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace world = vesk::tyr3::world;
using vesk::tyr3::Math::toString;

// Feeds keystrokes to the shell's open console and checks both the lines it shows and the objects
// in the level. SetUp opens the console and notes its access level, each test raises that level
// when it needs to, and TearDown puts it back because the console is shared with later tests.
// typeLine() returns the newest output for shows() to search, and levelObjects() takes snapshots
// that can be compared before and after a line.
class ObjectConsoleHostedTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        host("Sample", true);
        if (HasFatalFailure()) return;
        menu.loadingMode = false;
        menu.menuScreenActive = true;
        input.key(SDL_SCANCODE_GRAVE, true);
        // SDL reports a key press and the text it produces as separate events, so both are sent.
        input.type("`");
        ASSERT_TRUE(input.frameAfter(1));
        input.key(SDL_SCANCODE_GRAVE, false);
        ASSERT_TRUE(setup->consoleOpen);
        savedAccess = vesk::tyr3::io::mainConsole->getAccessLevel();
    }
    void TearDown() override
    {
        vesk::tyr3::io::mainConsole->setAccessLevel(savedAccess);
        HostedGame::TearDown();
    }

    // Types the line and Return; the console's newest lines afterwards.
    std::vector<std::string> typeLine(const std::string& text)
    {
        // Text goes in pieces of at most 16 bytes: the 30 characters of "Object.create Crate
        // 262/20/250" arrive as 16 and then 14. The cut ignores character boundaries, so lines
        // should stay ASCII.
        for (std::size_t at = 0; at < text.size(); at += 16)
            input.type(text.substr(at, 16).c_str());
        // EXPECT is used here because ASSERT can only return from a void function.
        EXPECT_TRUE(input.frameAfter(0));
        input.key(SDL_SCANCODE_RETURN, true);
        EXPECT_TRUE(input.frameAfter(0));
        input.key(SDL_SCANCODE_RETURN, false);
        EXPECT_TRUE(input.frameAfter(0));
        std::vector<std::string> lines;
        vesk::tyr3::io::mainConsole->getDisplayLines(6, lines);
        return lines;
    }

    static bool shows(const std::vector<std::string>& lines, const std::string& text)
    {
        // Whole lines must match: "1" is not found in "id12", and the trailing space in "0 main "
        // counts.
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // "template x/y/z" of every editor-made root object, sorted.
    static std::vector<std::string> levelObjects()
    {
        std::vector<std::string> out;
        // Children are left out because they come with their root.
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (!o->getParent() && !o->isRemoved() && (o->flags & world::ObjectFlags::IsSaveable) &&
                o->getTemplate())
                out.push_back(o->getTemplate()->getName() + " " + toString(*o->getAbsolutePosition()));
        // The map is ordered by object id, and reloaded objects may get other ids; sorting makes
        // snapshots comparable regardless.
        std::sort(out.begin(), out.end());
        return out;
    }

    // GoogleTest calls TearDown even if SetUp stops early, and this is then the level it sets.
    vesk::tyr3::u32 savedAccess = 1;
};

TEST_F(ObjectConsoleHostedTest, ATypedCrateStandsWhereTheLineSaysIsDescribedAndSaved)
{
    world::IObjectManager* objects = world::objectManager();
    ASSERT_NE(objects, nullptr);
    const std::vector<std::string> before = levelObjects();
    EXPECT_TRUE(shows(typeLine("Object.create Crate 262/20/250"), "Error : Unauthorised method!"));
    EXPECT_EQ(levelObjects(), before) << "a player's typed line makes nothing";

    vesk::tyr3::io::mainConsole->setAccessLevel(3);
    // The same text as the refused line, so only the access level differs.
    std::vector<std::string> shown = typeLine("Object.create Crate 262/20/250");
    world::IObject* crate = objects->getActiveObject();
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(shows(shown, "id" + std::to_string(crate->getObjectId())));
    EXPECT_EQ(crate->getTemplate()->getName(), "Crate");
    EXPECT_EQ(toString(*crate->getAbsolutePosition()), "262/20/250");

    shown = typeLine("Object.info");
    const std::string info = vesk::tyr3::tool::Editor::instance().objectInfo(crate);
    // Searching backwards from position 0 can match only at the start, so 0 means the description
    // begins with this text.
    EXPECT_EQ(
        info.rfind("\"Untitled\" with ID " + std::to_string(crate->getObjectId()) + " of template \"Crate\"",
                   0),
        0u);
    EXPECT_TRUE(shows(shown, info)) << info;

    std::vector<std::string> after = before;
    after.push_back("Crate 262/20/250");
    std::sort(after.begin(), after.end());
    ASSERT_EQ(levelObjects(), after);
    EXPECT_TRUE(shows(typeLine("Object.saveAll"), "1"));
    EXPECT_TRUE(shows(typeLine("Object.loadAll"), "1"));
    // Equal lists also rule out doubles: objects loaded on top of those still standing would
    // appear twice.
    EXPECT_EQ(levelObjects(), after) << "the saved objects load back the same";
}

TEST_F(ObjectConsoleHostedTest, TypedEditorLinesWriteTheSpawnerFilesAndListTheLayers)
{
    vesk::tyr3::io::mainConsole->setAccessLevel(3);
    EXPECT_TRUE(shows(typeLine("Editor.saveAllSpawners"), "1"));
    EXPECT_TRUE(shows(typeLine("Editor.getActiveLayer"), "None"));
    EXPECT_TRUE(shows(typeLine("Editor.listLayers"), "0 main "));

    // The six files of the sample level's "temp/" folder, in the per-user copy.
    std::map<std::string, std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
    {
        const std::string path = entry.path().generic_string();
        const std::size_t at = path.find("Levels/Sample/temp/");
        // The 19 is the length of "Levels/Sample/temp/", which leaves the bare file name as the
        // key; read() gets the path without the folder's root and its slash.
        if (entry.is_regular_file() && at != std::string::npos)
            written[path.substr(at + 19)] = folder.read(path.substr(folder.path().size() + 1));
    }
    for (const char* name :
         {"SoldierSpawns.con", "ObjectSpawns.con", "ControlPoints.con", "SoldierSpawnTemplates.con",
          "ObjectSpawnTemplates.con", "ControlPointTemplates.con"})
        EXPECT_EQ(written.count(name), 1u) << name;
    // Indexing adds an empty text for a file that was not written. The two searches for a name
    // would then fail, but the last one would pass, so it relies on the counts checked above.
    EXPECT_NE(written["SoldierSpawns.con"].find("Team1Spawn"), std::string::npos);
    EXPECT_NE(written["ObjectSpawns.con"].find("TankSpawner"), std::string::npos);
    EXPECT_EQ(written["SoldierSpawns.con"].find("TankSpawner"), std::string::npos);
}
} // namespace
