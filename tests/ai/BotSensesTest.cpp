// A bot's senses: the direction sectors and look-around ages, the shot-line distance, and the
// memory of sighted objects with its enemy and neutral lists and the danger sums.
#include "AiGeometryTestSupport.h"
#include "AiTestSupport.h"
#include "FakeBots.h"
#include "RecordingDebugDraw.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotSenseMath.h"
#include "ai/SensingQueryFilter.h"
#include "foundation/Timer.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/BotManager.h"
#include "world/CompositeObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr f32 OneDegree = 3.14159265f / 180.0f;

TEST(BotSenseMath, DirectionsFallIntoTheirAxisAndQuadrantSectors)
{
    struct Case
    {
        Vec3 direction;
        u32 axis;
        f32 axisValue;
        u32 quadrant;
        f32 quadrantValue;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, 0.7071068f, 4, 1.0f},       {{1, 0, 0}, 1, 0.7071068f, 4, 0.0f},
        {{0, 0, -1}, 2, 0.7071068f, 5, 0.0f},      {{-1, 0, 0}, 3, 0.7071068f, 7, 1.0f},
        {{1, 0, 1}, 1, 1.0f, 4, 0.7071068f},        {{3, 5, 4}, 0, 0.1414214f, 4, 0.8f},
        {{-1, 0, -0.2f}, 3, 0.8320503f, 6, 0.1961161f},      {{0.5f, -9, -1}, 2, 0.9486833f, 5, 0.4472136f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
        u32 axis = 99, quadrant = 99;
        f32 va = -1, vq = -1;
        ASSERT_TRUE(classifyDirectionSectors(&axis, &quadrant, &va, &vq, &c.direction));
        EXPECT_EQ(axis, c.axis);
        EXPECT_NEAR(va, c.axisValue, 1e-5f);
        EXPECT_EQ(quadrant, c.quadrant);
        EXPECT_NEAR(vq, c.quadrantValue, 1e-5f);
    }
    for (const Vec3& vertical : {Vec3(0, 1, 0), Vec3(1e-8f, -1, 0)})
    {
        u32 axis = 99, quadrant = 99;
        f32 va = -1, vq = -1;
        EXPECT_FALSE(classifyDirectionSectors(&axis, &quadrant, &va, &vq, &vertical));
        EXPECT_EQ(axis, 99u);
    }
}

