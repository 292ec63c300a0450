// The distribution of a side's units over the three areas in a row: the offers of free
// units by the strategy's aggression, the routes and recruiting of an area, the orders that
// bring a unit along its route, surplus units, the choice of defended areas, the
// distribution without friendly areas and the respawn choice of kit and spawn group.
#include "SAITestSupport.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiWorld.h"
#include "ai/BotOrders.h"
#include "ai/KitTemplate.h"
#include "ai/plan/LandingZoneOrder.h"
#include "ai/strategic/Strategy.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace strategictest;

namespace
{
class SAIDistributionTest : public SAIFixture
{
protected:
    SAIDistributionTest()
    {
        savedRandom = globalRandomGenerator.getState();
        globalRandomGenerator.setState(4242);
        strategy.setAggression(0.5f);
        sai->addStrategy(&strategy);
        // A - B - C, linked both ways.
        for (i32 i = 0; i < 2; ++i)
        {
            area(i).addNeighbour(&area(i + 1));
            area(i + 1).addNeighbour(&area(i));
        }
    }
    ~SAIDistributionTest() override { globalRandomGenerator.setState(savedRandom); }

    StrategicArea& area(i32 i) { return *areas().getArea(i); }
    // Bots of side 1 adopted in the area, with attack and defence values.
    void units(std::initializer_list<u32> ids, i32 in, f32 attack = 2.0f, f32 defence = 2.0f)
    {
        for (u32 id : ids)
        {
            bot(id, in);
            world.objects[AiHandle(id + 100)].strategicStrengths = {attack, defence};
            sai->addUnit(bots[id].get());
        }
        sai->updateUnits();
    }
    // The map's pass, which fills the conditionals the distribution reads.
    void passMap()
    {
        for (i32 i = 0; i < 100; ++i)
            if (sai->getMap()->update(*sai, 1000.0f)) return;
        FAIL() << "the map pass never ended";
    }
    StrategicMapObject& object(u32 id) { return world.objects[AiHandle(id + 100)]; }
    template <class T> T* orderOf(u32 id) { return dynamic_cast<T*>(bots[id]->order.get()); }
    static f32 ground(f32 x, f32 z)
    {
        IAiWorld* w = aiWorld();
        return w ? w->getGroundHeight(x, z) : 0.0f;
    }
    SAIUnit& record(i32 id) { return *const_cast<SAIUnit*>(sai->getUnit(id)); }

