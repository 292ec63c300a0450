// Plan conditions about objects, the bot's own object, weapons and the AI clock.
#include "AiTestSupport.h"
#include "PlanTestDoubles.h"

#include "ai/AIMain.h"
#include "ai/AiMobileInstance.h"
#include "ai/plan/BAPObjectConditions.h"
#include "AIBotActionPlan/BAPStatement.h"

#include "AIInterfaces/IAISettings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plantest;

namespace
{
// Checks plan conditions by calling evaluate on them directly, with no interpreter in between.
// Each test puts the bot's object, the target, the AI clock or a weapon double into a known state,
// evaluates, then changes that state and evaluates again. Conditions that remember something, such
// as where an object last moved, when a period began or whether a weapon is cooling, are built
// once and stepped through ordered values, so those steps cannot be reordered. FakeMobile supplies
// the velocity and the predicted position that the speed and distance checks read.
class FakeMobile final : public AiMobileComponentBase
{
public:
    using AiMobileComponentBase::AiMobileComponentBase;
    void update(f32) override {}
    Vec3 getVelocity() override { return velocity; }
    Vec3 getRotationVelocity() override { return {}; }
    bool getLastValidPosition(Vec3&) override { return false; }
    void predictPosition(f32, Vec3& out) override { out = predicted; }
    void predictPositionNow(Vec3& out) override { out = predicted; }
    AiHandle getPortalOwnerEntry() override { return NoAiHandle; }
    i32 getPortalCell() override { return -1; }

