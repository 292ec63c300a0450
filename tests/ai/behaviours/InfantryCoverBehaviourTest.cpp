// The infantry take-cover behaviour (fading reports, contacts within their weapon's reach,
// remembered units, the threat's visibility) and its cover search (direction test, cover
// points before whole objects, the strategic area), on a small search map.
#include "CoverTestSupport.h"

#include "ai/AiHelpers.h"
#include "ai/behaviours/BBTakeCoverInfantry.h"
#include "ai/strategic/StrategicArea.h"

#include <gtest/gtest.h>

#include <cmath>

namespace covertest
{
namespace
{
// Scores threats to a bot at (100, 0, 100) and checks what is handed to a recording cover builder.
// The tests with this fixture place danger reports, contacts or remembered units, run a full
// evaluation through think, and compare the score with the product of two rise curve values, one
// for distance and one for the danger total. They then read the builder's call count, threat and
// cover. The InfantryCoverSearch tests skip the scoring and call the cover search directly. A
// behaviour remembers its last threat, cover and score, so the order of think calls within a test
// matters.
class InfantryCover : public CoverFixture
{
protected:
    // From the bot this cover lies towards +z: at 90 degrees to a threat on +x and directly away
    // from one on -z. The direction test accepts both, so a zero score in these tests does not
    // come from a lack of cover.
    InfantryCover()
    {
        // Beside the bot, off every threat direction the tests use (+x, -z).
        coverAt(Vec3(100.0f, 0.0f, 110.0f), 1.0f, &sideCover);
    }
    f32 think(f32 weight = 1.0f) { return behaviour.think(&cbot, true, weight); }
    // The score of a threat 50 away with danger total T.
    static f32 scoreOf(f32 T) { return riseCurveLookup(0.01f * 50.0f) * riseCurveLookup(T); }

