// Bots of the hosted sample level below full detail: the level's interpreters carry the
// reduced-detail move entries at medium and light detail, and a bot ordered along a route far
// from the player (the AI core keeps it at medium detail outside his sphere) is moved
// kinematically with its physics frozen, wakes to full detail and its inputs when the player
// comes near, and arrives.
#include "AiBotsHostedTest.h"

#include "ai/AIRegistry.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/LODManager.h"
#include "world/physics/PhysicsNode.h"

#include <gtest/gtest.h>

namespace
{
using namespace aibotshosted;
using ai::BAPStatementType;

class AiReducedDetailHostedTest : public AiBotsHostedTest
{
protected:
    void SetUp() override
    {
        AiBotsHostedTest::SetUp();
        if (HasFatalFailure()) return;
        lod = ai::LODManager::getInstance();
        ASSERT_NE(lod, nullptr);
        basicDistance = lod->getLodDistance();
        // A sphere small enough that the player can stand outside it on the sample map.
        line("aiSettings.setBasicLODDistance " + std::to_string(SphereRadius));
        ASSERT_TRUE(spawnOnTeamOne());
    }
    void TearDown() override
    {
        if (lod) lod->setBasicLODDistance(basicDistance);
        AiBotsHostedTest::TearDown();
    }

    // A node at rest or frozen is not simulated.
    static bool physicsAwake(world::IObject* object)
    {
        world::IPhysicsNode* node = world::physics::physicsNodeOf(object);
        return node && !node->isAtRest();
    }
    // The player's soldier a metre above the ground at (x, z).
    void placePlayer(f32 x, f32 z) { placeSoldier(player, x, z); }

    // The bot in `object` ordered to the point 60 m behind it starts far from the player at
    // medium detail: it moves toward the point with its physics frozen and its drive inputs
    // released. Once it has come 15 m the player steps up beside it: it wakes to full detail,
    // drives on by its inputs, and reaches the point.
    void followsTheRouteAcrossDetailLevels(i32 index, world::IObject* object)
    {
        ai::AiBot* bot = botAt(index);
        ASSERT_NE(bot, nullptr);
        placePlayer(40.0f, 470.0f);
        ASSERT_TRUE(runUntil(30, [&] { return bot->getControlMode() == u32(ai::BLLMedium); }))
            << "no player near the yard: " << bot->getControlMode();

        const Vec3 start = *object->getAbsolutePosition();
        // The point of the order, as drivesToThePointBehind sets it.
        Vec3 ahead = object->getAbsoluteMatrix()->rows[2].xyz();
        ahead.y = 0.0f;
        ahead = ahead * (1.0f / ahead.length());
        const Vec3 target = start - ahead * 60.0f;
        bool frozenWhileMedium = true, drivenWhileMedium = false, wokeAtFull = false, drivenAtFull = false;
        f32 mediumDistance = 0.0f;
        bool playerCame = false, levelsAsExpected = true;
        // The AI core's next frames after the player came bring the sweep up to date.
        i32 framesSinceCame = 0;
        f32 closest = 0.0f;
        const bool arrived = drivesToThePointBehind(
            index, object, closest,
            [&]
            {
                const f32 moved = botGroundDistance(*object->getAbsolutePosition(), start);
                if (!playerCame && moved > 15.0f)
                {
                    // Halfway along the rest of the way and 15 m to its side: the rest of the
                    // route lies inside the player's sphere.
                    const Vec3 at = *object->getAbsolutePosition();
                    const Vec3 half = (at + target) * 0.5f;
                    placePlayer(half.x + ahead.z * 15.0f, half.z - ahead.x * 15.0f);
                    playerCame = true;
                }
                const auto& in = bot->getHandedInputs();
                const bool driven = in.values[vesk::tyr3::io::c_PIThrottle] != 0.0f;
                if (!playerCame || ++framesSinceCame > 2)
                    levelsAsExpected =
                        levelsAsExpected && bot->getControlMode() == (playerCame ? ai::BLLFull : ai::BLLMedium);
                if (!playerCame)
                {
                    mediumDistance = moved;
                    if (activeBehaviour(index) == behaviourId("MoveTo") && moved > 1.0f)
                    {
                        frozenWhileMedium = frozenWhileMedium && !physicsAwake(object);
                        drivenWhileMedium = drivenWhileMedium || driven;
                    }
                }
                else
                {
                    wokeAtFull = wokeAtFull || physicsAwake(object);
                    drivenAtFull = drivenAtFull || driven;
                }
            });
        EXPECT_TRUE(arrived) << "it came within " << closest << " m";
        EXPECT_GT(mediumDistance, 10.0f) << "it moved toward its point at medium detail";
        EXPECT_TRUE(frozenWhileMedium) << "with its physics frozen";
        EXPECT_FALSE(drivenWhileMedium) << "and its drive inputs released";
        EXPECT_TRUE(playerCame);
        EXPECT_TRUE(levelsAsExpected) << "medium detail far from the player, full detail near him";
        EXPECT_TRUE(wokeAtFull) << "its physics woke";
        EXPECT_TRUE(drivenAtFull) << "it drove on by its inputs";
    }

