// The vehicle-change rating, the change behaviours and the medic behaviour over small test
// worlds: entries with the components the rating reads, a bot whose records the test sets,
// and builders that record what the behaviours hand them.
#include "FakeSAI.h"
#include "FireTestSupport.h"

#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/AIRadio.h"
#include "ai/behaviours/BBChange.h"
#include "game/RadioMessages.h"
#include "ai/behaviours/BBMedicAssist.h"
#include "ai/behaviours/VehicleChangeRating.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/StrategicAreaManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace supporttest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using firetest::BotCount;
using firetest::Filed;
using firetest::FireBot;
using firetest::FireEntry;
using firetest::FireWorld;
using firetest::Gun;
using firetest::TestArmament;
using firetest::TestControl;
using firetest::TestMobile;
using firetest::TestPhysical;
using firetest::TestUnit;

// Time stands at 100 and the tests move the bot's recorded times back from it, so "3 seconds ago"
// is a record of 97.
struct TestClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.0f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 100.0f;
};

// A bot with the records the change behaviours read.
class ChangeBot final : public FireBot
{
public:
    AiHandle getLeftVehicle() override { return leftVehicle; }
    f32 getLeftVehicleTime() override { return leftTime; }
    // Clears handle and time together; at clock time 100 a record of -1000 lies 1100 seconds back,
    // far outside the fifteen second window.
    void forgetLeftVehicle() override
    {
        leftVehicle = NoAiHandle;
        leftTime = -1000.0f;
    }
    AiHandle getSoldierEntry() override { return soldier; }
    AiHandle getAssignedEntry() override { return assigned; }
    f32 getControlChangeTime() override { return controlChange; }
    f32 getMoveDemand() override { return moveDemand; }
    i32 getLinkValue() override { return link; }
    // Counts calls whatever the flags are; the landing craft tests use the count to recognise a
    // bail-out.
    void resetInputs(bool, bool, bool) override { ++inputResets; }

    AiHandle leftVehicle = NoAiHandle;
    f32 leftTime = -1000.0f;
    AiHandle soldier = NoAiHandle;
    AiHandle assigned = NoAiHandle;
    // Long enough ago that the ramp after a control change is already at its full factor unless a
    // test sets a later time.
    f32 controlChange = -1000.0f;
    f32 moveDemand = 0.0f;
    i32 link = 0;
    int inputResets = 0;
};

// Stands in for both the change and the medic builder and keeps the arguments of the last call.
// Like a builder given real work it enables itself for the bot, which the cheap path of the medic
// behaviour relies on.
class RecordingChangeBuilder final : public PlanBuilderBase, public IChangePlanBuilder, public IMedicPlanBuilder
{
public:
    RecordingChangeBuilder() : PlanBuilderBase(8, "RecordingChangeBuilder", BotCount) {}
    // The tests look at what the behaviours hand over and need no plan from it.
    BAPStatement* build(IBot*) override { return nullptr; }
    void setTarget(IBot* bot, AiHandle p, bool same) override
    {
        ++calls;
        place = p;
        sameVehicle = same;
        enable(bot);
    }
    void setPatient(IBot* bot, AiHandle p, i32 w) override
    {
        ++calls;
        place = p;
        weapon = w;
        enable(bot);
    }
    int calls = 0;
    AiHandle place = NoAiHandle;
    bool sameVehicle = false;
    // Starts at -2 because -1 is a value the medic behaviour really passes when it has no weapon;
    // the two must stay distinguishable.
    i32 weapon = -2;
};

// Search maps whose answers the test sets by position.
struct TestMaps final : ChangeSearchMaps
{
    // Looks up map and x only, so cells that differ just in the other coordinate count as the
    // same. The float key works because tests insert the very x they place an entry at.
    bool isValidPosition(i32 map, const Vec2& p) override
    {
        ++tests;
        return !invalid.count({map, p.x});
    }
    // Reports success without writing the output point.
    bool findValidPointOnLine(i32, const Vec2&, const Vec2&, Vec2&) override
    {
        ++lineTests;
        return true;
    }
    // (map, x) of the invalid cells.
    std::set<std::pair<i32, f32>> invalid;
    int tests = 0, lineTests = 0;
};

class SupportFixture : public aitest::AiFixture
{
protected:
    // The curves are filled before any behaviour or expectation looks them up, and the maps are
    // installed for code that reaches them through the static hook.
    SupportFixture()
    {
        fillRiseCurve();
        fillSigmoidCurve();
        ChangeSearchMaps::use(&maps);
    }
    // The maps are a member of this fixture, so the static pointer has to be cleared before they
    // are destroyed.
    ~SupportFixture() override { ChangeSearchMaps::use(nullptr); }

