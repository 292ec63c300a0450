// A hosted game of the shipped sample level as an AI level: its AI scripts run with its
// objects, and the AI is reset after the test so that the next game starts without it. The
// helpers play it with bots: console lines as a script runs them, bots spawned and handed to
// the AI, a bot seated in a vehicle.
#pragma once

#include "HostedGame.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/AiUnit.h"
#include "ai/LODManager.h"
#include "game/rules/VehicleEntry.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerManager.h"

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
    // The AI level hosted and playing, its ticks running, without the automatic bots; each
    // team has 100 tickets. Fatal failures otherwise.
    void playAiLevel()
    {
        hostAiLevel();
        if (::testing::Test::HasFatalFailure()) return;
        menu.loadingMode = false; // the game runs its ticks
        ASSERT_NE(vesk::tyr3::ai::getAIMain(), nullptr) << "the level's AI scripts ran";
        server->setAutomaticBots(false);
        server->setGameState(kv::game::GameState::Playing);
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    }
    // A console line run as a level's or the server's script runs it; its answer without the
    // trailing line break.
    static std::string line(const std::string& text)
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
    static vesk::tyr3::i32 behaviourId(const char* name)
    {
        return vesk::tyr3::ai::BehaviourRegistry::getInstance()->getBehaviourId(name);
    }
    static vesk::tyr3::i32 activeBehaviour(vesk::tyr3::i32 bot)
    {
        return std::stoi(line("AI.getActiveBehaviour " + std::to_string(bot)));
    }
    // Frames until the test holds, at most `frames`; whether it held.
    template <class Test> bool runUntil(int frames, Test test)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (test()) return true;
            frame();
        }
        return test();
    }
    // A bot without orders idles, or looks out where danger is likeliest once its scout
    // behaviour has had a full evaluation (which the decision budget decides).
    static bool idlesOrScouts(vesk::tyr3::i32 bot)
    {
        const vesk::tyr3::i32 active = activeBehaviour(bot);
        return active == behaviourId("Idle") || active == behaviourId("Scout");
    }
    // The first top-level object of the template, or null.
    static vesk::tyr3::world::IObject* topLevelObject(const std::string& templateName)
    {
        for (const auto& [id, o] : *vesk::tyr3::world::objectManager()->getObjects())
            if (o && !o->getParent() && o->getTemplate() && o->getTemplate()->getName() == templateName) return o;
        return nullptr;
    }
    static kv::game::KVPlayer* playerNamed(const std::string& name)
    {
        vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
        return kv::game::KVPlayer::from(players ? players->findPlayer(name) : nullptr);
    }
    static vesk::tyr3::ai::AiBot* botAt(vesk::tyr3::i32 index)
    {
        vesk::tyr3::ai::AIMain* main = vesk::tyr3::ai::getAIMain();
        return main && index >= 0 ? main->getBotManager()->getBot(vesk::tyr3::u32(index)) : nullptr;
    }
    // A bot player of the team made as the spawn script makes one, spawned by the server's
    // spawn rules in the team's base group (as the side's spawn choice puts it), then handed to
    // the AI with "AI.addBot" with the personality (by default the team's standard one). Its
    // bot index, or -1.
    vesk::tyr3::i32 addSpawnedBot(const std::string& name, int team, std::string personality = "")
    {
        line("game.createUnspawnedAIPlayer " + name + " " + std::to_string(team));
        kv::game::KVPlayer* p = playerNamed(name);
        if (!p || !p->isBot()) return -1;
        p->setSpawnGroup(team);
        if (!server->spawnPlayer(p) || !p->getVehicle()) return -1;
        if (personality.empty()) personality = team == 1 ? "Assault" : "Guard";
        return std::stoi(line("AI.addBot " + name + " " + std::to_string(team) + " default " + personality +
                              " NoEquipment"));
    }
    // A new bot of team 1, which idles or scouts until the server seats it in the vehicle; then
    // it drives the vehicle with the interpreter of the vehicle's AI type. Fatal failures
    // otherwise.
    void seatBot(vesk::tyr3::world::IObject* vehicle, vesk::tyr3::i32 vehicleType, vesk::tyr3::i32& index)
    {
        index = addSpawnedBot("Driver", 1);
        ASSERT_GE(index, 0);
        vesk::tyr3::ai::AiBot* bot = botAt(index);
        ASSERT_NE(bot, nullptr);
        ASSERT_TRUE(runUntil(30, [&] { return idlesOrScouts(index); }));
        vesk::tyr3::world::IObject* entry = kv::game::findEntryPointInTree(vehicle);
        ASSERT_NE(entry, nullptr);
        kv::game::KVPlayer* driver = playerNamed("Driver");
        // In process the objects have no network ids, so the server's answer is false; the bot
        // sits in the vehicle all the same and notices it at its next decision.
        server->enterVehicle(driver, entry, 0);
        ASSERT_EQ(driver->getVehicle()->getRootParent(), vehicle);
        vesk::tyr3::ai::AiUnit* unit = vesk::tyr3::ai::AiUnit::of(vehicle);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(runUntil(30, [&] { return bot->getVehicleHandle() == unit->getEntry(1); }))
            << "it drives its side's view of the vehicle";
        ASSERT_EQ(bot->getInterpreter(), vesk::tyr3::ai::getAISettings()->getInterpreter(vehicleType));
    }
    void TearDown() override
    {
        vesk::tyr3::ai::resetAI();
        vesk::tyr3::ai::destroyLODManager();
        HostedGame::TearDown();
    }
};
} // namespace apptest
