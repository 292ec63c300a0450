// The level editor's Object console as a new player tries it in a hosted sample level
// ("+hostServer 1"): the console key opens the console, and the lines typed there key by key
// put a crate beside the yard's crates, describe it and save the level's objects into the
// player's own copy of the level folder.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class ObjectConsoleEndToEnd : public e2etest::ProgramRun
{
protected:
    // One key pressed and let go, a couple of frames each.
    static void key(std::vector<e2etest::ProgramStep>& steps, const std::string& name)
    {
        steps.push_back({"Debug.injectKey " + name + " 1", 2});
        steps.push_back({"Debug.injectKey " + name + " 0", 2});
    }
    // A line typed as a player types it (letters come out in lower case), then Return.
    static void typeLine(std::vector<e2etest::ProgramStep>& steps, const std::string& text)
    {
        for (char c : text)
            key(steps, c == ' ' ? std::string("Space") : std::string(1, c));
        key(steps, "Return");
    }
};

TEST_F(ObjectConsoleEndToEnd, ACrateTypedAtTheConsoleStandsBesideTheYardsCratesAndIsSaved)
{
    // A round that does not start while the test runs: the player stays at his free camera.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    std::vector<e2etest::ProgramStep> steps;
    steps.push_back({"rem the level is up", 20});
    key(steps, "`");
    typeLine(steps, "object.create crate 262/20/250");
    typeLine(steps, "object.info");
    typeLine(steps, "object.saveall");
    key(steps, "`");
    steps.push_back({"quit", 0});
    runSteps(steps);

    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found. object.create fails"), std::string::npos) << log;

    // Written into the player's copy of the level folder; the shipped level is untouched.
    const fs::path saved = fs::path(home) / "Kv2031/Levels/Sample/Objects.con";
    ASSERT_TRUE(fs::exists(saved)) << log;
    EXPECT_FALSE(fs::exists(fs::path(install) / "Kv2031/Levels/Sample/Objects.con"));
    std::ifstream in(saved, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string objects = text.str();
    // The yard's three crates and the new one beside them, where the line put it.
    std::size_t crates = 0;
    for (std::size_t at = objects.find("Object.create Crate"); at != std::string::npos;
         at = objects.find("Object.create Crate", at + 1))
        ++crates;
    EXPECT_EQ(crates, 4u) << objects;
    EXPECT_NE(objects.find("Object.absolutePosition 262/20/250"), std::string::npos) << objects;
    EXPECT_NE(objects.find("Object.absolutePosition 258/20/250"), std::string::npos) << objects;
}
} // namespace