    // A filed entry of side 1 with Physical and Unit components; occupied says whether a
    // player sits in it.
    FireEntry* place(const Vec3& at, f32 temperature = 0.0f, bool occupied = false,
                     CombatStrengthType type = CSTLightArmour)
    {
        // Held by pointer so that references and entry pointers handed out earlier stay valid when
        // the vector grows.
        entries.push_back(std::make_unique<Filed>());
        Filed& f = *entries.back();
        f->side = 1;
        f->position = at;
        f->basicTemp = temperature;
        f->add<TestPhysical>(type);
        f->add<TestUnit>()->occupied = occupied;
        return f.entry;
    }
    // Finds only entries that are still filed; after the list is cleared, handles have to be
    // fetched anew from new entries.
    AiHandle handleOf(const FireEntry* e) const
    {
        for (const auto& f : entries)
            if (f->entry == e) return f->handle;
        return NoAiHandle;
    }
    // The soldier the bot is, on foot at the origin, controlling him.
    FireEntry* onFoot(f32 temperature = 0.0f)
    {
        FireEntry* s = place(Vec3(), temperature, false, CSTInfantry);
        s->setType(ITSoldier, true);
        // Number 0 selects search map 0 for the soldier, the map that tests mark invalid to keep
        // him off a cell.
        s->add<TestMobile>()->vehicleNumber = 0;
        // Soldier and vehicle being the same handle is what makes the bot count as on foot.
        bot.soldier = bot.vehicle = handleOf(s);
        return s;
    }

    TestClock clock;
    FireWorld world;
    TestMaps maps;
    RecordingChangeBuilder builder;
    ChangeBot bot;
    std::vector<std::unique_ptr<Filed>> entries;
    // Six zeros, one per strength type, passed where a test wants no threat or no presence.
    f32 none[6] = {};
};

// ---- the rating

using RatingTest = SupportFixture;

TEST_F(RatingTest, AnOccupiedCandidateOfAnotherPlaceRatesZero)
{
    // The temperature of 3.0 would give a non-zero rating, so the zero below can only come from
    // the player sitting in it.
    FireEntry* taken = place(Vec3(), 3.0f, true);
    EXPECT_EQ(rateVehicleCandidate(&bot, taken, none, none, true, nullptr, 0.5f, 0.5f, 1), 0.0f);
    // The own place (no exclusion) still rates its temperature.
    EXPECT_FLOAT_EQ(rateVehicleCandidate(&bot, taken, none, none, false, nullptr, 0.5f, 0.5f, 1), 3.0f);
}

TEST_F(RatingTest, TheLeftVehicleWindowRampsTheScoreAndForgetsTheRecordAfterFifteenSeconds)
{
    struct Case
    {
        f32 leftAgo;
        f32 factor;
        bool kept;
    };
    // The factor is the elapsed time times 0.06667: after 3 seconds 0.2, so a temperature of 2.0
    // rates 0.4. At 15 seconds the factor is 1 and the record is dropped.
    for (const Case& c : {Case{3.0f, 3.0f * 0.06667f, true}, Case{15.0f, 1.0f, false}, Case{40.0f, 1.0f, false}})
    {
        SCOPED_TRACE(c.leftAgo);
        FireEntry* left = place(Vec3(), 2.0f);
        bot.leftVehicle = handleOf(left);
        bot.leftTime = clock.time - c.leftAgo;
        EXPECT_FLOAT_EQ(rateVehicleCandidate(&bot, left, none, none, true, nullptr, 0.5f, 0.5f, 2), 2.0f * c.factor);
        // Rating has a side effect here: an expired record is erased from the bot by the call
        // itself.
        EXPECT_EQ(bot.leftVehicle != NoAiHandle, c.kept);
    }
    // The same window after the side last used the unit.
    FireEntry* used = place(Vec3(), 2.0f);
    // Only the unit's last use is set, with the left record already forgotten by the 40 second
    // case, so this window is tested apart from the other.
    used->get<TestUnit>()->lastUse = clock.time - 3.0f;
    EXPECT_FLOAT_EQ(rateVehicleCandidate(&bot, used, none, none, true, nullptr, 0.5f, 0.5f, 1), 2.0f * 3.0f * 0.06667f);
}

