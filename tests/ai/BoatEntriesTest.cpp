// The boat control over a test boat (turning in place, the shaped brake, the speed share by
// free-space level and heading error, the rudder, stopping), the boat's move entries (braking
// to rest before a move finishes, object moves that never finish by arrival, the speed cap),
// and the reset entries of the boat and the aircraft.
#include "MoveTestSupport.h"
#include "support/LogCapture.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AIRegistry.h"
#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/BoatControl.h"
#include "ai/plan/EntryBoatMove.h"
#include "ai/plan/EntryResetControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace boatentriestest
{
using namespace movetest;

// log10(19): the shaped brake at a forward speed of 2.
constexpr f32 BrakeAtTwo = 1.2787536f;

using Flag = plantest::AnswerCondition;

class BoatTest : public DrivenVehicleFixture
{
protected:
    BoatTest() { own->motion.maxSpeed = 2.0f; }
    EntryStep run(BAPInterpreterEntry& entry, BAPStatement* statement)
    {
        preset();
        return runEntry(entry, statement, &bot, false, false);
    }
    BAPAMoveToFinding* pointMove()
    {
        return new BAPAMoveToFinding(&bot, Vec3(110, 0, 100), 0, 0, new Flag(&finish), 0, 1, true, 0.0f);
    }

    bool finish = false;
};

// ---- boat control

TEST_F(BoatTest, TurningInPlaceBrakesWithTheBowOnTheGoalAndTurnsFullRudderOtherwise)
{
    const Vec2 ahead(0.0f, 1.0f), right(1.0f, 0.0f), behindLeft(-0.6f, -0.8f);
    const struct
    {
        const char* what;
        Vec2 dir;
        f32 drive, steer;
        i32 state;
        f32 forwardSpeed, throttleBefore;
        f32 yaw, throttle;
    } cases[] = {
        {"bow on the goal, fast forward: full brake", ahead, 0.0f, 0.0f, 0, 2.0f, Unset, 0.0f, -1.0f},
        {"bow on the goal, fast backward: full brake", ahead, 0.0f, 0.0f, 0, -1.5f, Unset, 0.0f, 1.0f},
        {"bow on the goal, slow: shaped brake", ahead, 0.0f, 0.0f, 0, 0.5f, Unset, 0.0f, -std::log10(5.5f)},
        {"bow on the goal, at 1.0: shaped brake", ahead, 0.0f, 0.0f, 0, 1.0f, Unset, 0.0f, -1.0f},
        {"bow on the goal, at 0.03: released", ahead, 0.0f, 0.0f, 0, 0.03f, Unset, 0.0f, 0.0f},
        {"goal abeam at exactly 3.0: full throttle kept", right, 0.0f, 0.0f, 0, 3.0f, 1.0f, 1.0f, 1.0f},
        {"goal abeam at exactly 3.0: full reverse kept", right, 0.0f, 0.0f, 0, 3.0f, -1.0f, 1.0f, -1.0f},
        {"goal abeam at exactly 3.0: otherwise sign(v)", right, 0.0f, 0.0f, 0, 3.0f, 0.5f, 1.0f, 1.0f},
        {"goal abeam above 3.0: brakes", right, 0.0f, 0.0f, 0, 3.5f, 1.0f, 1.0f, -1.0f},
        {"moving backward: rudder mirrored", right, 0.0f, 0.0f, 0, -2.0f, 0.5f, -1.0f, -1.0f},
        {"exactly at rest: sets off ahead with full rudder", right, 0.0f, 0.0f, 0, 0.0f, 0.5f, 1.0f, 1.0f},
        {"exactly at rest, full reverse kept", right, 0.0f, 0.0f, 0, 0.0f, -1.0f, 1.0f, -1.0f},
        {"goal behind on the left", behindLeft, 0.0f, 0.0f, 0, 1.0f, 0.5f, -1.0f, 1.0f},
        {"drive direction 0 turns in place whatever the angle", right, 0.0f, 0.01f, 3, 1.0f, 0.5f, 1.0f,
         1.0f},
        {"driving, more than 30 degrees off: turns in place", right, 1.0f, 0.6f, 0, 1.0f, 0.5f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own->motion.velocity = {0.0f, 0.0f, c.forwardSpeed};
        BAPAMoveToFinding* move = pointMove();
        move->driveState = c.state;
        move->lastSpeed = 7.0f;
        preset();
        bot.getInputs().values[io::c_PIThrottle] = c.throttleBefore;
        EXPECT_TRUE(steerBoat(own, &c.dir, c.drive, c.steer, move, BoatNoSpeedCap, bot.getInputs(), 1.0f));
        EXPECT_NEAR(input(io::c_PIYaw), c.yaw, 1e-6f);
        EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-6f);
        EXPECT_EQ(move->lastSpeed, 7.0f) << "turning in place remembers nothing";
        deleteStatement(move);
    }
}

TEST_F(BoatTest, DrivingSharesMaxSpeedByFreeSpaceAndHeadingErrorAndSteersByTheSine)
{
    // Off the search map the boat counts as at the minimum level. maxSpeed 2, speed and last
    // speed 0.5: the throttle is share x 2 - 0.5.
    own->position = {-40.0f, 0.0f, -40.0f};
    const Vec2 dir(0.0f, 1.0f);
    const struct
    {
        const char* what;
        f32 steer;
        i32 state;
        f32 drive, motionSign, cap;
        f32 share, yaw;
    } cases[] = {
        {"straight on, near shores: 0.4", 0.0f, 0, 1.0f, 1.0f, BoatNoSpeedCap, 0.4f, 0.0f},
        {"5 degrees: 0.5", 0.0873f, 0, 1.0f, 1.0f, BoatNoSpeedCap, 0.5f,
         std::log10(1.0f + 9.0f * std::sin(0.0873f))},
        {"20 degrees: 0.4", 0.349f, 0, 1.0f, 1.0f, BoatNoSpeedCap, 0.4f,
         std::log10(1.0f + 9.0f * std::sin(0.349f))},
        {"40 degrees while manoeuvring: 0.3, steered", 0.698f, 2, 1.0f, 1.0f, BoatNoSpeedCap, 0.3f,
         std::log10(1.0f + 9.0f * std::sin(0.698f))},
        {"moving against the drive: rudder reversed", 0.349f, 0, 1.0f, -1.0f, BoatNoSpeedCap, 0.4f,
         -std::log10(1.0f + 9.0f * std::sin(0.349f))},
        {"the cap limits the speed", 0.0f, 0, 1.0f, 1.0f, 0.2f, 0.1f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own->motion.velocity = {0.0f, 0.0f, 0.5f};
        BAPAMoveToFinding* move = pointMove();
        move->driveState = c.state;
        move->lastSpeed = 0.5f;
        preset();
        EXPECT_TRUE(steerBoat(own, &dir, c.drive, c.steer, move, c.cap, bot.getInputs(), c.motionSign));
        EXPECT_NEAR(input(io::c_PIThrottle), c.share * 2.0f - 0.5f, 1e-5f);
        EXPECT_NEAR(input(io::c_PIYaw), c.yaw, 1e-4f);
        EXPECT_EQ(move->lastHeading, Vec2(0.0f, 1.0f));
        EXPECT_EQ(move->lastSpeed, 0.5f);
        deleteStatement(move);
    }

    // A new move starts from last speed 0: its first throttle is the wanted speed, clamped.
    BAPAMoveToFinding* fresh = pointMove();
    own->motion.velocity = {0.0f, 0.0f, 3.0f};
    preset();
    steerBoat(own, &dir, -1.0f, 0.0f, fresh, BoatNoSpeedCap, bot.getInputs(), 1.0f);
    EXPECT_FLOAT_EQ(input(io::c_PIThrottle), -0.8f) << "reverse at 0.4 x 2";
    EXPECT_FLOAT_EQ(fresh->lastSpeed, 3.0f);
    deleteStatement(fresh);

    // Backing up faster than wanted: the last speed is astern, so the throttle eases off
    // (before, the speed was unsigned and the boat was driven ever harder astern).
    BAPAMoveToFinding* astern = pointMove();
    own->motion.velocity = {0.0f, 0.0f, -3.0f};
    for (int update = 0; update < 2; ++update)
    {
        preset();
        steerBoat(own, &dir, -1.0f, 0.0f, astern, BoatNoSpeedCap, bot.getInputs(), -1.0f);
    }
    EXPECT_FLOAT_EQ(astern->lastSpeed, -3.0f);
    EXPECT_FLOAT_EQ(input(io::c_PIThrottle), 1.0f) << "wanted -0.8, going -3";
    deleteStatement(astern);
}

TEST_F(BoatTest, StopBoatBrakesToRestAndReleasesTheGroupsAsked)
{
    const struct
    {
        const char* what;
        f32 forwardSpeed;
        bool driving, look, buttons;
        bool finished;
        f32 throttle;
    } cases[] = {
        {"at 1.0: at rest", 1.0f, true, false, false, true, 0.0f},
        {"at 2.0: unclamped shaped brake", 2.0f, true, false, false, false, -BrakeAtTwo},
        {"backward at 2.0", -2.0f, true, false, false, false, BrakeAtTwo},
        {"not driving: the throttle is left", 2.0f, false, true, true, true, Unset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own->motion.velocity = {0.0f, 0.0f, c.forwardSpeed};
        preset();
        bool finished = false;
        EXPECT_TRUE(stopBoat(&bot, c.driving, c.look, c.buttons, &finished));
        EXPECT_EQ(finished, c.finished);
        EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-5f);
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch})
            EXPECT_EQ(input(id), c.driving ? 0.0f : Unset);
        for (io::PlayerInputId id : {io::c_PIMouseLookX, io::c_PIMouseLookY})
            EXPECT_EQ(input(id), c.look ? 0.0f : Unset);
        for (i32 id : {i32(io::c_PIFire), i32(io::c_PIAltFire), i32(io::c_PIMenuSelect1) + 5,
                       i32(io::c_PIUse), i32(io::c_PIReload), 28, 29})
            EXPECT_EQ(bot.getInputs().values[id], c.buttons ? 0.0f : Unset) << id;
    }

    // Without a boat the bot counts as at rest.
    bot.vehicle = NoAiHandle;
    bool finished = false;
    preset();
    stopBoat(&bot, true, false, false, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(input(io::c_PIThrottle), 0.0f);
}

TEST_F(BoatTest, DriveBoatWritesNothingWithoutTheBoatsParts)
{
    BAPAMoveToFinding* move = pointMove();
    own->hasShape = false;
    preset();
    EXPECT_FALSE(driveBoat(&bot, own, 0.0f, 1.0f, move, bot.getInputs(), BoatNoSpeedCap));
    EXPECT_TRUE(untouched());
    deleteStatement(move);
}

// ---- boat move entries

TEST_F(BoatTest, AMoveFinishesOnlyAtRestOnItsLastWaypoint)
{
    EntryBoatMoveTo entry;
    BAPAMoveToFinding* move = pointMove();
    const struct
    {
        const char* what;
        Vec3 position;
        f32 forwardSpeed;
        size_t waypoints;
        bool finished;
        f32 throttle;
    } cases[] = {
        {"intermediate waypoint reached at rest: nothing finishes",
         {110.0f, 0.0f, 99.8f},
         0.0f,
         2,
         false,
         0.0f},
        {"last waypoint, still fast: keeps braking", {110.0f, 0.0f, 99.8f}, 2.0f, 1, false, -BrakeAtTwo},
        {"last waypoint, at rest: finished", {110.0f, 0.0f, 99.8f}, 0.8f, 1, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bot.route = {MapPos{110, 0, 100}, MapPos{110, 0, 120}};
        while (bot.route.size() > c.waypoints)
            bot.route.pop_back();
        own->position = c.position;
        own->motion.velocity = {0.0f, 0.0f, c.forwardSpeed};
        const EntryStep s = run(entry, move);
        EXPECT_TRUE(s.handled && s.ok);
        EXPECT_EQ(s.finished, c.finished);
        EXPECT_NEAR(input(io::c_PIThrottle), c.throttle, 1e-5f);
        EXPECT_EQ(input(io::c_PIYaw), 0.0f);
    }

    // Away from the waypoint it sails toward it.
    bot.route = {MapPos{110, 0, 100}};
    own->position = {110.0f, 0.0f, 90.0f};
    own->motion.velocity = {0.0f, 0.0f, 0.0f};
    const EntryStep sailing = run(entry, move);
    EXPECT_TRUE(sailing.ok);
    EXPECT_FALSE(sailing.finished);
    EXPECT_GT(input(io::c_PIThrottle), 0.0f);

    finish = true;
    const EntryStep done = run(entry, move);
    EXPECT_TRUE(done.ok && done.finished);
    EXPECT_TRUE(untouched()) << "ended by its condition before any input";
    deleteStatement(move);
}

TEST_F(BoatTest, DriveBoatIsGivenANeverLimitingCap)
{
    // The throttle is clamp(wanted - last speed): a cap of 1e9 shows between a last speed of
    // 0.5e9 (below the cap: full ahead) and 2e9 (above it: full astern).
    EntryBoatMoveTo entry;
    own->motion.maxSpeed = 1.0e10f;
    own->motion.velocity = {};
    for (const auto& [lastSpeed, throttle] : {std::pair{0.5e9f, 1.0f}, std::pair{2.0e9f, -1.0f}})
    {
        BAPAMoveToFinding* move = pointMove();
        move->lastSpeed = lastSpeed;
        bot.route = {MapPos{110, 0, 100}};
        run(entry, move);
        EXPECT_EQ(input(io::c_PIThrottle), throttle) << lastSpeed;
        deleteStatement(move);
    }
}

TEST_F(BoatTest, AnObjectMoveBrakesNearTheObjectAndEndsWellWhenItIsGone)
{
    EntryBoatMoveToObject entry;
    addView({110.0f, 0.0f, 103.0f});
    const AiHandle target = lastHandle;
    // The move takes its first waypoint from the route when it is made.
    bot.route = {MapPos{110, 0, 100}};
    auto* move =
        new BAPAMoveToObjectFinding(&bot, target, 3.0f, 0, 0, new Flag(&finish), 0, 1, true, nullptr, 1.0f);
    own->position = {110.0f, 0.0f, 99.8f};
    for (f32 speed : {2.0f, 0.0f})
    {
        own->motion.velocity = {0.0f, 0.0f, speed};
        const EntryStep s = run(entry, move);
        EXPECT_TRUE(s.ok);
        EXPECT_FALSE(s.finished) << "reaching the object never finishes the move";
        EXPECT_NEAR(input(io::c_PIThrottle), speed > 1.0f ? -BrakeAtTwo : 0.0f, 1e-5f);
    }
    aiHandleTable()->release(target);
    handles.pop_back();
    const EntryStep gone = run(entry, move);
    EXPECT_TRUE(gone.ok) << "the object gone: a success";
    EXPECT_TRUE(gone.finished);
    EXPECT_TRUE(untouched());
    deleteStatement(move);
}

TEST_F(BoatTest, AMissingBoatPartOrWaypointFailsTheMove)
{
    addView({110.0f, 0.0f, 103.0f});
    const AiHandle target = lastHandle;
    EntryBoatMoveTo moveTo;
    EntryBoatMoveToObject moveToObject;
    EntryBoatMoveToDirection direction;
    const struct
    {
        const char* what;
        std::function<void()> breakIt;
        bool objectMoveFails;
    } faults[] = {
        {"no boat", [&] { bot.vehicle = NoAiHandle; }, true},
        {"no movement part", [&] { own->hasMotion = false; }, true},
        {"no shape part", [&] { own->hasShape = false; }, true},
        {"no control part", [&] { own->unit = nullptr; }, false},
        {"no route", [&] { bot.route.clear(); }, true},
    };
    bot.route = {MapPos{110, 0, 120}};
    BAPAMoveToFinding* point = pointMove();
    auto* object =
        new BAPAMoveToObjectFinding(&bot, target, 3.0f, 0, 0, new Flag(&finish), 0, 1, true, nullptr, 1.0f);
    for (const auto& f : faults)
    {
        SCOPED_TRACE(f.what);
        for (auto [entry, statement, fails] :
             {std::tuple<BAPInterpreterEntry*, BAPStatement*, bool>{&moveTo, point, true},
              {&moveToObject, object, f.objectMoveFails}})
        {
            bot.route = {MapPos{110, 0, 120}};
            f.breakIt();
            const EntryStep s = run(*entry, statement);
            EXPECT_TRUE(s.handled);
            EXPECT_EQ(s.ok, !fails);
            EXPECT_EQ(s.finished, fails);
            bot.vehicle = handles.front();
            own->hasMotion = own->hasShape = true;
            own->unit = unit;
        }
    }
    deleteStatement(point);
    deleteStatement(object);

    // No plan makes a boat direction action: it ends by its condition or fails.
    DirectionStatement heading(&finish, Vec2(110.0f, 120.0f));
    EntryStep s = run(direction, &heading);
    EXPECT_TRUE(s.handled);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.finished);
    EXPECT_TRUE(untouched());
    finish = true;
    s = run(direction, &heading);
    EXPECT_TRUE(s.ok && s.finished);
}

// ---- reset entries

TEST_F(BoatTest, TheBoatResetBrakesBeforeItFinishesAndTheAircraftsHasTwoNames)
{
    EntryBoatResetControls boatReset;
    EntryPlaneResetControls planeReset;
    std::unique_ptr<BAPInterpreterEntry> roll(findInterpreterEntryFactory("PlaneResetControls")());
    ASSERT_NE(dynamic_cast<EntryPlaneResetControls*>(roll.get()), nullptr);

    own->motion.velocity = {0.0f, 0.0f, 2.0f};
    const struct
    {
        const char* what;
        bool axes, look, buttons;
        bool boatFinished;
    } cases[] = {
        {"nothing asked: finished, nothing written", false, false, false, true},
        {"axes while faster than the stop: still braking", true, false, false, false},
        {"look and buttons only: finished at once", false, true, true, true},
        {"all groups", true, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BAPAResetControls action(c.axes, c.look, c.buttons, 1);
        EntryStep s = run(boatReset, &action);
        EXPECT_TRUE(s.handled && s.ok);
        EXPECT_EQ(s.finished, c.boatFinished);
        EXPECT_EQ(untouched(), !c.axes && !c.look && !c.buttons);
        EXPECT_EQ(input(io::c_PIThrottle), c.axes ? -BrakeAtTwo : Unset);

        s = run(planeReset, &action);
        EXPECT_TRUE(s.handled && s.ok && s.finished);
        const std::vector<f32> byPlaneReset(std::begin(bot.getInputs().values),
                                            std::end(bot.getInputs().values));
        s = run(*roll, &action);
        EXPECT_TRUE(s.handled && s.ok && s.finished);
        EXPECT_EQ(std::vector<f32>(std::begin(bot.getInputs().values), std::end(bot.getInputs().values)),
                  byPlaneReset)
            << "the roll name acts as the reset";
    }
}

TEST_F(BoatTest, ASingleInputResetReleasesOnlyThatInputInEveryFamily)
{
    EntryBoatResetControls boatReset;
    EntryPlaneResetControls planeReset;
    EntryInfanteryResetControls soldierReset;
    EntryTankResetControls tankReset;
    EntryCarResetControls carReset;
    own->motion.velocity = {0.0f, 0.0f, 2.0f};
    for (BAPInterpreterEntry* entry : std::initializer_list<BAPInterpreterEntry*>{
             &boatReset, &planeReset, &soldierReset, &tankReset, &carReset})
    {
        BAPAResetControls fire(io::c_PIFire, 1);
        EntryStep s = run(*entry, &fire);
        EXPECT_TRUE(s.handled && s.ok && s.finished);
        EXPECT_EQ(input(io::c_PIFire), 0.0f);
        bot.getInputs().values[io::c_PIFire] = Unset;
        EXPECT_TRUE(untouched()) << "only the fire input";

        // An input the bot does not drive is not written.
        const u64 mapped = bot.getInputs().mappedMask;
        bot.getInputs().mappedMask &= ~planInputMask(io::c_PIFire);
        s = run(*entry, &fire);
        EXPECT_TRUE(s.ok && s.finished);
        EXPECT_TRUE(untouched());
        bot.getInputs().mappedMask = mapped;

        // An id outside the inputs: no mask, no group reset, nothing written; logged.
        testsupport::LogCapture log;
        BAPAResetControls bad(64, 1);
        s = run(*entry, &bad);
        EXPECT_TRUE(s.ok && s.finished);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(log.texts(), std::vector<std::string>{"1 setInput out of range: 64. Max is: 52"});
    }
}

TEST_F(BoatTest, TheEntriesAreRegisteredAndTheRegistryHoldsTwoAircraftResets)
{
    for (const char* name :
         {"BoatMoveTo", "BoatMoveToObject", "BoatMoveToDirection", "BoatResetControls", "PlaneResetControls"})
    {
        auto factory = findInterpreterEntryFactory(name);
        ASSERT_TRUE(factory) << name;
        std::unique_ptr<BAPInterpreterEntry> entry(factory());
        ASSERT_NE(entry, nullptr) << name;
    }
    AIRegistry* registry = AIRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    BAPInterpreterEntry* reset = registry->getEntry("PlaneResetControls");
    BAPInterpreterEntry* roll = registry->getEntry("PlaneRoll");
    EXPECT_NE(dynamic_cast<EntryPlaneResetControls*>(reset), nullptr);
    EXPECT_NE(dynamic_cast<EntryPlaneResetControls*>(roll), nullptr);
    EXPECT_NE(reset, roll) << "two instances";
}

// ---- a sail on open water

// A boat that answers its inputs as the ship engine does: the throttle (clamped to -1..1 as
// the engine's level is) accelerates it along its bow against water drag, the yaw input turns
// it at up to 0.6 rad/s.
class BoatSailTest : public DrivenVehicleFixture
{
protected:
    static constexpr f32 Step = 0.05f;

    BoatSailTest()
    {
        own->motion.maxSpeed = 6.0f;
        own->motion.turnRadius = 6.0f;
        own->shape.radius = 2.0f;
        bot.waypointRadius = 4.0f;
    }
    // Sails from start, bow along +z, to goal; answers whether the move finished.
    bool sail(const Vec2& start, const Vec2& goalPoint)
    {
        goal = goalPoint;
        bot.route = {MapPos{i32(goal.x), 0, i32(goal.y)}};
        auto* move = new BAPAMoveToFinding(&bot, Vec3(goal.x, 0.0f, goal.y), 0, 0, nullptr, 0, 1, true, 0.0f);
        EntryBoatMoveTo entry;
        f32 heading = 0.0f;
        bool finished = false;
        at = start;
        // Afloat a boat is never exactly at rest: it drifts ahead a little.
        speed = 0.05f;
        own->motion.velocity = Vec3(0.0f, 0.0f, speed);
        for (int update = 0; update < 2400 && !finished; ++update)
        {
            own->position = Vec3(at.x, 13.0f, at.y);
            own->face(std::sin(heading), std::cos(heading));
            bool ok = true;
            entry.execute(move, &bot, &ok, &finished);
            EXPECT_TRUE(ok) << "update " << update;
            const io::PlayerInputSnapshot& in = bot.getInputs();
            const f32 rudder = std::clamp(in.values[io::c_PIYaw], -1.0f, 1.0f);
            const f32 throttle = std::clamp(in.values[io::c_PIThrottle], -1.0f, 1.0f);
            if (throttle < -0.99f) ++fullAstern;
            nearest = std::min(nearest, std::sqrt((at - goal).lengthSquared()));
            speed += (throttle * 3.0f - speed * 0.3f) * Step;
            const f32 yawRate = rudder * 0.6f;
            heading += yawRate * Step;
            at = at + Vec2(std::sin(heading), std::cos(heading)) * (speed * Step);
            own->motion.velocity = Vec3(std::sin(heading), 0.0f, std::cos(heading)) * speed;
            own->motion.rotationVelocity = Vec3(0.0f, yawRate, 0.0f);
        }
        deleteStatement(move);
        return finished;
    }

    Vec2 goal, at;
    f32 speed = 0.0f;
    f32 nearest = 1e9f;
    int fullAstern = 0;
};

TEST_F(BoatSailTest, ABoatSailsToAPointAndItsMoveFinishesOnlyOnceItHasSlowedDown)
{
    ASSERT_TRUE(sail(Vec2(100.0f, 100.0f), Vec2(140.0f, 150.0f)))
        << "at " << at.x << ", " << at.y << " speed " << speed << " nearest " << nearest;
    EXPECT_LE(std::fabs(speed), 1.0f);
    EXPECT_LT(std::sqrt((at - goal).lengthSquared()), bot.waypointRadius + 1.0f)
        << "stopped at " << at.x << ", " << at.y;
    EXPECT_GT(fullAstern, 0) << "it braked hard before it came to rest";
}
} // namespace boatentriestest
