// The scout behaviour over a bot whose perception the test sets: danger reports, tracked
// contacts, remembered enemies and unwatched directions, with a builder that records the
// direction it is handed.
#include "FireTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/behaviours/BBScout.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scouttest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using firetest::BotCount;
using firetest::Filed;
using firetest::FireBot;
using firetest::FireEntry;
using firetest::TestArmament;
using firetest::TestControl;
using firetest::TestPhysical;
using firetest::TestUnit;

class ScoutBot final : public FireBot
{
public:
    ~ScoutBot() override
    {
        for (DangerEventRecord& r : dangers)
            delete r.event;
        for (ContactRecord* c : contacts)
            delete c;
    }
    DangerEventList& getDangerEvents() override { return dangers; }
    ContactList& getTrackedContacts() override { return contacts; }
    f32 getUnwatchedTime(u32 d) override { return d < 8 ? unwatched[d] : 0.0f; }
    void clearUnwatchedTime(u32 d) override
    {
        if (d < 8) unwatched[d] = 0.0f;
    }
    f32 getSenseValue() override { return sense; }
    f32 setSenseValue(f32 v) override { return sense = v; }
    bool hasScouted() override { return scouted; }

    void danger(const Vec3& at, f32 value, f32 time, f32 decay, AiHandle source = NoAiHandle)
    {
        auto* e = new DangerEvent;
        e->position = at;
        e->values.fill(value);
        e->time = time;
        e->decay = decay;
        dangers.push_back({e, source});
    }

    DangerEventList dangers;
    ContactList contacts;
    std::array<f32, 8> unwatched{};
    f32 sense = 1.0f;
    bool scouted = false;
};

class RecordingScoutBuilder final : public PlanBuilderBase, public IScoutPlanBuilder
{
public:
    RecordingScoutBuilder() : PlanBuilderBase(9, "RecordingScoutBuilder", BotCount) {}
    BAPStatement* build(IBot*) override { return nullptr; }
    void setScoutDirection(IBot* bot, const Vec3& d) override
    {
        ++calls;
        direction = d;
        enable(bot);
    }
    int calls = 0;
    Vec3 direction;
};

class ScoutTest : public aitest::AiFixture
{
protected:
    ScoutTest()
    {
        fillRiseCurve();
        own->side = 1;
        own->add<TestPhysical>(CSTInfantry);
        own->add<TestUnit>();
        // The control faces straight up: no horizontal direction counts as looked along.
        control = own->add<TestControl>();
        control->controlTransform[0] = Vec4(1, 0, 0, 0);
        control->controlTransform[1] = Vec4(0, 0, 1, 0);
        control->controlTransform[2] = Vec4(0, 1, 0, 0);
        bot.vehicle = own.handle;
        savedRandom = globalRandomGenerator.getState();
    }
    ~ScoutTest() override { globalRandomGenerator.setState(savedRandom); }

    // An enemy soldier of the strength at the point.
    FireEntry* enemy(const Vec3& at, f32 strength = 1.0f)
    {
        others.push_back(std::make_unique<Filed>());
        Filed& f = *others.back();
        f->side = 2;
        f->position = at;
        f->add<TestPhysical>(CSTInfantry);
        f->add<TestUnit>()->strengths.fill(strength);
        return f.entry;
    }
    AiHandle handleOf(const FireEntry* e) const
    {
        for (const auto& f : others)
            if (f->entry == e) return f->handle;
        return NoAiHandle;
    }
    static bool inSectorsOf(i32 sector, const Vec3& d)
    {
        const auto s = BBScout::sectorsOf(d);
        return sector == s[0] || sector == s[1];
    }

    Filed own;
    TestControl* control;
    RecordingScoutBuilder builder;
    ScoutBot bot;
    std::vector<std::unique_ptr<Filed>> others;
    i32 savedRandom = 0;
};