TEST_F(RatingTest, CandidatesWithoutPhysicalOrUnitRateZero)
{
    FireEntry* noUnit = place(Vec3(), 2.0f);
    // One component is dropped per entry. Both keep a temperature of 2.0 and pass no exclusion, so
    // nothing else explains a zero.
    noUnit->drop(AiPlugInType::Unit);
    FireEntry* noPhysical = place(Vec3(), 2.0f);
    noPhysical->drop(AiPlugInType::Physical);
    EXPECT_EQ(rateVehicleCandidate(&bot, noUnit, none, none, false, nullptr, 0.5f, 0.5f, 1), 0.0f);
    EXPECT_EQ(rateVehicleCandidate(&bot, noPhysical, none, none, false, nullptr, 0.5f, 0.5f, 1), 0.0f);
}

TEST_F(RatingTest, CombatValueFromStrengthsPresenceAndThreat)
{
    FireEntry* tank = place(Vec3());
    tank->add<TestMobile>()->maxSpeed = 10.0f;
    // The largest strength is 3, so with nothing present the value is 3 x 3 / 2 = 4.5.
    tank->get<TestUnit>()->strengths = {2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    // Nothing present: half the largest squared strength.
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, tank, 1, none, none, false, nullptr), 4.5f);
    // Present types: the largest of theirs minus the threat against the candidate's type.
    f32 presence[6] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    // Types 0 and 2 are present, with strengths 2 and 1, so 2 x 2 = 4 counts; the 3 against the
    // absent type 1 is ignored. The threat of 1.5 then leaves 2.5.
    f32 threat[6] = {0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, tank, 1, threat, presence, false, nullptr), 4.0f - 1.5f);
    EXPECT_FLOAT_EQ(rateVehicleMobility(tank, 1, 1, false, nullptr), 40.0f);
}

TEST_F(RatingTest, AStrengthOfZeroAgainstASensedEnemyDoesNotDecideWithoutAnEngagement)
{
    FireEntry* car = place(Vec3());
    car->add<TestMobile>();
    car->get<TestUnit>()->strengths = {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f};
    // The sensed enemy is infantry, against which the car has strength 0, while the enemy is
    // strong against the car.
    FireEntry* enemy = place(Vec3(20.0f, 0.0f, 0.0f), 0.0f, false, CSTInfantry);
    enemy->side = 2;
    enemy->get<TestUnit>()->strengths = {0.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bot.remember(handleOf(enemy), enemy->position);
    // The result is 2 x 2 / 2, the value for nothing present. If the sensed enemy decided, the
    // car's useless strength against it would pull the rating down.
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, car, 1, none, none, false, nullptr), 2.0f);
}

TEST_F(RatingTest, AFixedGunRatesZeroWhenItsLimitsAdmitNoSensedEnemy)
{
    FireEntry* gun = place(Vec3());
    gun->get<TestUnit>()->strengths = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The gun has a control but no mobile component, so it cannot turn its whole body towards an
    // enemy outside its limits.
    TestControl* control = gun->add<TestControl>();
    FireEntry* enemy = place(Vec3(0.0f, 0.0f, 30.0f), 0.0f, false, CSTInfantry);
    enemy->side = 2;
    bot.remember(handleOf(enemy), enemy->position);
    control->within = false;
    EXPECT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 0.0f);
    control->within = true;
    // Once the limits admit the enemy the strength counts again: 3 x 3 / 2 = 4.5.
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 4.5f);
    // An enemy on the gun's own position gives no direction and is never admitted.
    enemy->position = gun->position;
    // The control still admits everything at this point, so the zero comes from the missing
    // direction alone.
    EXPECT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 0.0f);
}

// The strategic AI of the bot's team, reached through the AI main object: the bot's area is 0.
struct AreaSAI final : aitest::FakeSAI
{
    // Puts the bot in the area created first, which is Home in the test below.
    i32 getUnitTargetArea(i32) override { return 0; }
};
struct StrategicMain final : aitest::FakeAIMain
{
    // The base receives the address of a member that is constructed only after it, so the base
    // constructor may store the pointer but must not use it.
    StrategicMain() : FakeAIMain(&area) {}
    AreaSAI area;
};

