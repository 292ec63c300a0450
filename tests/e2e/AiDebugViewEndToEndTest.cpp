// The AI's debug displays in the program hosting the shipped sample level with its bots
// ("+hostServer 1"). The settings line "game.showAIStats 1" shows a block of text over a bot.
// With the AI meshes switched on, the view over the yard looks like its reference picture.
// With the pathfinding tool on, two clicks on the ground draw a path across the yard with its
// text lines. (The typed line's refusal and the blocks over many bots: AiDebugToolsEndToEndTest.)
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The number of bot players in a log snapshot's player lines.
std::size_t botLines(const std::string& log)
{
    std::size_t n = 0;
    for (std::size_t at = log.find(" bot 1"); at != std::string::npos; at = log.find(" bot 1", at + 1))
        ++n;
    return n;
}

class AiDebugView : public e2etest::ProgramRun
{
protected:
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    static constexpr const char* AiSettings = "Kv2031/Levels/Sample/objects/ai/AISettings.con";

    // The picture below its top tenth, shrunk: the strategies' lines at the top tell the time.
    static kv::ScreenPicture belowTheTop(const kv::ScreenPicture& p)
    {
        const unsigned top = p.height / 10;
        return levelimages::shrink(levelimages::crop(p, 0, top, p.width, p.height - top));
    }

    // The server's round starts that many seconds after the level is up, on a port of its own.
    void serveWithStartDelay(int seconds)
    {
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay " + std::to_string(seconds) +
                                                 "\ngame.setServerPort " +
                                                 std::to_string(e2etest::freeLoopbackPort()) + "\n");
    }
    // Runs the program hosting the level; whether it ended cleanly within the time.
    bool hostedRun()
    {
        captureErrors = true;
        const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
        EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
        return result.finished && result.exitCode == 0;
    }

    kv::ScreenPicture shot(int index)
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
};

// One bot, spawned where both teams' only spawn point stands and held there, seen from the
// waiting view 18 m south of it with the overlay on: its block of text stands over it. The
// yard is the bot's team's from the start, so that its tank stands 22 m off from the first
// frames (taken during the run, the yard would bring the tank in at a time that depends on
// how fast the frames come); the tank is no side's knowledge, or the bot would go to board it.
TEST_F(AiDebugView, TheBlockOverASingleBotLooksLikeItsReference)
{
    keepBotsWithoutStrategies();
    keepTanksUnknown();
    if (HasFatalFailure()) return;
    std::string settings = read(AiSettings);
    const std::string eight = "aiSettings.setMaxNBots 8\n";
    ASSERT_NE(settings.find(eight), std::string::npos);
    settings.replace(settings.find(eight), eight.size(), "aiSettings.setMaxNBots 1\n");
    std::ofstream(fs::path(install) / AiSettings, std::ios::trunc) << settings;
    // Every spawn point of the level stands in the open yard, and the bot spawns at once.
    const std::string conquest = "Kv2031/Levels/Sample/conquest.con";
    std::istringstream shipped(read(conquest));
    std::string changed;
    for (std::string line; std::getline(shipped, line);)
    {
        for (const char* spawn :
             {"Object.create Team1Spawn ", "Object.create Team2Spawn ", "Object.create YardSpawn "})
            if (line.rfind(spawn, 0) == 0) line = spawn + std::string("246/21.00/246");
        changed += line + "\n";
        if (line.rfind("Object.create TankSpawner ", 0) == 0) changed += "Object.setTeam 2\n";
    }
    changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
    std::ofstream(fs::path(install) / conquest, std::ios::trunc) << changed;
    const std::string rules = "Kv2031/Levels/Sample/objects/GameRules.con";
    std::string yardOwned = read(rules);
    const std::string yard = "ObjectTemplate.create ControlPoint YardPoint\n";
    ASSERT_NE(yardOwned.find(yard), std::string::npos);
    yardOwned.insert(yardOwned.find(yard) + yard.size(), "ObjectTemplate.team 2\n");
    overwrite(rules, yardOwned);
    placeWaitingView("252/24/224");
    serveWithStartDelay(0);
    write("Settings/Default.con", "\nRenderer.lockFps 20\n");
    runSteps({
        {"rem waits for the bot", 0},
        {"Debug.showMenus 0\ntreeRenderer.swayEnable 0\nAI.botMoveTo 1 246/21/246 0\ngame.showAIStats 1", 60},
        {e2etest::Shot + "\nDebug.logNetworkObjects", 40},
        {e2etest::Shot, 3},
        {"quit", 0},
    });
    // The first step traces the bots' plans and looks every few frames until the bot is in (the
    // AI has it and its soldier is alive), then hands over to the next a second later (not
    // after a count of frames that a loaded machine may not reach in time).
    overwrite("Tests/Step0.con", "AIBotManager.enableBotScriptDebugger 1\nvar v_alive = 0\n"
                                 "AI.getBotVitals 0 -> v_alive\n"
                                 "if v_alive == 0\nDebug.runScriptAfterFrames 5 Tests/Step0.con\n"
                                 "else\nDebug.runScriptAfterFrames 20 Tests/Step1.con\nendIf\n");
    ASSERT_TRUE(hostedRun());
    const std::string log = logText();
    ASSERT_EQ(botLines(log), 1u) << log;
    // The bot had taken up a plan (its block shows it) before the first picture, which the
    // step that logs the network objects took.
    EXPECT_LT(log.find("Plan of bot 0 "), log.find("Network snapshot")) << log;
    EXPECT_EQ(e2etest::placesOf(log, "Tank").size(), 2u) << "the placed tank and the yard's\n" << log;
    const kv::ScreenPicture first = shot(0), second = shot(1);
    ASSERT_GT(first.height, 0u);
    const levelimages::Difference moved = levelimages::compare(belowTheTop(first), belowTheTop(second));
    EXPECT_LT(moved.farShare, 0.02) << "the bot's place or its block moved: " << moved.mean;
    levelimages::expectLikeReference(belowTheTop(first), reference("AiOverlayOverABot.tga"));
}

