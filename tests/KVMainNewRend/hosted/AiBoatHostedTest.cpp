// The sample level's boat on its lake, hosted in process as an AI level: it floats at the
// waterline and turns by its rudder input; a bot the server seats in it sails it across the
// lake by its inputs alone and comes to rest at the point; a soldier bot without orders runs
// the infantry idle plan and keeps its inputs released.
#include "AiBotsHostedTest.h"

#include "ai/behaviours/BehaviourBase.h"
#include "ai/planbuilders/BBPIdle.h"
#include "ai/plan/EntryBoatMove.h"
#include "ai/plan/EntryResetControls.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "input/PlayerInputSnapshot.h"
#include "world/PhysicsInterfaces.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/Engine.h"
#include "world/physics/VehicleTemplates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using namespace aibotshosted;
namespace io = vesk::tyr3::io;

// The lake's water level on the sample level.
constexpr f32 WaterLevel = 13.0f;
// The boat's AI vehicle type in the sample's AI settings.
constexpr i32 BoatVehicleType = 4;

class AiBoatHostedTest : public aibotshosted::AiBotsHostedTest
{
protected:
    void SetUp() override
    {
        AiBotsHostedTest::SetUp();
        if (HasFatalFailure()) return;
        boat = topLevelObject("Boat");
        ASSERT_NE(boat, nullptr) << "the level's boat";
    }

    world::IPhysicsNode* boatNode() const
    {
        return vesk::tyr3::interfaceCast<world::IPhysicsNode>(
            boat->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    }
    Vec3 forward() const { return boat->getAbsoluteMatrix()->rows[2].xyz(); }
    // Compass heading of the bow in degrees.
    f32 heading() const
    {
        const Vec3 f = forward();
        return std::atan2(f.x, f.z) * 180.0f / std::numbers::pi_v<f32>;
    }
    f32 forwardSpeed() const { return boatNode()->getVelocity().dot(forward()); }
    static f32 groundDistance(const Vec3& a, const Vec3& b)
    {
        const f32 dx = a.x - b.x, dz = a.z - b.z;
        return std::sqrt(dx * dx + dz * dz);
    }

    world::IObject* boat = nullptr;
};

f32 turnedBy(f32 from, f32 to)
{
    f32 d = to - from;
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return d;
}

// Floating at the waterline, its engine started, the boat gathers way under throttle and then
// turns by its yaw input alone (the rudder fin swings the stern): right for a positive input,
// left for a negative one.
TEST_F(AiBoatHostedTest, TheBoatFloatsAndTurnsByItsRudderInput)
{
    for (int i = 0; i < 120; ++i)
        frame();
    // The floats hold the hull's centre 1.25 m above the water.
    EXPECT_NEAR(boat->getAbsolutePosition()->y, WaterLevel + 1.25f, 0.2f) << "it floats on the lake";
    EXPECT_GT(boat->getAbsoluteMatrix()->rows[1].y, 0.99f) << "upright";

    boat->handleMessage(world::VehicleMessage::StartEngines, 0);
    const f32 inputs[] = {0.0f, 1.0f, -1.0f}; // gathering way first: the rudder works at speed
    for (const f32 yaw : inputs)
    {
        const f32 start = heading();
        const Vec3 from = *boat->getAbsolutePosition();
        io::PlayerInputSnapshot in;
        in.mappedMask = (1ull << io::c_PIThrottle) | (1ull << io::c_PIYaw);
        in.values[io::c_PIThrottle] = 1.0f;
        in.values[io::c_PIYaw] = yaw;
        for (int i = 0; i < 90; ++i)
        {
            boatNode()->wakeUp(); // a boat at rest sleeps until something moves it
            boat->handleInput(nullptr, &in, 1.0f / 30.0f);
            frame();
        }
        const f32 turned = turnedBy(start, heading());
        if (yaw > 0.0f)
        {
            EXPECT_GT(turned, 15.0f) << "yaw " << yaw;
        }
        else if (yaw < 0.0f)
        {
            EXPECT_LT(turned, -15.0f) << "yaw " << yaw;
        }
        EXPECT_GT(groundDistance(*boat->getAbsolutePosition(), from), 2.0f) << "it moves, yaw " << yaw;
    }
}

// A bot the server seats in the boat gets the boat's interpreter and, ordered to a point 55 m
// off across the lake, sails there by its inputs alone and ends at rest near it.
TEST_F(AiBoatHostedTest, ABotSeatedInTheBoatSailsAcrossTheLakeAndEndsAtRest)
{
    for (int i = 0; i < 30; ++i)
        frame();
    i32 index = -1;
    seatBot(boat, BoatVehicleType, index);
    if (HasFatalFailure()) return;
    ai::AiBot* bot = botAt(index);
    // The boat's interpreter sails and stops it with the boat entries.
    ai::BAPInterpreter* interpreter = ai::getAISettings()->getInterpreter(BoatVehicleType);
    ASSERT_NE(interpreter, nullptr);
    EXPECT_NE(dynamic_cast<ai::EntryBoatMoveTo*>(interpreter->getEntry(ai::BAPSTMoveTo, ai::BLLFull)), nullptr);
    EXPECT_NE(dynamic_cast<ai::EntryBoatMoveToObject*>(interpreter->getEntry(ai::BAPSTMoveToObject, ai::BLLFull)),
              nullptr);
    EXPECT_NE(dynamic_cast<ai::EntryBoatResetControls*>(interpreter->getEntry(ai::BAPSTResetControls, ai::BLLFull)),
              nullptr);

    const Vec3 target(95.0f, WaterLevel, 170.0f);
    line("AI.botMoveTo 5 95/13/170 " + std::to_string(index));
    ASSERT_TRUE(runUntil(30, [&] { return activeBehaviour(index) == behaviourId("MoveTo"); }))
        << "active: " << activeBehaviour(index);
    f32 closest = groundDistance(*boat->getAbsolutePosition(), target);
    const bool arrived = runUntil(60 * 30,
                                  [&]
                                  {
                                      closest = std::min(closest, groundDistance(*boat->getAbsolutePosition(), target));
                                      return bot->getOrder() && bot->getOrder()->arrived;
                                  });
    ASSERT_TRUE(arrived) << "it came within " << closest << " m";
    // At the point it idles, and the idle plan's reset brakes the boat to rest. The brake it
    // writes above a speed of 1 is beyond full astern; the screw takes at most full astern.
    auto* screw =
        static_cast<world::Engine*>(world::findObjectOfClass(boat->getFirstChild(), world::VehicleClassId::Engine, 0));
    ASSERT_NE(screw, nullptr);
    f32 brake = 0.0f, astern = 0.0f;
    EXPECT_TRUE(runUntil(10 * 30,
                         [&]
                         {
                             brake = std::min(brake, bot->getInputs().values[io::c_PIThrottle]);
                             astern = std::min(astern, screw->getRotation().z);
                             return std::fabs(forwardSpeed()) <= 1.0f;
                         }))
        << "speed " << forwardSpeed();
    EXPECT_EQ(activeBehaviour(index), behaviourId("Idle"));
    EXPECT_LT(brake, -1.0f) << "the unshaped brake";
    EXPECT_GE(astern, -1.0f) << "held to full astern";
    EXPECT_LT(groundDistance(*boat->getAbsolutePosition(), target), 12.0f);
    EXPECT_NEAR(boat->getAbsolutePosition()->y, WaterLevel + 1.25f, 0.3f) << "still afloat";
    EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), boat) << "with the bot in it";
}