TEST_F(RatingTest, AFixedGunCoveringANeighbouringAreaWithNoEnemyInReachRatesFive)
{
    StrategicAreaManager& areas = StrategicAreaManager::create();
    // Cleared here and again at the end, so that areas neither enter this test from another nor
    // stay behind for the next.
    areas.clear();
    ASSERT_TRUE(areas.create("Home", Pos2(0, 0), Pos2(10, 10), 1.0f));
    ASSERT_TRUE(areas.create("East", Pos2(40, 0), Pos2(50, 10), 1.0f));
    // The neighbour is added to the active area, so Home has to be activated before East is named.
    ASSERT_TRUE(areas.setActive("Home"));
    ASSERT_TRUE(areas.addNeighbour("East"));
    StrategicMain main;
    FireEntry* gun = place(Vec3());
    gun->get<TestUnit>()->strengths = {3.0f, 0, 0, 0, 0, 0};
    gun->add<TestArmament>();
    TestControl* control = gun->add<TestControl>();
    // The neighbour lies along +x.
    control->admits = [](const Vec3& d) { return d.x > 0.9f; };
    // From the gun at the origin the middle of East lies at (45, 5), a direction with x of about
    // 0.99, above the 0.9 asked for. The 5.0 is a fixed value and not derived from the strengths.
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 5.0f);
    // Turned away from it, the gun rates by its strengths.
    control->admits = [](const Vec3& d) { return d.x < -0.9f; };
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 4.5f);
    // An enemy unit within its weapons' reach: no cover bonus.
    control->admits = [](const Vec3& d) { return d.x > 0.9f; };
    // One listed enemy is enough to end the bonus, even with a handle that names no entry; the
    // rating returns to 3 x 3 / 2.
    world.enemies = {NoAiHandle};
    EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, gun, 1, none, none, false, nullptr), 4.5f);
    areas.clear();
}

TEST_F(RatingTest, TheArmamentLowersTheWeightOfMannedPlaces)
{
    for (bool armed : {false, true})
    {
        SCOPED_TRACE(armed);
        FireEntry* vehicle = place(Vec3());
        vehicle->add<TestMobile>();
        vehicle->get<TestUnit>()->strengths = {1.0f, 0, 0, 0, 0, 0};
        if (armed) vehicle->add<TestArmament>();
        FireEntry* gunner = place(Vec3(), 0.0f, true);
        gunner->get<TestUnit>()->strengths = {10.0f, 0, 0, 0, 0, 0};
        // An empty place adds nothing. Its strength of 50 is chosen large so that counting it by
        // mistake would be obvious.
        FireEntry* emptySeat = place(Vec3(), 0.0f, false);
        emptySeat->get<TestUnit>()->strengths = {50.0f, 0, 0, 0, 0, 0};
        vehicle->secondaries = {handleOf(gunner), handleOf(emptySeat)};
        // The gunner's 10 is weighted 0.9 without and 0.4 with an armament on the vehicle: 1 + 9 =
        // 10 rates 50, 1 + 4 = 5 rates 12.5.
        const f32 value = 1.0f + (armed ? 0.4f : 0.9f) * 10.0f;
        EXPECT_FLOAT_EQ(rateVehicleCombat(&bot, vehicle, 1, none, none, false, nullptr), 0.5f * value * value);
    }
}

// ---- BBChange

using ChangeTest = SupportFixture;

TEST_F(ChangeTest, ABotOnFootWithoutVehiclesNearKeepsItsPlace)
{
    onFoot(1.0f);
    BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
    // Enabled beforehand, so that finding it disabled afterwards proves the behaviour switched it
    // off.
    builder.enable(&bot);
    EXPECT_EQ(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&bot));
    EXPECT_EQ(builder.calls, 0);
}

TEST_F(ChangeTest, TheCheapPathLeavesTheVehicleOnATie)
{
    FireEntry* soldier = place(Vec3(), 1.0f, false, CSTInfantry);
    soldier->setType(ITSoldier, true);
    // The place the bot holds is favoured by 1.25, so 0.8 x 1.25 = 1.0 ties exactly with the
    // soldier's 1.0, and on a tie the bot gets out.
    FireEntry* car = place(Vec3(), 0.8f);
    bot.soldier = handleOf(soldier);
    bot.vehicle = handleOf(car);
    BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
    // Equal ratings have ratio 1, which enters the curve as 0.5. The 2.0 is the weight passed to
    // think.
    EXPECT_FLOAT_EQ(change.think(&bot, false, 2.0f), 4.0f * 2.0f * riseCurveLookup(0.5f));
    EXPECT_EQ(builder.place, bot.soldier);
    EXPECT_FALSE(builder.sameVehicle);
    EXPECT_EQ(change.getTarget(&bot), bot.soldier);
}