    Vec3 velocity;
    Vec3 predicted;
};

using ConditionFixture = BotAndTargetFixture;

TEST_F(ConditionFixture, ObjectConditionsFollowTheObjectAndAnswerForAMissingOne)
{
    // With the bot at the origin the flat distance is sqrt(900 + 1600) = 50, while in three
    // dimensions it is sqrt(900 + 10000 + 1600), about 111.8, so a limit of 50 tells the two modes
    // apart.
    own.object->position = Vec3(0.0f, 0.0f, 0.0f);
    target().position = Vec3(30.0f, 100.0f, 40.0f); // 50 m away flat, 100 m up
    // A handle expected to find no object. The conditions do not share one answer for it: distance
    // counts as met, while existence, speed, health and occupancy answer false.
    const AiHandle gone = 0x7FFF0003u;

    BAPConObjectExists exists(other.handle), existsGone(gone);
    EXPECT_EQ(exists.getType(), 16);
    EXPECT_TRUE(exists.evaluate(&bot));
    EXPECT_FALSE(existsGone.evaluate(&bot));

    const struct
    {
        const char* name;
        AiHandle handle;
        // A negative minDistance only makes the loop pick the constructor without a minimum; it is
        // not passed to the condition.
        f32 minDistance, maxDistance;
        bool predicted, horizontal, expected;
    } distances[] = {
        {"flat, exactly at the limit", other.handle, -1.0f, 50.0f, false, true, true},
        {"flat, just short", other.handle, -1.0f, 49.9f, false, true, false},
        {"in three dimensions", other.handle, -1.0f, 50.0f, false, false, false},
        {"band that holds it", other.handle, 50.0f, 60.0f, false, true, true},
        {"band beyond it", other.handle, 50.1f, 60.0f, false, true, false},
        {"vanished object", gone, -1.0f, 1.0f, false, false, true},
        {"predicted position", other.handle, -1.0f, 5.0f, true, true, true},
    };
    // Filed before the loop because the last row asks for the predicted position: (3, 0, 4) lies 5
    // m from the bot, exactly at that row's limit, although the object itself stands far outside
    // it.
    auto* mobile = new FakeMobile(other.object);
    mobile->predicted = Vec3(3.0f, 0.0f, 4.0f);
    mobile->velocity = Vec3(3.0f, 0.0f, 4.0f); // 5 m/s
    other.object->file(mobile);
    for (const auto& c : distances)
    {
        SCOPED_TRACE(c.name);
        // Both ends of a band belong to it: an object 50 m away is inside 50 to 60 but outside
        // 50.1 to 60.
        BAPConObjectDistance condition =
            c.minDistance < 0.0f
                ? BAPConObjectDistance(c.handle, c.maxDistance, c.predicted, c.horizontal)
                : BAPConObjectDistance(c.handle, c.minDistance, c.maxDistance, c.predicted, c.horizontal);
        EXPECT_EQ(condition.evaluate(&bot), c.expected);
    }

    // Speed: strictly below the limit; an object that cannot move is always slow enough.
    EXPECT_TRUE(BAPConObjectSpeed(other.handle, 5.1f).evaluate(&bot));
    // The velocity (3, 0, 4) has length 5, so a limit of exactly 5 already fails.
    EXPECT_FALSE(BAPConObjectSpeed(other.handle, 5.0f).evaluate(&bot));
    // This test files no mobile part in the bot's object. Comparing a speed of 0 with a limit of 0
    // would fail the strict test, so the true answer comes from the rule for objects that cannot
    // move.
    EXPECT_TRUE(BAPConObjectSpeed(own.handle, 0.0f).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectSpeed(gone, 100.0f).evaluate(&bot));

    // Health: at most the threshold; no physical part or no object answers false.
    auto* physical = new FakePhysical(other.object);
    physical->health = 0.5f;
    other.object->file(physical);
    EXPECT_TRUE(BAPConObjectHealth(other.handle, 0.5f).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectHealth(other.handle, 0.49f).evaluate(&bot));
    // Missing data does not pass for low health, even at a threshold of 1.
    EXPECT_FALSE(BAPConObjectHealth(own.handle, 1.0f).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectHealth(gone, 1.0f).evaluate(&bot));

    // Without a unit nobody sits in the object.
    EXPECT_FALSE(BAPConObjectOccupied(other.handle).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectEnemyOccupied(other.handle).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectOccupied(gone).evaluate(&bot));
}

TEST_F(ConditionFixture, AnObjectHasMovedWhenItIsFartherThanTheDistanceFromWhereItLastMoved)
{
    // Placed before the condition is built, so that its first reference is x = 100.
    target().position = Vec3(100.0f, 0.0f, 100.0f);
    BAPConObjectMoved moved(other.handle, 10.0f);
    EXPECT_EQ(moved.getType(), 22);
    // Each dx adds to the last position. At x = 112 the object is 12 from the reference 100, which
    // answers true and makes 112 the new reference. Then 113 is 1 away, 122 is exactly 10 away and
    // not yet farther, and 123.5 is 11.5 away and answers true again.
    const struct
    {
        f32 dx;
        bool expected;
    } steps[] = {{0.0f, false}, {6.0f, false}, {6.0f, true}, {1.0f, false}, {9.0f, false}, {1.5f, true}};
    for (const auto& s : steps)
    {
        target().position.x += s.dx;
        EXPECT_EQ(moved.evaluate(&bot), s.expected) << target().position.x;
    }
    BAPConObjectMoved gone(0x7FFF0003u, 1.0f);
    EXPECT_FALSE(gone.evaluate(&bot));
}

TEST_F(ConditionFixture, PositionAndMapConditionsMeasureTheBotsObject)
{
    // The Vec2 form holds x and z and leaves height out; the Vec3 form measures in all three axes.
    // At (13, 0, 24) the flat distance is 5, on the limit, while the other centre is also 50
    // higher up.
    BAPConPosition flat(Vec2(10.0f, 20.0f), 5.0f);
    BAPConPosition solid(Vec3(10.0f, 50.0f, 20.0f), 5.0f);
    EXPECT_EQ(flat.getType(), 31);
    // With a margin of 50 the accepted range on x and z runs from 50, included, to 2048 - 50 =
    // 1998, excluded.
    getAISettingsSetup()->setWorldMapSize(2048.0f, 2048.0f);
    BAPConInsideMap inside(50.0f);
    EXPECT_EQ(inside.getType(), 9);
    const struct
    {
        Vec3 position;
        bool flat, solid, inside;
    } cases[] = {
        {{13.0f, 50.0f, 24.0f}, true, true, false},     // on the circle (dx 3, dz 4)
        {{13.0f, 0.0f, 24.1f}, false, false, false},    // just outside it
        {{13.0f, 0.0f, 24.0f}, true, false, false},     // flat ignores the height
        {{50.0f, 0.0f, 50.0f}, false, false, true},     // the margin itself is inside
        {{1997.9f, 0.0f, 1000.0f}, false, false, true}, // short of the far margin
        {{1998.0f, 0.0f, 1000.0f}, false, false, false}, {{1000.0f, 0.0f, 1998.0f}, false, false, false},
        {{49.9f, 0.0f, 1000.0f}, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        own.object->position = c.position;
        EXPECT_EQ(flat.evaluate(&bot), c.flat);
        EXPECT_EQ(solid.evaluate(&bot), c.solid);
        EXPECT_EQ(inside.evaluate(&bot), c.inside);
    }
    PlanBot onFoot; // controls nothing
    // With no object to measure, the position condition counts as met and the map condition does
    // not, so the two need separate defaults.
    EXPECT_TRUE(flat.evaluate(&onFoot));
    EXPECT_FALSE(inside.evaluate(&onFoot));

    BAPConOnLastWaypoint last;
    EXPECT_EQ(last.getType(), 5);
    EXPECT_FALSE(last.evaluate(&bot));
    // The condition asks the bot at each evaluation, so the changed flag shows without building a
    // new one.
    bot.lastLeg = true;
    EXPECT_TRUE(last.evaluate(&bot));
}

TEST_F(ConditionFixture, TimeConditionsFollowTheAiClock)
{
    auto ai = std::make_unique<AIMain>();
    ai->advanceClock(10.0f);
    // Counted from the first evaluation, once per two seconds.
    BAPConTime everyTwo(2.0f, false, false);
    EXPECT_EQ(everyTwo.getType(), 33);
    // The evaluation at 10 only starts the period; 12 and 14 each complete one. Half-second steps
    // are exact in binary floating point, which is why the times can be compared for equality.
    std::vector<f32> trueAt;
    // Nine evaluations, at 10 to 14. The clock advances after each one, so the loop leaves it at
    // 14.5.
    for (int step = 0; step <= 8; ++step)
    {
        if (everyTwo.evaluate(&bot)) trueAt.push_back(aiClockTime());
        ai->advanceClock(0.5f);
    }
    EXPECT_EQ(trueAt, (std::vector<f32>{12.0f, 14.0f}));

    // Counted from construction at a fixed rate: five late periods catch up at one time.
    BAPConTime fixed(1.0f, true, true);
    // Built at 14.5, the condition has periods ending at 15.5, 16.5, 17.5, 18.5 and 19.5 once the
    // clock reads 19.5. Each evaluation uses up one of them, so the sixth finds none left.
    ai->advanceClock(5.0f);
    std::vector<bool> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back(fixed.evaluate(&bot));
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, true, false}));
    // The next period ends at 20.5, exactly the new time. Catching up has not shifted the
    // schedule.
    ai->advanceClock(1.0f);
    EXPECT_TRUE(fixed.evaluate(&bot));
}