    // The yard lies between one and two radii from the player's far corner: medium detail.
    // A bot seated in the level's vehicle of the template, moved into the open yard, follows
    // its route across the levels.
    void vehicleFollowsTheRoute(const char* templateName, i32 vehicleType)
    {
        world::IObject* vehicle = topLevelObject(templateName);
        ASSERT_NE(vehicle, nullptr) << templateName;
        standFacingNorth(vehicle);
        i32 index = -1;
        seatBot(vehicle, vehicleType, index);
        if (HasFatalFailure()) return;
        followsTheRouteAcrossDetailLevels(index, vehicle);
        EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), vehicle) << "with the bot in it";
    }

    static constexpr f32 SphereRadius = 200.0f;
    ai::LODManager* lod = nullptr;
    f32 basicDistance = 0.0f;
};

// Each interpreter of the level binds its own full-detail moves at full detail and the
// reduced-detail moves below it.
TEST_F(AiReducedDetailHostedTest, TheLevelsInterpretersMoveKinematicallyBelowFullDetail)
{
    struct Binding
    {
        i32 vehicle;
        BAPStatementType type;
        const char* full;
        const char* medium;
        const char* light;
    };
    const Binding bindings[] = {
        {0, ai::BAPSTMoveTo, "InfanteryMoveTo", "MoveToMediumSoldier", "MoveToLightSoldier"},
        {0, ai::BAPSTMoveToObject, "InfanteryMoveToObject", "MoveToObjectMediumSoldier",
         "MoveToObjectMediumSoldier"},
        {1, ai::BAPSTMoveTo, "TankMoveTo", "MoveToMedium", "MoveToLight"},
        {1, ai::BAPSTMoveToObject, "TankMoveToObject", "MoveToObjectMedium", "MoveToObjectMedium"},
        {2, ai::BAPSTMoveTo, "CarMoveTo", "MoveToMedium", "MoveToLight"},
        {2, ai::BAPSTMoveToObject, "CarMoveToObject", "MoveToObjectMedium", "MoveToObjectMedium"},
        {3, ai::BAPSTMoveTo, "PlaneMoveTo", "PlaneMoveTo", "MoveToLight"},
        {3, ai::BAPSTMoveToObject, "PlaneMoveToObject", "PlaneMoveToObject", "PlaneMoveToObject"},
    };
    ai::AIRegistry* registry = ai::AIRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    for (const Binding& b : bindings)
    {
        ai::BAPInterpreter* interpreter = ai::getAISettings()->getInterpreter(b.vehicle);
        ASSERT_NE(interpreter, nullptr) << b.vehicle;
        const char* names[] = {b.full, b.medium, b.light};
        for (u32 level : {ai::BLLFull, ai::BLLMedium, ai::BLLLight})
        {
            ai::BAPInterpreterEntry* expected = registry->getEntry(names[level]);
            ASSERT_NE(expected, nullptr) << names[level];
            EXPECT_EQ(interpreter->getEntry(b.type, i32(level)), expected)
                << "vehicle " << b.vehicle << ", type " << b.type << ", level " << level << ": "
                << names[level];
        }
        // The plans' flow nodes run at every level.
        for (u32 level : {ai::BLLFull, ai::BLLMedium, ai::BLLLight})
            EXPECT_TRUE(interpreter->getAllowedTypes(i32(level)) & (1u << ai::BAPSTSerial))
                << b.vehicle << " " << level;
    }
}

TEST_F(AiReducedDetailHostedTest, TheTankBotFollowsItsRouteFrozenFarFromThePlayerAndWakesNearHim)
{
    vehicleFollowsTheRoute("Tank", 1);
}

TEST_F(AiReducedDetailHostedTest, TheCarBotFollowsItsRouteFrozenFarFromThePlayerAndWakesNearHim)
{
    vehicleFollowsTheRoute("Car", 2);
}

TEST_F(AiReducedDetailHostedTest, ASoldierBotFollowsItsRouteFrozenFarFromThePlayerAndWakesNearHim)
{
    forgetTheTanks();
    const i32 index = addSpawnedBot("Walker", 1);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(runUntil(30, [&] { return idlesOrScouts(index); }));
    kv::game::KVPlayer* walker = playerNamed("Walker");
    ASSERT_NE(walker, nullptr);
    // In the open yard, facing +z: the route runs 60 m back toward -z.
    placeSoldier(walker, 240.0f, 290.0f);
    followsTheRouteAcrossDetailLevels(index, walker->getVehicle());
}
} // namespace