TEST_F(ChangeTest, BoardingCandidatesByTiltSideAndReach)
{
    struct Case
    {
        const char* name;
        Vec3 at;
        f32 upY;
        i32 side;
        bool driven;
        bool invalidCell;
        bool boarded;
    };
    // The y part of the up vector is the cosine of the tilt, so 0.70 is about 45.6 degrees, enough
    // to refuse the vehicle.
    const f32 tilt = 0.70f;
    const Case cases[] = {
        {"upright", {5, 0, 0}, 1.0f, 1, false, false, true},
        {"tilted", {5, 0, 0}, tilt, 1, false, false, false},
        {"enemy empty", {5, 0, 0}, 1.0f, 2, false, false, true},
        {"enemy driven", {5, 0, 0}, 1.0f, 2, true, false, false},
        {"11 away, cell not tested", {11, 0, 0}, 1.0f, 1, false, true, true},
        {"13 away on an invalid cell", {13, 0, 0}, 1.0f, 1, false, true, false},
        {"13 away on a valid cell", {13, 0, 0}, 1.0f, 1, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old entries go first; onFoot then points the bot at a new soldier, and the nearby
        // list is refilled before think runs.
        entries.clear();
        builder.calls = 0;
        maps.invalid.clear();
        onFoot();
        FireEntry* car = place(c.at, 1.0f, c.driven);
        car->side = c.side;
        car->add<TestMobile>()->vehicleNumber = 1;
        // The z part completes a unit vector: for 0.70 it is about 0.714.
        car->up = Vec3(0.0f, c.upY, std::sqrt(1.0f - c.upY * c.upY));
        // The bot's map (0) refuses the car's cell; the car's own map (1) accepts it.
        if (c.invalidCell) maps.invalid.insert({0, c.at.x});
        world.nearby = {handleOf(car)};
        BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
        // Twenty seconds lie beyond the ten second ramp, so the time of the last change does not
        // lower the score.
        bot.controlChange = clock.time - 20.0f;
        const f32 score = change.think(&bot, true, 1.0f);
        EXPECT_EQ(score > 0.0f, c.boarded);
        // A refused car must neither be chosen nor lead to any other call with its handle.
        EXPECT_EQ(builder.calls == 1 && builder.place == handleOf(car), c.boarded);
    }
}

TEST_F(ChangeTest, TheScoreRampsAfterAControlChangeAndDoublesForTheSoldierPlace)
{
    struct Case
    {
        f32 changedAgo;
        f32 factor;
    };
    // The factor is the elapsed time divided by ten, capped at 1: 5 seconds give 0.5, and 30 give
    // no more than 10 do.
    for (const Case& c : {Case{5.0f, 0.5f}, Case{10.0f, 1.0f}, Case{30.0f, 1.0f}})
    {
        SCOPED_TRACE(c.changedAgo);
        entries.clear();
        onFoot();
        FireEntry* car = place(Vec3(5, 0, 0), 1.0f);
        world.nearby = {handleOf(car)};
        bot.controlChange = clock.time - c.changedAgo;
        BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
        // The car is 5 away, so (2500 - 25) / 2500 = 0.99 is capped to 0.5 and D becomes 1.0; at
        // this distance nearness has no further effect.
        const f32 D = std::min((2500.0f - 25.0f) / 2500.0f, 0.5f) + 0.5f;
        EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 4.0f * riseCurveLookup(0.5f * D) * c.factor);
    }
    // From the car, the soldier place wins and doubles the score (the assigned 6.0 too).
    entries.clear();
    FireEntry* soldier = place(Vec3(), 2.0f, false, CSTInfantry);
    soldier->setType(ITSoldier, true);
    FireEntry* car = place(Vec3(), 1.0f);
    car->setType(ITGround, true);
    bot.soldier = handleOf(soldier);
    bot.vehicle = handleOf(car);
    // The list still names the car of the last case, whose entry is gone.
    world.nearby.clear();
    BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
    // Soldier 2.0 against the car's favoured 1.0 x 1.25 gives a ratio of 1.6 and a curve input of
    // 0.8. The control change is still 30 seconds back, so no ramp applies.
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 2.0f * 4.0f * riseCurveLookup(0.5f * 2.0f / 1.25f));
    bot.assigned = bot.vehicle;
    // The assigned score of 6.0 replaces the curve and is doubled as well, because the chosen
    // place is the soldier.
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 12.0f);
    EXPECT_EQ(builder.place, bot.soldier);
}

TEST_F(ChangeTest, ABotOnAnInvalidCellRatesItsOwnPlaceZero)
{
    FireEntry* soldier = onFoot(1.0f);
    // Only the cell under the soldier is refused; the car at x = 5 stays on a valid one.
    maps.invalid.insert({0, soldier->position.x});
    FireEntry* car = place(Vec3(5, 0, 0), 1.2f);
    world.nearby = {handleOf(car)};
    bot.controlChange = clock.time - 20.0f;
    BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
    EXPECT_GT(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.place, handleOf(car));
    // On a valid cell his own place (1.25 x 1.0) beats the car's 1.2.
    maps.invalid.clear();
    EXPECT_EQ(change.think(&bot, true, 1.0f), 0.0f);
}

