// The support behaviours of the sample level's soldier bots hosted in process.
// A bot medic (kit kind 3) and a teammate wounded through the server's damage path 10 m away:
// the bot's medic-assist behaviour takes over with the teammate as its patient; its plan takes
// the med pack in hand, walks the bot up to him and heals him with the pack (the soldier's own
// heal, run by the bot's fire presses) until he is past 95 % of his hit points; then the plan
// ends and the behaviour lets go.
// A bot looking away from the house hears an enemy fire behind it: its scout behaviour picks
// the shot's sector and the bot turns its view to where the shot came from.
// A rifleman near the empty, unarmed sample tank keeps his place: his change behaviour never
// sends him to it.
#include "AiBotsHostedTest.h"

#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/behaviours/BBChange.h"
#include "ai/behaviours/BBMedicAssist.h"
#include "ai/behaviours/BBScout.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "world/IArmor.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/PlayerManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace aibotshosted;

class AiSupportBehavioursHostedTest : public aibotshosted::AiBotsHostedTest
{
protected:
    static f32 groundDistance(world::IObject* a, world::IObject* b)
    {
        return botGroundDistance(*a->getAbsolutePosition(), *b->getAbsolutePosition());
    }
    // The soldier's view: the object of his current camera.
    static world::IObject* viewOf(world::IObject* soldier)
    {
        world::IPlayerControlObject* control = world::findPlayerControlObject(soldier);
        world::ICamera* camera = control ? control->getCurrentCamera() : nullptr;
        return camera ? vesk::tyr3::queryInterfaceAs<world::IObject>(camera) : nullptr;
    }
    // The cosine between the object's forward and the way to the point, on the ground.
    static f32 facingCosine(world::IObject* object, const Vec3& at)
    {
        Vec3 ahead = object->getAbsoluteMatrix()->rows[2].xyz();
        Vec3 way = at - *object->getAbsolutePosition();
        ahead.y = way.y = 0.0f;
        const f32 lengths = ahead.length() * way.length();
        return lengths > 0.0f ? ahead.dot(way) / lengths : 0.0f;
    }

    // A spawned team-1 soldier with the kit of the kind, null on failure; a bot player when
    // asked, handed to the AI with "AI.addBot" (its index in botIndex).
    kv::game::KVPlayer* spawnTeamOne(const std::string& name, i32 kit, bool bot, i32* botIndex = nullptr)
    {
        kv::game::KVPlayer* p = nullptr;
        if (bot)
        {
            line("game.createUnspawnedAIPlayer " + name + " 1");
            world::IPlayerManager* players = world::playerManager();
            p = kv::game::KVPlayer::from(players ? players->findPlayer(name) : nullptr);
        }
        else
            p = kv::game::KVPlayer::from(server->getPlayer(server->createPlayer(name, 1, nullptr, {}, true)));
        if (!p) return nullptr;
        p->setKit(kit);
        p->setSpawnGroup(1);
        if (!server->spawnPlayer(p) || !p->getVehicle()) return nullptr;
        if (bot && botIndex) *botIndex = std::stoi(line("AI.addBot " + name + " 1 default Assault NoEquipment"));
        return p;
    }
    struct HeldBot
    {
        kv::game::KVPlayer* player = nullptr;
        ai::AiBot* bot = nullptr;
        i32 index = -1;
    };
    // A team-1 bot soldier with the kit moved to (x, z) and told to hold there within reach,
    // in held. Fatal failures otherwise.
    void botHoldingAt(const std::string& name, i32 kit, f32 x, f32 z, f32 reach, bool facingMinusZ)
    {
        held.player = spawnTeamOne(name, kit, true, &held.index);
        ASSERT_NE(held.player, nullptr);
        ASSERT_GE(held.index, 0);
        placeSoldier(held.player, x, z, facingMinusZ);
        line("AI.botMoveTo " + std::to_string(reach) + " " + std::to_string(x) + "/20/" + std::to_string(z) + " " +
             std::to_string(held.index));
        held.bot = botAt(held.index);
        ASSERT_NE(held.bot, nullptr);
    }
    // The bot's behaviour of the name as the class, and its id; null when it has none.
    template <class Behaviour> static Behaviour* behaviourOf(ai::AiBot* bot, const char* name, i32& id)
    {
        id = behaviourId(name);
        return id >= 0 ? dynamic_cast<Behaviour*>(bot->getSelectorBehaviours()[id]) : nullptr;
    }

    HeldBot held;
};

