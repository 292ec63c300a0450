// Aim conditions: the judgement of aim errors that the precision conditions share, and
// whether the bot's turret can bring its weapon to bear on a target.
#include "AiGeometryTestSupport.h"
#include "FakePlayers.h"
#include "PlanTestDoubles.h"
#include "RecordingDebugDraw.h"

#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiObjectHandle.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/BAPAimConditions.h"

#include "AIBotActionPlan/BAPALook.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace plantest;

namespace
{
// Counts the precise-aim stamps it is given.
struct StampingBot final : PlanBot
{
    void setLastPreciseAimTime(f32 time) override
    {
        ++stamps;
        stampedAt = time;
    }
    int stamps = 0;
    f32 stampedAt = -1.0f;
};

TEST(AimErrorJudge, ErrorsAreJudgedAtOnceOrAtTheirLowestPoint)
{
    struct Case
    {
        const char* name;
        // A plain distance, whereas the errors are squared distances: 1.5 is compared as 2.25.
        f32 radius;
        bool trackMinimum, strict;
        std::vector<f32> errors;
        std::vector<bool> answers;
        std::vector<int> stamps; // the bot's stamps after each evaluation
    };
    // With trackMinimum the answer turns true when the error rises again after a minimum within
    // the radius. In the fourth case 4 is outside 2.25, 2 and 1 each lower the minimum, and 1.5
    // rises above 1 and fires; 4 then opens a new search. Errors within the radius stamp the bot
    // even while the answer is still false, so stamps run ahead of the answers. In the last case
    // 0.005 is already below 0.01, so the next evaluation fires although its error is lower still.
    const Case cases[] = {
        {"radius floor: 0.05 keeps 0.01", 0.05f, false, true, {0.0099f, 0.01f}, {true, false}, {1, 1}},
        {"on the radius, strict", 1.5f, false, true, {2.25f, 2.2499f}, {false, true}, {0, 1}},
        {"on the radius, inclusive", 1.5f, false, false, {2.25f, 2.2501f}, {true, false}, {1, 1}},
        {"minimum passed within the radius, then a new search",
         1.5f,
         true,
         true,
         {4.0f, 2.0f, 1.0f, 1.5f, 4.0f, 3.0f},
         {false, false, false, true, false, false},
         {0, 1, 2, 3, 3, 3}},
        {"errors that only grow",
         1.0f,
         true,
         true,
         {4.0f, 5.0f, 6.0f, 7.0f},
         {false, false, false, false},
         {0, 0, 0, 0}},
        {"a minimum below 0.01 fires at the next evaluation",
         1.0f,
         true,
         true,
         {0.005f, 0.001f},
         {false, true},
         {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The judge carries its minimum from one error to the next, so a case needs one judge for
        // its whole sequence; a fresh judge and bot keep the cases apart.
        AimErrorJudge judge(c.radius, c.trackMinimum, c.strict);
        StampingBot bot;
        for (size_t i = 0; i < c.errors.size(); ++i)
        {
            EXPECT_EQ(judge.judge(c.errors[i], &bot), c.answers[i]) << "error " << c.errors[i];
            EXPECT_EQ(bot.stamps, c.stamps[i]) << "error " << c.errors[i];
        }
    }
    AimErrorJudge floor(0.05f, true, true);
    // 0.05 squared is 0.0025, which is raised to 0.01. The minimum starts at FLT_MAX, so an
    // ordinary first error becomes the minimum rather than a rise past one.
    EXPECT_FLOAT_EQ(floor.getRadiusSquared(), 0.01f);
    EXPECT_EQ(floor.getBest(), FLT_MAX);
}

// An aim whose solution the test sets: the aim point at the origin and the projectile at
// distance sqrt(error) from it; the barrel along +z.
template <class Base> class TestAimOf final : public Base
{
public:
    TestAimOf() : Base(Vec3(), nullptr, 0, 0) {}
    bool hasTargetObject() override { return true; }
    bool updateAim(const Mat4&, const Vec3&, const Vec3&, Vec3*, f32, f32, f32, f32, bool) override
    {
        return found;
    }
    bool getTargetVector(const Vec3&, Vec3*) override { return true; }
    const Mat4* getWeaponTransform() override { return &barrel; }
    bool hasSolution() override { return found; }
    bool getAimDirection(Vec3* out) override
    {
        *out = direction;
        return found;
    }
    bool getAimPoint(Vec3* out) override
    {
        *out = Vec3();
        return found;
    }
    bool getImpactTime(f32* out) override
    {
        *out = impactTime;
        return found;
    }
    void getProjectilePoint(Vec3* inOut, f32 time) override
    {
        // The offset is added to the point handed in, so the squared error equals hitError when
        // that point is the aim point, here the origin. The times are kept to check which flight
        // time was asked for.
        flightTimes.push_back(time);
        *inOut = *inOut + Vec3(std::sqrt(hitError), 0.0f, 0.0f);
    }
    // Aircraft only: the closest pass at the origin, the target sqrt(interceptError) from it.
    bool findClosestApproach(Vec3* point, f32* time)
    {
        *point = Vec3();
        *time = 1.0f;
        return true;
    }
    // Not marked override, like findClosestApproach, because the template also derives from the
    // flat aim, and the keyword does not compile where the base has no such virtual.
    void predictTargetPoint(f32, Vec3* out) { *out = Vec3(0.0f, std::sqrt(interceptError), 0.0f); }

    bool found = true;
    f32 hitError = 0.0f;
    // The default is far beyond the radii used here, so a barrel pass counts only once a test sets
    // a smaller error.
    f32 interceptError = FLT_MAX;
    f32 impactTime = 0.0f;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Mat4 barrel = Mat4::identity();
    std::vector<f32> flightTimes;
};
using TestAim = TestAimOf<BAPAAimAt>;
using TestAim3d = TestAimOf<BAPAAimAt3d>;

// A bot in control of an object with the weapon, at AI time 5.
struct PrecisionFixture : aitest::AiFixture
{
    PrecisionFixture()
    {
        bot.vehicle = own.handle;
        auto* armament = new FakeArmament(own.object);
        armament->weapons[0] = &weapon.weapon;
        own.object->file(armament);
        ai->advanceClock(5.0f);
    }
    ObjectScope own, target;
    TestWeapon weapon;
    StampingBot bot;
    std::unique_ptr<AIMain> ai = std::make_unique<AIMain>();
};

TEST_F(PrecisionFixture, ThePrecisionConditionsJudgeTheShotAtItsImpactTime)
{
    TestAim aim;
    TestAim3d aim3d;
    aim.impactTime = aim3d.impactTime = 7.0f;
    // Same radius, different edge: the flat condition wants an error below 2.25, while the 3d one
    // also takes 2.25 itself. The middle case tells them apart.
    BAPCConPrecision flat(target.handle, &aim, 1.5f, false);
    BAPCConPrecision3d air(target.handle, &aim3d, 1.5f, false);
    EXPECT_EQ(flat.getType(), 1);
    EXPECT_EQ(air.getType(), 2);
    const struct
    {
        f32 error;
        bool flat, air;
    } cases[] = {{2.24f, true, true}, {2.25f, false, true}, {2.26f, false, false}};
    for (const auto& c : cases)
    {
        aim.hitError = aim3d.hitError = c.error;
        EXPECT_EQ(flat.evaluate(&bot), c.flat) << c.error;
        EXPECT_EQ(air.evaluate(&bot), c.air) << c.error;
    }
    EXPECT_EQ(aim.flightTimes.back(), 2.0f) << "the flight time left: impact time minus now";
    // Both stamp at 2.24, only the 3d condition at 2.25 and neither at 2.26: 2 + 1 = 3.
    EXPECT_EQ(bot.stamps, 3);
    EXPECT_EQ(bot.stampedAt, 5.0f);

    // An error of zero would pass, so the two failures below come from the missing solution and
    // the vanished target.
    aim.hitError = 0.0f;
    aim.found = false;
    EXPECT_FALSE(flat.evaluate(&bot)) << "no solution";
    aim.found = true;
    EXPECT_FALSE(BAPCConPrecision(0x7FFF0003u, &aim, 1.5f, false).evaluate(&bot)) << "a vanished target";

    // Minimum tracking through the condition: it fires once the error has passed its minimum.
    BAPCConPrecision closest(target.handle, &aim, 1.5f, true);
    // 4, 2 and 1 lower the minimum; 1.5 rises past it and fires. That starts a new search, so 1.4
    // is a first error again and fails although it lies within the radius.
    std::vector<bool> answers;
    for (f32 e : {4.0f, 2.0f, 1.0f, 1.5f, 1.4f})
    {
        aim.hitError = e;
        answers.push_back(closest.evaluate(&bot));
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true, false}));
}

TEST_F(PrecisionFixture, AWeaponThatUsesTheAimerOnlyPassesWhenTheBarrelIsExactlyOnTheAim)
{
    weapon.weaponTemplate.useAimerOnly = true;
    TestAim aim;
    aim.hitError = 100.0f; // far off by the error
    BAPCConPrecision condition(target.handle, &aim, 1.0f, false);
    aim.direction = Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(condition.evaluate(&bot));
    EXPECT_EQ(bot.stamps, 1);
    // Still of unit length but about 0.06 degrees off the barrel, which is already enough to lose
    // the shortcut.
    aim.direction = Vec3(0.0f, 0.001f, 0.9999995f);
    EXPECT_FALSE(condition.evaluate(&bot)) << "not exactly on the barrel: judged by the error";
    // The flag adds a way to pass and removes none: off the barrel, 0.5 still passes against the
    // radius of 1.
    aim.hitError = 0.5f;
    EXPECT_TRUE(condition.evaluate(&bot));
    weapon.weaponTemplate.useAimerOnly = false;
    aim.direction = Vec3(0.0f, 0.0f, 1.0f);
    aim.hitError = 100.0f;
    EXPECT_FALSE(condition.evaluate(&bot)) << "other weapons are always judged by the error";
}

TEST_F(PrecisionFixture, AnInterceptPassesOnAHitOrOnAClosePassOfTheBarrel)
{
    struct Step
    {
        f32 hit, intercept;
        bool expected;
        bool intercepted; // the barrel's pass was tested (and drawn)
    };
    // The hit is judged first and ends the evaluation when it passes; otherwise the barrel's pass
    // is judged. Each keeps a minimum of its own: in the last case the hit errors climb 50, 60, 70
    // while the intercept falls to 0.5. With one shared minimum, 70 after 0.5 would count as a
    // passed hit minimum and return before anything was drawn.
    const struct
    {
        const char* name;
        bool trackMinimum;
        std::vector<Step> steps;
    } cases[] = {
        {"at once",
         false,
         {{0.5f, 9.0f, true, false},
          {9.0f, 0.5f, true, true},
          {9.0f, 9.0f, false, true},
          {1.0f, 9.0f, true, false}}},
        {"hit minimum",
         true,
         {{4.0f, 99.0f, false, true},
          {0.5f, 99.0f, false, true},
          {0.7f, 99.0f, true, false},
          {3.0f, 99.0f, false, true}}},
        {"intercept minimum",
         true,
         {{50.0f, 4.0f, false, true},
          {60.0f, 0.5f, false, true},
          {70.0f, 0.7f, true, true},
          {80.0f, 5.0f, false, true}}},
    };
    // The condition draws a line when it tests the barrel's pass, so the number of lines shows
    // which path an evaluation took.
    aitest::RecordingDebugDraw draw;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestAim3d aim;
        aim.barrel.rows[3] = Vec4(1, 2, 3, 1);
        BAPCConPrecisionIntercept intercept(&aim, 1.0f, c.trackMinimum);
        EXPECT_EQ(intercept.getType(), 3);
        for (const Step& s : c.steps)
        {
            draw.clear();
            aim.hitError = s.hit;
            aim.interceptError = s.intercept;
            EXPECT_EQ(intercept.evaluate(&bot), s.expected) << s.hit << " / " << s.intercept;
            ASSERT_EQ(draw.lines.size(), s.intercepted ? 1u : 0u) << s.hit << " / " << s.intercept;
            if (!s.intercepted) continue;
            // Green, from the muzzle to the closest pass.
            EXPECT_EQ(draw.lines[0].from, Vec3(1, 2, 3));
            EXPECT_EQ(draw.lines[0].to, Vec3());
            EXPECT_EQ(draw.lines[0].colour, 0x0000FF00u);
            EXPECT_EQ(draw.lines[0].duration, 0.05f);
        }
    }
    TestAim3d none;
    none.found = false;
    EXPECT_FALSE(BAPCConPrecisionIntercept(&none, 1.0f, false).evaluate(&bot));
    // The aim keeps its default hit error of 0, which would pass, so the failure comes from the
    // bot having no object.
    StampingBot noObject;
    TestAim3d aim;
    EXPECT_FALSE(BAPCConPrecisionIntercept(&aim, 1.0f, false).evaluate(&noObject));
}