TEST_F(ChangeTest, UnresolvedEntriesAreSkipped)
{
    BBChange change(5, 0, &builder, nullptr, nullptr, BotCount);
    // A handle without an entry: neither the full nor the cheap path may go on to rate it.
    bot.vehicle = 12345;
    EXPECT_EQ(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(change.think(&bot, false, 1.0f), 0.0f);
    onFoot();
    // Now the bot itself resolves and only the candidate does not, which has to leave him where he
    // is.
    world.nearby = {54321};
    EXPECT_EQ(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.calls, 0);
}

// ---- the places of one vehicle

class PlaceChangeTest : public SupportFixture
{
protected:
    // A vehicle with a driver place (the bot's) and a gunner place.
    PlaceChangeTest()
    {
        craft = place(Vec3(), 1.0f);
        craft->add<TestMobile>();
        driver = place(Vec3(), 1.0f);
        gunner = place(Vec3(), 1.0f);
        for (FireEntry* p : {driver, gunner})
        {
            // The link goes both ways: each place names its primary, and the primary lists the
            // places. Both sides must be set for the places to be rated as one vehicle.
            p->primary = handleOf(craft);
            // The information type selects the row of place factors; a test further down removes
            // it to reach the ground row.
            p->setType(ITNaval, true);
        }
        craft->secondaries = {handleOf(driver), handleOf(gunner)};
        bot.vehicle = handleOf(driver);
    }
    // These point into the fixture's filed entries, so they become invalid if the list is cleared.
    FireEntry* craft;
    FireEntry* driver;
    FireEntry* gunner;
};

TEST_F(PlaceChangeTest, ALandingCraftTiltedInDeepWaterBailsOut)
{
    // Ground at -10 and water at 0 make the water ten deep.
    world.ground = -10.0f;
    world.water = 0.0f;
    craft->up = Vec3(0.0f, 0.70f, 0.714f);
    BBChangeLandingCraft change(5, 0, &builder, nullptr, nullptr, BotCount);
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 4.0f);
    // Bailing out has no target place: the score is a flat 4.0, and the target is none.
    EXPECT_EQ(change.getTarget(&bot), NoAiHandle);
    EXPECT_FALSE(builder.sameVehicle);
    EXPECT_EQ(builder.calls, 1);
    EXPECT_EQ(bot.inputResets, 1);
    // Upright it does not: the primary's 1.0 beats the driver's 0.5 and the bot moves there.
    craft->up = Vec3(0.0f, 1.0f, 0.0f);
    EXPECT_GT(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.place, handleOf(craft));
    // The craft is the primary of the driver place, so moving there counts as a change within one
    // vehicle.
    EXPECT_TRUE(builder.sameVehicle);
}

// A physical component that touches the ground.
class GroundedPhysical final : public AiPhysicalComponentBase
{
public:
    explicit GroundedPhysical(AiUnitEntry* e) : AiPhysicalComponentBase(e) {}
    void update(f32) override {}
    f32 getBoundingRadius() override { return 1.0f; }
    bool hasGroundContact() override { return grounded; }
    bool grounded = true;
};