TEST(BotSenseMath, AConeScalesTheAgesOfTheSectorsItCovers)
{
    struct Case
    {
        f32 halfAngleDegrees;
        std::array<f32, 8> factors;
    };
    // Facing +z.
    const Case cases[] = {
        {30.0f, {1.0f / 3.0f, 1.0f, 1.0f, 1.0f, 2.0f / 3.0f, 1.0f, 1.0f, 2.0f / 3.0f}},
        {60.0f, {0.0f, 5.0f / 6.0f, 1.0f, 5.0f / 6.0f, 1.0f / 3.0f, 1.0f, 1.0f, 1.0f / 3.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.halfAngleDegrees);
        std::array<f32, 8> ages;
        ages.fill(6.0f);
        coverLookAroundAges(ages, c.halfAngleDegrees * OneDegree, Vec3(0, 0, 1));
        for (u32 s = 0; s < 8; ++s) EXPECT_NEAR(ages[s], 6.0f * c.factors[s], 1e-4f) << "sector " << s;
    }
    std::array<f32, 8> ages;
    ages.fill(6.0f);
    coverLookAroundAges(ages, 50 * OneDegree, Vec3(0, -1, 0));
    for (f32 age : ages) EXPECT_EQ(age, 6.0f) << "looking straight down covers nothing";
}

TEST(BotSenseMath, TheSensingConesComeFromDegrees)
{
    EXPECT_FLOAT_EQ(sensingAngle(0, 0), 100.0f * OneDegree);
    EXPECT_FLOAT_EQ(sensingAngle(1, 2), 15.0f * OneDegree);
    EXPECT_NEAR(sensingQuarterCosine(0, 1), std::cos(15.0f * OneDegree), 1e-6f);
    EXPECT_NEAR(sensingQuarterCosine(1, 0), std::cos(18.75f * OneDegree), 1e-6f);
    EXPECT_FLOAT_EQ(sensingAngle(5, 9), sensingAngle(0, 0));
}

TEST(BotSenseMath, SampleCountsGrowWithTheApparentSizeFromOneToTen)
{
    struct Case
    {
        f32 radius;
        f32 distance;
        u32 samples;
    };
    const Case cases[] = {
        {0.5f, 250.0f, 1}, // far and small
        {5.0f, 10.0f, 10}, // near and large
        {1.0f, 9.0f, 3},   // 3.33 truncated
        {2.0f, 25.0f, 2},  {0.0f, 10.0f, 1}, {1.0f, 3.0f, 10}, {1.0f, 0.0f, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sensingSampleCount(c.radius, c.distance), c.samples) << c.radius << " at " << c.distance;
}

TEST(BotSenseMath, ShotLineDistanceIgnoresHeightAndEndsAtTheSegment)
{
    struct Case
    {
        Vec3 p, a, b;
        f32 expected;
    };
    const Case cases[] = {
        {{0, 100, 5}, {0, 0, 0}, {10, 0, 0}, 5.0f},   // beside the middle
        {{19.9f, 0, 0}, {0, 0, 0}, {10, 0, 0}, 9.9f}, // beyond the end
        {{-3, 0, 4}, {0, 0, 0}, {10, 0, 0}, 5.0f},    // before the start
        {{3, 7, 4}, {0, 2, 0}, {0, 9, 0}, 5.0f},      // a zero-length segment
    };
    for (const Case& c : cases) EXPECT_NEAR(distanceToSegmentXZ(c.p, c.a, c.b), c.expected, 1e-5f);
    EXPECT_TRUE(std::isfinite(distanceToSegmentXZ(Vec3(1, 0, 1), Vec3(), Vec3())));
}

// A bot of side 1 at the origin looking along +z through a 90-degree cone of 100 m, among
// objects that carry AI units, with the AI clock running.
class BotMemoryTest : public aitest::AiFixture
{
protected:
    BotMemoryTest()
    {
        getAISettingsSetup()->setNSides(2);
        initAI(0);
        bot = makeBot(0, 1);
        Frustum& view = bot->getViewFrustum();
        view.setPerspective(90.0f * OneDegree, 1.0f, 0.01f, 100.0f);
        view.transform(Mat4::identity());
    }
    ~BotMemoryTest() override
    {
        bot.reset();
        for (world::PlayerObject* o : objects) o->release();
    }
    // An object at p of the given side; the bot's side's handle of it.
    AiHandle place(const Vec3& p, i32 side, bool root = true, AITemplate* t = nullptr)
    {
        world::PlayerObject* o = makeObject();
        if (!root) o->setFlags(0, world::ObjectFlags::IsRoot);
        return attach(o, p, side, t ? *t : crate)->getEntry(1);
    }
    // A unit of the template on the object (kept until the test ends), placed at p.
    AiUnit* attach(world::PlayerObject* o, const Vec3& p, i32 side, AITemplate& t)
    {
        objects.push_back(o);
        o->setAbsolutePosition(p);
        AiUnit* unit = AiUnitFactory::create(&t, 0, o);
        o->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->release();
        unit->initialize();
        unit->setSide(side);
        units.push_back(unit);
        return unit;
    }
    std::unique_ptr<AiBot> makeBot(u32 index, u32 side)
    {
        return std::make_unique<AiBot>(new AiObjectHandle, index, nullptr, 1.0f, 1.0f, 0u, 0.5f, nullptr, nullptr,
                                       new BehaviourState, nullptr, side, nullptr, nullptr);
    }
    void sense(AiHandle h, const Vec3& sample = Vec3())
    {
        bot->notifySensed(h, SenseSample{sample}, -1, lookupAiHandle(h));
    }
    void update()
    {
        const f64 budget = 1.0;
        bot->updateMemory(&budget);
    }
    void advance(f32 seconds) { getAIMain()->advanceClock(seconds); }
    static f32 now() { return aiClockTime(); }

    AITemplate crate{"crate"};
    AITemplate listener{"listener"};
    AITemplate walker{"walker"};
    std::vector<world::PlayerObject*> objects;
    std::vector<AiUnit*> units;
    std::unique_ptr<AiBot> bot;
};

TEST_F(BotMemoryTest, ASecondReportChangesNothingUnlessTheEntryWasUnseen)
{
    const AiHandle h = place(Vec3(0, 0, 20), 2);
    EXPECT_EQ(bot->findKnown(h), 0u);
    sense(h, Vec3(1, 0, 0));
    ASSERT_EQ(bot->findKnown(h), h);
    KnownEntry* entry = bot->findKnownEntry(h);
    EXPECT_EQ(entry->hitCount, 0u);
    EXPECT_FALSE(entry->entryFlag);
    EXPECT_EQ(entry->worldSample, Vec3(1, 0, 20));

    sense(h, Vec3(2, 0, 0));
    EXPECT_EQ(bot->getKnownOrder().size(), 1u);
    EXPECT_EQ(entry->localSample, Vec3(1, 0, 0));

    entry->unseen = true;
    sense(h, Vec3(2, 0, 0));
    EXPECT_EQ(bot->findKnownEntry(h), entry);
    EXPECT_FALSE(entry->unseen);
    EXPECT_EQ(entry->localSample, Vec3(2, 0, 0));
    EXPECT_EQ(bot->getKnownOrder().size(), 1u);
}

TEST_F(BotMemoryTest, EnemiesAndNeutralsAreListedAndOwnSideObjectsForgotten)
{
    const AiHandle enemy = place(Vec3(0, 0, 20), 2);
    const AiHandle neutral = place(Vec3(5, 0, 30), 0);
    const AiHandle turning = place(Vec3(-5, 0, 30), 2);
    for (AiHandle h : {enemy, neutral, turning}) sense(h);
    update();
    EXPECT_EQ(bot->getEnemyKnown().size(), 2u);
    ASSERT_EQ(bot->getNeutralKnown().size(), 1u);
    EXPECT_EQ(bot->getNeutralKnown().front()->handle, neutral);

    units[2]->setSide(1);
    update();
    EXPECT_EQ(bot->findKnown(turning), 0u);
    EXPECT_EQ(bot->getEnemyKnown().size(), 1u);
    EXPECT_EQ(bot->getNeutralKnown().size(), 1u);
}

// The enemy and neutral lists of every update follow the memory as it is then: an object that
// joins the bot's side leaves the memory, one that vanishes leaves both lists, new ones join, in
// memory order, however often the lists were rebuilt before.
TEST_F(BotMemoryTest, TheEnemyAndNeutralListsFollowSideChangesDeathsAndNewSightings)
{
    const auto handles = [](const KnownEntryList& list)
    {
        std::vector<AiHandle> out;
        for (const KnownEntry* e : list)
            out.push_back(e->handle);
        return out;
    };
    using H = std::vector<AiHandle>;
    const AiHandle e1 = place(Vec3(0, 0, 20), 2);
    const AiHandle e2 = place(Vec3(3, 0, 20), 2);
    const AiHandle e3 = place(Vec3(6, 0, 20), 2);
    const AiHandle n1 = place(Vec3(-3, 0, 25), 0);
    const AiHandle n2 = place(Vec3(-6, 0, 25), 0);
    for (AiHandle h : {e1, n1, e2, n2, e3})
        sense(h);
    update();
    EXPECT_EQ(handles(bot->getEnemyKnown()), (H{e1, e2, e3}));
    EXPECT_EQ(handles(bot->getNeutralKnown()), (H{n1, n2}));

    units[2]->setSide(1); // e3 joins the bot's side
    update();
    EXPECT_EQ(bot->findKnown(e3), 0u);
    EXPECT_EQ(handles(bot->getEnemyKnown()), (H{e1, e2}));
    EXPECT_EQ(handles(bot->getNeutralKnown()), (H{n1, n2}));

    units[3]->removeAllEntries(); // n1 is gone
    units[0]->removeAllEntries(); // and e1
    update();
    EXPECT_EQ(bot->findKnown(n1), 0u);
    EXPECT_EQ(handles(bot->getEnemyKnown()), (H{e2}));
    EXPECT_EQ(handles(bot->getNeutralKnown()), (H{n2}));

    const AiHandle e4 = place(Vec3(9, 0, 20), 2);
    const AiHandle n3 = place(Vec3(-9, 0, 25), 0);
    const AiHandle e5 = place(Vec3(12, 0, 20), 2);
    for (AiHandle h : {e4, n3, e5})
        sense(h);
    update();
    EXPECT_EQ(handles(bot->getEnemyKnown()), (H{e2, e4, e5}));
    EXPECT_EQ(handles(bot->getNeutralKnown()), (H{n2, n3}));
    for (const KnownEntry* e : bot->getEnemyKnown())
        EXPECT_EQ(bot->findKnownEntry(e->handle), e);
}

TEST_F(BotMemoryTest, UnseenObjectsAreForgottenAfterTwoChecksOrSixtySecondsForARoot)
{
    // Both behind the bot: out of view.
    const AiHandle root = place(Vec3(0, 0, -20), 2);
    const AiHandle part = place(Vec3(3, 0, -20), 2, false);
    sense(root);
    sense(part);
    update();
    EXPECT_TRUE(bot->findKnownEntry(root)->unseen);
    EXPECT_FLOAT_EQ(bot->findKnownEntry(root)->unseenSince, now());
    ASSERT_NE(bot->findKnownEntry(part), nullptr);
    advance(1.0f);
    update();
    EXPECT_EQ(bot->findKnown(part), 0u) << "a non-root object fails its second check";
    advance(58.0f);
    update();
    EXPECT_EQ(bot->findKnown(root), root);
    advance(1.5f);
    update();
    EXPECT_EQ(bot->findKnown(root), 0u);
}

TEST_F(BotMemoryTest, TheCheckVisitsEachEntryOnceWhenItsStartEntryIsForgotten)
{
    const AiHandle gone = place(Vec3(0, 0, -20), 2);
    const AiHandle a = place(Vec3(1, 0, -20), 2);
    const AiHandle b = place(Vec3(2, 0, -20), 2);
    for (AiHandle h : {gone, a, b}) sense(h);
    units[0]->removeAllEntries();
    update();
    EXPECT_EQ(bot->getKnownOrder().size(), 2u);
    EXPECT_TRUE(bot->findKnownEntry(a)->unseen);
    EXPECT_TRUE(bot->findKnownEntry(b)->unseen);
}

// Danger events with the six values {1, 2, 3, 4, 5, 6}, made age seconds ago.
DangerEvent* dangerEvent(bool heavy, f32 time)
{
    const f32 values[6] = {1, 2, 3, 4, 5, 6};
    return new DangerEvent(Vec3(), Vec3(), values, heavy ? 1 : 0, time, 1.0f);
}

TEST_F(BotMemoryTest, HeavyEventsCountTenTimesInTheSumsButOnceInTheRecentDanger)
{
    advance(10.0f);
    struct Case
    {
        bool heavy;
        f32 all;
        f32 recent;
    };
    for (const Case& c : {Case{false, 21.0f, 1.0f}, Case{true, 210.0f, 1.0f}})
    {
        bot->resetState();
        bot->addDangerEvent(dangerEvent(c.heavy, now()), 7);
        update();
        EXPECT_FLOAT_EQ(bot->getDangerAll(), c.all) << c.heavy;
        EXPECT_FLOAT_EQ(bot->getDangerRecent(), c.recent) << c.heavy;
        f32 latest = 0.0f;
        EXPECT_TRUE(bot->getLatestEventTime(7, &latest));
        EXPECT_FLOAT_EQ(latest, now());
    }
    // One second later the attenuation halves every value.
    advance(1.0f);
    update();
    EXPECT_FLOAT_EQ(bot->getDangerAll(), 105.0f);
    EXPECT_FLOAT_EQ(bot->getDangerRecent(), 0.5f);
}

TEST_F(BotMemoryTest, TheShortWindowShrinksWithTheNumberOfEvents)
{
    advance(100.0f);
    struct Case
    {
        u32 events;
        f32 age;
        bool kept;
    };
    // 60 / n seconds, at most 5: one event 5.0 s, twelve 5.0 s, twenty 3.0 s.
    const Case cases[] = {{1, 4.9f, true}, {12, 4.9f, true}, {20, 3.1f, false}, {20, 2.9f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.events << " events " << c.age << " s old");
        bot->resetState();
        for (u32 i = 0; i < c.events; ++i) bot->addDangerEvent(dangerEvent(false, now() - c.age), 100 + i);
        update();
        f32 latest = 0.0f;
        EXPECT_EQ(bot->getLatestEventTime(100, &latest), c.kept);
        EXPECT_EQ(bot->getDangerEvents().size(), c.kept ? c.events : 0u);
    }
}

TEST_F(BotMemoryTest, AContactUndetectedForMoreThanThirtySecondsIsDropped)
{
    listener.addPlugIn(new MobilePlugIn);
    bot->setVehicleHandle(place(Vec3(), 1, true, &listener));
    auto* heard = new MobilePlugIn; // heard within 10 m while it stands
    heard->maxSpeed = 5.0f;
    walker.addPlugIn(heard);
    walker.addPlugIn(new ArmamentPlugIn);
    const AiHandle h = place(Vec3(0, 0, 5), 2, true, &walker);
    const AiHandle crateHandle = place(Vec3(0, 0, 3), 2);

    advance(1.0f);
    bot->reportContact(h);
    EXPECT_EQ(bot->getTrackedSet().count(h), 0u) << "the bot's own shot 1 s ago drowns it";
    advance(4.0f);
    bot->reportContact(crateHandle);
    EXPECT_EQ(bot->getTrackedSet().count(crateHandle), 0u) << "nothing that moves";
    bot->reportContact(h);
    EXPECT_EQ(bot->getTrackedSet().count(h), 1u);
    update();
    ASSERT_EQ(bot->getTrackedContacts().size(), 1u);
    EXPECT_TRUE(bot->getTrackedContacts().front()->detected);

    // Out of hearing: the contact is lost and kept for 30 s after that change.
    objects[1]->setAbsolutePosition(Vec3(0, 0, 50));
    advance(2.0f);
    lookupAiHandle(h)->update(now());
    update();
    ASSERT_EQ(bot->getTrackedContacts().size(), 1u);
    EXPECT_FALSE(bot->getTrackedContacts().front()->detected);
    EXPECT_FLOAT_EQ(bot->getTrackedContacts().front()->time, now());
    advance(30.0f);
    update();
    EXPECT_EQ(bot->getTrackedContacts().size(), 1u) << "30 s after the change";
    advance(0.5f);
    update();
    EXPECT_TRUE(bot->getTrackedContacts().empty());
    EXPECT_EQ(bot->getTrackedSet().count(h), 0u);
}

TEST_F(BotMemoryTest, LookAroundAgesGrowWithTheClockAndAWideConeCoversThem)
{
    EXPECT_EQ(bot->getLookAroundAge(3), 0.0f);
    advance(2.0f);
    bot->updateLookAround();
    for (u32 s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(bot->getLookAroundAge(s), 102.0f) << "first update: now + 100";
    advance(0.5f);
    bot->updateLookAround();
    EXPECT_FLOAT_EQ(bot->getLookAroundAge(6), 102.5f);
    bot->resetLookAroundAge(6);
    EXPECT_EQ(bot->getLookAroundAge(6), 0.0f);
    EXPECT_EQ(bot->getLookAroundAge(8), 0.0f);
    bot->resetLookAroundAge(42);
}

TEST_F(BotMemoryTest, WatchedValueStuckTicksAndStamps)
{
    advance(3.0f);
    bot->setWatchedValue(5);
    EXPECT_FLOAT_EQ(bot->getWatchedValueTime(), 3.0f);
    advance(1.0f);
    bot->setWatchedValue(5);
    EXPECT_FLOAT_EQ(bot->getWatchedValueTime(), 3.0f) << "the same value keeps its time";
    bot->setWatchedValue(6);
    EXPECT_FLOAT_EQ(bot->getWatchedValueTime(), 4.0f);
    u32 total = 1;
    EXPECT_FALSE(bot->getStuckTicks(&total));
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(bot->getFtsTime(), -3.4028235e38f);
}
// The bot's vehicle (a soldier of side 1 at the origin, facing +z) senses for a few sweeps.
class BotSensingTest : public BotMemoryTest
{
protected:
    BotSensingTest()
    {
        soldier.addPlugIn(new UnitPlugIn);
        bot->setVehicleHandle(place(Vec3(), 1, true, &soldier));
    }
    void sweep(u32 calls = 12)
    {
        const f64 budget = 1.0;
        for (u32 i = 0; i < calls; ++i) bot->sense(&budget);
    }
    AITemplate soldier{"soldier"};
};

TEST_F(BotSensingTest, EnemiesAndCrewableObjectsAheadAreSeenTeammatesCratesAndThingsBehindAreNot)
{
    struct Case
    {
        const char* what;
        Vec3 position;
        i32 side;
        bool crewable;
        bool seen;
    };
    const Case cases[] = {
        {"enemy 30 m ahead", {0, 0, 30}, 2, true, true},
        {"far enemy ahead", {10, 0, 400}, 2, true, true},
        {"enemy behind", {0, 0, -30}, 2, true, false},
        {"teammate ahead", {3, 0, 20}, 1, true, false},
        {"empty vehicle", {-4, 0, 25}, 0, true, true},
        {"crate", {4, 0, 25}, 0, false, false},
        {"enemy beyond the view distance", {0, 0, 700}, 2, true, false},
    };
    std::vector<AiHandle> handles;
    for (const Case& c : cases) handles.push_back(place(c.position, c.side, true, c.crewable ? &soldier : nullptr));
    sweep();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bot->findKnown(handles[i]) == handles[i], cases[i].seen) << cases[i].what;
}

// The query filter answers as if every object had been refreshed first: side, range and kind
// of the side's own views read the units as they are, and an other side's view, whose side
// and position are what the side last knew, is refreshed before its tests.
TEST_F(BotSensingTest, TheQueryFilterAnswersAsAfterARefreshOfEachObject)
{
    AITemplate commonCrate{"commonCrate"};
    commonCrate.commonKnowledge = true;
    AITemplate commonVehicle{"commonVehicle"};
    commonVehicle.commonKnowledge = true;
    commonVehicle.addPlugIn(new UnitPlugIn);
    struct Case
    {
        const char* what;
        i32 side;
        AITemplate* kind;
        Vec3 known; // where the unit stood when the side's view of it was made
        Vec3 now;
        i32 viewKind;
        bool accepted;
    };
    const Case cases[] = {
        {"enemy in range", 2, &soldier, {0, 0, 30}, {0, 0, 30}, 1, true},
        {"enemy out of range", 2, &soldier, {0, 0, 150}, {0, 0, 150}, 1, false},
        {"enemy known far, now near", 2, &soldier, {0, 0, 300}, {0, 0, 30}, 1, true},
        {"enemy known near, now far", 2, &soldier, {0, 0, 30}, {0, 0, 300}, 1, false},
        {"teammate in range", 1, &soldier, {3, 0, 20}, {3, 0, 20}, 0, false},
        {"empty vehicle in range", 0, &soldier, {-4, 0, 25}, {-4, 0, 25}, 1, true},
        {"crate in range", 0, &crate, {4, 0, 25}, {4, 0, 25}, 1, false},
        {"common crate in range", 0, &commonCrate, {4, 0, 25}, {4, 0, 25}, 0, false},
        {"common vehicle moved into range", 0, &commonVehicle, {0, 0, 300}, {0, 0, 40}, 0, true},
        {"common vehicle moved out of range", 0, &commonVehicle, {0, 0, 40}, {0, 0, 300}, 0, false},
    };
    std::vector<AiHandle> handles;
    for (const Case& c : cases)
    {
        world::PlayerObject* o = makeObject();
        handles.push_back(attach(o, c.known, c.side, *c.kind)->getEntry(1));
        o->setAbsolutePosition(c.now);
    }
    advance(1.0f);
    SensingQueryFilter filter(1, Vec3(), 100.0f * 100.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        AiUnitEntry* view = lookupAiHandle(handles[i]);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getKind(), cases[i].viewKind);
        EXPECT_EQ(filter.accept(view), cases[i].accepted);
    }
}

// Units the bot's side has no entry of yet: an enemy in the cone gets side 1's entry and is
// remembered under it; nothing is made for what the bot cannot see.
TEST_F(BotSensingTest, AnEnemyTheSideHasNoEntryOfIsSeenUnderANewEntryOfTheSide)
{
    struct Case
    {
        const char* what;
        Vec3 position;
        i32 side;
        bool entryMade;
    };
    const Case cases[] = {
        {"enemy 30 m ahead", {0, 0, 30}, 2, true},
        {"enemy behind", {0, 0, -30}, 2, false},
        {"enemy beyond the view distance", {0, 0, 700}, 2, false},
        {"teammate ahead", {3, 0, 20}, 1, true}, // its own entry, not a sighting
    };
    std::vector<AiUnit*> placed;
    for (const Case& c : cases) placed.push_back(attach(makeObject(), c.position, c.side, soldier));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        if (cases[i].side == 1) continue;
        ASSERT_EQ(placed[i]->getEntryHandle(1), NoAiHandle) << cases[i].what;
    }
    sweep();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const AiHandle h = placed[i]->getEntryHandle(1);
        EXPECT_EQ(h != NoAiHandle, cases[i].entryMade) << cases[i].what;
        const bool seen = cases[i].side == 2 && cases[i].entryMade;
        EXPECT_EQ(h != NoAiHandle && bot->findKnown(h) == h, seen) << cases[i].what;
    }
    AiUnitEntry* view = lookupAiHandle(placed[0]->getEntryHandle(1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getKind(), 1) << "an other-side entry";
    EXPECT_EQ(view->getSide(), 2);
}

