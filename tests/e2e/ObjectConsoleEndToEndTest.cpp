// The level editor's Object console in the program hosting the sample level ("+hostServer 1").
// The console opens with its key and takes lines typed key by key; the Object members are
// privileged, so a player's typed lines are refused and change nothing. The same lines in a
// script (here the run's settings script, which runs with full access like the level's own
// scripts) put a crate beside the yard's crates and save the level's objects into the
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
    std::string savedLevelFile(const std::string& name) const
    {
        std::ifstream in(fs::path(home) / "Kv2031/Levels/Sample" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ObjectConsoleEndToEnd, TypedLinesAreRefusedWhileTheSameScriptLinesPlaceAndSaveACrate)
{
    // A round that does not start while the test runs: the player stays at his free camera.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    smallGameWindow();
    std::vector<e2etest::ProgramStep> steps;
    e2etest::pressKey(steps, "`");
    e2etest::typeLine(steps, "object.create crate 262/20/250");
    e2etest::typeLine(steps, "object.saveall level/Typed.con");
    // A typed run line has the player's rights too: it runs no file and says so.
    e2etest::typeLine(steps, "run tests/typedrun.con");
    steps.push_back({"Debug.logConsoleLines 3", 2});
    e2etest::pressKey(steps, "`");
    steps.push_back({"Object.saveAll level/Before.con", 5});
    steps.push_back({"Object.create Crate 262/20/250\nObject.info\nObject.saveAll", 5});
    steps.push_back({"quit", 0});
    runSteps(steps);
    write("Tests/typedrun.con", "Object.saveAll level/TypedRun.con\n");

    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_EQ(log.find("not found. object.create fails"), std::string::npos) << log;

    // The typed lines changed nothing: no file, and no crate at the typed place.
    EXPECT_FALSE(fs::exists(fs::path(home) / "Kv2031/Levels/Sample/Typed.con"));
    EXPECT_FALSE(fs::exists(fs::path(home) / "Kv2031/Levels/Sample/TypedRun.con"));
    // The console names the refused line, then why.
    const std::size_t typedRun = log.find("): run tests/typedrun.con\n");
    ASSERT_NE(typedRun, std::string::npos) << log;
    const std::size_t answer = log.find("Console shows: ", typedRun);
    ASSERT_NE(answer, std::string::npos) << log;
    const std::string refusal = "Console shows: Error : Unauthorised method!";
    EXPECT_EQ(log.compare(answer, refusal.size(), refusal), 0) << log.substr(answer, 80);
    const std::string before = savedLevelFile("Before.con");
    EXPECT_EQ(count(before, "Object.create Crate"), 3u) << before;
    EXPECT_EQ(before.find("Object.absolutePosition 262/20/250"), std::string::npos) << before;

    // The script's lines: the yard's three crates and the new one, where the line put it, in
    // the player's copy of the level folder; the shipped level is untouched.
    const std::string objects = savedLevelFile("Objects.con");
    EXPECT_EQ(count(objects, "Object.create Crate"), 4u) << objects;
    EXPECT_NE(objects.find("Object.absolutePosition 262/20/250"), std::string::npos) << objects;
    EXPECT_NE(objects.find("Object.absolutePosition 258/20/250"), std::string::npos) << objects;
    EXPECT_FALSE(fs::exists(fs::path(install) / "Kv2031/Levels/Sample/Objects.con"));
}
} // namespace