    AiHandle sideCover = NoAiHandle;
    BBTakeCoverInfantry behaviour{8, 1, &builder, firetest::BotCount};
};

TEST_F(InfantryCover, DangerReportsFadeOverThreeSeconds)
{
    struct Case
    {
        f32 age;
        u8 flag;
        // With flag 0 the value fades linearly, 1 - age / 3, so at 1.5 seconds 0.4 counts as 0.2.
        // With flag 1 it counts in full until it drops to nothing at exactly 3 seconds.
        f32 counted; // of the report's value 0.4
    };
    const Case cases[] = {{0.0f, 0, 1.0f}, {1.5f, 0, 0.5f}, {1.5f, 1, 1.0f}, {3.0f, 1, 0.0f}, {4.0f, 1, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "age " << c.age << " flag " << int(c.flag));
        DangerEvent* event = cbot.addEvent(Vec3(150.0f, 0.0f, 100.0f), 0.4f, aiClockTime() - c.age, c.flag);
        builder.calls = 0;
        // A new behaviour for each case, because a remembered threat and cover could keep an
        // earlier score alive.
        BBTakeCoverInfantry fresh(8, 1, &builder, firetest::BotCount);
        EXPECT_FLOAT_EQ(fresh.think(&cbot, true, 1.0f), c.counted > 0.0f ? scoreOf(0.4f * c.counted) : 0.0f);
        if (c.counted > 0.0f)
        {
            EXPECT_EQ(builder.calls, 1);
            // A report has no unit behind it, so the builder gets a position and not a handle.
            EXPECT_FALSE(builder.threatIsObject);
            EXPECT_EQ(builder.threatPosition, event->position);
            EXPECT_EQ(builder.cover, sideCover);
        }
        else
            EXPECT_EQ(builder.calls, 0);
        // The event list holds plain pointers, so the test frees the report itself and must clear
        // the list before the next evaluation reads it.
        delete event;
        cbot.getDangerEvents().clear();
    }
}

TEST_F(InfantryCover, ContactsCountOnlyWithinTheirWeaponsReach)
{
    Gun rifle{1, 0.0f, 10};
    AiHandle h;
    FireEntry* enemy = unit(Vec3(100.0f, 0.0f, 80.0f), 0.5f, nullptr, &h); // 20 away
    enemy->add<TestUnit>()->strengths.fill(4.0f);
    enemy->add<TestArmament>()->weapons = {rifle.get()};
    enemy->freshness = 0.5f;
    cbot.getTrackedContacts().push_back(new ContactRecord(h, enemy->position, true, 0.0f));
    struct Case
    {
        f32 reach;
        f32 T;
    };
    // The enemy stands 20 away and must be nearer than the reach: a reach of 20 already gives
    // nothing. Without a limit the total is 0.5 x 4 / 20 = 0.1; a reach of 40 scales that by one
    // minus the sigmoid at 20 / 40 = 0.5.
    const Case cases[] = {
        {20.0f, 0.0f},
        {19.0f, 0.0f},
        {40.0f, 0.5f * 4.0f / 20.0f * (1.0f - sigmoidCurveLookup(0.5f))},
        {0.0f, 0.5f * 4.0f / 20.0f}, // no weapon range: no reach limit
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reach);
        // The template is changed in place, so the same enemy and contact serve all four cases.
        rifle.weapon.weaponTemplate.maxRange = c.reach;
        const f32 expected = c.T > 0.0f ? riseCurveLookup(0.01f * 20.0f) * riseCurveLookup(c.T) : 0.0f;
        EXPECT_FLOAT_EQ(think(), expected);
        if (c.T > 0.0f) { EXPECT_EQ(builder.threat, h); }
    }
}

TEST_F(InfantryCover, MemoriesLongOutOfSightCountHalf)
{
    AiHandle h;
    FireEntry* enemy = threatAt(Vec3(130.0f, 0.0f, 100.0f), 0.8f, &h); // 30 away: W = 0.64 / 30
    (void)enemy;
    KnownEntry* record = cbot.memory.front();
    struct Case
    {
        bool unseen;
        f32 since;
        f32 factor;
    };
    // The factor falls linearly from 1 to 0.5 over 30 seconds out of sight and then stays: 15
    // seconds give 1 - 0.5 x 15 / 30 = 0.75, and 45 give the same 0.5 as 30.
    const Case cases[] = {{false, 0.0f, 1.0f}, {true, 15.0f, 0.75f}, {true, 30.0f, 0.5f}, {true, 45.0f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.since);
        record->unseen = c.unseen;
        record->unseenSince = aiClockTime() - c.since;
        const f32 T = 0.64f / 30.0f * 10.0f * c.factor;
        // The danger goes with the square of the strength, so the root of 6.4 yields ten times the
        // 0.64 of the original unit. At 15 seconds T is 6.4 / 30 x 0.75 = 0.16.
        enemy->add<TestUnit>()->strengths.fill(std::sqrt(0.64f * 10.0f));
        EXPECT_FLOAT_EQ(think(), riseCurveLookup(0.01f * 30.0f) * riseCurveLookup(T));
        EXPECT_TRUE(builder.threatIsObject);
    }
}

TEST_F(InfantryCover, AThreatHiddenFromTheBotScoresNothing)
{
    threatAt(Vec3(130.0f, 0.0f, 100.0f), 3.0f);
    world.blocked = true;
    EXPECT_EQ(think(), 0.0f);
    EXPECT_EQ(builder.calls, 0);
    // The hidden threat is still chosen and remembered; only its score and the hand-over to the
    // builder are held back.
    ASSERT_NE(behaviour.getThreat(&cbot), nullptr);
    world.blocked = false;
    EXPECT_GT(think(), 0.0f);
    EXPECT_EQ(builder.calls, 1);
}

TEST_F(InfantryCover, ANewThreatWithTheSameCoverKeepsThePreviousScore)
{
    AiHandle first, second;
    threatAt(Vec3(130.0f, 0.0f, 100.0f), 3.0f, &first);
    const f32 score = think();
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(builder.calls, 1);
    // The same threat again: handed over again.
    EXPECT_EQ(think(), score);
    EXPECT_EQ(builder.calls, 2);
    // A stronger threat in another sector, the same cover: nothing handed over.
    threatAt(Vec3(100.0f, 0.0f, 60.0f), 6.0f, &second);
    // The second threat is stronger, 36 / 40 against 9 / 30, and would score differently. The old
    // score stands because the side cover suits both directions and is chosen again.
    EXPECT_EQ(think(), score);
    EXPECT_EQ(builder.calls, 2);
    EXPECT_FALSE(behaviour.isDirty(&cbot));
}

TEST_F(InfantryCover, NoDangerAndNoStrategicAiGivesUp)
{
    // Enabled beforehand so that the check below shows the evaluation switching it off.
    builder.enable(&cbot);
    EXPECT_EQ(think(), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&cbot));
    EXPECT_EQ(behaviour.getThreat(&cbot), nullptr);
}