TEST_F(BotSensingTest, AZeroBudgetStillRunsTheSetUpAndTheSortOnePerCall)
{
    const AiHandle enemy = place(Vec3(0, 0, 30), 2, true, &soldier);
    const f64 none = 0.0;
    bot->sense(&none); // phase 0
    bot->sense(&none); // phase 1
    bot->sense(&none); // phase 2 tests nothing
    EXPECT_EQ(bot->findKnown(enemy), 0u);
    EXPECT_EQ(bot->getSenseStep(), 0u);
    sweep(1);
    EXPECT_EQ(bot->findKnown(enemy), enemy);
}
// The budget counts the processor time the sensing took: a real-time clock that runs a second
// at every reading, as for a process the loaded machine keeps waiting, takes nothing from it.
u64 waitingCounter = 0;

TEST_F(BotSensingTest, TheBudgetCountsProcessorTimeNotTimeTheProcessWaited)
{
    const AiHandle enemy = place(Vec3(0, 0, 30), 2, true, &soldier);
    const AiCounterSource previous = setAiCounterSource({[] { return waitingCounter += 1000000000000000ull; }, 1000});
    const f64 budget = 0.5;
    for (int i = 0; i < 3; ++i) bot->sense(&budget);
    setAiCounterSource(previous);
    EXPECT_EQ(bot->findKnown(enemy), enemy);
}

