// The sample level's crewable plane flown by a bot, hosted in process: the plane parked at
// the south end of the level's strip west of the yard (x 164 to 180, z 200 to 500), heading
// north; a bot the server seats in it gets the plane's interpreter and behaviours, and
// ordered to a point 330 m away, ahead and to the right, it takes off, climbs wings level,
// banks and turns toward the point and arrives over it, by its inputs alone. Its roll, pitch
// and yaw inputs turn it the way the flight control expects. With an enemy on the ground ahead
// it attacks him with the plane's gun.
#include "AiBotsHostedTest.h"

#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "AIInterfaces/IAISettings.h"
#include "game/KVPlayer.h"
#include "game/classes/GameObjectHelpers.h"
#include "world/IArmor.h"
#include "game/rules/VehicleEntry.h"
#include "game/weapons/KVFireArms.h"
#include "input/PlayerInputSnapshot.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/IObjectTemplate.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace aibotshosted;

constexpr i32 PlaneVehicleType = 3;

class AiPlaneHostedTest : public aibotshosted::AiBotsHostedTest
{
protected:
    // The level's plane, parked at the south end of its strip facing north.
    static world::IObject* parkedPlane() { return topLevelObject("Plane"); }

    // The parked plane with a seated bot ordered to fly 330 m away, ahead and to the right, 30 m
    // above the ground, to be reached within the order's radius; the bot moves. Fatal failures
    // otherwise.
    void orderedToFly()
    {
        plane = parkedPlane();
        ASSERT_NE(plane, nullptr);
        ASSERT_NE(ai::AiUnit::of(plane), nullptr) << "the plane's AI template";
        for (int i = 0; i < 30; ++i)
            frame();
        parked = *plane->getAbsolutePosition();
        i32 index = -1;
        seatBot(plane, PlaneVehicleType, index);
        if (HasFatalFailure()) return;
        bot = botAt(index);
        line("AI.botFlyTo " + std::to_string(index) + " " + std::to_string(Reach) + " 20 30 390/60/460");
        bool moving = false;
        for (int i = 0; i < 30 && !moving; ++i)
        {
            frame();
            moving = activeBehaviour(index) == behaviourId("MoveTo");
        }
        ASSERT_TRUE(moving) << "active: " << activeBehaviour(index);
    }