// Derives from CoverFixture directly, so there is no side cover and a search sees only what its
// test places.
class InfantryCoverSearch : public CoverFixture
{
protected:
    // With noThreat false, reference is the threat's position and the direction test applies; with
    // it true, covers on any side are allowed.
    BBTakeCoverInfantry::CoverChoice find(const Vec3& reference, bool noThreat, bool restrict = false)
    {
        return behaviour.findInfantryCover(&cbot, reference, nullptr, noThreat, restrict);
    }
    BBTakeCoverInfantry behaviour{8, 1, &builder, firetest::BotCount};
};

TEST_F(InfantryCoverSearch, SkipsCoverTowardsTheThreatOnlyInThreatMode)
{
    const Vec3 threat(100.0f, 0.0f, 60.0f);
    struct Case
    {
        const char* what;
        Vec3 at;
        bool inThreatMode;
    };
    // All four covers are 10 units from the bot, so only the angle differs; the second is offset
    // by (5, -8.66). The threat lies towards -z, and an angle of exactly 90 degrees passes.
    const Case cases[] = {
        {"straight towards the threat", {100.0f, 0.0f, 90.0f}, false},
        {"30 degrees off", {105.0f, 0.0f, 100.0f - 8.660254f}, false},
        {"at 90 degrees", {110.0f, 0.0f, 100.0f}, true},
        {"away from the threat", {100.0f, 0.0f, 110.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.covers.clear();
        AiHandle h;
        coverAt(c.at, 1.0f, &h);
        EXPECT_EQ(find(threat, false).cover, c.inThreatMode ? h : NoAiHandle);
        EXPECT_EQ(find(threat, true).cover, h);
    }
}

TEST_F(InfantryCoverSearch, ACoverPointIsWorthTheFacesPlusOneAndBeatsAnyWholeObject)
{
    const Vec3 threat(100.0f, 0.0f, 60.0f);
    // Behind the whole 4 x 2 x 4 object: F = 0.75 x 0.5 + 0.25 x 0.4 = 0.475, at distance 10.
    struct Case
    {
        f32 meshedDistance;
        bool meshedChosen;
    };
    // Values are divided by the distance from the bot. The plain object gives 0.475 / 10 = 0.0475
    // and the meshed one, with 3 faces, (3 + 1) / distance: 4 / 84 = 0.0476 just wins, 4 / 85 =
    // 0.0471 just loses.
    for (const Case& c : {Case{84.0f, true}, Case{85.0f, false}})
    {
        SCOPED_TRACE(c.meshedDistance);
        world.covers.clear();
        AiHandle plain, meshed;
        coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f, &plain);
        coverAt(Vec3(100.0f - c.meshedDistance, 0.0f, 100.0f), 1.0f, &meshed, 3);
        const BBTakeCoverInfantry::CoverChoice got = find(threat, false);
        EXPECT_EQ(got.cover, c.meshedChosen ? meshed : plain);
        if (c.meshedChosen)
        {
            // The first face's point: its centre (0, 1, 2) out along the reversed normal.
            EXPECT_NEAR(got.spot.x, 100.0f - c.meshedDistance, 1.0f);
            EXPECT_NEAR(got.spot.z, 102.5f, 1.0f);
        }
    }
}

TEST_F(InfantryCoverSearch, WholeObjectsOutsideTheAreaAreRefusedInRestrictedMode)
{
    struct Areas final : IStrategicAreaManager
    {
        // Answers only for index 3, the one that world.areaB names below.
        IStrategicArea* getArea(i32 index) override { return index == 3 ? &area : nullptr; }
        StrategicArea area{"west", Pos2(0.0f, 0.0f), Pos2(60.0f, 100.0f), 1.0f};
    } areas;
    world.areaB = 3; // x from 0 to 120
    AiHandle outside, within, meshed;
    // x 130 lies past the area's edge at 120, while 90 lies inside it.
    coverAt(Vec3(130.0f, 0.0f, 100.0f), 1.0f, &outside);
    coverAt(Vec3(90.0f, 0.0f, 100.0f), 1.0f, &within);
    coverAt(Vec3(100.0f, 0.0f, 125.0f), 1.0f, &meshed, 2);
    // The meshed object's spot behind it (west) is blocked, its cover point (north) free.
    block([](i32 x, i32 z) { return x < 99 && z > 120 && z < 130; });
    // Used with noThreat set. From the bot, the outside cover is only about 23 degrees off the
    // direction to this point, so threat mode would drop it before the area mattered.
    const Vec3 origin(160.0f, 0.0f, 125.0f);
    struct Case
    {
        const char* what;
        std::vector<AiHandle> covers;
        AiHandle free, restricted;
    };
    const Case cases[] = {
        {"outside the area", {outside}, outside, NoAiHandle},
        {"within the area", {within}, within, within},
        {"a cover point outside the area's test", {outside, meshed}, meshed, meshed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.covers = c.covers;
        EXPECT_EQ(find(origin, true, false).cover, c.free);
        EXPECT_EQ(find(origin, true, true).cover, c.restricted);
    }
}

TEST_F(InfantryCoverSearch, EqualValuesKeepTheFirstAndACoverAtTheBotIsSkipped)
{
    const Vec3 threat(100.0f, 0.0f, 60.0f);
    AiHandle first, second, underfoot;
    // This cover is at distance 0, where dividing by the distance gives no finite value, so it
    // must be left out of the comparison.
    coverAt(Vec3(100.0f, 0.0f, 100.0f), 5.0f, &underfoot);
    coverAt(Vec3(110.0f, 0.0f, 100.0f), 1.0f, &first);
    // Mirrors the first cover: also 10 away and at 90 degrees to the threat, so the values tie and
    // only a strictly better one may replace the first.
    coverAt(Vec3(90.0f, 0.0f, 100.0f), 1.0f, &second);
    const BBTakeCoverInfantry::CoverChoice got = find(threat, false);
    EXPECT_EQ(got.cover, first);
    EXPECT_TRUE(std::isfinite(got.spot.x));
    EXPECT_EQ(find(threat, true).cover, first);
}

TEST_F(InfantryCover, WithoutACoverBuilderItScoresNothing)
{
    threatAt(Vec3(130.0f, 0.0f, 100.0f), 3.0f);
    BBTakeCoverInfantry bare(8, 1, nullptr, firetest::BotCount);
    EXPECT_EQ(bare.think(&cbot, true, 1.0f), 0.0f);
    // The same threat scores with the fixture's behaviour, so the zero above comes from the absent
    // builder.
    EXPECT_GT(think(), 0.0f);
}
} // namespace
} // namespace covertest