TEST_F(BotSensingTest, TurningByAQuarterOfTheNextShellRestartsAtTheNearestShell)
{
    struct Case
    {
        f32 turnDegrees;
        u32 step;
    };
    // After shells 0 and 1 the next is shell 2 (30 degrees: a quarter is 7.5).
    const Case cases[] = {{0.0f, 2}, {5.0f, 2}, {20.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turnDegrees);
        objects[0]->setAbsoluteMatrix(Mat4::identity());
        bot->resetState();
        while (bot->getSenseStep() != 1) sweep(1);
        const f32 a = c.turnDegrees * OneDegree;
        Mat4 turned = Mat4::identity();
        turned.rows[0] = Vec4(std::cos(a), 0, -std::sin(a), 0);
        turned.rows[2] = Vec4(std::sin(a), 0, std::cos(a), 0);
        objects[0]->setAbsoluteMatrix(turned);
        sweep(1);
        EXPECT_EQ(bot->getSenseStep(), c.step);
    }
}

TEST_F(BotSensingTest, ARememberedCandidateIsNotTestedAgain)
{
    const AiHandle enemy = place(Vec3(0, 0, 30), 2, true, &soldier);
    sweep(1);
    KnownEntry* entry = bot->findKnownEntry(enemy);
    ASSERT_NE(entry, nullptr);
    // Were it sensed again, the report would clear the mark and take the new sample.
    entry->unseen = true;
    entry->localSample = Vec3(7, 7, 7);
    sweep(6);
    EXPECT_EQ(bot->findKnownEntry(enemy), entry);
    EXPECT_TRUE(entry->unseen);
    EXPECT_EQ(entry->localSample, Vec3(7, 7, 7));
}
TEST_F(BotSensingTest, NearbyObjectsLeaveOutEverythingThatMoves)
{
    auto* shape = new PhysicalPlugIn;
    shape->boundingRadius = 15.0f;
    shape->physicalLearned = true;
    AITemplate car{"car"};
    car.addPlugIn(shape);
    bot->setVehicleHandle(place(Vec3(), 1, true, &car));
    AITemplate walker{"walker"};
    walker.addPlugIn(new MobilePlugIn);
    const AiHandle rock = place(Vec3(5, 0, 5), 0);
    const AiHandle moving = place(Vec3(-5, 0, 5), 2, true, &walker);
    ASSERT_NE(lookupAiHandle(moving)->getComponent(componentSlot(AiPlugInType::Mobile)), nullptr);
    place(Vec3(0, 0, 200), 0); // far away
    AiUnitList& near = bot->collectNearbyObjects();
    ASSERT_FALSE(near.empty());
    for (AiUnitEntry* entry : near)
        EXPECT_EQ(entry->getComponent(componentSlot(AiPlugInType::Mobile)), nullptr);
    EXPECT_TRUE(std::any_of(near.begin(), near.end(),
                            [&](AiUnitEntry* e) { return e->getUnit() == lookupAiHandle(rock)->getUnit(); }));
    for (AiUnitEntry* entry : near) EXPECT_LT(entry->getPosition().length(), 100.0f);
}

