// An aircraft bot attacks a ground target in a small test world: its fire plan makes repeated
// runs (dives at the target, passes it, flies out, turns and comes back), presses fire only
// while the barrel's line passes within the precision tolerance of the target, and holds its
// turn lock during each run only. The world flies the aircraft kinematically: each flight
// statement names the direction it wants, and the aircraft turns toward it at a limited rate
// and flies on at a constant speed. The aim solution, the fire gate and the trigger are real.
#include "FireTestSupport.h"
#include "PlanBuilderTestSupport.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBotManager.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "FakeBots.h"
#include "ai/AiWeapon.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/EntryTrigger.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BBPFire3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using firetest::Filed;
using firetest::Gun;
using firetest::TestArmament;
using firetest::TestControl;
using firetest::TestMobile;
using firetest::TestPhysical;
using firetest::TestUnit;

constexpr i32 RunBots = 2;
constexpr i32 RunPlanId = 11;
constexpr i32 RunFireInput = 8;
constexpr f32 Speed = 50.0f;
constexpr f32 Tick = 0.1f;
constexpr f32 MaxTurnPerTick = 0.07f; // radians: 40 degrees a second

// Where the flight statements want the aircraft to go this update.
struct Steering
{
    Vec3 wanted;
    bool set = false;
    void toward(Vec3 d)
    {
        if (d.normalize() != 0) return;
        wanted = d;
        set = true;
    }
};

Vec3 level(Vec3 d)
{
    d.y = 0.0f;
    d.normalize();
    return d;
}

// Climbs or sinks gently toward the height along the level direction.
Vec3 holdingHeight(const Vec3& levelDirection, f32 height, f32 wantedHeight)
{
    const f32 climb = std::clamp((wantedHeight - height) * 0.01f, -0.5f, 0.5f);
    return levelDirection + Vec3(0.0f, climb, 0.0f);
}

// The flight statements: each finishes by its condition and otherwise steers.
class SteerEntry final : public BAPInterpreterEntry
{
public:
    SteerEntry(BAPStatementType type, Steering& steering) : type(type), steering(steering) {}
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override
    {
        *ok = true;
        *finished = false;
        AiUnitEntry* own = controlledObject(bot);
        if (!own) return false;
        const Vec3 p = own->getPosition();
        if (auto* line = dynamic_cast<BAPAMoveTo3dDirection*>(statement))
        {
            line->initLine(bot);
            *finished = conditionHolds(line->getFinishCondition(), bot);
            steering.toward(holdingHeight(line->direction, p.y, line->getDesiredHeight()));
            // As the aircraft's entry: the next turn-away takes its line anew.
            if (*finished) line->restartLine();
            ++outbound;
        }
        else if (auto* follow = dynamic_cast<BAPAMoveTo3dObject*>(statement))
        {
            *finished = conditionHolds(follow->getFinishCondition(), bot);
            AiUnitEntry* target = lookupAiHandle(follow->getTargetHandle());
            if (target) steering.toward(holdingHeight(level(target->getPosition() - p), p.y, follow->getDesiredClearance()));
            ++inbound;
        }
        else if (auto* home = dynamic_cast<BAPAMoveTo3d*>(statement))
        {
            *finished = conditionHolds(home->getFinishCondition(), bot);
            steering.toward(*home->getTarget() - p);
        }
        else if (auto* aim = dynamic_cast<BAPAAimAt3dObject*>(statement))
        {
            *finished = conditionHolds(aim->getStopCondition(), bot);
            AiWeapon* weapon = currentWeapon(armamentOf(own));
            auto* motion = mobileOf(own);
            if (!weapon || !motion) return false;
            // As the aircraft's aim entry solves against a ground target.
            Vec3 direction;
            if (!aim->updateAim(weapon->getAimTransform(), weapon->getLaunchOffset(), Vec3(), &direction, 0.75f, 0.0f,
                                weapon->getExitVelocity() + motion->getSpeed(), weapon->getGravityModifier(), false))
                aim->getTargetVector(p, &direction);
            // Not below the clearance: level out instead.
            if (p.y < aim->getDesiredClearance()) direction.y = std::max(direction.y, 0.0f);
            steering.toward(direction);
            ++aims;
        }
        else
            return false;
        return true;
    }
    BAPStatementType getStatementType() const override { return type; }

    BAPStatementType type;
    Steering& steering;
    int outbound = 0, inbound = 0, aims = 0;
};