// A look along a direction the test sets; invalid when told.
class TestLook final : public BAPALook
{
public:
    TestLook() : BAPALook(0.0f, nullptr, 0, 0) {}
    void getLookDirection(Vec3* out, bool* valid) override
    {
        *out = direction;
        *valid = isValid;
    }
    Vec3 direction;
    bool isValid = true;
};

TEST_F(PrecisionFixture, TheLookDeviationComparesTheViewWithTheLookDirection)
{
    IPlayer* player = players().createPlayer(kv::game::KVPlayer::ClassId, "Viewer", -1);
    auto* view = new worldtest::FakeVehicle;
    view->getCameras().push_back(nullptr);
    kv::game::KVPlayer::from(player)->setVehicle(view, -1);
    AiObjectHandle body(player);
    bot.body = &body; // looking along +z
    const f32 degree = std::numbers::pi_v<f32> / 180.0f;
    // Angles are in radians. (0.1, 5, 1) flattens to atan(0.1) = 5.7 degrees, whereas (0, 0.5, 1)
    // keeps its height and stands at atan(0.5) = 26.6 degrees. The exact case has length 3, so
    // directions must be normalised before they are compared. Straight up has nothing left once
    // the height is dropped, and fails even at a limit that lets straight back through.
    const struct
    {
        const char* name;
        f32 angle;
        bool horizontal;
        Vec3 direction;
        bool expected;
    } cases[] = {
        {"within 10 degrees flat, height ignored", 10.0f * degree, true, Vec3(0.1f, 5.0f, 1.0f), true},
        {"12 degrees off flat", 10.0f * degree, true, Vec3(0.2126f, 0.0f, 1.0f), false},
        {"steep within 30 degrees", 30.0f * degree, false, Vec3(0.0f, 0.5f, 1.0f), true},
        {"too steep for 30 degrees", 30.0f * degree, false, Vec3(0.0f, 1.0f, 1.0f), false},
        {"negative angle: exact alignment passes", -1.0f, false, Vec3(0.0f, 0.0f, 3.0f), true},
        {"negative angle: a little off fails", -1.0f, false, Vec3(0.0f, 0.01f, 1.0f), false},
        {"above pi: straight back passes", 4.0f, false, Vec3(0.0f, 0.0f, -1.0f), true},
        {"straight up has no flat direction", 4.0f, true, Vec3(0.0f, 1.0f, 0.0f), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestLook look;
        look.direction = c.direction;
        BAPCConLookDeviation condition(&look, c.angle, c.horizontal);
        EXPECT_EQ(condition.evaluate(&bot), c.expected);
    }
    // Angles are clamped to 0..pi before the cosine is taken: unclamped, -1 would give 0.54 and 4
    // would give -0.65.
    EXPECT_FLOAT_EQ(BAPCConLookDeviation(nullptr, -1.0f, false).getCosAngle(), 1.0f);
    EXPECT_FLOAT_EQ(BAPCConLookDeviation(nullptr, 4.0f, false).getCosAngle(), -1.0f);
    // A limit of 4 accepts even straight back, so the failure must come from the look being
    // invalid.
    TestLook gone;
    gone.direction = Vec3(0.0f, 0.0f, 1.0f);
    gone.isValid = false;
    EXPECT_FALSE(BAPCConLookDeviation(&gone, 4.0f, false).evaluate(&bot));
    bot.body = nullptr;
    gone.isValid = true;
    EXPECT_FALSE(BAPCConLookDeviation(&gone, 4.0f, false).evaluate(&bot)) << "no controlled view";
    EXPECT_EQ(BAPCConLookDeviation(&gone, 4.0f, false).getType(), 0);
    // The vehicle comes off the player before its release, so the player does not keep a pointer
    // to it.
    kv::game::KVPlayer::from(player)->setVehicle(nullptr, -1);
    view->release();
}

// A turret bot of side 1 at the origin whose control may turn within the front half, with a
// weapon of 300 m/s, and a target of side 2 in a running AI.
struct AimLimitsFixture : aitest::AiGeometryFixture
{
    AimLimitsFixture()
    {
        control = new ControlInfoPlugIn;
        // The first component, a quarter turn to either side, is the one that binds; the other two
        // span the full circle.
        control->minRotation = Vec3(-Pi / 2.0f, -Pi, -Pi);
        control->maxRotation = Vec3(Pi / 2.0f, Pi, Pi);
        turret.addPlugIn(control);
        turret.addPlugIn(new PhysicalPlugIn);
        plain.addPlugIn(new PhysicalPlugIn);
        // At full gravity 300 m/s carries about 300 * 300 / 9.81 = 9170 m, well short of the 20000
        // m target below.
        weapon.weaponTemplate.exitVelocity = 300.0f;
        weapon.weaponTemplate.gravityModifier = 1.0f;
        bot.vehicle = arm(attach(turret, object(Vec3()), 1));
        target = attach(plain, object(Vec3(0.0f, 0.0f, 100.0f)), 2)->getEntryHandle(2);
        ai = getAIMain();
        ai->advanceClock(5.0f);
    }
    AiHandle arm(AiUnit* unit)
    {
        AiUnitEntry* e = lookupAiHandle(unit->getEntryHandle(1));
        // Each call puts the new armament into the member, so later changes through it reach only
        // the unit armed last.
        armament = new FakeArmament(e);
        armament->weapons[0] = &weapon.weapon;
        EXPECT_TRUE(e->addComponent(armament));
        return unit->getEntryHandle(1);
    }
    static constexpr f32 Pi = ControlInfoPlugIn::Pi;

    AITemplate turret{"turret"}, plain{"crate"};
    ControlInfoPlugIn* control = nullptr;
    TestWeapon weapon;
    FakeArmament* armament = nullptr;
    AiHandle target = NoAiHandle;
    StampingBot bot;
    AIMain* ai = nullptr;
};

TEST_F(AimLimitsFixture, TheTurretReachesOnlyTargetsItsLimitsAndBallisticsAllow)
{
    BAPCConWithinAimLimits condition(target);
    EXPECT_EQ(condition.getType(), 26);
    EXPECT_TRUE(condition.evaluate(&bot)) << "ahead, within range";

    // As far away as the target ahead, so the distance cannot be what fails it.
    BAPCConWithinAimLimits behind(attach(plain, object(Vec3(0.0f, 0.0f, -100.0f)), 2)->getEntryHandle(2));
    EXPECT_FALSE(behind.evaluate(&bot)) << "behind the turret's limits";

    BAPCConWithinAimLimits far(attach(plain, object(Vec3(0.0f, 0.0f, 20000.0f)), 2)->getEntryHandle(2));
    EXPECT_FALSE(far.evaluate(&bot)) << "beyond the weapon's reach: no solution";

    EXPECT_FALSE(BAPCConWithinAimLimits(0x7FFF0003u).evaluate(&bot)) << "a vanished target";
    armament->selected = -1;
    EXPECT_FALSE(BAPCConWithinAimLimits(target).evaluate(&bot)) << "no current weapon";
    armament->selected = 0;

    // Armed like the turret bot and at the same place, but from the template without a ControlInfo
    // part.
    StampingBot noControl;
    noControl.vehicle = arm(attach(plain, object(Vec3()), 1));
    EXPECT_FALSE(BAPCConWithinAimLimits(target).evaluate(&noControl)) << "no ControlInfo part";
    EXPECT_EQ(bot.stamps, 0) << "this condition stamps nothing";
}
} // namespace