using aitest::RecordingDebugDraw;

constexpr u32 ClearLine = 0x00FF0000u;
constexpr u32 BlockedLine = 0x000000FFu;

// Over a ground at height 0 that blocks every line reaching below it; the bot's eye at the
// origin sits on it.
class BotSightLinesTest : public BotSensingTest
{
protected:
    // An enemy vehicle at p whose object has the radius.
    AiHandle vehicleAt(const Vec3& p, f32 radius)
    {
        auto* o = new worldtest::FakeVehicle;
        o->radius = radius;
        return attach(o, p, 2, soldier)->getEntry(1);
    }
    RefPtr<aitest::FlatGround> ground{new aitest::FlatGround};
    geom::ScopedCurrentTerrain installedGround{ground.get()};
    RecordingDebugDraw draw;
};

TEST_F(BotSightLinesTest, EachTriedSampleIsShownInTheColourOfItsResult)
{
    struct Case
    {
        const char* what;
        Vec3 position;
        f32 radius;
        int lines;
        u32 colour;
    };
    // Below the ground every sample is tried and blocked; in plain view the first one ends it.
    const Case cases[] = {
        {"far and small", {0, -1, 250}, 0.5f, 1, BlockedLine},
        {"near and large", {0, -1, 10}, 5.0f, 10, BlockedLine},
        {"between", {0, -1, 9}, 1.0f, 3, BlockedLine},
        {"in plain view", {-3, 1, 20}, 5.0f, 1, ClearLine},
    };
    std::vector<AiHandle> handles;
    for (const Case& c : cases) handles.push_back(vehicleAt(c.position, c.radius));

    sweep(1);
    EXPECT_TRUE(draw.lines.empty()) << "not while the bot manager hides what bots sense";
    getAIMain()->getBotManager()->setShowBotSense(true);
    bot->resetState();
    sweep(1);
    for (const Case& c : cases)
    {
        EXPECT_EQ(draw.countTo(c.position, c.colour), c.lines) << c.what;
        EXPECT_EQ(bot->findKnown(handles[size_t(&c - cases)]) != 0, c.colour == ClearLine) << c.what;
    }
    ASSERT_FALSE(draw.lines.empty());
    EXPECT_EQ(draw.lines.front().from, Vec3()) << "from the eye";
    EXPECT_FLOAT_EQ(draw.lines.front().duration, 0.0333333f);

    // The memory check shows its line to what it remembers and sees.
    draw.lines.clear();
    update();
    EXPECT_EQ(draw.countTo(cases[3].position, ClearLine), 1);
    EXPECT_EQ(draw.lines.size(), 1u);
}