// A soldier bot without orders idles with the infantry idle plan, which keeps every input it
// drives released. Its personality leaves out looking out, roaming and helping, so that idling
// is its only choice.
TEST_F(AiBoatHostedTest, AnIdleSoldierBotKeepsItsInputsReleased)
{
    line("aiSettings.createBehaviourModifiers Idler");
    for (const char* name : {"Avoid", "MoveTo", "Fire", "Idle", "BailOut", "MoveToFixed", "TakeCover", "Change"})
        line(std::string("aiSettings.setBehaviourModifier ") + name + " 1");
    for (const char* name : {"Roam", "Scout", "MedicAssist"})
        line(std::string("aiSettings.setBehaviourModifier ") + name + " 0");
    const i32 index = addSpawnedBot("Idler", 1, "Idler");
    ASSERT_GE(index, 0);
    ai::AiBot* bot = botAt(index);
    ASSERT_NE(bot, nullptr);
    const i32 idle = behaviourId("Idle");
    auto* behaviour = dynamic_cast<ai::BehaviourBase*>(bot->getSelectorBehaviours()[idle]);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_NE(dynamic_cast<ai::BBPIdleInfantery*>(behaviour->getPlanBuilder()), nullptr);
    ASSERT_TRUE(runUntil(30, [&] { return activeBehaviour(index) == idle && bot->getCurrentPlan(); }))
        << "active: " << activeBehaviour(index);
    int idleFrames = 0;
    for (int i = 0; i < 60; ++i)
    {
        frame();
        if (activeBehaviour(index) != idle || !bot->isPlanRunning()) continue;
        ++idleFrames;
        const io::PlayerInputSnapshot& in = bot->getInputs();
        for (u32 id = 0; id < io::PlayerInputSnapshot::Count; ++id)
        {
            EXPECT_EQ(in.values[id], 0.0f) << "input " << id << ", frame " << i;
        }
    }
    EXPECT_GT(idleFrames, 0);
}
} // namespace
