// A hosted game of the shipped sample level as an AI level: its AI scripts run with its
// objects, and the AI is reset after the test so that the next game starts without it.
#pragma once

#include "HostedGame.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/BehaviourRegistry.h"
#include "ai/LODManager.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerManager.h"

#include <string>

namespace apptest
{
class AiLevelHostedGame : public HostedGame
{
protected:
    void hostAiLevel()
    {
        folder.copyShippedData();
        // The shipped level declares itself an AI level; keep its mark.
        aiLevel = true;
        host("Sample");
    }
    // The hosted AI level in play with no bots but the test's own: the game runs its ticks
    // and the round is on, with tickets left on both sides.
    void playWithTheTestsBotsOnly()
    {
        menu.loadingMode = false;
        ASSERT_NE(vesk::tyr3::ai::getAIMain(), nullptr) << "the level's AI scripts ran";
        server->setAutomaticBots(false);
        server->setGameState(kv::game::GameState::Playing);
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    }
    // A console line run as a level's or the server's script runs it; its answer without the
    // line ends.
    static std::string scriptLine(const std::string& text)
    {
        std::string out;
        vesk::tyr3::io::IConsole* console = vesk::tyr3::io::mainConsole;
        const auto access = console->getAccessLevel();
        console->setAccessLevel(3);
        console->execute(text + "\n", out, false, false, false, false, false);
        console->setAccessLevel(access);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // A bot player of the team made as the spawn script makes one, spawned by the server's
    // spawn rules in the team's base group (as the side's spawn choice puts it), then handed to
    // the AI with "AI.addBot". Its bot index, or -1.
    vesk::tyr3::i32 addSpawnedBot(const std::string& name, int team)
    {
        scriptLine("game.createUnspawnedAIPlayer " + name + " " + std::to_string(team));
        kv::game::KVPlayer* p = playerNamed(name);
        if (!p || !p->isBot()) return -1;
        p->setSpawnGroup(team);
        if (!server->spawnPlayer(p) || !p->getVehicle()) return -1;
        return std::stoi(scriptLine("AI.addBot " + name + " " + std::to_string(team) + " default " +
                              (team == 1 ? "Assault" : "Guard") + " NoEquipment"));
    }
    static kv::game::KVPlayer* playerNamed(const std::string& name)
    {
        vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
        return kv::game::KVPlayer::from(players ? players->findPlayer(name) : nullptr);
    }
    // The first top-level object of the template, or null.
    static vesk::tyr3::world::IObject* topLevelObject(const std::string& templateName)
    {
        for (const auto& [id, o] : *vesk::tyr3::world::objectManager()->getObjects())
            if (o && !o->getParent() && o->getTemplate() && o->getTemplate()->getName() == templateName) return o;
        return nullptr;
    }
    // The soldier of the player moved to (x, z) a metre above the yard's ground, facing +z.
    static void placeSoldier(kv::game::KVPlayer* p, vesk::tyr3::f32 x, vesk::tyr3::f32 z)
    {
        vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
        m.rows[3] = vesk::tyr3::Vec4(x, 21.0f, z, 1.0f);
        p->getVehicle()->setAbsoluteMatrix(m);
    }
    void TearDown() override
    {
        vesk::tyr3::ai::resetAI();
        vesk::tyr3::ai::destroyLODManager();
        HostedGame::TearDown();
    }
};

// The hosted AI level in play for bots a test adds itself, with the console queries the bot
// tests ask.
class AiBotsHostedGame : public AiLevelHostedGame
{
protected:
    void SetUp() override
    {
        hostAiLevel();
        if (HasFatalFailure()) return;
        playWithTheTestsBotsOnly();
    }
    static std::string line(const std::string& text) { return scriptLine(text); }
    static vesk::tyr3::i32 behaviourId(const char* name)
    {
        return vesk::tyr3::ai::BehaviourRegistry::getInstance()->getBehaviourId(name);
    }
    static vesk::tyr3::i32 activeBehaviour(vesk::tyr3::i32 bot)
    {
        return std::stoi(line("AI.getActiveBehaviour " + std::to_string(bot)));
    }
};
} // namespace apptest