    Strategy strategy{"Balanced"};
    i32 savedRandom;
};

TEST_F(SAIDistributionTest, FreeUnitsAreOfferedByTheStrategysAggression)
{
    struct Case
    {
        const char* what;
        StatusMapStatus a, b, c;
        std::set<i32> attackers, defenders;
    } cases[] = {
        {"aggression 0.5 alternates, attacker first", StatusOwned, StatusNeutral, StatusHostile, {1, 3}, {2, 4}},
        {"only friendly areas: all defend", StatusOwned, StatusOwned, StatusOwned, {}, {1, 2, 3, 4}},
        {"no friendly area: all attack", StatusHostile, StatusNeutral, StatusHostile, {1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        area(0).setStatus(1, c.a);
        area(1).setStatus(1, c.b);
        area(2).setStatus(1, c.c);
        units({1, 2, 3, 4}, 0);
        passMap();
        sai->distributeResources();
        EXPECT_EQ(area(0).getAvailableAttackers(1), c.attackers);
        EXPECT_EQ(area(0).getAvailableDefenders(1), c.defenders);
        EXPECT_TRUE(sai->getFreeUnits().empty());
        for (i32 id = 1; id <= 4; ++id)
        {
            EXPECT_TRUE(sai->isUnitAllocated(id));
            EXPECT_EQ(sai->getUnitOrderArea(id), 0) << "announced to the area it stands in";
            sai->removeUnit(bots[u32(id)].get());
        }
        EXPECT_TRUE(area(0).getAvailableAttackers(1).empty());
        EXPECT_TRUE(area(0).getAvailableDefenders(1).empty());
    }
}

TEST_F(SAIDistributionTest, AnOverweightRoleIsWithdrawnByTheNextCycle)
{
    units({1}, 0);
    passMap();
    sai->updateDistr();
    EXPECT_EQ(sai->getFreeStrength(), 2);
    sai->distributeResources();
    // One attacker is all the offered strength: above 1.2 x the aggression.
    EXPECT_EQ(sai->getAttackStrength(), 2);
    EXPECT_TRUE(sai->isReleasingAttackers());
    EXPECT_FALSE(sai->isReleasingDefenders());
    sai->updateDistr();
    EXPECT_TRUE(area(0).getAvailableAttackers(1).empty());
    EXPECT_TRUE(sai->isUnitFree(1));
    EXPECT_TRUE(sai->isRedistributing());
    EXPECT_EQ(sai->getAttackStrength(), 0);

    // Without a strategy the distribution stays idle.
    bot(2, 1);
    auto none = createSAI(1, 32, 32, 0.0f, 0.0f, 4096.0f, 4096.0f);
    none->setWorld(&world);
    none->addUnit(bots[2].get());
    none->updateUnits();
    none->distributeResources();
    none->distributeDefence({&area(1)});
    EXPECT_TRUE(none->isUnitFree(2));
    EXPECT_TRUE(area(1).getAvailableAttackers(1).empty());
    none->removeUnit(bots[2].get());
}

TEST_F(SAIDistributionTest, RoutesCostTheirDistanceWeightedByTheNeighboursStatus)
{
    // Side 1 owns A, B is neutral, C hostile; the centres lie 200 m apart.
    area(2).rebuildRoutes(1, 0);
    const auto& fromC = area(2).getReachableAreas(1, 0);
    ASSERT_EQ(fromC.size(), 3u);
    EXPECT_EQ(fromC[0].area, &area(2));
    EXPECT_FLOAT_EQ(fromC[1].cost, 220.0f) << "neutral: 1.1 times";
    EXPECT_FLOAT_EQ(fromC[2].cost, 420.0f) << "owned: plain distance";
    ASSERT_NE(area(2).getRoute(1, 0, &area(0)), nullptr);
    EXPECT_EQ(*area(2).getRoute(1, 0, &area(0)), (StrategicArea::Route{&area(0), &area(1), &area(2)}));

    area(0).rebuildRoutes(1, 0);
    EXPECT_FLOAT_EQ(area(0).getReachableAreas(1, 0).back().cost, 1220.0f) << "hostile: five times";

    // An area that refuses the group is neither reached nor crossed; refusing it itself
    // leaves no candidate at all.
    area(1).setAllowedGroups(2u);
    area(0).invalidateRoutes(1);
    area(0).rebuildRoutes(1, 0);
    EXPECT_EQ(area(0).getReachableAreas(1, 0).size(), 1u);
    area(1).invalidateRoutes(1);
    area(1).rebuildRoutes(1, 0);
    EXPECT_TRUE(area(1).getReachableAreas(1, 0).empty());
    EXPECT_EQ(area(1).getRoute(1, 0, &area(1)), nullptr);
    area(0).rebuildRoutes(7, 0); // a bad side changes nothing
}

TEST_F(SAIDistributionTest, AnAreaRecruitsTheNearestOfferedUnitsAndOrdersThemAlongTheRoute)
{
    units({1, 2}, 0, 3.0f, 1.0f);
    units({3}, 1, 3.0f, 1.0f);
    for (i32 id = 1; id <= 3; ++id)
        sai->offer(record(id), id, true);
    StrategicArea& c = area(2);
    c.setRequiredStrength(1, 5);
    EXPECT_TRUE(c.recruitUnits(*sai));
    // B's unit (220 m) first, then the first of A's (420 m): 3 + 3 >= 5.
    EXPECT_EQ(c.getAssignedUnits(1), (std::set<i32>{1, 3}));
    EXPECT_EQ(c.getAssignedStrength(1), 6);
    EXPECT_EQ(area(0).getAvailableAttackers(1), std::set<i32>{2});
    EXPECT_EQ(sai->getUnitTargetArea(1), 2);

    auto* near = orderOf<WaypointOrder>(3);
    auto* far = orderOf<WaypointOrder>(1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->issuer, 2u);
    ASSERT_EQ(far->waypoints.size(), 2u) << "one waypoint per area after the first";
    EXPECT_EQ(far->waypoints.front().areaIndex, 1);
    EXPECT_EQ(far->waypoints.back().areaIndex, 2);
    ASSERT_EQ(near->waypoints.size(), 1u);
    const Vec3 p = near->waypoints.front().position;
    EXPECT_TRUE(c.isInside(p)) << p.x << " " << p.z;
    EXPECT_FLOAT_EQ(p.y, ground(p.x, p.z) + 25.0f);

    // Enough already: nothing more is taken; recruitUpTo orders even units already sent.
    EXPECT_TRUE(c.recruitUnits(*sai));
    EXPECT_EQ(c.getNumberOfAssignedUnits(1), 2);
    EXPECT_EQ(c.recruitUpTo(0, *sai), 0) << "a maximum of 0 takes nothing";
    EXPECT_EQ(c.recruitUpTo(5, *sai), 1);
    EXPECT_EQ(c.getNumberOfAssignedUnits(1), 3);
    EXPECT_EQ(bots[2]->orders, 1);
}

TEST_F(SAIDistributionTest, SurplusUnitsAreReleasedOnlyWhileTheRestCoversTwice)
{
    struct Case
    {
        i32 required;
        f32 value;
        bool result;
        bool released;
    } cases[] = {
        {10, 5.0f, true, true},   // (25 - 5) / 10 = 2
        {10, 6.0f, true, false},  // (25 - 6) / 10 = 1
        {0, 5.0f, true, false},   // nothing required yet: no quotient
        {30, 5.0f, false, false}, // short of the requirement
    };
    units({1}, 0, 3.0f, 1.0f);
    units({2}, 1);
    StrategicArea& c = area(2);
    for (const Case& k : cases)
    {
        object(2).strategicStrengths = {k.value, k.value};
        c.getAssignedUnits(1) = {1, 2};
        c.setRequiredStrength(1, k.required);
        c.setAssignedStrength(1, 25);
        // Unit 1 stands in C: the one outside (2) is preferred whatever its value.
        c.addPresentUnit(1, 1);
        EXPECT_EQ(c.releaseSurplusUnit(*sai), k.result) << k.required << " " << k.value;
        EXPECT_EQ(c.getAssignedUnits(1).count(2) == 0, k.released) << k.required << " " << k.value;
        EXPECT_EQ(c.getAssignedStrength(1), k.released ? 20 : 25);
    }
    // An id whose record is gone leaves the set.
    c.getAssignedUnits(1) = {9};
    c.setRequiredStrength(1, 1);
    EXPECT_TRUE(c.releaseSurplusUnit(*sai));
    EXPECT_TRUE(c.getAssignedUnits(1).empty());
}

TEST_F(SAIDistributionTest, OrdersFitTheUnitsKind)
{
    units({1}, 0);
    StrategicArea huge("Huge", Pos2(1000.0f, 1000.0f), Pos2(1500.0f, 1500.0f), 1.0f);
    object(1).vehicle = object(1).air = true;
    huge.orderUnit(*sai, {}, 1);
    auto* flight = orderOf<FlyToOrder>(1);
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(flight->getRadius(), 40.0f);
    EXPECT_FLOAT_EQ(flight->waypoints.front().y, ground(1500.0f, 1500.0f) + 75.0f);

    // The search map of vehicle 0 is blocked from x = 200 on: C (400-500) has no free point.
    searchMaps();
    object(1).air = false;
    object(1).unitKind = 0;
    object(1).size = 1.5f;
    const i32 before = globalRandomGenerator.getState();
    area(2).orderUnit(*sai, {}, 1);
    auto* drive = orderOf<WaypointOrder>(1);
    ASSERT_NE(drive, nullptr);
    const Pos2 fallback = area(2).getOrderPosition(0, 1);
    EXPECT_FLOAT_EQ(drive->waypoints.front().position.x, fallback.x);
    EXPECT_FLOAT_EQ(drive->waypoints.front().position.z, fallback.y);
    EXPECT_FLOAT_EQ(drive->getRadius(), 0.25f * area(2).getRadius(1) + 3.0f);
    RandomGenerator counted;
    counted.setState(before);
    for (i32 i = 0; i < 40; ++i)
        counted.next();
    EXPECT_EQ(globalRandomGenerator.getState(), counted.getState()) << "two draws for each of 20 points";

    // A kind that enters by landing zones: the landing action for its own area, the landing
    // route when a later area of the route takes it.
    area(2).addLandingZoneUnit(0);
    area(2).orderUnit(*sai, {}, 1);
    ASSERT_NE(orderOf<LandingZoneOrder>(1), nullptr);
    area(2).orderUnit(*sai, {&area(0), &area(1), &area(2)}, 1);
    auto* landing = orderOf<LandingZoneGoal>(1);
    ASSERT_NE(landing, nullptr);
    ASSERT_EQ(landing->waypoints.size(), 1u);
    EXPECT_EQ(landing->waypoints.front().areaIndex, 1);
    area(2).orderUnit(*sai, {&area(1), &area(2)}, 1);
    ASSERT_NE(orderOf<LandingZoneGoal>(1), nullptr);
    EXPECT_TRUE(orderOf<LandingZoneGoal>(1)->waypoints.empty());

    // Leaving the present units: a vehicle is sent back in, a soldier only leaves.
    area(0).addPresentUnit(1, 1);
    const i32 orders = bots[1]->orders;
    EXPECT_TRUE(area(0).removePresentUnit(*sai, 1));
    EXPECT_EQ(bots[1]->orders, orders + 1);
    object(1).vehicle = false;
    area(0).addPresentUnit(1, 1);
    EXPECT_FALSE(area(0).removePresentUnit(*sai, 1));
    EXPECT_EQ(bots[1]->orders, orders + 1);
    EXPECT_FALSE(area(0).isPresentUnit(1, 1));
}

// Owned areas whose defence demand the test sets through their temperature.
class DemandArea final : public StrategicArea
{
public:
    DemandArea(i32 n, f32 temperature)
        : StrategicArea(std::string("D").append(std::to_string(n)), Pos2(1000.0f + 200.0f * f32(n), 1000.0f),
                        Pos2(1050.0f + 200.0f * f32(n), 1050.0f), 1.0f)
    {
        setSide(1);
        temperatureA[1] = temperature;
    }
};

TEST_F(SAIDistributionTest, TheAreasOfHighestDemandAreDefended)
{
    // Demands 20, 18, 16, 14, 13, 10 and one of 0.05 (left alone).
    const f32 temperatures[] = {10.0f, 9.0f, 8.0f, 7.0f, 6.5f, 5.0f, 0.025f};
    std::vector<StrategicArea*> list;
    for (i32 n = 0; n < 7; ++n)
    {
        areas().addArea(std::make_unique<DemandArea>(n, temperatures[n]));
        list.push_back(areas().getArea(3 + n));
    }
    // Every area holds one assigned unit and does not attack; the first two offer a defender.
    units({1, 2, 3, 4, 5, 6, 7}, 0);
    units({11}, 0);
    units({12}, 0);
    for (i32 n = 0; n < 7; ++n)
    {
        list[size_t(n)]->setAttacking(false, 1);
        auto none = area(0).getAvailableDefenders(1).end();
        sai->assignUnit(none, 3 + n, n + 1, false);
    }
    for (i32 n = 0; n < 2; ++n)
    {
        SAIUnit& u = record(11 + n);
        sai->moveArea(u, 11 + n, area(0), *list[size_t(n)]);
        sai->offer(u, 11 + n, false);
        list[size_t(n)]->setRequiredStrength(1, 4);
    }
    strategy.setNumberOfDefences(2);
    sai->distributeDefence(list);
    // The fourth's demand is the cut: 13 stays (>= 12.6), 10 loses its unit, 0.05 keeps it.
    for (i32 n = 0; n < 7; ++n)
        EXPECT_EQ(list[size_t(n)]->getNumberOfAssignedUnits(1), n == 5 ? 0 : n < 2 ? 2 : 1) << n;
    EXPECT_EQ(sai->getUnitTargetArea(6), -1) << "released";
    EXPECT_EQ(sai->getUnitTargetArea(7), 9);

    // With no defences nothing is cut.
    strategy.setNumberOfDefences(0);
    for (i32 n = 0; n < 7; ++n)
        list[size_t(n)]->setAttacking(false, 1);
    sai->distributeDefence(list);
    for (i32 n = 0; n < 7; ++n)
        EXPECT_EQ(list[size_t(n)]->getNumberOfAssignedUnits(1), n == 5 ? 0 : n < 2 ? 2 : 1) << n;
}

TEST_F(SAIDistributionTest, WithoutFriendlyAreasEveryAreaRecruitsAllOfferedUnits)
{
    units({1, 2, 3}, 1);
    for (i32 id = 1; id <= 3; ++id)
        sai->offer(record(id), id, id != 3);
    sai->distributeWNA({&area(1)});
    EXPECT_EQ(area(1).getAssignedUnits(1), (std::set<i32>{1, 2, 3}));
    EXPECT_TRUE(area(1).isAttacking(1));
}

TEST_F(SAIDistributionTest, AFullCycleOffersAndTheDefendedBaseRecruits)
{
    getAISettingsSetup()->setSAIUpdateFrequency(0.5f);
    strategy.setNumberOfDefences(1);
    // Side 1's only area is a fourth one, made by the console, where its units stand.
    EXPECT_EQ(line("AIStrategicArea.create Ridge 600/0 650/50 1"), "1");
    line("AIStrategicArea.setSide 1");
    area(0).setStatus(1, StatusNeutral);
    units({1, 2, 3, 4}, 3);
    EXPECT_EQ(line("AIStrategicArea.getNumberOfAssignedUnits 1"), "0");
    for (i32 cycle = 0; cycle < 2; ++cycle)
    {
        clock.time += 1.0f;
        do
            sai->update(1000.0f);
        while (sai->getStage() != SAI::FirstStage);
    }
    EXPECT_STREQ(getProfileMark(1), "SAI::distributeArtillery End") << "the cycle ends at stage 12";
    EXPECT_FALSE(area(3).isAttacking(1)) << "the area is defended";
    EXPECT_NE(line("AIStrategicArea.getNumberOfAssignedUnits 1"), "0");
    for (i32 id : area(3).getAssignedUnits(1))
        EXPECT_EQ(sai->getUnitTargetArea(id), 3);
    getAISettingsSetup()->setSAIUpdateFrequency(35.0f);
}

TEST_F(SAIDistributionTest, RespawnKitIsWeightedAgainstTheEnemy)
{
    ASSERT_NE(getKitTemplateManager(), nullptr);
    KitTemplateManager& kits = *getKitTemplateManager();
    DyingBot& dead = bot(1, 0);
    {
        // No templates: the bot keeps its kit; no spawn group: -1 and false.
        testsupport::LogCapture log;
        EXPECT_FALSE(sai->chooseRespawn(dead, 0));
        EXPECT_EQ(dead.spawnGroup, u32(-1));
        EXPECT_EQ(dead.kit, 5u);
        EXPECT_TRUE(log.contains("no kit templates"));
    }
    kits.create("scout", kv::KTScout);
    kits.create("medic", kv::KTMedic);
    kits.getByKitType(kv::KTMedic)->setBattleStrength(CSTHeavyArmour, 10.0f);
    // All enemy counts 0: every kit weighs the same.
    std::map<u32, i32> picks;
    for (i32 i = 0; i < 200; ++i)
    {
        dead.spawnGroup = 0;
        sai->chooseRespawn(dead, -1);
        ++picks[dead.kit];
    }
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_GT(picks[u32(kv::KTScout)], 60);
    EXPECT_GT(picks[u32(kv::KTMedic)], 60);
    // Enemy armour: the kit strong against it wins nearly always.
    sai->getEnemyCounts()[CSTHeavyArmour] = 3.0f;
    picks.clear();
    for (i32 i = 0; i < 100; ++i)
    {
        dead.spawnGroup = 0;
        sai->chooseRespawn(dead, -1);
        ++picks[dead.kit];
    }
    EXPECT_GT(picks[u32(kv::KTMedic)], 95);
    // A chosen group stands.
    dead.spawnGroup = 4;
    dead.kit = 1;
    EXPECT_TRUE(sai->chooseRespawn(dead, 0));
    EXPECT_EQ(dead.kit, 1u);
    EXPECT_EQ(sai->chooseSpawnGroup(), 0) << "no spawn groups";
    kits.clear();
}
} // namespace