TEST_F(ScoutTest, SectorsAndLookAroundNumbering)
{
    struct Case
    {
        Vec3 d;
        i32 axis, diagonal;
    };
    for (const Case& c : {Case{{0, 0, 1}, 0, 4}, Case{{0, 0, -1}, 1, 6}, Case{{1, 0, 0.1f}, 2, 4},
                          Case{{-1, 0, 0.1f}, 3, 7}, Case{{-1, 0, -0.1f}, 3, 5}, Case{{0.1f, 0, -1}, 1, 6}})
    {
        const auto s = BBScout::sectorsOf(c.d);
        EXPECT_EQ(s[0], c.axis) << c.d.x << " " << c.d.z;
        EXPECT_EQ(s[1], c.diagonal) << c.d.x << " " << c.d.z;
    }
    // Sector -> the bot's look-around direction (0 +z, 1 +x, 2 -z, 3 -x, 4 to 7 quadrants).
    const u32 expected[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (i32 s = 0; s < 8; ++s)
        EXPECT_EQ(BBScout::unwatchedDirection(s), expected[s]);
    // An upright entry's sector directions lie in their own sectors.
    globalRandomGenerator.setState(12345);
    for (i32 s = 0; s < 8; ++s)
        EXPECT_TRUE(inSectorsOf(s, BBScout::sectorLookDirection(own.entry, s, 0.0f))) << s;
}

TEST_F(ScoutTest, WithoutEvidenceARandomSectorIsChosenAndThePreviousOneKept)
{
    BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
    globalRandomGenerator.setState(777);
    RandomGenerator copy(777);
    const f32 u = RandomGenerator::unitDraw(copy.next());
    const f32 jitter = RandomGenerator::unitDraw(copy.next());
    const i32 expected = i32(std::floor(u * (8.0f - 0.01f)));
    scout.think(&bot, true, 1.0f);
    EXPECT_EQ(scout.getChosenSector(&bot), expected);
    ASSERT_EQ(builder.calls, 1);
    // The widest jitter: the sector's base direction turned by (2 u - 1) x pi/8.
    const Vec3 straight = BBScout::sectorLookDirection(own.entry, expected, 0.0f);
    const f32 angle = (2.0f * jitter - 1.0f) * 3.14159265f / 8.0f;
    EXPECT_NEAR(builder.direction.dot(straight), std::cos(angle), 1e-5f);
    EXPECT_LE(std::acos(std::min(1.0f, builder.direction.dot(straight))), 3.14159265f / 8.0f + 1e-4f);

    // Sector 0 chosen by evidence stays chosen among ties afterwards.
    bot.unwatched[0] = 50.0f;
    scout.think(&bot, true, 1.0f);
    EXPECT_EQ(scout.getChosenSector(&bot), 0);
    bot.unwatched[0] = 0.0f;
    for (i32 seed : {1, 99, 4242})
    {
        globalRandomGenerator.setState(seed);
        scout.think(&bot, true, 1.0f);
        EXPECT_EQ(scout.getChosenSector(&bot), 0);
    }
}

TEST_F(ScoutTest, AnOldDangerReportStillCountsATenth)
{
    struct Case
    {
        f32 unwatchedBehind;
        bool reportWins;
    };
    for (const Case& c : {Case{9.0f, true}, Case{11.0f, false}})
    {
        SCOPED_TRACE(c.unwatchedBehind);
        BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
        ScoutBot b;
        b.vehicle = own.handle;
        b.danger(Vec3(0, 0, 10), 1.0f, -1000.0f, 1000.0f); // faded to far below 0.1
        b.unwatched[2] = c.unwatchedBehind;                  // -z: 0.01 per second
        scout.think(&b, true, 1.0f);
        EXPECT_EQ(inSectorsOf(scout.getChosenSector(&b), Vec3(0, 0, 1)), c.reportWins);
        if (c.reportWins)
        {
            EXPECT_EQ(lookupAiHandle(scout.getScoutPoint(&b))->getPosition(), Vec3(0, 0, 10));
        }
    }
}

TEST_F(ScoutTest, AnObjectRememberedOutOfSightCountsOnceAndAirContactsNeedAntiAircraft)
{
    // Remembered behind the bot, out of sight; a strong report from the same object in front.
    FireEntry* sniper = enemy(Vec3(0, 0, -30));
    KnownEntry* record = bot.remember(handleOf(sniper), sniper->position);
    record->unseen = true;
    record->unseenSince = -10.0f;
    bot.danger(Vec3(0, 0, 30), 100.0f, 0.0f, 0.0f, handleOf(sniper));
    BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
    scout.think(&bot, true, 1.0f);
    EXPECT_TRUE(inSectorsOf(scout.getChosenSector(&bot), Vec3(0, 0, -1)));
    // In sight, the memory does not count and the report decides.
    record->unseen = false;
    scout.think(&bot, true, 1.0f);
    EXPECT_TRUE(inSectorsOf(scout.getChosenSector(&bot), Vec3(0, 0, 1)));

    bot.forget();
    for (DangerEventRecord& r : bot.dangers)
        delete r.event;
    bot.dangers.clear();
    FireEntry* plane = enemy(Vec3(30, 0, 0), 5.0f);
    plane->setType(ITAir, true);
    bot.contacts.push_back(new ContactRecord(handleOf(plane), plane->position, true, 0.0f));
    for (bool antiAircraft : {false, true})
    {
        SCOPED_TRACE(antiAircraft);
        if (antiAircraft) own->add<TestArmament>()->antiAircraft = true;
        BBScout fresh(4, 0, &builder, {}, nullptr, nullptr, BotCount);
        globalRandomGenerator.setState(5); // a tie draw that lands elsewhere
        fresh.think(&bot, true, 1.0f);
        const bool towardsPlane = inSectorsOf(fresh.getChosenSector(&bot), Vec3(1, 0, 0));
        if (antiAircraft)
        {
            EXPECT_TRUE(towardsPlane);
        }
        else
        {
            EXPECT_NE(lookupAiHandle(fresh.getScoutPoint(&bot))->getPosition(), plane->position);
        }
    }
}

TEST_F(ScoutTest, ADirectionAlongTheControlsForwardLineScoresZeroAndForgetsTheSector)
{
    control->controlTransform = Mat4::identity(); // forward +z
    FireEntry* ahead = enemy(Vec3(0, 0, 40));
    bot.contacts.push_back(new ContactRecord(handleOf(ahead), ahead->position, true, 0.0f));
    BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
    EXPECT_EQ(scout.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(scout.getChosenSector(&bot), -1);
    EXPECT_EQ(builder.calls, 0);
    // Behind the bot (the other way along the line) too.
    ahead->position = Vec3(0, 0, -40);
    bot.contacts.front()->lastPosition = ahead->position;
    EXPECT_EQ(scout.think(&bot, true, 1.0f), 0.0f);
    // Off the line it looks there and scores.
    ahead->position = Vec3(40, 0, 0);
    bot.contacts.front()->lastPosition = ahead->position;
    EXPECT_GT(scout.think(&bot, true, 1.0f), 0.0f);
    EXPECT_NEAR(builder.direction.x, 1.0f, 1e-6f);
}

TEST_F(ScoutTest, ReachingTheScoutPointEndsTheCuriosityAndScoutPointsAreReleased)
{
    AiHandle point = NoAiHandle;
    {
        BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
        point = scout.getScoutPoint(&bot);
        ASSERT_NE(lookupAiHandle(point), nullptr);
        EXPECT_EQ(lookupAiHandle(point)->getPosition(), Vec3());
        EXPECT_FLOAT_EQ(scout.getCuriosity(&bot), 100.0f);
        bot.sense = 0.0f; // the plans' sense step ran: curiosity drops, the value is restored
        scout.think(&bot, true, 1.0f);
        EXPECT_EQ(scout.getCuriosity(&bot), 0.0f);
        EXPECT_EQ(bot.sense, 1.0f);
    }
    EXPECT_EQ(lookupAiHandle(point), nullptr);
}
// The scout command's mark, read through hasScouted, ends the curiosity once the bot has been
// sent to a sector for more than 5 s of the behaviour's timing, and clears that direction's
// unwatched time; without the mark the curiosity stays.
TEST_F(ScoutTest, TheScoutedMarkEndsTheCuriosityAfterFiveSeconds)
{
    plantest::StepClock clock;
    clock.time = 10.0f;
    for (const bool scouted : {false, true})
    {
        SCOPED_TRACE(scouted ? "scouted" : "not scouted");
        BBScout scout(4, 0, &builder, {}, nullptr, nullptr, BotCount);
        bot.unwatched.fill(0.0f);
        bot.unwatched[0] = 50.0f; // sector 0 by evidence
        bot.scouted = false;
        scout.think(&bot, true, 1.0f);
        ASSERT_EQ(scout.getChosenSector(&bot), 0);
        clock.time += 6.0f;
        bot.scouted = scouted;
        scout.think(&bot, true, 1.0f);
        EXPECT_EQ(scout.getCuriosity(&bot) == 0.0f, scouted);
        EXPECT_EQ(bot.unwatched[BBScout::unwatchedDirection(0)] == 0.0f, scouted);
    }
}
} // namespace scouttest