TEST_F(ConditionFixture, WeaponConditionsReadTheMagazineAndTheHeatOfTheRecordsWeapon)
{
    TestWeapon gun;
    PlanNodeList values;
    // The list owns the records and the conditions get bare pointers to them, so the list must
    // stay filled until the last evaluation.
    auto* weapon = makeOwnedVariable<BAPVariableWeapon>(values, static_cast<AiWeapon*>(&gun.weapon));
    auto* two = makeOwnedVariable<BAPVariableInt>(values, 2);
    auto* zero = makeOwnedVariable<BAPVariableInt>(values, 0);

    // The flag chooses the comparison: false asks for at most the given number of rounds, true for
    // a different number.
    BAPConWeaponMagAmmo lowOnRounds(weapon, two, false);
    BAPConWeaponMagAmmo otherThanTwo(weapon, two, true);
    BAPConWeaponMagAmmo otherThanZero(weapon, zero, true);
    EXPECT_EQ(lowOnRounds.getType(), 35);
    // The first magazine is the one compared; the 30 behind it plays no part. A reading of -1 is
    // not taken as low although it is below 2, yet it does differ from 2 and from 0.
    const struct
    {
        std::vector<i32> magazines;
        // Set apart from the list so that an empty weapon (0) can be told from one that reports no
        // magazines (-1): the first reads as 0 rounds, the second answers false to all three
        // conditions.
        i32 count;
        bool low, otherThanTwo, otherThanZero;
    } cases[] = {
        {{5, 30}, 2, false, true, true},  {{2, 30}, 2, true, false, true},
        {{}, 0, true, true, false},       // no magazine left
        {{}, -1, false, false, false},    // the weapon reports none
        {{-1, 30}, 2, false, true, true}, // no rounds reading
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.magazines.size() << " magazines, count " << c.count);
        gun.weapon.magazines = c.magazines;
        gun.weapon.magazineCount = c.count;
        EXPECT_EQ(lowOnRounds.evaluate(&bot), c.low);
        EXPECT_EQ(otherThanTwo.evaluate(&bot), c.otherThanTwo);
        EXPECT_EQ(otherThanZero.evaluate(&bot), c.otherThanZero);
    }
    // A record that could not be allocated answers as for no ammunition.
    EXPECT_FALSE(BAPConWeaponMagAmmo(nullptr, two, false).evaluate(&bot));
    EXPECT_FALSE(BAPConWeaponMagAmmo(weapon, nullptr, false).evaluate(&bot));

    // Turns false once the heat reaches 0.8 and true again once it has fallen to 0.5; in between
    // the previous answer stays.
    BAPConWeaponHeat hysteresis(weapon, 0.8f, 0.5f);
    BAPConWeaponHeat limit(weapon, 0.7f);
    EXPECT_EQ(hysteresis.getType(), 38);
    // The order of the rows matters to the first condition: 0.6 is false because it follows 0.85,
    // and 0.7 is true because it follows 0.5. The single limit has no memory and needs less than
    // 0.7.
    const struct
    {
        f32 heat;
        bool hysteresis, limit;
    } heats[] = {{0.3f, true, true}, {0.85f, false, false}, {0.6f, false, true},
                 {0.5f, true, true}, {0.7f, true, false},   {0.8f, false, false}};
    for (const auto& h : heats)
    {
        SCOPED_TRACE(h.heat);
        gun.weapon.heat = h.heat;
        EXPECT_EQ(hysteresis.evaluate(&bot), h.hysteresis);
        EXPECT_EQ(limit.evaluate(&bot), h.limit);
    }
    EXPECT_FALSE(BAPConWeaponHeat(nullptr, 1.0f).evaluate(&bot));
    // Kept at the end because the evaluations above still read these records.
    clearOwnedList(values);
}
} // namespace