// The AI's real time moves a second at every reading, from now on.
i64 steppedCounterBase = 0;
i64 steppedCounterReads = 0;
u64 steppedCounter()
{
    return u64(steppedCounterBase + ++steppedCounterReads * HiResTimer::getFrequency());
}

// Each memory update takes the remembered objects oldest filing first and tests the line to
// each one every time, until its budget is spent (one object at least), every entry had its
// turn or the memory is empty. The update reads the real time at its start and for the
// contacts' deadline, the check once after each object it took: a budget of 2.5 s ends the
// check after two objects. Objects behind the bot take their turn without a line; a vanished
// object is forgotten and costs no reading.
TEST_F(BotSightLinesTest, EachMemoryUpdateTestsLinesUntilItsBudgetIsSpent)
{
    struct Case
    {
        const char* what;
        f64 budget;
        std::vector<int> behind;
        std::vector<int> vanished;
        // The objects whose lines each update tested, in order.
        std::vector<std::vector<int>> lines;
    };
    const Case cases[] = {
        {"no budget: one object a call", 0.0, {}, {}, {{0}, {1}, {2}}},
        {"two objects a call, round the memory", 2.5, {}, {}, {{0, 1}, {2, 3}, {4, 5}, {0, 1}}},
        {"every object once a call, every call", 100.5, {}, {}, {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}},
        {"behind the bot: a turn without a line", 2.5, {1, 2}, {}, {{0}, {3}, {4, 5}, {0}}},
        {"vanished: forgotten at no cost", 2.5, {}, {1, 2}, {{0, 3}, {4, 5}, {0, 3}}},
        {"all vanished: the memory empties", 0.0, {}, {0, 1, 2, 3, 4, 5}, {{}, {}}},
    };
    getAIMain()->getBotManager()->setShowBotSense(true);
    HiResTimer::queryFrequency();
    steppedCounterBase = HiResTimer::readCounter();
    steppedCounterReads = 0;
    struct SteppedClock
    {
        SteppedClock() : previous(setAiCounterSource({&steppedCounter, u64(HiResTimer::getFrequency())})) {}
        ~SteppedClock() { setAiCounterSource(previous); }
        AiCounterSource previous;
    } stepped;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bot->resetState();
        std::vector<Vec3> at;
        std::vector<AiHandle> handles;
        for (int i = 0; i < 6; ++i)
        {
            const bool back = std::find(c.behind.begin(), c.behind.end(), i) != c.behind.end();
            at.push_back(Vec3(f32(2 * i) - 5.0f, 1, back ? -20.0f : 20.0f));
            handles.push_back(vehicleAt(at.back(), 1.0f));
            sense(handles.back());
        }
        for (int i : c.vanished)
            units[units.size() - 6 + size_t(i)]->removeAllEntries();
        for (const std::vector<int>& expected : c.lines)
        {
            draw.lines.clear();
            const f64 budget = c.budget;
            bot->updateMemory(&budget);
            ASSERT_EQ(draw.lines.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k)
            {
                EXPECT_EQ(draw.lines[k].to, at[size_t(expected[k])]) << "line " << k;
                EXPECT_EQ(draw.lines[k].colour, ClearLine) << "line " << k;
            }
        }
        EXPECT_EQ(bot->getKnownOrder().size(), 6 - c.vanished.size());
        for (int i : c.behind)
            EXPECT_TRUE(bot->findKnownEntry(handles[size_t(i)])->unseen);
    }
}

