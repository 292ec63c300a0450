// The take-cover behaviour of vehicles: danger by sector from reports and remembered units,
// the threat it keeps, the cover it picks behind objects on a small search map, and its score.
#include "CoverTestSupport.h"

#include "ai/AiHelpers.h"
#include "ai/behaviours/BBTakeCover.h"
#include "ai/behaviours/BehaviourTarget.h"

#include <gtest/gtest.h>

namespace covertest
{
namespace
{
// Puts threats and covers into a small world, runs one update of the behaviour for a bot, and
// checks both the returned score and the request left in the builder. The helper think asks for
// the full update; the cheap one is called directly where it matters. Threat, cover and score stay
// with the behaviour between calls, so tests with several cases clear the covers or the remembered
// unit in between.
class TakeCover : public CoverFixture
{
protected:
    f32 think(f32 weight = 1.0f) { return behaviour.think(&cbot, true, weight); }

    BBTakeCover behaviour{7, 1, &builder, firetest::BotCount};
};

TEST_F(TakeCover, ARememberedUnitCloserThanFiveCountsAsFiveAndAThreatWithinTenAsTen)
{
    coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f);
    struct Case
    {
        f32 distance;
        f32 counted;
    };
    // Strength 2: T = 1.3 x 2 / counted distance (one cover found); R is 10 within 10.
    for (const Case& c : {Case{3.0f, 5.0f}, Case{4.0f, 5.0f}, Case{5.0f, 5.0f}, Case{8.0f, 8.0f}})
    {
        SCOPED_TRACE(c.distance);
        AiHandle h;
        threatAt(Vec3(100.0f, 0.0f, 100.0f - c.distance), 2.0f, &h);
        // At 3 units the distance counts as 5, so T = 1.3 x 2 / 5 = 0.52; at 8 units it is 1.3 x 2
        // / 8 = 0.325.
        const f32 expected = riseCurveLookup(1.3f * 2.0f / c.counted) * sigmoidCurveLookup(1.0f) - 0.19f;
        EXPECT_FLOAT_EQ(think(), expected);
        EXPECT_TRUE(builder.threatIsObject);
        EXPECT_EQ(builder.threat, h);
        // Without forgetting the unit, the next distance would be judged with two remembered
        // threats.
        cbot.forget();
        units1.remove(h);
    }
}

TEST_F(TakeCover, EqualSectorSumsTakeTheLowerSectorsSource)
{
    coverAt(Vec3(100.0f, 0.0f, 110.0f), 1.0f);
    // One clock reading for both events gives them the same age, so equal strength and distance
    // make equal sums.
    const f32 now = aiClockTime();
    cbot.addEvent(Vec3(130.0f, 0.0f, 100.0f), 0.2f, now); // sectors 1 and 5
    // Added second on purpose: its win shows that the sector number decides and not the order of
    // arrival.
    DangerEvent* west = cbot.addEvent(Vec3(70.0f, 0.0f, 100.0f), 0.2f, now); // sectors 0 and 7
    EXPECT_GT(think(), -1.0f);
    EXPECT_FALSE(builder.threatIsObject);
    EXPECT_EQ(builder.threatPosition, west->position);
    const BehaviourTarget* threat = behaviour.getThreat(&cbot);
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(threat->getReferent(), west);
}

TEST_F(TakeCover, ACoverWithAIMeshFacesIsWorthTenTimesAsMuch)
{
    threatAt(Vec3(100.0f, 0.0f, 60.0f), 2.0f);
    struct Case
    {
        f32 meshedDistanceFactor;
        bool meshedChosen;
    };
    // Value falls with distance: the plain cover scores 1 / 4 = 0.25. The meshed one lies at 38
    // units for 9.5, giving 10 / 38 = 0.263, and at 42 for 10.5, giving 10 / 42 = 0.238.
    for (const Case& c : {Case{9.5f, true}, Case{10.5f, false}})
    {
        SCOPED_TRACE(c.meshedDistanceFactor);
        world.covers.clear();
        AiHandle plain, meshed;
        coverAt(Vec3(104.0f, 0.0f, 100.0f), 1.0f, &plain);
        coverAt(Vec3(100.0f + 4.0f * c.meshedDistanceFactor, 0.0f, 100.0f), 1.0f, &meshed, 3);
        think();
        EXPECT_EQ(behaviour.getCover(&cbot), c.meshedChosen ? meshed : plain);
        EXPECT_EQ(builder.cover, behaviour.getCover(&cbot));
    }
}

TEST_F(TakeCover, EachGoodCoverRaisesTheDanger)
{
    threatAt(Vec3(100.0f, 0.0f, 50.0f), 1.5f); // 50 away: w = 0.03
    struct Case
    {
        const char* what;
        // The order matters, because a cover's factor depends on those before it: 1.3 for a new
        // best, 1.15 for half the best value.
        std::vector<f32> distances; // of equal covers, in the world's order
        f32 M;
        f32 spotX;
    };
    const Case cases[] = {
        {"one cover", {10.0f}, 1.3f, 110.0f},
        {"then one of half the value", {10.0f, 20.0f}, 1.3f * 1.15f, 110.0f},
        {"then a better one", {10.0f, 20.0f, 5.0f}, 1.3f * 1.15f * 1.3f, 105.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.covers.clear();
        for (f32 d : c.distances)
            coverAt(Vec3(100.0f + d, 0.0f, 100.0f), 1.0f);
        // One cover gives T = 1.3 x 0.03 = 0.039; all three give 1.9435 x 0.03 = 0.0583.
        const f32 T = c.M * 1.5f / 50.0f;
        EXPECT_FLOAT_EQ(think(), riseCurveLookup(T) - 0.19f);
        // The spot lies behind the cover as seen from the threat, on free ground.
        EXPECT_NEAR(builder.spot.x, c.spotX + 0.75f * 2.0f * (c.spotX - 100.0f) / std::hypot(c.spotX - 100.0f, 50.0f),
                    1.0f);
        EXPECT_EQ(builder.spot.y, 0.0f);
    }
}

TEST_F(TakeCover, WithoutUsableCoverItGivesUpButKeepsTheThreat)
{
    coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f);
    block([](i32, i32) { return true; });
    DangerEvent* event = cbot.addEvent(Vec3(130.0f, 0.0f, 100.0f), 1.0f, aiClockTime());
    // Enabled beforehand, so that the check below shows the update switching it off.
    builder.enable(&cbot);
    EXPECT_EQ(think(), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&cbot));
    EXPECT_FALSE(behaviour.isDirty(&cbot));
    EXPECT_EQ(builder.calls, 0);
    ASSERT_NE(behaviour.getThreat(&cbot), nullptr);
    EXPECT_EQ(behaviour.getThreat(&cbot)->getReferent(), event);