TEST_F(PlaceChangeTest, ALandingCraftAtRestInALandingZoneBailsOut)
{
    LandingZoneManager& zones = LandingZoneManager::create();
    zones.clearZones();
    // The zone reaches from -10 to 10 on both axes, so the origin is inside and the case at x = 20
    // is outside.
    ASSERT_NE(zones.createLandingZone("Beach", Pos2(-10, -10), Pos2(10, 10), LZZMax), nullptr);
    craft->add<GroundedPhysical>();
    FireEntry* soldier = place(Vec3(), 0.0f, false, CSTInfantry);
    // Number 0 makes map 0 the one that decides whether the soldier could stand where he gets out.
    soldier->add<TestMobile>()->vehicleNumber = 0;
    bot.soldier = handleOf(soldier);
    BBChangeLandingCraft change(5, 0, &builder, nullptr, nullptr, BotCount);
    struct Case
    {
        const char* name;
        bool grounded;
        f32 speed;
        Vec3 at;
        bool soldierMapInvalid;
        bool bails;
    };
    // The first case meets all conditions, and each further one breaks exactly one of them, so a
    // failure points at its condition.
    const Case cases[] = {
        {"at rest in the zone", true, 0.0f, {0, 0, 0}, false, true},
        {"afloat", false, 0.0f, {0, 0, 0}, false, false},
        {"moving at 2", true, 2.0f, {0, 0, 0}, false, false},
        {"outside the zone", true, 0.0f, {20, 0, 0}, false, false},
        {"where the soldier cannot stand", true, 0.0f, {0, 0, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        craft->get<GroundedPhysical>()->grounded = c.grounded;
        craft->get<TestMobile>()->velocity = Vec3(c.speed, 0.0f, 0.0f);
        // Craft and places move together, as parts of one vehicle, so the result does not depend
        // on whose position is read.
        craft->position = driver->position = gunner->position = c.at;
        maps.invalid.clear();
        if (c.soldierMapInvalid) maps.invalid.insert({0, c.at.x});
        builder.calls = 0;
        bot.inputResets = 0;
        const f32 score = change.think(&bot, true, 1.0f);
        // Score, separate vehicle and one input reset are checked together, because an ordinary
        // change of place could match one of them alone.
        EXPECT_EQ(score == 4.0f && !builder.sameVehicle && bot.inputResets == 1, c.bails);
        if (c.bails)
        {
            EXPECT_EQ(change.getTarget(&bot), NoAiHandle);
        }
    }
    zones.clearZones();
}

TEST_F(PlaceChangeTest, ALandingCraftWithoutInformationTypeTakesTheGroundFactors)
{
    // The type is taken from both places, so neither can still select the naval row.
    driver->setType(ITNaval, false);
    gunner->setType(ITNaval, false);
    BBChangeLandingCraft change(5, 0, &builder, nullptr, nullptr, BotCount);
    // Ground row: own 0.25, primary 1.0, other 0.25; the primary wins with 1.0 against 0.25.
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 4.0f * riseCurveLookup(0.5f * 1.0f / 0.25f));
    // With equal temperatures only the factors decide, and 1.0 for the primary beats 0.25 for the
    // two other places.
    EXPECT_EQ(builder.place, handleOf(craft));
}

TEST_F(PlaceChangeTest, TeleportStaysInTheAssignedBestPlaceAndKeepsTheFirstOfEqualPlaces)
{
    // The bot holds the primary; the places rate equal after factors: the first (own) stays.
    bot.vehicle = handleOf(craft);
    bot.assigned = bot.vehicle;
    BBChangeTeleport change(5, 0, &builder, nullptr, nullptr, BotCount);
    // The assigned place scores a flat 6.0 although the bot already sits in it. The builder is
    // told the place while the behaviour's own target stays none, as there is nowhere to go.
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 6.0f);
    EXPECT_EQ(builder.place, bot.vehicle);
    EXPECT_FALSE(builder.sameVehicle);
    EXPECT_EQ(change.getTarget(&bot), NoAiHandle);
    // Without the assignment, with no demands (shares 0.5 each) and no link value: it stays
    // quietly.
    bot.assigned = NoAiHandle;
    // Switched on first, so that the check after think shows the behaviour turning it off.
    builder.enable(&bot);
    EXPECT_EQ(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&bot));
    // A link value with a fire share below 0.05 keeps the place with 2.0.
    bot.link = 1;
    // Movement is the only demand, which pushes the fire share below 0.05.
    bot.moveDemand = 1.0f;
    EXPECT_FLOAT_EQ(change.think(&bot, true, 1.0f), 2.0f);
    // Two secondaries rating equal: the first met is taken.
    bot.link = 0;
    bot.vehicle = handleOf(driver);
    // A low temperature makes the bot's own place lose. Craft and gunner stay equal, and the craft
    // is taken because it is met first.
    driver->basicTemp = 0.1f;
    EXPECT_GT(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.place, handleOf(craft));
    // With the craft at zero the gunner place is the best one left.
    craft->basicTemp = 0.0f;
    EXPECT_GT(change.think(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(builder.place, handleOf(gunner));
}

// ---- BBMedicAssist

class MedicTest : public SupportFixture
{
protected:
    MedicTest()
    {
        medkit.weaponTemplate.healing = true;
        // The tool heals infantry only, which is why a patient of an armour type finds no healer.
        medkit.weaponTemplate.setStrength(CSTInfantry, 1);
        medkit.weapon.setMagazines({10});
        medic = onFoot();
        // The order matters: the rifle is weapon 0 and the medkit 1, the number the builder is
        // expected to receive.
        medic->add<TestArmament>()->weapons = {rifle.get(), &medkit.weapon};
    }
    // Adds the entry to the world's list of friends, which supplies the candidates, so the order
    // of calls is the order in which they are met. The soldier flag and the strength type are
    // independent: a non-soldier of infantry type can still be healed.
    FireEntry* patient(const Vec3& at, f32 health, bool soldier = true, CombatStrengthType type = CSTInfantry)
    {
        FireEntry* p = place(at, 1.0f, false, type);
        p->get<TestPhysical>()->health = health;
        p->setType(ITSoldier, soldier);
        world.friends.push_back(handleOf(p));
        return p;
    }
    Gun rifle{1, 100.0f, 10};
    plantest::TestWeapon medkit;
    FireEntry* medic;
};

TEST_F(MedicTest, AcceptsOnlyObjectsWithAHealingWeapon)
{
    BBMedicAssist assist(6, 0, &builder, nullptr, nullptr, BotCount);
    EXPECT_TRUE(assist.acceptsObject(medic));
    // The empty slot must be passed over without being read.
    medic->get<TestArmament>()->weapons = {rifle.get(), nullptr};
    EXPECT_FALSE(assist.acceptsObject(medic));
    medic->drop(AiPlugInType::Armament);
    EXPECT_FALSE(assist.acceptsObject(medic));
}

TEST_F(MedicTest, TargetsTheWoundedTeammateWithTheHealingTool)
{
    world.friends.push_back(bot.vehicle); // the query lists the medic himself too
    FireEntry* wounded = patient(Vec3(3, 0, 0), 0.5f);
    // This one and the next two lie nearer than the wounded man at distance 3, so nearness alone
    // would pick wrongly. Here 0.95 is too healthy to need help, and the next has no health left.
    patient(Vec3(2, 0, 0), 0.95f);
    patient(Vec3(2, 0, 0), 0.0f);
    patient(Vec3(1, 0, 0), 0.3f, false, CSTHeavyArmour); // no healer for armour
    BBMedicAssist assist(6, 0, &builder, nullptr, nullptr, BotCount);
    // The value falls with distance: one over the curve at 0.5 times the distance of 3.
    const f32 value = 1.0f / (sigmoidCurveLookup(0.5f) * 3.0f);
    EXPECT_FLOAT_EQ(assist.think(&bot, true, 1.0f), riseCurveLookup(value) * 4.0f);
    EXPECT_EQ(builder.place, handleOf(wounded));
    EXPECT_EQ(builder.weapon, 1);
    EXPECT_EQ(assist.getPatient(&bot), handleOf(wounded));
    // The cheap path keeps the score while the builder is active.
    EXPECT_FLOAT_EQ(assist.think(&bot, false, 1.0f), riseCurveLookup(value) * 4.0f);
}

TEST_F(MedicTest, EqualValuesKeepTheFirstAndTheRadioCallsPreferSoldiersOrVehicles)
{
    FireEntry* soldier = patient(Vec3(2, 0, 0), 0.5f);
    // Same health and same distance as the soldier, on the opposite side, so the values are equal
    // and only order or radio calls can decide.
    FireEntry* vehicle = patient(Vec3(-2, 0, 0), 0.5f, false);
    BBMedicAssist assist(6, 0, &builder, nullptr, nullptr, BotCount);
    assist.think(&bot, true, 1.0f);
    EXPECT_EQ(builder.place, handleOf(soldier)) << "the first of equal values";
    // Created only now, so the first think ran without any radio calls. It is not passed to the
    // behaviour, which has to find it by itself.
    AIRadio radio(BotCount);
    struct Case
    {
        f32 medic, repairs;
        const FireEntry* chosen;
    };
    // The stronger call wins: 0.6 against 0.5 picks the soldier. The last case has both calls
    // active, so the medic call merely being present is not enough.
    for (const Case& c : {Case{0.0f, 0.5f, vehicle}, Case{0.6f, 0.5f, soldier}, Case{0.2f, 0.3f, vehicle}})
    {
        radio.setMessageValue(kv::game::RMLocalMedic, bot.index, c.medic);
        radio.setMessageValue(kv::game::RMLocalNeedRepairs, bot.index, c.repairs);
        assist.think(&bot, true, 1.0f);
        EXPECT_EQ(builder.place, handleOf(c.chosen)) << c.medic << " " << c.repairs;
    }
}

TEST_F(MedicTest, WithoutCandidatesTheTargetIsNone)
{
    medkit.weapon.setMagazines({-1}); // unlimited rounds heal nobody
    // Wounded and near enough to be chosen with a usable tool, so only the magazine rules him out.
    patient(Vec3(2, 0, 0), 0.5f);
    BBMedicAssist assist(6, 0, &builder, nullptr, nullptr, BotCount);
    // Without a candidate the value is 0, but the score still passes through the curve and is
    // scaled by the weight of 2.0 and by 4.
    EXPECT_FLOAT_EQ(assist.think(&bot, true, 2.0f), riseCurveLookup(0.0f) * 2.0f * 4.0f);
    EXPECT_EQ(builder.place, AiHandle(0));
    EXPECT_EQ(builder.weapon, -1);
    // Finding nobody is still reported to the builder, with no patient and weapon -1, unlike the
    // change behaviour, which leaves its builder uncalled when the bot stays.
    EXPECT_EQ(builder.calls, 1);
}
} // namespace supporttest
