// A soldier bot in the way of the sample level's tank: the tank's bot and the soldier bot are
// ordered to each other's place, and the soldier's avoid behaviour takes over with a plan to
// step out of the tank's way before it reaches him. The tank is a vehicle every side knows of.
#include "AiBotsHostedTest.h"

#include "ai/behaviours/BBAvoid.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace aibotshosted;

constexpr i32 TankTypeOfTheAvoider = 1;

class AiSoldierAvoidHostedTest : public AiBotsHostedTest
{
};

TEST_F(AiSoldierAvoidHostedTest, ASoldierBotInTheWayOfATankStepsAsideBeforeItReachesHim)
{
    world::IObject* tank = topLevelObject("Tank");
    ASSERT_NE(tank, nullptr);
    // South of the yard's houses and crates: no cell of the tank's column is blocked between
    // the two, so the tank's one shortest route runs straight up the column at the soldier
    // (among the yard's obstacles its route steps aside and back wherever its ties put it).
    constexpr f32 TankZ = OpenYardZ - 40.0f;
    standFacingNorth(tank, OpenYardX, TankZ);
    i32 driver = -1;
    seatBot(tank, TankTypeOfTheAvoider, driver);
    if (HasFatalFailure()) return;

    // The soldier only idles or steps aside, so that nothing else moves him.
    line("aiSettings.createBehaviourModifiers Stander");
    for (const char* name : {"Avoid", "Idle", "MoveTo", "MoveToFixed"})
        line(std::string("aiSettings.setBehaviourModifier ") + name + " 1");
    for (const char* name : {"Fire", "BailOut", "Roam", "TakeCover", "Change", "Scout", "MedicAssist"})
        line(std::string("aiSettings.setBehaviourModifier ") + name + " 0");
    const i32 soldier = addSpawnedBot("Walker", 1, "Stander");
    ASSERT_GE(soldier, 0);
    kv::game::KVPlayer* walker = playerNamed("Walker");
    ASSERT_NE(walker, nullptr);
    // 40 m ahead of the tank, facing it.
    const Vec3 stood(OpenYardX, 21.0f, TankZ + 40.0f);
    placeSoldier(walker, stood.x, stood.z, true);
    ASSERT_TRUE(runUntil(30, [&] { return idlesOrScouts(soldier); })) << "active: " << activeBehaviour(soldier);

    // Each ordered to the other's place: they meet head on.
    const auto moveTo = [](i32 bot, f32 x, f32 z)
    { line("AI.botMoveTo 3 " + std::to_string(x) + "/21/" + std::to_string(z) + " " + std::to_string(bot)); };
    moveTo(driver, OpenYardX, TankZ + 52.0f);
    moveTo(soldier, OpenYardX, TankZ - 20.0f);
    const i32 avoid = behaviourId("Avoid");
    ai::AiBot* bot = botAt(soldier);
    ASSERT_NE(bot, nullptr);
    auto* avoidance = dynamic_cast<ai::BBAvoid*>(bot->getSelectorBehaviours()[avoid]);
    ASSERT_NE(avoidance, nullptr);
    world::IObject* body = walker->getVehicle();
    ASSERT_NE(body, nullptr);
    ai::AiUnit* tankUnit = ai::AiUnit::of(tank);
    ASSERT_NE(tankUnit, nullptr);
    // Until the tank has passed him or stopped short of him, 40 s of play at most.
    bool stepped = false, fromTheTank = false;
    f32 distanceThen = 0.0f;
    runUntil(40 * 30,
             [&]
             {
                 const Vec3 at = *body->getAbsolutePosition();
                 const Vec3 t = *tank->getAbsolutePosition();
                 if (!stepped && activeBehaviour(soldier) == avoid && bot->getCurrentPlan())
                 {
                     stepped = true;
                     fromTheTank = avoidance->getTarget(bot) == tankUnit->getEntry(1);
                     distanceThen = botGroundDistance(at, t);
                 }
                 return stepped || t.z > at.z;
             });
    EXPECT_TRUE(stepped) << "his avoid behaviour took over with a plan";
    EXPECT_TRUE(fromTheTank) << "to step out of the tank's way; target " << avoidance->getTarget(bot) << ", tank " << tankUnit->getEntry(1);
    EXPECT_GT(distanceThen, 5.0f) << "before the tank reached him";
}
} // namespace