TEST_F(AiSupportBehavioursHostedTest, ABotMedicWalksUpToAWoundedTeammateAndHealsHimWithHisPack)
{
    // The bot holds where it stands; the walk to the patient stays within the order's reach.
    botHoldingAt("Medic", 3, 240.0f, 232.0f, 8.0f, false);
    if (HasFatalFailure()) return;
    auto [medicPlayer, bot, index] = held;
    kv::game::KVPlayer* matePlayer = spawnTeamOne("Mate", 0, false);
    ASSERT_NE(matePlayer, nullptr);
    placeSoldier(matePlayer, 240.0f, 242.0f);
    auto* medic = dynamic_cast<kv::game::KVSoldier*>(medicPlayer->getVehicle());
    world::IObject* mate = matePlayer->getVehicle();
    ASSERT_NE(medic, nullptr);
    ASSERT_NE(medic->getItemContainer()->getItem(5), nullptr);
    EXPECT_EQ(medic->getItemContainer()->getItem(5)->getTemplate()->getName(), "MedPack");
    i32 medicAssist = -1;
    auto* behaviour = behaviourOf<ai::BBMedicAssist>(bot, "MedicAssist", medicAssist);
    ASSERT_NE(behaviour, nullptr) << "the medic kit's soldier gets the behaviour";
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_NE(activeBehaviour(index), medicAssist) << "nobody is wounded";

    // Half his hit points gone through the server's damage path.
    world::IArmor* armour = kv::game::armorOf(mate);
    ASSERT_NE(armour, nullptr);
    const f32 full = armour->getMaxHitPoints();
    ASSERT_GT(full, 0.0f);
    server->damageObject(mate, 0.5f * full, -1, -1, -1, *mate->getAbsolutePosition(), -1, false);
    ASSERT_NEAR(armour->getHitPoints(), 0.5f * full, 1e-3f * full);

    ASSERT_TRUE(runUntil(3 * 30, [&] { return activeBehaviour(index) == medicAssist; }))
        << "active: " << activeBehaviour(index);
    ai::AiUnit* mateUnit = ai::AiUnit::of(mate);
    ASSERT_NE(mateUnit, nullptr);
    EXPECT_EQ(behaviour->getPatient(bot), mateUnit->getEntry(1)) << "his side's view of the wounded teammate";

    // It walks up to him, the pack in hand, and heals him only once it is within the soldier's
    // heal distance (a tenth of a hit point a use); the plan ends once he is past 95 %.
    f32 nearestWhileHurt = groundDistance(medic, mate);
    f32 distanceAtFirstHeal = -1.0f;
    const bool healed = runUntil(60 * 30,
                                 [&]
                                 {
                                     const f32 hp = armour->getHitPoints();
                                     if (hp < 0.95f * full)
                                         nearestWhileHurt = std::min(nearestWhileHurt, groundDistance(medic, mate));
                                     if (distanceAtFirstHeal < 0.0f && hp > 0.5f * full + 1e-3f * full)
                                         distanceAtFirstHeal = groundDistance(medic, mate);
                                     return hp > 0.95f * full;
                                 });
    ASSERT_TRUE(healed) << "health " << armour->getHitPoints() << " of " << full << ", nearest "
                        << nearestWhileHurt << " m, active " << activeBehaviour(index);
    EXPECT_EQ(medic->getActiveItemIndex(), 5) << "the pack in hand";
    EXPECT_LE(nearestWhileHurt, 5.0f);
    EXPECT_GE(distanceAtFirstHeal, 0.0f);
    EXPECT_LE(distanceAtFirstHeal, 5.0f) << "no healing from afar";
    EXPECT_LE(armour->getHitPoints(), full);

    // Healed: the behaviour lets go of him and the healing stops.
    EXPECT_TRUE(runUntil(3 * 30, [&] { return activeBehaviour(index) != medicAssist; }))
        << "active: " << activeBehaviour(index);
    EXPECT_EQ(behaviour->getPatient(bot), ai::AiHandle(0));
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_LT(armour->getHitPoints(), 0.95f * full + 1.0f) << "no healing past the plan's end";
}

