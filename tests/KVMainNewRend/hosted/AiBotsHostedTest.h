// The hosted sample level with its AI, and the console lines and steps the bot tests use:
// bots spawned and added as a level's scripts add them, seated in vehicles and ordered about.
#pragma once

#include "AiLevelHostedGame.h"

#include "ai/AIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AIEventSink.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotManager.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/BBPFireInfantery.h"
#include "game/weapons/KVFireArms.h"
#include "world/IArmor.h"
#include "AIInterfaces/IAISettings.h"
#include "AIBotActionPlan/BAPPlanDebugTree.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "game/rules/VehicleEntry.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/PlayerManager.h"
#include "support/RecordingFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace aibotshosted
{
namespace ai = vesk::tyr3::ai;
namespace world = vesk::tyr3::world;
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

inline f32 botGroundDistance(const Vec3& a, const Vec3& b)
{
    const f32 dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

class AiBotsHostedTest : public apptest::AiLevelHostedGame
{
protected:
    void SetUp() override { hostPlayingAiLevel(); }

    static std::string line(const std::string& text) { return scriptLine(text); }
    static i32 behaviourId(const char* name) { return ai::BehaviourRegistry::getInstance()->getBehaviourId(name); }
    // The behaviour the bot runs now (not the one its order names: "AI.getActiveBehaviour").
    static i32 activeBehaviour(i32 bot)
    {
        ai::AIMain* main = ai::getAIMain();
        ai::AiBot* b = main && main->getBotManager() ? main->getBotManager()->getBot(u32(bot)) : nullptr;
        ai::BehaviourState* state = b ? b->getBehaviourState() : nullptr;
        return state && b->getActiveBehaviour() ? state->getCurrentBehaviourId() : -1;
    }
    // A bot without orders idles, or looks out where danger is likeliest once its scout
    // behaviour has had a full evaluation (which the decision budget decides).
    static bool idlesOrScouts(i32 bot)
    {
        const i32 active = activeBehaviour(bot);
        return active == behaviourId("Idle") || active == behaviourId("Scout");
    }
    // "x/y/z" of a position answer, or nothing.
    static bool readPosition(const std::string& text, Vec3& out)
    {
        return std::sscanf(text.c_str(), "%f/%f/%f", &out.x, &out.y, &out.z) == 3;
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
    // A bot player of the team made as the spawn script makes one, spawned by the server's
    // spawn rules in the team's base group (as the side's spawn choice puts it), then handed to
    // the AI with "AI.addBot". Its bot index, or -1.
    i32 addSpawnedBot(const std::string& name, int team, std::string personality = "")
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
    // A team-1 soldier bot "Gunner" in the open yard at (240, 232) and, 30 m ahead of it, an
    // enemy: a player of team 2 in the sample soldier who gives no input.
    void gunnerFacingAnEnemy(i32& index, kv::game::KVPlayer*& gunner, kv::game::KVPlayer*& enemy)
    {
        forgetTheTanks();
        index = addSpawnedBot("Gunner", 1);
        ASSERT_GE(index, 0);
        gunner = playerNamed("Gunner");
        enemy = kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Target", 2, nullptr, {}, true)));
        ASSERT_NE(enemy, nullptr);
        enemy->setSpawnGroup(2);
        ASSERT_TRUE(server->spawnPlayer(enemy));
        placeSoldier(gunner, 240.0f, 232.0f);
        placeSoldier(enemy, 240.0f, 262.0f);
    }
    // No side knows of the empty tanks any more: the level's tank drops its AI entries, and a
    // tank the yard's spawner makes later is nobody's knowledge (the AI templates are made anew
    // with the next level). A soldier bot within 50 m of a tank it knows may otherwise go to
    // board it instead of doing what a test watches.
    static void forgetTheTanks()
    {
        if (ai::AITemplateManager* templates = ai::getAITemplateManager())
            if (ai::AITemplate* t = templates->find("Tank")) t->commonKnowledge = false;
        if (ai::AiUnit* tank = ai::AiUnit::of(topLevelObject("Tank"))) tank->removeAllEntries();
    }
    static kv::game::KVPlayer* playerNamed(const std::string& name)
    {
        world::IPlayerManager* players = world::playerManager();
        return kv::game::KVPlayer::from(players ? players->findPlayer(name) : nullptr);
    }
    static ai::AiBot* botAt(i32 index)
    {
        ai::AIMain* main = ai::getAIMain();
        return main && index >= 0 ? main->getBotManager()->getBot(u32(index)) : nullptr;
    }
    // The first top-level object of the template, or null.
    static world::IObject* topLevelObject(const std::string& templateName)
    {
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (o && !o->getParent() && o->getTemplate() && o->getTemplate()->getName() == templateName) return o;
        return nullptr;
    }
    // A new bot of team 1, which idles or scouts until the server seats it in the vehicle; then
    // it drives the vehicle with the interpreter of the vehicle's AI type. Fatal failures
    // otherwise.
    void seatBot(world::IObject* vehicle, i32 vehicleType, i32& index)
    {
        index = addSpawnedBot("Driver", 1);
        ASSERT_GE(index, 0);
        ai::AiBot* bot = botAt(index);
        ASSERT_NE(bot, nullptr);
        ASSERT_TRUE(runUntil(30, [&] { return idlesOrScouts(index); }));
        world::IObject* entry = kv::game::findEntryPointInTree(vehicle);
        ASSERT_NE(entry, nullptr);
        kv::game::KVPlayer* driver = playerNamed("Driver");
        // In process the objects have no network ids, so the server's answer is false; the bot
        // sits in the vehicle all the same and notices it at its next decision.
        server->enterVehicle(driver, entry, 0);
        ASSERT_EQ(driver->getVehicle()->getRootParent(), vehicle);
        ai::AiUnit* unit = ai::AiUnit::of(vehicle);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(runUntil(30, [&] { return bot->getVehicleHandle() == unit->getEntry(1); }))
            << "it drives its side's view of the vehicle";
        ASSERT_EQ(bot->getInterpreter(), ai::getAISettings()->getInterpreter(vehicleType));
    }
    // The bot in the vehicle ordered to the point 60 m behind it, to be reached within 5 m:
    // whether the vehicle came within the order's arrival distance in a minute of play;
    // closest tells how near it came. The order counts as reached within the square root of 2
    // times the reach rounded up plus the vehicle's radius: from there another behaviour (the
    // scout) may take over before the move's own plan ends. Each frame of the drive calls
    // `watch`.
    bool drivesToThePointBehind(i32 index, world::IObject* vehicle, f32& closest,
                                const std::function<void()>& watch = {})
    {
        const Vec3 start = *vehicle->getAbsolutePosition();
        Vec3 ahead = vehicle->getAbsoluteMatrix()->rows[2].xyz();
        ahead.y = 0.0f;
        ahead = ahead * (1.0f / ahead.length());
        const Vec3 target = start - ahead * 60.0f;
        const f32 reach = 5.0f;
        line("AI.botMoveTo " + std::to_string(reach) + " " + std::to_string(target.x) + "/" +
             std::to_string(target.y) + "/" + std::to_string(target.z) + " " + std::to_string(index));
        if (!runUntil(10 * 30, [&] { return activeBehaviour(index) == behaviourId("MoveTo"); })) return false;
        ai::AiBot* bot = botAt(index);
        if (!bot) return false;
        const f32 arrival = std::sqrt(2.0f) * (std::ceil(reach) + bot->getVehicleRadius());
        closest = botGroundDistance(start, target);
        return runUntil(60 * 30,
                        [&]
                        {
                            if (watch) watch();
                            closest = std::min(closest, botGroundDistance(*vehicle->getAbsolutePosition(), target));
                            return closest < arrival;
                        });
    }
    // The open yard at (262, 232) where a vehicle facing +z has a straight climb up the
    // southern hill behind it.
    static constexpr f32 OpenYardX = 262.0f, OpenYardZ = 232.0f;
    // The vehicle moved to (x, z) a metre above the yard's ground, facing +z.
    static void standFacingNorth(world::IObject* vehicle, f32 x = OpenYardX, f32 z = OpenYardZ)
    {
        vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
        m.rows[3] = vesk::tyr3::Vec4(x, 21.0f, z, 1.0f);
        vehicle->setAbsoluteMatrix(m);
    }
    // The soldier of the player moved to (x, z) a metre above the yard's ground, facing +z
    // (or -z).
    static void placeSoldier(kv::game::KVPlayer* p, f32 x, f32 z, bool facingMinusZ = false)
    {
        vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
        if (facingMinusZ)
        {
            m.rows[0] = vesk::tyr3::Vec4(-1.0f, 0.0f, 0.0f, 0.0f);
            m.rows[2] = vesk::tyr3::Vec4(0.0f, 0.0f, -1.0f, 0.0f);
        }
        m.rows[3] = vesk::tyr3::Vec4(x, 21.0f, z, 1.0f);
        p->getVehicle()->setAbsoluteMatrix(m);
    }
};
} // namespace aibotshosted
