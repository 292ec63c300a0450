// The object editor used by a soldier on the sample level hosted from the command line: he
// spawns facing the yard's crates, a script line switches the editor on (as the editing guide's
// recipe does), he looks down at the crates, a space gives the mouse to the editor's cursor at
// the screen's centre and a click there selects the crate under it, never his own soldier;
// then 5 and a Shift-click on the ground below stand a new crate, and F10 opens no spawn screen
// under the editor's lines. What is selected is read from the editor's console answers.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace editorassoldier
{
using namespace e2etest;

constexpr int HostPlayer = 255;

class ObjectEditorAsASoldier : public SampleLevelPeers
{
protected:
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    // The template of the editor's active object, as the console's Object.info names it ("none"
    // without one); `id` gets its object id. The console's last twenty lines go to the log: a
    // warning logged meanwhile takes a console line too.
    std::string activeTemplate(std::string& id)
    {
        const std::string tag = "active" + std::to_string(++asked);
        overwrite(folderOf(player) + "Active.con",
                  "Console.echo 1\nvar v_active = none\nvar v_info = none\nObject.active -> v_active\n"
                  "Object.info v_active -> v_info\necho " +
                      tag + " v_info\nDebug.logConsoleLines 20\n");
        if (!ask(player, "run Active.con")) return "(no answer)";
        const std::string log = logOf(player);
        std::smatch m;
        const std::regex info("Console shows: Echo: " + tag +
                              "\"[^\"]*\" with ID (\\d+) of template \"([^\"]+)\"");
        if (!std::regex_search(log, m, info)) return "none";
        id = m[1];
        return m[2];
    }

    // The program's Debug.spawnScreenShown ("1" while the spawn screen holds the input).
    std::string spawnScreenShown()
    {
        const std::string tag = "spawn" + std::to_string(++asked);
        overwrite(folderOf(player) + "Spawn.con", "Console.echo 1\nvar v_shown = none\n"
                                                  "Debug.spawnScreenShown -> v_shown\necho " +
                                                      tag + "= v_shown\nDebug.logConsoleLines 20\n");
        if (!ask(player, "run Spawn.con")) return "(no answer)";
        const std::string log = logOf(player), mark = "Console shows: Echo: " + tag + "=";
        const std::size_t at = log.rfind(mark);
        if (at == std::string::npos) return "(no answer)";
        const std::size_t from = at + mark.size();
        return log.substr(from, log.find('\n', from) - from);
    }

    // The left button down for a frame, then up: a click, not a hold that opens a box.
    bool click()
    {
        const std::string folder = folderOf(player);
        std::filesystem::remove(std::filesystem::path(install) / (folder + "Clicked.txt"));
        runInTurn(player, "Click",
                  {{Press, 1},
                   {Release, InputTakenFrames},
                   {"FileManager.copyFile " + folder + "Poll.con " + folder + "Clicked.txt"}},
                  0);
        return chainDone(player, "Clicked.txt", 60);
    }

    // Whether the soldier's height stayed the same in every snapshot over a second of the host's
    // game time, within the wall time: he stands on the ground.
    bool standsForASecond(int soldier)
    {
        std::optional<double> since;
        float height = 0.0f;
        return waitFor(player, 30,
                       [&](const Snapshot& s)
                       {
                           const std::optional<double> now = gameTimeOf(lastReply);
                           if (!now || !s.objects.count(soldier)) return false;
                           const float y = s.objects.at(soldier).at.y;
                           if (!since || std::fabs(y - height) > 0.01f)
                           {
                               since = now;
                               height = y;
                           }
                           return *now - *since >= 1.0;
                       },
                       std::chrono::milliseconds(100))
            .has_value();
    }

    Peer player{"player", "Hosting level"};
    int asked = 0;
};

TEST_F(ObjectEditorAsASoldier, AClickPicksTheCrateUnderTheCursorNotHisOwnSoldier)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    // Either team's one spawn point 7 m in front of the yard's crates, facing them (+z).
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team1Spawn 258.3/21/243\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team2Spawn 258.3/21/243\n",
                        "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoBalanceTeam 0\n");
    write(folderOf(player) + "Edit.con", "ToolHandler.setToolActive ObjectEditor 1\n");
    ASSERT_TRUE(startPeer(player, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(player)) << failureText();
    const std::optional<Snapshot> spawned =
        waitFor(player, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; });
    ASSERT_TRUE(spawned) << failureText();

    ASSERT_TRUE(ask(player, "run Edit.con"));
    // He looks down at the crates, then the mouse goes to the editor's cursor (at the centre).
    ASSERT_TRUE(inputHandled(player, "Debug.injectMouseMove 0 40"));
    ASSERT_TRUE(tap(player, "Space"));
    // While the mouse still turned the view the space reached him too: he may have jumped, and
    // in the air his view rises off the crates. He clicks once he has stood on the ground for a
    // second of the game (a jump is over within one).
    ASSERT_TRUE(standsForASecond(soldierOf(*spawned, HostPlayer))) << lastReply;
    ASSERT_TRUE(click()) << failureText();
    std::string picked;
    EXPECT_EQ(activeTemplate(picked), "Crate") << "the click picked something else\n" << failureText();

    // Create mode: the cursor down on the ground before the crates, a Shift-click stands a new
    // one of the picked template there.
    ASSERT_TRUE(tap(player, "5"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectMouseMove 0 3000"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey \"Left Shift\" 1"));
    ASSERT_TRUE(click()) << failureText();
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey \"Left Shift\" 0"));
    std::string made;
    EXPECT_EQ(activeTemplate(made), "Crate") << failureText();
    EXPECT_NE(made, picked) << "no new crate was stood";

    // F10 over the editor, whose lines hide the spawn screen, opens none to hold his input unseen.
    ASSERT_TRUE(tap(player, "F10"));
    EXPECT_EQ(spawnScreenShown(), "0") << failureText();
    EXPECT_EQ(snapshot(player).player(HostPlayer)->controls, soldierOf(*spawned, HostPlayer))
        << "he left his soldier\n"
        << lastReply;
    stop(player);
}
} // namespace editorassoldier
} // namespace