TEST_F(AiSupportBehavioursHostedTest, ABotHearingAShotBehindItLooksWhereItCameFrom)
{
    botHoldingAt("Lookout", 0, 240.0f, 232.0f, 5.0f, true);
    if (HasFatalFailure()) return;
    auto [lookoutPlayer, bot, index] = held;
    world::IObject* lookout = lookoutPlayer->getVehicle();
    i32 scout = -1;
    auto* behaviour = behaviourOf<ai::BBScout>(bot, "Scout", scout);
    ASSERT_NE(behaviour, nullptr);

    // The local player, of team 2, stands behind the house 41 m behind the bot, out of its
    // sight, facing away from it, his rifle in hand.
    player->setTeam(2);
    player->setSpawnGroup(2);
    ASSERT_TRUE(server->spawnPlayer(player));
    placeSoldier(player, 250.0f, 273.0f);
    const Vec3 shooterAt = *player->getVehicle()->getAbsolutePosition();
    ASSERT_LT(facingCosine(lookout, shooterAt), -0.9f) << "the shot comes from behind the bot";
    // Team 1 knows of him (an entry of its own), as it does once any of its soldiers saw him;
    // shots of an enemy the side has no entry of warn nobody.
    ai::AiUnit* shooterUnit = ai::AiUnit::of(player->getVehicle());
    ASSERT_NE(shooterUnit, nullptr);
    ASSERT_NE(shooterUnit->getEntry(1), ai::NoAiHandle);
    for (int i = 0; i < 15; ++i)
        frame();
    ASSERT_TRUE(bot->getDangerEvents().empty());

    // He fires a short burst with the fire button.
    input.leftButton(true);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(input.frameAfter(1));
    input.leftButton(false);
    ASSERT_TRUE(input.frameAfter(1));
    ASSERT_FALSE(bot->getDangerEvents().empty()) << "the bot heard the shots";

    // The scout behaviour takes the shots' sector and points its scout point at the shooter;
    // the bot turns its view round to look there.
    const auto shotSectors = ai::BBScout::sectorsOf(shooterAt - *lookout->getAbsolutePosition());
    const auto scoutsTheShot = [&]
    {
        const i32 sector = behaviour->getChosenSector(bot);
        return activeBehaviour(index) == scout &&
               std::find(shotSectors.begin(), shotSectors.end(), sector) != shotSectors.end();
    };
    ASSERT_TRUE(runUntil(5 * 30, scoutsTheShot))
        << "active " << activeBehaviour(index) << ", sector " << behaviour->getChosenSector(bot);
    ai::AiUnitEntry* point = ai::lookupAiHandle(behaviour->getScoutPoint(bot));
    ASSERT_NE(point, nullptr);
    const Vec3 looked = point->getPosition();
    EXPECT_LT(std::hypot(looked.x - shooterAt.x, looked.z - shooterAt.z), 2.0f)
        << looked.x << ", " << looked.z;
    world::IObject* view = viewOf(lookout);
    ASSERT_NE(view, nullptr);
    f32 best = facingCosine(view, shooterAt);
    EXPECT_TRUE(runUntil(5 * 30,
                         [&]
                         {
                             best = std::max(best, facingCosine(view, shooterAt));
                             return best > 0.95f;
                         }))
        << "its view turned to a cosine of " << best;
}

// The change behaviour of a rifleman 10 m from the sample tank, which stands empty at
// (268, 244): its cannon makes it worth more than the rifleman's own place, so within three
// seconds the behaviour takes the tank as its target, scores above 0 and runs; the rifleman
// is still on foot then (the way to the tank is the change plan's).
TEST_F(AiSupportBehavioursHostedTest, ARiflemanBesideTheEmptyArmedTankMakesItHisChangeTarget)
{
    world::IObject* tank = nullptr;
    for (const auto& [id, o] : *world::objectManager()->getObjects())
        if (o && !o->getParent() && o->getTemplate() && o->getTemplate()->getName() == "Tank") tank = o;
    ASSERT_NE(tank, nullptr);
    ai::AiUnit* tankUnit = ai::AiUnit::of(tank);
    ASSERT_NE(tankUnit, nullptr);
    // Every side knows of the empty tank from the start, through the level's AI template: no
    // side's view of it is made here.
    const ai::AiHandle tankSeen = tankUnit->getEntryHandle(1);
    ASSERT_NE(ai::lookupAiHandle(tankSeen), nullptr);
    EXPECT_EQ(tankUnit->getEntryHandle(2), tankSeen);
    botHoldingAt("Walker", 0, 262.0f, 236.0f, 5.0f, false);
    if (HasFatalFailure()) return;
    auto [p, bot, index] = held;
    i32 change = -1;
    auto* behaviour = behaviourOf<ai::BBChange>(bot, "Change", change);
    ASSERT_NE(behaviour, nullptr);

    const std::string info = "AI.getBehaviourInfo " + std::to_string(index) + " " + std::to_string(change);
    const bool sent = runUntil(3 * 30,
                               [&]
                               {
                                   return behaviour->getTarget(bot) == tankSeen && activeBehaviour(index) == change &&
                                          std::stof(line(info)) > 0.0f;
                               });
    EXPECT_TRUE(sent) << "target " << behaviour->getTarget(bot) << ", tank " << tankSeen << ", active "
                      << activeBehaviour(index) << ", change " << line(info);
}
} // namespace
