// A bot drives a vehicle on the sample level's ground to a point 60 m behind it: each update
// the move entry runs the land-vehicle drive and the tank's or the car's drive control, and
// the vehicle moves by those inputs alone (a tank turns on its tracks, a car only while it
// rolls). The goal behind makes the drive manoeuvre; the move finishes within its radius.
#include "MoveTestSupport.h"

#include "../../bench/SampleGround.h"
#include "ai/AITemplate.h"
#include "ai/AiHelpers.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/EntryVehicleMove.h"
#include "ai/plan/LandVehicleDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace vehicledriveruntest
{
using namespace movetest;

constexpr f32 Step = 0.05f;

// How the test vehicle answers its turn and throttle inputs.
struct Handling
{
    f32 acceleration;   // m/s^2 at full throttle
    f32 drag;           // per second
    f32 yawPerTurn;     // rad/s at full turn: standing for tracks, per m/s of speed for wheels
    bool turnsStanding; // tracks
};

class VehicleDriveRunTest : public MoveFixture
{
protected:
    // A free search map over the 512 m of the sample ground.
    VehicleDriveRunTest() : MoveFixture(9)
    {
        fillSigmoidCurve();
        auto* control = new ControlInfoPlugIn;
        control->driveTurnControl = PlayerInputMap(io::c_PIYaw);
        control->driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        vehicleTemplate.addPlugIn(control);
        unit = AiUnitFactory::create(&vehicleTemplate, 0, nullptr);
        own->unit = unit;
        own->motion.maxSpeed = 10.0f;
        own->motion.turnRadius = 8.0f;
        own->shape.radius = 3.0f;
        bot.waypointRadius = 3.0f;
        bot.getInputs().mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);
    }
    ~VehicleDriveRunTest() override { unit->release(); }

    // Drives from start, facing 0.15 rad right of +z, to the point 60 m behind (on -z); answers
    // whether the move finished.
    bool run(BAPInterpreterEntry& entry, const Vec2& start, const Handling& h)
    {
        goal = Vec2(start.x, start.y - 60.0f);
        bot.route = {MapPos{i32(goal.x), 0, i32(goal.y)}};
        auto* move = new BAPAMoveToFinding(&bot, Vec3(goal.x, 0.0f, goal.y), 0, 0, nullptr, 0, 1, true, 0.0f);
        f32 heading = 0.15f, speed = 0.0f;
        Vec2 at = start;
        bool finished = false;
        for (int update = 0; update < 1200 && !finished; ++update)
        {
            own->position = Vec3(at.x, ground->getHeight(at.x, at.y), at.y);
            own->face(std::sin(heading), std::cos(heading));
            bool ok = true;
            entry.execute(move, &bot, &ok, &finished);
            EXPECT_TRUE(ok) << "update " << update;
            states.insert(move->driveState);
            const io::PlayerInputSnapshot& in = bot.getInputs();
            const f32 turn = std::clamp(in.values[io::c_PIYaw], -1.0f, 1.0f);
            const f32 throttle = std::clamp(in.values[io::c_PIThrottle], -1.0f, 1.0f);
            turns.insert(turn > 0.0f ? 1 : turn < 0.0f ? -1 : 0);
            speed += (throttle * h.acceleration - speed * h.drag) * Step;
            const f32 yawRate = turn * h.yawPerTurn * (h.turnsStanding ? 1.0f : speed);
            heading += yawRate * Step;
            at = at + Vec2(std::sin(heading), std::cos(heading)) * (speed * Step);
            own->motion.velocity = Vec3(std::sin(heading), 0.0f, std::cos(heading)) * speed;
            own->motion.rotationVelocity = Vec3(0.0f, yawRate, 0.0f);
        }
        deleteStatement(move);
        end = at;
        return finished;
    }
    f32 missedBy() const { return std::sqrt((end - goal).lengthSquared()); }

    RefPtr<benchsample::SampleGround> ground{new benchsample::SampleGround};
    geom::ScopedCurrentTerrain installedGround{ground.get()};
    AITemplate vehicleTemplate{"vehicle"};
    AiUnit* unit;
    Vec2 goal, end;
    std::set<i32> states;
    std::set<i32> turns;
};

TEST_F(VehicleDriveRunTest, ATankDrivesToAPoint60MetresBehindIt)
{
    EntryTankMoveTo entry;
    ASSERT_TRUE(run(entry, Vec2(268.0f, 244.0f), {4.0f, 0.3f, 0.8f, true}));
    EXPECT_LT(missedBy(), bot.waypointRadius) << "stopped at " << end.x << ", " << end.y;
    EXPECT_TRUE(states.count(DMForwardTurn)) << "the goal behind makes a forward turn";
    EXPECT_TRUE(turns.count(1) || turns.count(-1)) << "it steered";
}

TEST_F(VehicleDriveRunTest, ACarDrivesToAPoint60MetresBehindIt)
{
    EntryCarMoveTo entry;
    ASSERT_TRUE(run(entry, Vec2(200.0f, 300.0f), {4.0f, 0.3f, 0.12f, false}));
    EXPECT_LT(missedBy(), bot.waypointRadius) << "stopped at " << end.x << ", " << end.y;
    EXPECT_TRUE(states.count(DMForwardTurn)) << "the goal behind makes a forward turn";
    EXPECT_TRUE(turns.count(1) || turns.count(-1)) << "it steered";
}
} // namespace vehicledriveruntest
