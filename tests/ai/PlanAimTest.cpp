// Look and aim actions of bot plans and the failure paths of the turret entries: look
// directions, muzzle and ballistics set-up, the lead solution and its accessors in both aim
// families, samples on the AI clock, and the entries' answers without the parts they need.
#include "AiTestSupport.h"
#include "PlanTestDoubles.h"
#include "PlanTestSupport.h"
#include "RecordingDebugDraw.h"

#include "ai/plan/BAPAimActions.h"
#include "ai/plan/EntryTurretAim.h"

#include "AIBotActionPlan/BAPALook.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/InterpreterEntryFactories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace plantest;

namespace aimtest
{
constexpr f32 Pi = 3.14159265f;

struct AimClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.05f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 10.0f;
};

struct AimFixture : aitest::AiFixture
{
    AimFixture()
    {
        bot.vehicle = own.handle;
        own.object->position = Vec3(1, 0, 0);
        target.object->position = Vec3(1, 0, 100);
    }
    // The aim of a weapon at the origin along +z: 300 m/s, no drag, gravity factor 1.
    bool aim(BAPAAimAt& a, Vec3* direction, f32 drag = 0.0f, f32 speed = 300.0f)
    {
        return a.updateAim(Mat4::identity(), Vec3(), Vec3(), direction, 0.5f, drag, speed, 1.0f, false);
    }
    struct Outcome
    {
        bool handled, ok, finished;
    };
    Outcome run(BAPInterpreterEntry& entry, BAPStatement& s)
    {
        bool ok = true, finished = false;
        const bool handled = entry.execute(&s, &bot, &ok, &finished);
        return {handled, ok, finished};
    }

    AimClock clock;
    ObjectScope own, target;
    PlanBot bot;
    bool stop = false;
};

using AimActionTest = AimFixture;