    // The parked plane put in flight the given height above its parking place, level and heading
    // as it was parked, at the given speed; its heading flattened into the horizontal. Fatal
    // failure without its physics.
    void launch(f32 height, f32 speed, Vec3& ahead)
    {
        auto* node = vesk::tyr3::interfaceCast<world::IPhysicsNode>(
            plane->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
        ASSERT_NE(node, nullptr);
        vesk::tyr3::Mat4 flying = *plane->getAbsoluteMatrix();
        ahead = flying.rows[2].xyz();
        ahead.y = 0.0f;
        ahead = ahead * (1.0f / ahead.length());
        flying.rows[3].y += height;
        plane->setAbsoluteMatrix(flying);
        node->setVelocity(ahead * speed);
        node->setAngularVelocity(Vec3());
    }

    void attacksAnEnemyOnTheGroundAhead(bool enemyIsABot);

    static f32 groundAt(const Vec3& p) { return vesk::tyr3::geom::currentTerrainInterface().getHeight(p.x, p.z); }

    // The seated bot flying the plane 100 m above the strip at 40 m/s, ordered ("AI.botFlyTo"
    // with the reach and the speed given) to the point 40 m above the ground 200 m ahead and
    // `left` metres to the left. Fatal failures otherwise.
    void flyingOrderedTo(const std::string& reachAndSpeed, f32 left, i32& index, Vec3& point)
    {
        plane = parkedPlane();
        ASSERT_NE(plane, nullptr);
        seatBot(plane, PlaneVehicleType, index);
        if (HasFatalFailure()) return;
        parked = *plane->getAbsolutePosition();
        Vec3 ahead;
        launch(100.0f, 40.0f, ahead);
        if (HasFatalFailure()) return;
        point = parked + ahead * 200.0f + Vec3(-ahead.z, 0.0f, ahead.x) * left;
        point.y = groundAt(point) + 40.0f;
        line("AI.botFlyTo " + std::to_string(index) + " " + reachAndSpeed + " 40 " + std::to_string(point.x) + "/" +
             std::to_string(point.y) + "/" + std::to_string(point.z));
    }

    static constexpr f32 Reach = 40.0f;
    const Vec3 target{390.0f, 60.0f, 460.0f};
    world::IObject* plane = nullptr;
    ai::AiBot* bot = nullptr;
    Vec3 parked;
};


// The bot opens the throttle at once and the plane runs along the strip, the order's point
// still ahead: its plan flies the plane by the plane's own inputs.
TEST_F(AiPlaneHostedTest, ABotSeatedInThePlaneTakesAFlyToOrderAndRunsAlongTheStrip)
{
    orderedToFly();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(bot->getInputs().values[vesk::tyr3::io::c_PIThrottle], 1.0f);
    const Vec3 at = *plane->getAbsolutePosition();
    EXPECT_GT(at.z - parked.z, 3.0f) << "it rolls north along the strip";
    EXPECT_LT(botGroundDistance(at, target), botGroundDistance(parked, target));
}

// The bot takes off, climbs out wings level, banks and turns toward the point by its roll and
// yaw inputs and comes over it within the order's radius.
TEST_F(AiPlaneHostedTest, ABotSeatedInTheParkedPlaneFliesItToAPoint)
{
    orderedToFly();
    if (HasFatalFailure()) return;
    // Two minutes of play at most.
    const f32 reach = Reach;
    f32 closest = botGroundDistance(parked, target), highest = parked.y, steepestBankLow = 0.0f;
    bool bankedRight = false, turnedRight = false;
    bool leftGround = false;
    for (int i = 0; i < 120 * 30 && closest > reach; ++i)
    {
        frame();
        const Vec3 at = *plane->getAbsolutePosition();
        closest = std::min(closest, botGroundDistance(at, target));
        highest = std::max(highest, at.y);
        leftGround = leftGround || at.y > parked.y + 5.0f;
        const vesk::tyr3::Mat4& m = *plane->getAbsoluteMatrix();
        bankedRight = bankedRight || (leftGround && m.rows[0].y < -0.3f);
        turnedRight = turnedRight || m.rows[2].x > 0.5f;
        // Climbing out low over the strip, the wings stay level.
        if (at.y > parked.y + 3.0f && at.y < parked.y + 15.0f)
            steepestBankLow = std::max(steepestBankLow, std::fabs(m.rows[0].y));
    }
    EXPECT_TRUE(leftGround) << "highest " << highest;
    EXPECT_LT(steepestBankLow, 0.3f);
    EXPECT_TRUE(bankedRight) << "it banks into the turn";
    EXPECT_TRUE(turnedRight) << "and turns toward the point";
    EXPECT_LE(closest, reach) << "it came within " << closest << " m, highest " << highest;
}

// A bot seated in the plane, flying level 100 m above the strip towards an enemy soldier standing
// in the open 350 m ahead: it senses him, its fire behaviour takes over from the move its side
// ordered, and the gun in the plane's nose fires at him and hits him while the plane stays in the
// air. The enemy is a player who gives no input, or a bot (then only the sighting and the
// take-over are checked). Either way the pilot's own seated soldier sits at the eye. Fatal
// failures when the run does not start.
void AiPlaneHostedTest::attacksAnEnemyOnTheGroundAhead(bool enemyIsABot)
{
    plane = parkedPlane();
    ASSERT_NE(plane, nullptr);
    auto* control = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(plane);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->getWeapons().size(), 1u) << "the gun in the nose";
    kv::game::KVFireArms* gun = kv::game::KVFireArms::from(control->getWeapons()[0]);
    ASSERT_NE(gun, nullptr);
    i32 index = -1;
    seatBot(plane, PlaneVehicleType, index);
    if (HasFatalFailure()) return;
    parked = *plane->getAbsolutePosition();