// Vehicles with a turret: a unit of a player control object whose child, a turret, carries a
// secondary unit; both seat a player.
class BotCrewTest : public BotSensingTest
{
protected:
    BotCrewTest()
    {
        turret.secondary = true;
        turret.addPlugIn(new UnitPlugIn);
        managerOwned = std::make_unique<aitest::FakeBotManager>();
    }
    ~BotCrewTest() override
    {
        for (auto* v : vehicles)
        {
            v->driver = nullptr;
            if (v->getParent()) v->getParent()->removeChild(v);
        }
        managerOwned.reset();
        crewBots.clear();
    }
    struct Tank
    {
        AiUnit* hull;
        AiUnit* turret;
    };
    Tank tank(const Vec3& p, i32 side)
    {
        auto* hull = new worldtest::FakeVehicle;
        auto* top = new worldtest::FakeVehicle;
        hull->addChild(top);
        vehicles.push_back(hull);
        vehicles.push_back(top);
        AiUnit* turretUnit = attach(top, p + Vec3(0, 2, 0), 0, turret);
        AiUnit* hullUnit = attach(hull, p, side, soldier);
        top->setAbsolutePosition(p + Vec3(0, 2, 0));
        hullUnit->getEntry(1); // side 1 knows the tank
        return {hullUnit, turretUnit};
    }
    // Seats a soldier of the side in the vehicle (or turret); the soldier's unit.
    AiUnit* seat(worldtest::FakeVehicle* v, i32 side)
    {
        AiUnit* unit = attach(makeObject(), *v->getAbsolutePosition() + Vec3(0, 1, 0), side, crate);
        v->driver = unit->getWorldObject();
        v->occupied = true;
        return unit;
    }
    // A bot of side 1 driving the unit, known to the bot manager.
    AiBot& crewBot(AiUnit* unit)
    {
        crewBots.push_back(makeBot(u32(crewBots.size() + 1), 1));
        crewBots.back()->setVehicleHandle(unit->getEntry(1));
        managerOwned->byObject[unit] = crewBots.back().get();
        return *crewBots.back();
    }
    static worldtest::FakeVehicle* vehicleOf(AiUnit* unit)
    {
        return dynamic_cast<worldtest::FakeVehicle*>(unit->getWorldObject());
    }

