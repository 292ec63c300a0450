/*
 * Placements queued with AI.addPlacement are spent one by one by AI.spawnBot or the server's rule
 * hook, and each use runs the spawn script with eight text arguments. A static function installed
 * as the script file runner records those runs and answers for the script, so no file is read. The
 * default answer is failure; scriptAddsBots() first sets the AI up and then makes the script
 * create a player and a bot. Runner and spawner outlive a test, so the fixture restores the one
 * and clears the other.
 */
#include "AiTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AiObjectHandle.h"
#include "ai/BotManager.h"
#include "ai/BotSpawner.h"
#include "console/Console.h"
#include "game/KVPlayer.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Stands in for the script file runner: records every run and, when asked, adds the bot of
// the placement the way the shipped spawn script does.
struct SpawnScript
{
    // The runner is installed as a static function without an object, so this pointer leads it to
    // the fixture's script. run() doesn't check it: it must be set for as long as run() is
    // installed.
    static SpawnScript* current;
    std::vector<std::pair<std::string, io::ScriptArguments>> runs;
    std::function<bool(const io::ScriptArguments&)> action;

    static bool run(io::Console&, io::ScriptFileMode, const std::string& file,
                    const io::ScriptArguments& arguments, std::string&)
    {
        // Recorded before the action, so a run that fails is counted too.
        current->runs.emplace_back(file, arguments);
        // Without an action the run reports failure, as for a script that could not be run.
        return current->action ? current->action(arguments) : false;
    }
};
SpawnScript* SpawnScript::current = nullptr;

class BotSpawnerTest : public aitest::AiServerFixture
{
protected:
    BotSpawnerTest()
    {
        // Set before the runner is installed, so run() never meets a null pointer; the destructor
        // goes the other way round and puts the old runner back first.
        SpawnScript::current = &script;
        savedRunner = io::getScriptFileRunner();
        io::setScriptFileRunner(&SpawnScript::run);
        // Placements left from elsewhere would be handed out before those of the test.
        botSpawner().clear();
    }
    ~BotSpawnerTest() override
    {
        botSpawner().clear();
        io::setScriptFileRunner(savedRunner);
        SpawnScript::current = nullptr;
    }