    kv::game::KVPlayer* enemy = nullptr;
    if (enemyIsABot)
    {
        ASSERT_GE(addSpawnedBot("Target", 2), 0);
        enemy = playerNamed("Target");
    }
    else
    {
        enemy = kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Target", 2, nullptr, {}, true)));
        ASSERT_NE(enemy, nullptr);
        enemy->setSpawnGroup(2);
        ASSERT_TRUE(server->spawnPlayer(enemy));
    }
    ASSERT_NE(enemy, nullptr);
    // The plane in flight 100 m above the strip at 35 m/s, level, the enemy 350 m ahead.
    Vec3 ahead;
    launch(100.0f, 35.0f, ahead);
    if (HasFatalFailure()) return;
    const f32 flownAt = plane->getAbsolutePosition()->y;
    const Vec3 spot = parked + ahead * 350.0f;
    // He faces the plane.
    vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
    m.rows[0] = vesk::tyr3::Vec4(-1.0f, 0.0f, 0.0f, 0.0f);
    m.rows[2] = vesk::tyr3::Vec4(0.0f, 0.0f, -1.0f, 0.0f);
    m.rows[3] = vesk::tyr3::Vec4(spot.x, groundAt(spot) + 1.0f, spot.z, 1.0f);
    enemy->getVehicle()->setAbsoluteMatrix(m);
    // The pilot sees him: his own seated soldier, at the eye, hides nothing.
    ai::AiUnit* enemyUnit = ai::AiUnit::of(enemy->getVehicle());
    ASSERT_NE(enemyUnit, nullptr);
    ai::AiBot* pilot = botAt(index);
    EXPECT_TRUE(runUntil(10 * 30, [&] { return pilot->findKnown(enemyUnit->getEntry(1)) != 0; }))
        << "the pilot sensed him";
    // The fire behaviour takes over from the move the bot was given when it boarded: an aircraft
    // on the move weighs what it attacks above its order. The case of a bot enemy stops there;
    // the end-to-end case of the attack covers the rest.
    const i32 fire = behaviourId("Fire");
    EXPECT_TRUE(runUntil(10 * 30, [&] { return activeBehaviour(index) == fire; }))
        << "active: " << activeBehaviour(index);
    if (enemyIsABot) return;
    const i32 ammo = gun->getTotalAmmo();
    f32 offAtShot = -1.0f;
    f32 lowest = flownAt;
    // A minute of play at most.
    const bool fired = runUntil(60 * 30,
                                [&]
                                {
                                    lowest = std::min(lowest, plane->getAbsolutePosition()->y);
                                    if (gun->getTotalAmmo() == ammo) return false;
                                    world::IObject* body = enemy->getVehicle();
                                    if (body)
                                    {
                                        const vesk::tyr3::Mat4 at = *plane->getAbsoluteMatrix();
                                        Vec3 to = *body->getAbsolutePosition() - at.rows[3].xyz();
                                        to = to * (1.0f / to.length());
                                        offAtShot = std::acos(std::fmax(-1.0f, std::fmin(1.0f, to.dot(at.rows[2].xyz())))) *
                                                    57.29578f;
                                    }
                                    return true;
                                });
    EXPECT_TRUE(fired) << "the gun fired; active " << activeBehaviour(index);
    EXPECT_GE(offAtShot, 0.0f);
    EXPECT_LT(offAtShot, 20.0f) << "the nose pointed at him when the gun fired";
    // Its rounds hit him: his health falls within another minute of runs.
    const auto health = [&]
    {
        world::IArmor* armour = kv::game::armorOf(enemy->getSecondaryObject());
        return armour && armour->getMaxHitPoints() > 0.0f ? armour->getHitPoints() / armour->getMaxHitPoints() : 0.0f;
    };
    EXPECT_TRUE(runUntil(60 * 30,
                         [&]
                         {
                             lowest = std::min(lowest, plane->getAbsolutePosition()->y);
                             return !enemy->isAlive() || health() < 1.0f;
                         }))
        << "a round hit him; shots " << ammo - gun->getTotalAmmo();
    EXPECT_GT(lowest, parked.y + 10.0f) << "it stayed in the air";
    EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), plane) << "the bot stayed in the plane";
}

TEST_F(AiPlaneHostedTest, ABotInThePlaneAttacksAnEnemyOnTheGroundWithItsGun)
{
    attacksAnEnemyOnTheGroundAhead(false);
}

TEST_F(AiPlaneHostedTest, ABotInThePlaneSeesAnEnemyBotOnTheGroundPastItsOwnSeatedSoldier)
{
    attacksAnEnemyOnTheGroundAhead(true);
}

// A bot flying the plane 100 m above the strip at 40 m/s, ordered to a point 40 m above the
// ground 200 m ahead and a little to the left, to be reached within 1 m: too tight for the
// plane's turns, so it circles the point, banked, for the whole minute watched. Through the turns
// it keeps near the order's height; it neither climbs away nor falls.
TEST_F(AiPlaneHostedTest, ABotCirclingInThePlaneHoldsItsHeightThroughTheTurns)
{
    i32 index = -1;
    Vec3 point;
    flyingOrderedTo("1 1", 60.0f, index, point);
    if (HasFatalFailure()) return;
    f32 lowest = 1e9f, highest = -1e9f, closest = 1e9f;
    for (int i = 0; i < 60 * 30; ++i)
    {
        frame();
        const Vec3 at = *plane->getAbsolutePosition();
        const f32 up = at.y - groundAt(at);
        lowest = std::min(lowest, up);
        highest = std::max(highest, up);
        closest = std::min(closest, botGroundDistance(at, point));
    }
    EXPECT_LE(closest, 40.0f) << "it came over the point";
    EXPECT_GT(lowest, 10.0f) << "it stayed in the air";
    EXPECT_LT(highest, 150.0f) << "it kept near its height; lowest " << lowest;
}