    AITemplate turret{"turret"};
    std::vector<worldtest::FakeVehicle*> vehicles;
    std::unique_ptr<aitest::FakeBotManager> managerOwned;
    std::vector<std::unique_ptr<AiBot>> crewBots;
};

TEST_F(BotCrewTest, TheDriversOfAVehicleAndItsTurretsAreCandidatesOfTheirOwn)
{
    const Tank enemy = tank(Vec3(0, 0, 40), 2);
    ASSERT_TRUE(enemy.turret->getPrimary() == enemy.hull);
    AiUnit* driver = seat(vehicleOf(enemy.hull), 2);
    AiUnit* gunner = seat(vehicleOf(enemy.turret), 2);
    const Tank empty = tank(Vec3(20, 0, 40), 2);
    (void)empty;
    sweep(1);
    EXPECT_NE(bot->findKnown(enemy.hull->getEntryHandle(1)), 0u);
    EXPECT_NE(bot->findKnown(driver->getEntryHandle(1)), 0u) << "the driver";
    EXPECT_NE(bot->findKnown(gunner->getEntryHandle(1)), 0u) << "the gunner in the turret";
    EXPECT_EQ(bot->findKnown(enemy.turret->getEntry(1)), 0u) << "the turret itself is no candidate";
    EXPECT_EQ(bot->getKnownOrder().size(), 4u) << "both tanks, the driver and the gunner";
}

TEST_F(BotCrewTest, SightingsReachEveryBotOfTheCrewButNoOtherBot)
{
    const Tank own = tank(Vec3(), 1);
    AiBot& driver = crewBot(own.hull);
    AiBot& gunner = crewBot(own.turret);
    AiBot& outsider = crewBot(units[0]); // the fixture's soldier beside the tank
    const AiHandle enemy = place(Vec3(0, 2, 30), 2, true, &soldier); // level with the turret

    const f64 budget = 1.0;
    gunner.sense(&budget);
    EXPECT_EQ(gunner.findKnown(enemy), enemy);
    EXPECT_EQ(driver.findKnown(enemy), enemy) << "the gunner tells the driver";
    EXPECT_EQ(outsider.findKnown(enemy), 0u);

    // A renewed sighting in the memory check reaches the crew again.
    driver.resetState();
    gunner.updateMemory(&budget);
    EXPECT_EQ(driver.findKnown(enemy), enemy);
    EXPECT_EQ(outsider.findKnown(enemy), 0u);
}
} // namespace