TEST_F(AimActionTest, LookDirectionsFollowTheTargetOrStayFixed)
{
    BAPALookAtObject atObject(&bot, target.handle, 0.05f, new TestCondition(&stop), 0, 1);
    Vec3 d;
    bool valid = false;
    atObject.getLookDirection(&d, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(d, Vec3(0, 0, 100)) << "from the bot's object, not normalised";

    BAPALookAtObject gone(&bot, NoAiHandle, 0.05f, new TestCondition(&stop), 0, 1);
    gone.getLookDirection(&d, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(d, Vec3(1, 0, 0));

    BAPALookAtPosition fixed(Vec3(0, 2, 3), 0.314f, new TestCondition(&stop), 0, 1);
    own.object->position = Vec3(50, 50, 50);
    fixed.getLookDirection(&d, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(d, Vec3(0, 2, 3));
    EXPECT_EQ(fixed.getTolerance(), 0.314f);
}

TEST_F(AimActionTest, TheMuzzleAndTheBallisticsAreSetUpFromTheWeapon)
{
    BAPAAimAtObject a(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    Mat4 weapon;
    weapon.setAxesAndPosition(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(5, 1, 0));
    const struct
    {
        Vec3 offset, muzzle;
        f32 drag, inverseDrag;
    } cases[] = {{Vec3(), Vec3(5, 1, 0), 0.0f, 0.0f}, {Vec3(1, 2, 3), Vec3(8, 3, -1), 0.5f, 2.0f}};
    for (const auto& c : cases)
    {
        Vec3 d;
        a.updateAim(weapon, c.offset, Vec3(), &d, 0.5f, c.drag, 300.0f, 2.0f, false);
        EXPECT_EQ(a.getWeaponTransform()->rows[3].xyz(), c.muzzle);
        EXPECT_EQ(a.getWeaponTransform()->rows[2], weapon.rows[2]);
        EXPECT_EQ(a.getAimer().drag, c.drag);
        EXPECT_EQ(a.getAimer().inverseDrag, c.inverseDrag);
        EXPECT_EQ(a.getAimer().projectileSpeed, 300.0f);
        EXPECT_FLOAT_EQ(a.getAimer().gravity, aimGravity(2.0f));
        Vec3 shot(9, 9, 9);
        a.getProjectilePoint(&shot, 0.0f);
        EXPECT_EQ(shot, c.muzzle) << "a shot starts at the muzzle";
        a.getProjectilePoint(&shot, 0.01f);
        EXPECT_NEAR(shot.x, c.muzzle.x + 3.0f, 0.05f) << "and flies along the barrel";
        clock.time += 0.1f;
    }
    EXPECT_LT(aimGravity(1.0f), 0.0f);
}

TEST_F(AimActionTest, AnObjectIsAimedAtThroughTheBotsMemoryOrOnlyWhenAllowedAtItsPosition)
{
    BAPAAimAtObject sensed(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, false);
    Vec3 d(7, 7, 7), point(7, 7, 7);
    EXPECT_FALSE(aim(sensed, &d)) << "no memory of the target";
    EXPECT_FALSE(sensed.hasSolution());
    EXPECT_FALSE(sensed.getAimPoint(&point));
    EXPECT_EQ(point, Vec3(7, 7, 7)) << "nothing written without a solution";

    bot.memory.handle = target.handle;
    bot.memory.localSample = Vec3(0, 3, 0);
    ASSERT_TRUE(aim(sensed, &d));
    ASSERT_TRUE(sensed.getAimPoint(&point));
    EXPECT_NEAR(point.y, 3.0f, 1e-3f) << "the remembered point on the target";
    EXPECT_NEAR(point.z, 100.0f, 1e-3f);
    EXPECT_GT(d.y, 0.0f);
    EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
    f32 impact = 0.0f;
    ASSERT_TRUE(sensed.getImpactTime(&impact));
    EXPECT_NEAR(impact, clock.time + 100.0f / 300.0f, 0.01f);

    BAPAAimAtObject blind(&bot, target.handle, Vec3(0, 1, 0), new TestCondition(&stop), 0, 1, true);
    bot.memory.handle = NoAiHandle;
    ASSERT_TRUE(aim(blind, &d));
    ASSERT_TRUE(blind.getAimPoint(&point));
    EXPECT_NEAR(point.y, 1.0f, 1e-3f) << "the position plus the aim offset";
    Vec3 v;
    EXPECT_TRUE(blind.getTargetVector(Vec3(1, 0, 0), &v));
    EXPECT_EQ(v, Vec3(0, 0, 100));
}

TEST_F(AimActionTest, AMovingTargetIsLedOnlyByNewerSamplesOfTheAiClock)
{
    auto* mobile = new SteadyMobile(target.object, Vec3(10, 0, 0));
    target.object->file(mobile);
    BAPAAimAtObject a(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    Vec3 d, first, point;
    ASSERT_TRUE(aim(a, &d));
    a.getAimPoint(&first);
    EXPECT_GT(first.x, 1.0f + 10.0f * 0.3f) << "led by the target's velocity over the flight";

    target.object->position = Vec3(50, 0, 100); // same clock time: the sample is refused
    ASSERT_TRUE(aim(a, &d));
    a.getAimPoint(&point);
    EXPECT_NEAR(point.x, first.x, 1e-3f);

    clock.time += 0.0005f;
    ASSERT_TRUE(aim(a, &d));
    a.getAimPoint(&point);
    EXPECT_NEAR(point.x, first.x + 10.0f * 0.0005f, 1e-2f) << "still the first sample, extrapolated";

    clock.time += 0.1f;
    ASSERT_TRUE(aim(a, &d));
    a.getAimPoint(&point);
    EXPECT_GT(point.x, 50.0f);
}

TEST_F(AimActionTest, FailedSolvesKeepTheLastDirectionAndTheFamiliesAnswerDifferently)
{
    BAPAAimAtPosition atPoint(&bot, nullptr, Vec3(), new TestCondition(&stop), 0, 1);
    Vec3 d(7, 7, 7);
    EXPECT_FALSE(aim(atPoint, &d)) << "no point record";
    EXPECT_FALSE(atPoint.getTargetVector(Vec3(), &d));

    BAPAAimAtObject a(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    ASSERT_TRUE(aim(a, &d));
    const Vec3 solved = d;
    clock.time += 0.1f;
    EXPECT_FALSE(aim(a, &d, 0.0f, 10.0f)) << "out of range at 10 m/s";
    EXPECT_EQ(d, solved) << "the last solution's direction";
    Vec3 out(7, 7, 7);
    EXPECT_FALSE(a.getAimDirection(&out));
    EXPECT_EQ(out, Vec3(7, 7, 7));

    BAPAAimAt3dObject air(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, 120.0f, 150.0f);
    EXPECT_EQ(air.getDesiredClearance(), 120.0f);
    Vec3 d3(7, 7, 7);
    EXPECT_FALSE(air.updateAim(Mat4::identity(), Vec3(), Vec3(), &d3, 0.5f, 0.0f, 10.0f, 1.0f, false));
    EXPECT_EQ(d3, Vec3(7, 7, 7)) << "written only on success";
    EXPECT_FALSE(air.getAimDirection(&out));
    EXPECT_NE(out, Vec3(7, 7, 7)) << "the aircraft family writes its value anyway";
    clock.time += 0.1f;
    ASSERT_TRUE(air.updateAim(Mat4::identity(), Vec3(), Vec3(), &d3, 0.75f, 0.0f, 300.0f, 1.0f, false));
    Vec3 closest;
    f32 when = 0.0f;
    ASSERT_TRUE(air.findClosestApproach(&closest, &when));
    EXPECT_NEAR(closest.z, 100.0f, 1.0f) << "a shot along the barrel passes the target";
    Vec3 predicted;
    air.predictTargetPoint(1.0f, &predicted);
    EXPECT_NEAR(predicted.z, 100.0f, 1e-3f);

    aiHandleTable()->release(target.handle);
    target.handle = aiHandleTable()->insert(target.object = new FakeObject);
    EXPECT_FALSE(aim(a, &d)) << "the target's handle went stale";
    EXPECT_FALSE(a.getTargetVector(Vec3(), &d));
}

// The aim lines start at the weapon's own position, not at its muzzle.
TEST_F(AimActionTest, AimsDrawTheirTargetAndSolutionOnlyWhenTheyHaveThem)
{
    aitest::RecordingDebugDraw draw;
    Mat4 weapon = Mat4::identity();
    weapon.rows[3] = Vec4(5, 1, 0, 1);
    const Vec3 at(5, 1, 0), muzzleOffset(0, 0, 2), ownVelocity(2, 0, 0);
    Vec3 d;

    BAPAAimAtObject sensed(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, false);
    EXPECT_FALSE(sensed.updateAim(weapon, muzzleOffset, ownVelocity, &d, 0.5f, 0.0f, 300.0f, 1.0f, false));
    EXPECT_TRUE(draw.lines.empty() && draw.markers.empty()) << "no target point, nothing drawn";

    BAPAAimAtObject ground(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    ground.updateAim(weapon, muzzleOffset, ownVelocity, &d, 0.5f, 0.0f, 10.0f, 1.0f, false);
    const Vec3 point = target.object->position;
    ASSERT_EQ(draw.lines.size(), 2u) << "drawn before solving, even without a solution";
    EXPECT_EQ(draw.lines[0].from, at);
    EXPECT_EQ(draw.lines[0].to, at + ownVelocity);
    EXPECT_EQ(draw.lines[0].colour, 0xFF88FF88u);
    EXPECT_EQ(draw.lines[1].from, at);
    EXPECT_EQ(draw.lines[1].to, point);
    EXPECT_EQ(draw.lines[1].colour, 0xFFAAAA00u);
    ASSERT_EQ(draw.markers.size(), 1u);
    EXPECT_EQ(draw.markers[0].position, point);
    EXPECT_EQ(draw.markers[0].size, 0.2f);
    EXPECT_EQ(draw.markers[0].colour, 0xFFFFFF00u);
    for (const auto& l : draw.lines)
        EXPECT_EQ(l.duration, 0.05f);
    EXPECT_EQ(draw.markers[0].duration, 0.05f);

    draw.clear();
    BAPAAimAt3dObject air(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, 120.0f, 150.0f);
    EXPECT_FALSE(air.updateAim(weapon, muzzleOffset, ownVelocity, &d, 0.5f, 0.0f, 10.0f, 1.0f, false));
    EXPECT_TRUE(draw.lines.empty() && draw.markers.empty()) << "an aircraft draws only a solution";
    clock.time += 0.1f;
    ASSERT_TRUE(air.updateAim(weapon, muzzleOffset, ownVelocity, &d, 0.5f, 0.0f, 300.0f, 1.0f, false));
    Vec3 aimPoint;
    air.getAimPoint(&aimPoint);
    ASSERT_EQ(draw.ofColour(0xFFFF0000u).size(), 2u);
    EXPECT_EQ(draw.lines.size(), 2u);
    EXPECT_EQ(draw.lines[0].from, at);
    EXPECT_EQ(draw.lines[0].to, at + d * 10.0f);
    EXPECT_EQ(draw.lines[1].from, at);
    EXPECT_EQ(draw.lines[1].to, aimPoint);
    EXPECT_TRUE(draw.markers.empty());
}

TEST_F(AimActionTest, OwnExecuteFailsExceptTheRollWhichEndsAsDone)
{
    BAPALookAtPosition look(Vec3(0, 0, 1), 0.0f, new TestCondition(&stop), 0, 1);
    BAPAAimAtObject aimAt(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    BAPAAimAt3dObject air(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, 0.0f, 0.0f);
    for (BAPStatement* s : {(BAPStatement*)&look, (BAPStatement*)&aimAt, (BAPStatement*)&air})
    {
        bool ok = true, finished = false;
        EXPECT_FALSE(s->execute(&bot, &ok, &finished));
        EXPECT_TRUE(!ok && finished);
    }
    BAPARoll3d roll(&bot, 1, 1.5f * Pi, 80.0f, new TestCondition(&stop), 0, 100.0f, 1);
    bool ok = false, finished = false;
    EXPECT_TRUE(roll.execute(&bot, &ok, &finished));
    EXPECT_TRUE(ok && finished);
    EXPECT_EQ(roll.getType(), BAPSTRoll3d);
}

// The turret entries without the parts they rely on, and with a stop condition that holds.
TEST_F(AimActionTest, TurretEntriesFailWithoutTheirPartsAndStopWithoutTouchingInputs)
{
    EntryMouseTurretAimAt mouseAim;
    EntryKeyTurretAimAt keyAim;
    EntryMouseTurretLookAt mouseLook;
    TestWeapon gun;
    auto* armament = new FakeArmament(own.object);
    own.object->file(armament);
    bot.getInputs().values[io::c_PIMouseLookX] = 0.5f;
    const io::PlayerInputSnapshot before = bot.getInputs();

    const struct
    {
        const char* name;
        bool stopHolds, hasObject, hasWeapon;
        bool ok;
    } cases[] = {{"stop holds", true, true, true, true},
                 {"no object", false, false, true, false},
                 {"no current weapon", false, true, false, false},
                 {"no control part", false, true, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        stop = c.stopHolds;
        bot.vehicle = c.hasObject ? own.handle : NoAiHandle;
        armament->weapons[0] = c.hasWeapon ? &gun.weapon : nullptr;
        for (BAPInterpreterEntry* entry : {(BAPInterpreterEntry*)&mouseAim, (BAPInterpreterEntry*)&keyAim})
        {
            BAPAAimAtObject a(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
            a.lastYawError = 0.25f;
            const Outcome o = run(*entry, a);
            EXPECT_TRUE(o.handled && o.finished);
            EXPECT_EQ(o.ok, c.ok);
            EXPECT_EQ(a.lastYawError, Pi);
        }
        BAPALookAtPosition look(Vec3(1, 0, 0), 0.0f, new TestCondition(&stop), 0, 1);
        const Outcome o = run(mouseLook, look);
        EXPECT_TRUE(o.handled && o.finished);
        EXPECT_EQ(o.ok, c.stopHolds);
        for (u32 id = 0; id < io::PlayerInputCount; ++id)
            EXPECT_EQ(bot.getInputs().values[id], before.values[id]) << id;
    }
    for (const char* name : {"MouseTurretLookAt", "MouseTurretAimAt", "KeyTurretAimAt"})
    {
        InterpreterEntryFactory factory = findInterpreterEntryFactory(name);
        ASSERT_NE(factory, nullptr) << name;
        std::unique_ptr<BAPInterpreterEntry> entry(factory());
        EXPECT_EQ(entry->getStatementType(),
                  std::string(name) == "MouseTurretLookAt" ? BAPSTLookAt : BAPSTAimAt);
    }
}
} // namespace aimtest