class PilotBot final : public behaviourtest::FrameBot
{
public:
    using FrameBot::FrameBot;
    AiHandle getVehicleHandle() override { return vehicle; }
    u32 getSide() override { return 1; }
    KnownEntry* findKnownEntry(AiHandle h) override { return known && known->handle == h ? known.get() : nullptr; }
    AiHandle vehicle = NoAiHandle;
    std::unique_ptr<KnownEntry> known;
};

// A plane of side 1 at (1000, 300, 1000) heading +z at 50 m/s with a fixed-forward gun
// (range 300, shots at 400 m/s without drag or drop, fire input 8); a 6 x 3 x 9 tank of side 2
// on the ground 400 m ahead. A 2048 m map.
class AircraftAttackRunTest : public aitest::AiFixture
{
protected:
    AircraftAttackRunTest()
    {
        clock.frameTime = Tick;
        getAISettingsSetup()->setWorldMapSize(2048.0f, 2048.0f);
        PublishedInterface<IBotManager>::publish(&bots);

        plane->position = Vec3(1000.0f, 300.0f, 1000.0f);
        plane->side = 1;
        plane->add<TestPhysical>(CSTAir)->radius = 5.0f;
        plane->add<TestUnit>();
        motion = plane->add<TestMobile>();
        motion->maxSpeed = Speed;
        plane->add<TestControl>();
        plane->add<TestArmament>()->weapons = {gun.get()};
        auto& t = gun.weapon.weaponTemplate;
        t.weaponFire = PlayerInputMap(RunFireInput);
        t.weaponActivate = PINoInput;
        t.exitVelocity = 400.0f;
        gun.weapon.weapon.autoReload = true;
        gun.weapon.weapon.heats = false;

        target->position = Vec3(1000.0f, 0.0f, 1400.0f);
        target->side = 2;
        target->setType(ITGround, true);
        TestPhysical* body = target->add<TestPhysical>(CSTHeavyArmour);
        body->box.min = Vec3(-3.0f, 0.0f, -4.5f);
        body->box.max = Vec3(3.0f, 3.0f, 4.5f);
        body->radius = 5.0f;
        target->add<TestUnit>()->occupied = false;

        pilot.vehicle = plane.handle;
        pilot.known = std::make_unique<KnownEntry>();
        pilot.known->handle = target.handle;
        for (BAPStatementType t : {BAPSTInfoWrapper, BAPSTSerial, BAPSTParallel, BAPSTWhile, BAPSTIf,
                                   BAPSTResetControls, BAPSTTrigger, BAPSTICTurnLock, BAPSTAimAt, BAPSTMoveTo,
                                   BAPSTMoveToObject, BAPSTMoveToDirection})
            interpreter.allowType(t, BLLFull);
        for (SteerEntry* e : {&aimEntry, &lineEntry, &followEntry, &homeEntry})
            interpreter.addEntry(e);
        interpreter.addEntry(&trigger);
        pilot.interpreter = &interpreter;
        fly(0.0f);
    }
    ~AircraftAttackRunTest() override
    {
        pilot.interpreter = nullptr;
        PublishedInterface<IBotManager>::publish(previousBots);
    }

    // Turns the nose toward the wanted direction by at most the turn rate and flies on.
    void fly(f32 seconds)
    {
        Vec3 nose = plane->heading;
        if (steering.set)
        {
            const f32 c = std::clamp(nose.dot(steering.wanted), -1.0f, 1.0f);
            const f32 angle = std::acos(c);
            if (angle <= MaxTurnPerTick)
                nose = steering.wanted;
            else
            {
                Vec3 side = steering.wanted - nose * c;
                if (side.normalize() != 0) side = level(Vec3(nose.z, 0.0f, -nose.x));
                nose = nose * std::cos(MaxTurnPerTick) + side * std::sin(MaxTurnPerTick);
            }
            nose.normalize();
        }
        steering.set = false;
        plane->position = plane->position + nose * (Speed * seconds);
        plane->heading = nose;
        Vec3 right;
        right.cross(Vec3(0.0f, 1.0f, 0.0f), nose);
        if (right.normalize() != 0) right = Vec3(1.0f, 0.0f, 0.0f);
        plane->up.cross(nose, right);
        motion->velocity = nose * Speed;
        Mat4 barrel = Mat4::identity();
        barrel[0] = Vec4(right, 0.0f);
        barrel[1] = Vec4(plane->up, 0.0f);
        barrel[2] = Vec4(nose, 0.0f);
        barrel[3] = Vec4(plane->position, 1.0f);
        gun.weapon.weapon.aimTransform = barrel;
    }