    behaviour.reset(&cbot);
    EXPECT_EQ(behaviour.getThreat(&cbot), nullptr);
    EXPECT_EQ(behaviour.getCover(&cbot), NoAiHandle);
}

TEST_F(TakeCover, TheCheapUpdateKeepsTheScoreWhileThePlanRuns)
{
    coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f);
    // Strong enough (T = 1.3 x 30 / 40 = 0.975) to lift the score above the 0.19 that is
    // subtracted.
    threatAt(Vec3(100.0f, 0.0f, 60.0f), 30.0f);
    const f32 score = think(2.0f);
    EXPECT_GT(score, 0.0f);
    EXPECT_TRUE(behaviour.isDirty(&cbot));
    EXPECT_EQ(behaviour.think(&cbot, false, 2.0f), score);
    EXPECT_FALSE(behaviour.isDirty(&cbot));
    // The cheap update keeps the stored score just while the builder is enabled for the bot;
    // otherwise score and utility fall to 0.
    builder.disable(&cbot);
    EXPECT_EQ(behaviour.think(&cbot, false, 2.0f), 0.0f);
    EXPECT_EQ(behaviour.getUtility(&cbot), 0.0f);
}

TEST_F(TakeCover, NothingPerceivedGivesUpAndABotPastTheArraysIsRefused)
{
    EXPECT_EQ(think(), 0.0f);
    // It has a vehicle and a fresh event, so its index is what gets it refused.
    CoverBot stranger(firetest::BotCount + 3);
    stranger.vehicle = own.handle;
    stranger.addEvent(Vec3(130.0f, 0.0f, 100.0f), 1.0f, aiClockTime());
    EXPECT_EQ(behaviour.think(&stranger, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getThreat(&stranger), nullptr);
}

TEST_F(TakeCover, WithoutACoverBuilderItScoresNothing)
{
    coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f);
    threatAt(Vec3(100.0f, 0.0f, 60.0f), 30.0f);
    BBTakeCover bare(7, 1, nullptr, firetest::BotCount);
    EXPECT_EQ(bare.think(&cbot, true, 1.0f), 0.0f);
    // The same bot and world score above 0 with a builder, so the 0 before comes from the null
    // pointer.
    EXPECT_GT(think(), 0.0f);
}
} // namespace
} // namespace covertest