TEST_F(AiDebugView, TheAiMeshesOverTheYardLookLikeTheirReference)
{
    keepBots();
    // A round that starts long after the test is over: no bot comes in, and the view waits
    // south of the yard looking north over it (both teams).
    placeWaitingView("250/28/215");
    serveWithStartDelay(3600);
    runSteps({
        {"Debug.showMenus 0\ntreeRenderer.swayEnable 0\ngame.showAIStats 1\nAI.aiMeshRendering 1", 10},
        {e2etest::Shot, 3},
        {"AI.aiMeshRendering 0", 5},
        {e2etest::Shot, 3},
        {"quit", 0},
    });
    ASSERT_TRUE(hostedRun());
    EXPECT_EQ((read("stderr.txt") + logText()).find("vertex block"), std::string::npos)
        << "the meshes' vertices did not fit their block";
    const kv::ScreenPicture picture = shot(0);
    ASSERT_GT(picture.height, 0u);
    levelimages::expectLikeReference(belowTheTop(picture), reference("AiMeshesOverTheYard.tga"));
    // Switched off, the objects show their own faces again.
    EXPECT_GT(levelimages::compare(belowTheTop(picture), belowTheTop(shot(1))).farShare, 0.01);
}

// The pathfinding tool as a player meets it: switched on from the settings script (typed, the
// "game." line is refused as privileged), the free camera turned by the mouse to a point on
// the ground south of the yard and clicked, then to one north of it and clicked: the local
// search's path (magenta) runs across the yard, with the tool's text lines and its time. The
// tool is switched on once the spawn screen is up (the death camera's time over): the menus
// off take it down, and the clicks reach the tool.
TEST_F(AiDebugView, TwoClicksOnTheGroundDrawAPathAcrossTheYard)
{
    keepBots();
    placeWaitingView("255/45/200");
    serveWithStartDelay(3600);
    runSteps({
        {e2etest::WhenSpawnScreenShown, 0},
        {"Debug.showMenus 0\nGame.EnableFreeCamera 1\ngame.aiPathfindingDebuggingActive 1", 10},
        {e2etest::Shot, 3},
        {"Debug.injectMouseMove 0 300", 10},
        {e2etest::Press, 3},
        {e2etest::Release, 10},
        {"Debug.injectMouseMove 0 -120", 10},
        {e2etest::Press, 3},
        {e2etest::Release, 10},
        {e2etest::Shot, 3},
        {"game.aiPathfindingDebuggingActive 0", 10},
        {e2etest::Shot, 3},
        {"quit", 0},
    });
    ASSERT_TRUE(hostedRun());
    const kv::ScreenPicture before = shot(0), path = shot(1), off = shot(2);
    ASSERT_GT(path.height, 0u);
    EXPECT_LT(levelimages::pixelsOfColour(before, 0xFF00FF), 50u) << "a path before the clicks";
    EXPECT_GT(levelimages::pixelsOfColour(path, 0xFF00FF), 500u) << "no path after the two clicks";
    EXPECT_LT(levelimages::pixelsOfColour(off, 0xFF00FF), 50u) << "the path stays when the tool is off";
    // The whole view: the tool's time line and, after slow frames, the camera's turn differ a
    // little from run to run; the path and the yard's objects keep the far pixels few.
    levelimages::expectLikeReference(levelimages::shrink(path), reference("AiPathAcrossTheYard.tga"), 6.0);
}
} // namespace