    // How far the barrel's line passes from the target's centre ahead of the aircraft.
    f32 barrelMiss() const
    {
        const Vec3 centre = target->position + Vec3(0.0f, 1.5f, 0.0f);
        const Vec3 d = centre - plane->position;
        const f32 along = d.dot(plane->heading);
        if (along <= 0.0f) return 1e9f;
        return (d - plane->heading * along).length();
    }

    IBotManager* previousBots = botManager();
    // Moved by the test: the aim takes one sample per clock time.
    plantest::StepClock clock;
    firetest::FireWorld world;
    aitest::FakeBotManager bots;
    Filed plane, target;
    TestMobile* motion = nullptr;
    Gun gun{5, 300.0f, -1};
    PilotBot pilot{1};
    Steering steering;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    SteerEntry aimEntry{BAPSTAimAt, steering};
    SteerEntry lineEntry{BAPSTMoveToDirection, steering};
    SteerEntry followEntry{BAPSTMoveToObject, steering};
    SteerEntry homeEntry{BAPSTMoveTo, steering};
    EntryTrigger trigger;
    BBPFire3d builder{RunPlanId, RunBots};
};

TEST_F(AircraftAttackRunTest, RepeatedRunsFireOnlyOnAPreciseAimAndReleaseTheLockAfterEach)
{
    builder.setTarget(&pilot, target.handle, -1, 0, 0);
    BAPStatement* plan = pilot.take(builder.build(&pilot));
    ASSERT_NE(plan, nullptr);

    struct Run
    {
        int shots = 0;
        f32 lowest = 1e9f, closest = 1e9f;
        bool released = false;
    };
    std::vector<Run> runs;
    bool wasHeld = false;
    int shotsWhileAway = 0;
    f32 worstShot = 0.0f;
    f32 farthestOut = 0.0f;
    Vec3 passHeading;
    int outboundBefore = 0, updatesFlyingBack = 0;
    bool ok = true, finished = false;
    for (int update = 0; update < 3000 && runs.size() < 4; ++update)
    {
        interpreter.execute(plan, &pilot, &ok, &finished);
        ASSERT_TRUE(ok) << "update " << update;
        ASSERT_FALSE(finished) << "update " << update << ": the attack goes on while the target stands";
        const bool held = pilot.getPlanFlag();
        if (held && !wasHeld) runs.emplace_back();
        if (!held && wasHeld) runs.back().released = true;
        wasHeld = held;

        if (readPlanInput(pilot.getInputs(), RunFireInput) > 0.0f)
        {
            if (held)
                ++runs.back().shots;
            else
                ++shotsWhileAway;
            worstShot = std::max(worstShot, barrelMiss());
        }
        const Vec3 off = plane->position - target->position;
        const f32 horizontal = std::sqrt(off.x * off.x + off.z * off.z);
        if (held)
        {
            runs.back().lowest = std::min(runs.back().lowest, plane->position.y);
            runs.back().closest = std::min(runs.back().closest, horizontal);
        }
        else
        {
            farthestOut = std::max(farthestOut, horizontal);
            if (lineEntry.outbound > outboundBefore && level(plane->heading).dot(passHeading) < 0.0f)
                ++updatesFlyingBack;
        }
        if (held) passHeading = level(plane->heading);
        outboundBefore = lineEntry.outbound;
        fly(Tick);
        clock.time += Tick;
        ASSERT_GT(plane->position.y, 0.0f) << "update " << update << ": flew into the ground";
    }

    ASSERT_GE(runs.size(), 3u) << "repeated runs: in, out, back again";
    for (size_t k = 0; k + 1 < runs.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_GT(runs[k].shots, 0) << "each run fires";
        EXPECT_TRUE(runs[k].released) << "the lock is released after each run";
        EXPECT_LT(runs[k].closest, 50.0f) << "the run flies at the target";
        EXPECT_LT(runs[k].lowest, 150.0f) << "the run dives";
    }
    EXPECT_EQ(shotsWhileAway, 0) << "no fire while turning away";
    EXPECT_LE(worstShot, 6.0f) << "fire only while the barrel's line passes within the tolerance";
    EXPECT_GE(farthestOut, 450.0f) << "between runs it flies out to 1.5 times the range";
    EXPECT_EQ(updatesFlyingBack, 0) << "each turn-away flies on along the heading of its pass";
    EXPECT_GT(lineEntry.outbound, 0);
    EXPECT_GT(followEntry.inbound, 0);
}
} // namespace