    // Sets the AI up for bots and makes the spawn script add one for its placement.
    void scriptAddsBots()
    {
        // The modifiers created here under the name Pers are the ones the script action names when
        // it adds its bot.
        lines("aiSettings.setMaxNBots 8\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
              "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
        // The lambda uses the fixture's server and line(); it is kept in a member of the same
        // fixture, so it doesn't outlive them.
        script.action = [this](const io::ScriptArguments& a)
        {
            // Argument 4 is the side as text, "1" for side 1; stoi throws if it is no number.
            const i32 side = std::stoi(a[4]);
            // The server's own bot players need a render view, which needs a renderer.
            if (server->createPlayer(a[0], side, nullptr, Vec3(), true) < 0) return false;
            // Comes after createPlayer because the line refers to the player by name, a[0]. The
            // answer "-1" means that no bot was added, which the script passes on as a failure.
            return line("AI.addUnspawnedBot " + a[0] + " " + a[4] + " default Pers") != "-1";
        };
    }

    SpawnScript script;
    io::ScriptFileRunner savedRunner = nullptr;
};

TEST_F(BotSpawnerTest, PlacementsAreTakenInOrderPerSideAndEachBotGetsAGeneratedName)
{
    ASSERT_NE(server, nullptr);
    scriptAddsBots();
    EXPECT_EQ(line("AI.addPlacement First 1.5/0/-20 0/90/0 Assault 1 default"), "1");
    EXPECT_EQ(line("AI.addPlacement Second 10/2/3 0/0/0 Guard 1 calm"), "1");
    EXPECT_EQ(line("AI.spawnBot 2"), "0") << "side 2 has no placement of its own";
    // A side without a placement is turned down before the script is reached.
    EXPECT_TRUE(script.runs.empty());

    EXPECT_EQ(line("AI.spawnBot 1"), "1");
    ASSERT_EQ(script.runs.size(), 1u);
    EXPECT_EQ(script.runs[0].first, "ai/spawnBot");
    // In order: name, position, rotation, the word after them, side, bots so far, the placement's
    // last word and an empty text. Vectors come back as x/y/z without padding, so 1.5/0/-20 reads
    // as it was typed.
    const io::ScriptArguments first{"First", "1.5/0/-20", "0/90/0", "Assault", "1", "0", "default", ""};
    EXPECT_EQ(script.runs[0].second, first);

    BotManager& bots = *getAIMain()->getBotManager();
    ASSERT_EQ(bots.getBotCount(), 1u);
    const std::string named = bots.getBotAt(0)->getBody()->getPlayer()->getName();
    EXPECT_NE(named, "First") << "the player is renamed";
    EXPECT_FALSE(named.empty());

    EXPECT_EQ(line("AI.spawnBot 1"), "1");
    ASSERT_EQ(script.runs.size(), 2u);
    EXPECT_EQ(script.runs[1].second[0], "Second");
    EXPECT_EQ(script.runs[1].second[5], "1") << "the bots there were before the run";
    EXPECT_EQ(line("AI.spawnBot 1"), "0") << "both placements are used up";
    EXPECT_EQ(script.runs.size(), 2u);
}

// A script in another folder that asks for a bot still runs the game folder's spawn script.
TEST_F(BotSpawnerTest, WithRelativeScriptPathsTheSpawnScriptIsTakenFromTheGameFolder)
{
    ASSERT_NE(server, nullptr);
    scriptAddsBots();
    // The main console is shared with other tests, so the old setting is put back before the first
    // ASSERT that could leave the test early.
    const bool relative = io::mainConsole->getUseRelativePaths();
    io::mainConsole->setUseRelativePaths(true);
    line("AI.addPlacement First 0/0/0 0/0/0 Assault 1 default");
    EXPECT_EQ(line("AI.spawnBot 1"), "1");
    io::mainConsole->setUseRelativePaths(relative);
    ASSERT_EQ(script.runs.size(), 1u);
    // The leading slash is the one difference from the path in the test above.
    EXPECT_EQ(script.runs[0].first, "/ai/spawnBot");
}

TEST_F(BotSpawnerTest, TheBotCountBeforeTheRunIsTheSixthArgument)
{
    ASSERT_NE(server, nullptr);
    scriptAddsBots();
    // These three bots bypass the spawner, so the 3 expected below counts bots in the AI and not
    // earlier spawner runs.
    for (const char* name : {"A", "B", "C"})
    {
        ASSERT_GE(server->createPlayer(name, 2, nullptr, Vec3(), true), 0);
        ASSERT_NE(line(std::string("AI.addUnspawnedBot ") + name + " 2 default Pers"), "-1");
    }
    line("AI.addPlacement Fourth 0/0/0 0/0/0 Guard 2 default");
    EXPECT_EQ(line("AI.spawnBot 2"), "1");
    ASSERT_EQ(script.runs.size(), 1u);
    EXPECT_EQ(script.runs[0].second[4], "2");
    EXPECT_EQ(script.runs[0].second[5], "3");
}

TEST_F(BotSpawnerTest, AScriptThatAddsNoBotUsesUpItsPlacementAndRenamesNobody)
{
    ASSERT_NE(server, nullptr);
    scriptAddsBots();
    line("AI.addPlacement Made 0/0/0 0/0/0 Assault 1 default");
    ASSERT_EQ(line("AI.spawnBot 1"), "1");
    // This is the newest bot while the broken scripts run, so it would be the one renamed if the
    // spawner took the last bot without noticing that none was added.
    IPlayer* earlier = getAIMain()->getBotManager()->getBotAt(0)->getBody()->getPlayer();
    const std::string earlierName = earlier->getName();

    // The script fails (a missing file: logged), then succeeds without adding a bot.
    for (bool ran : {false, true})
    {
        // Replaces the action that adds bots: false stands for a script that didn't run, true for
        // one that ran and did nothing. Both answer "0", but only the first is logged.
        script.action = [ran](const io::ScriptArguments&) { return ran; };
        line("AI.addPlacement Broken 0/0/0 0/0/0 Assault 1 default");
        // Opened after the placement is added, so it holds the messages of the spawn alone.
        testsupport::LogCapture log;
        EXPECT_EQ(line("AI.spawnBot 1"), "0") << "no bot was added (script " << ran << ")";
        EXPECT_EQ(log.contains("ai/spawnBot.con did not run for placement Broken"), !ran);
        EXPECT_TRUE(botSpawner().getPlacements(1).empty()) << "the placement is used up";
        EXPECT_EQ(earlier->getName(), earlierName) << "the bot added before keeps its name";
    }
}

TEST_F(BotSpawnerTest, RefusesOtherSidesAndTextsThatAreNoSingleArgument)
{
    ASSERT_NE(server, nullptr);
    // Each line must answer "0" and log the given fragment. The two refused for their text name
    // side 1, a valid side, so the character is the only thing wrong with them.
    struct Case
    {
        const char* line;
        const char* logged;
    } const refusals[] = {
        {"AI.addPlacement Bot 0/0/0 0/0/0 Assault 3 default", "side 3"},
        {"AI.addPlacement Bot 0/0/0 0/0/0 Assault 0 default", "side 0"},
        {"AI.addPlacement Bot 0/0/0 0/0/0 Ass;ault 1 default", "refused"},
        {"AI.addPlacement Bot 0/0/0 0/0/0 Assault 1 de'fault", "refused"},
        {"AI.spawnBot 3", "side 3"},
        {"AI.spawnBot -1", "side -1"},
    };
    for (const Case& c : refusals)
    {
        testsupport::LogCapture log;
        EXPECT_EQ(line(c.line), "0") << c.line;
        EXPECT_TRUE(log.contains(c.logged)) << c.line;
    }
    EXPECT_TRUE(script.runs.empty()) << "no script ran";
    EXPECT_TRUE(botSpawner().getPlacements(1).empty());

    // Texts that reach the method directly (not cut by the console) are checked the same way.
    for (const char* text : {"a\nAI.kill", "tab\there", "quote'd", "semi;colon", "bell\a"})
        EXPECT_FALSE(botSpawner().addPlacement(text, Vec3(), Vec3(), "x", 1, "")) << text;
    EXPECT_TRUE(botSpawner().addPlacement("Fine-Name_2", Vec3(), Vec3(), "", 1, ""))
        << "an empty text is one";
    // The console hands a quoted word over with its blanks as '_': still one argument.
    EXPECT_EQ(line("AI.addPlacement \"Bot One\" 0/0/0 0/0/0 Assault 1 default"), "1");
    // The new placement is last in the side's list, behind Fine-Name_2 from the direct call.
    EXPECT_EQ(botSpawner().getPlacements(1).back().name, "Bot_One");
}

TEST_F(BotSpawnerTest, TheBotFillingAsksTheSpawnerFirstBeforeTheRound)
{
    ASSERT_NE(server, nullptr);
    scriptAddsBots();
    line("AI.addPlacement Placed 0/0/0 0/0/0 Assault 1 default");
    line("AI.addPlacement Placed 0/0/0 0/0/0 Assault 2 default");
    // The hook draws on the same placements as AI.spawnBot, one list per side: taking side 1's
    // leaves side 2's in place.
    kv::session::ServerRuleHooks& hooks = kv::session::serverRuleHooks();
    EXPECT_TRUE(hooks.spawnBot(1));
    EXPECT_TRUE(hooks.spawnBot(2));
    EXPECT_FALSE(hooks.spawnBot(1)) << "no placement left: the filling makes its own bot";
    // Two bots for three calls: the refused one added nothing.
    EXPECT_EQ(getAIMain()->getBotCount(), 2u);
}
} // namespace