// A bot flying the plane 100 m above the strip at 40 m/s, ordered to a point 40 m above the
// ground 200 m ahead, to be reached within 40 m, with no enemy about: once there, its order done,
// its plans fly the plane on around the spot (the idle flight, or back to the point) for a
// minute, in the air. (Its take-cover behaviour, with nothing sensed, outbid the idle flight and
// gave no plan; the idle plan the bot fell back on was made anew at every decision, around
// wherever the plane then was, so that it flew straight on, off the level and into the ground.)
TEST_F(AiPlaneHostedTest, ABotWhosePlaneReachedItsPointWithNoEnemyAboutFliesOnAroundTheSpot)
{
    i32 index = -1;
    Vec3 point;
    flyingOrderedTo("40 20", 0.0f, index, point);
    if (HasFatalFailure()) return;
    const i32 moveTo = behaviourId("MoveTo");
    ASSERT_TRUE(runUntil(5 * 30, [&] { return activeBehaviour(index) == moveTo; }));
    ASSERT_TRUE(runUntil(60 * 30, [&] { return activeBehaviour(index) != moveTo; })) << "the order was done";
    f32 lowest = 1e9f, farthest = 0.0f;
    for (int i = 0; i < 60 * 30; ++i)
    {
        frame();
        const Vec3 at = *plane->getAbsolutePosition();
        lowest = std::min(lowest, at.y - groundAt(at));
        farthest = std::max(farthest, botGroundDistance(at, point));
    }
    EXPECT_GT(lowest, 10.0f) << "it stayed in the air; active " << activeBehaviour(index);
    EXPECT_LT(farthest, 300.0f) << "it kept near the spot; active " << activeBehaviour(index);
}

// The plane's stick as the flight control reads it: 150 m up at 35 m/s, level and heading north,
// a full positive input drops the right wing (roll), drops the nose (pitch) or turns the nose
// right (yaw) within half a second.
struct StickCase
{
    const char* name;
    vesk::tyr3::io::PlayerInputId input;
    f32 (*moved)(const vesk::tyr3::Mat4&); // grows as the plane answers
};

const StickCase stickCases[] = {
    {"roll", vesk::tyr3::io::c_PIRoll, [](const vesk::tyr3::Mat4& m) { return -m.rows[0].y; }},
    {"pitch", vesk::tyr3::io::c_PIPitch, [](const vesk::tyr3::Mat4& m) { return -m.rows[2].y; }},
    {"yaw", vesk::tyr3::io::c_PIYaw, [](const vesk::tyr3::Mat4& m) { return m.rows[2].x; }},
};

TEST_F(AiPlaneHostedTest, ThePlanesSurfacesTurnItTheWayItsStickSays)
{
    namespace io = vesk::tyr3::io;
    world::IObject* plane = parkedPlane();
    ASSERT_NE(plane, nullptr);
    auto* node = vesk::tyr3::interfaceCast<world::IPhysicsNode>(
        plane->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(node, nullptr);
    const vesk::tyr3::Mat4 start = *plane->getAbsoluteMatrix();
    for (const StickCase& c : stickCases)
    {
        SCOPED_TRACE(c.name);
        // Without the input and with it, from the same start: the input makes the difference.
        f32 moved[2] = {};
        for (int pressed = 0; pressed < 2; ++pressed)
        {
            vesk::tyr3::Mat4 m = start;
            m.rows[3].y = 150.0f;
            plane->setAbsoluteMatrix(m);
            node->setVelocity(Vec3(0.0f, 0.0f, 35.0f));
            node->setAngularVelocity(Vec3());
            for (int i = 0; i < 15; ++i)
            {
                io::PlayerInputSnapshot in;
                in.mappedMask = ~0ull >> (64 - io::PlayerInputCount);
                in.values[io::c_PIThrottle] = 0.5f;
                in.values[c.input] = pressed ? 1.0f : 0.0f;
                plane->handleInput(nullptr, &in, 1.0f / 30.0f);
                frame();
            }
            moved[pressed] = c.moved(*plane->getAbsoluteMatrix());
        }
        EXPECT_GT(moved[1] - moved[0], 0.05f) << "without " << moved[0] << ", with " << moved[1];
    }
}
} // namespace
