// The "InfoWrapper" entry: a target wrapper's shots at a bot below full detail are settled by
// chance (hit or miss, damage, warnings, impacts, the shot reports), every other wrapper just
// runs its statement.
#include "AiGeometryTestSupport.h"
#include "FakeBots.h"
#include "FakePlayers.h"
#include "PlanTestDoubles.h"
#include "PlanTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/plan/EntryInfoWrapper.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IAISettings.h"
#include "foundation/Random.h"
#include "game/KVPlayer.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plantest;

namespace
{
// Runs EntryInfoWrapper through the interpreter with a shooter, a weapon and a target bot in a
// running AI, and reads back what each run left behind. A firing wrapper either lets real
// projectiles fly or suppresses them and settles one shot with the shared random generator.
// Results of a settled shot land in the shooter's memory, the bot manager's pending damage, the
// target bot's events and the impact queue. Tests count the draws with DrawCounter or replay them,
// so a change in the number or order of draws changes what they expect, and the fixture puts the
// generator's state back at the end.
constexpr AiHandle MissingTarget = 0x7FFF0003u;
using vesk::tyr3::io::c_PIFire;

// A bot with a level of detail.
struct DetailBot final : aitest::FakeBot
{
    using FakeBot::FakeBot;
    // The target's level picks the path: at BLLFull real projectiles fly, at BLLMedium the shot is
    // settled by chance.
    u32 getControlMode() const override { return lod; }
    u32 lod = BLLMedium;
};

// Steps of the shared generator since the mark.
struct DrawCounter
{
    // Read when the counter is created, so a test that seeds the generator has to do so first; a
    // later seed would break the replay.
    i32 mark = globalRandomGenerator.getState();
    // Steps a private copy forward from the mark until it reaches the shared generator's state, so
    // counting takes no draws from the shared one.
    int since() const
    {
        RandomGenerator replay(mark);
        for (int n = 0; n < 100000; ++n)
        {
            // Compared before stepping, so a run without draws gives 0.
            if (replay.getState() == globalRandomGenerator.getState()) return n;
            replay.next();
        }
        // The state was not reached within the limit; -1 matches none of the expected counts.
        return -1;
    }
};

// A shooter bot of side 1 at the origin, a target of side 2 straight ahead, both with
// physical and unit parts, over flat ground in a running AI; the target's bot is listed with
// the bot manager. The shooter's weapon fires at strength 10 against infantry.
class SettledFireTest : public aitest::AiGeometryFixture
{
public:
    using AiGeometryFixture::attach;
    using AiGeometryFixture::object;

    SettledFireTest()
    {
        // The naval template gets its physical part separately below. Neither it nor naked gets a
        // unit part, which gives the tests a shooter and targets without one.
        for (AITemplate* t : {&soldier, &plane, &naked})
            t->addPlugIn(new PhysicalPlugIn);
        soldier.addPlugIn(new UnitPlugIn);
        plane.addPlugIn(new UnitPlugIn);
        plane.informationTypes = 1u << ITAir;
        naval.addPlugIn(new PhysicalPlugIn);
        naval.informationTypes = 1u << ITNaval;
        // Toughness 100, not learned from the test objects.
        for (AITemplate* t : {&soldier, &naked, &naval})
        {
            auto* physical = static_cast<PhysicalPlugIn*>(t->getPlugIn(AiPlugInType::Physical));
            physical->armourValue = 100.0f;
            // Marked before the first attach call in this constructor, so the toughness set above
            // is the one in force when objects of the template appear.
            physical->physicalLearned = true;
        }

        // Has to be the same input that the bot holds down further below; a weapon tied to no
        // input settles nothing.
        weapon.weaponTemplate.weaponFire = PlayerInputMap(c_PIFire);
        weapon.weaponTemplate.setStrength(CSTInfantry, 10);
        weapon.weaponTemplate.projectileMaterial = 7;
        weapon.weapon.ready = true;

        shooterVehicle->getCameras().push_back(nullptr);
        shooterVehicle->setAbsolutePosition(Vec3(0.0f, 1.0f, 0.0f));
        shooterUnit = attach(soldier, shooterVehicle, 1);
        shooterUnit->getEntry(2);
        bot.vehicle = arm(shooterUnit);
        bot.interpreter = &interpreter;
        bot.getInputs().values[c_PIFire] = 1.0f;
        interpreter.addEntry(BLLMedium, &entry);
        interpreter.addEntry(BLLMedium, &moveTo);
        interpreter.addEntry(BLLFull, &entry);
        interpreter.addEntry(BLLFull, &moveTo);
        bot.lod = BLLMedium;

        placeTarget(soldier, Vec3(0.0f, 1.0f, 30.0f));
        // Works off impacts queued during setup, because a test compares the queue's length with
        // an absolute number.
        getAIMain()->processImpacts(1.0e9);
    }
    ~SettledFireTest() override
    {
        // A player exists only in tests that asked for one. It leaves the vehicle before the
        // fixture's reference goes.
        if (player) kv::game::KVPlayer::from(player)->setVehicle(nullptr, -1);
        shooterVehicle->release();
        // The generator is shared by the whole process, so a seed set in one test would otherwise
        // reach the tests after it.
        globalRandomGenerator.setState(savedState);
    }

    // Files an armament with the weapon at slot 0 in the unit's side-1 entry; its handle.
    AiHandle arm(AiUnit* unit, i32 slot = 0)
    {
        AiUnitEntry* e = lookupAiHandle(unit->getEntryHandle(1));
        armament = new FakeArmament(e);
        // Large enough for the requested slot: slot 9 needs at least ten places. The other slots
        // stay null.
        armament->weapons.resize(size_t(std::max(slot + 1, FakeArmament::SlotCount)), nullptr);
        // The armaments made here share this one weapon double, so a change to it shows whichever
        // unit is firing.
        armament->weapons[size_t(slot)] = &weapon.weapon;
        armament->selected = slot;
        EXPECT_TRUE(e->addComponent(armament));
        return unit->getEntryHandle(1);
    }
    // A new target of the template at p, driven by the target bot and remembered by the shooter.
    void placeTarget(AITemplate& t, const Vec3& p)
    {
        targetUnit = attach(t, object(p), 2);
        targetHandle = targetUnit->getEntryHandle(2);
        targetBot.vehicle = targetHandle;
        // The target bot is reused: its entry in the map is what makes the new object count as
        // driven by a bot. The shooter's memory starts afresh with zero counts, but pending damage
        // and events from earlier targets stay and have to be cleared by the test.
        manager->byObject[targetUnit] = &targetBot;
        bot.memory = KnownEntry();
        bot.memory.handle = targetHandle;
    }
    // The shooter's player of team 1 sits in the shooter's object, so the shots are heard.
    void giveShooterAPlayer()
    {
        player = players().createPlayer(kv::game::KVPlayer::ClassId, "Shooter", -1);
        kv::game::KVPlayer::from(player)->setTeam(1);
        kv::game::KVPlayer::from(player)->setVehicle(shooterVehicle, -1);
        // A failed ASSERT leaves only this function; the test would go on with no body set for the
        // bot.
        ASSERT_EQ(player->getVehicle(), shooterVehicle);
        body.setPlayer(player);
        bot.body = &body;
    }
    PlanFixture::Result run(BAPStatement* root)
    {
        // Start values for a statement that reports nothing: it succeeds and is still running. A
        // test can therefore tell a failure or an end that was really reported.
        bool ok = true, finished = false;
        const bool handled = interpreter.execute(root, &bot, &ok, &finished);
        return {handled, ok, finished};
    }
    std::unique_ptr<BAPInfoWrapper> fireAt(AiHandle target)
    {
        // With finishEvery at 0 the wrapped action does not finish, so one wrapper can be run
        // again and again, one shot per run.
        return std::unique_ptr<BAPInfoWrapper>(
            new BAPInfoWrapperTarget(target, false, 0, -1, new TestAction(&log, 5, {.finishEvery = 0}), 1));
    }
    f32 pendingDamage() const
    {
        // Uses find, so asking does not create an entry; a bot without one has taken no damage.
        auto it = manager->pendingDamage.find(i32(targetBot.index));
        return it == manager->pendingDamage.end() ? 0.0f : it->second;
    }
    size_t impacts() const { return getAIMain()->getQueuedImpactCount(); }

    // Initialised before the constructor body and before a test sets its seed, so it holds the
    // state to return to.
    i32 savedState = globalRandomGenerator.getState();
    std::unique_ptr<aitest::FakeBotManager> manager = std::make_unique<aitest::FakeBotManager>();
    AITemplate soldier{"soldier"}, plane{"plane"}, naked{"post"}, naval{"boat"};
    TestWeapon weapon;
    FakeArmament* armament = nullptr;
    worldtest::FakeVehicle* shooterVehicle = new worldtest::FakeVehicle;
    AiUnit* shooterUnit = nullptr;
    AiUnit* targetUnit = nullptr;
    AiHandle targetHandle = NoAiHandle;
    PlanBot bot;
    DetailBot targetBot{3, 2, 103};
    IPlayer* player = nullptr;
    AiObjectHandle body;
    RunLog log;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    EntryInfoWrapper entry;
    // Counts its runs in the log, which is how tests see whether the wrapped statement ran.
    TestEntry moveTo{BAPSTMoveTo, &log};
};

TEST_F(SettledFireTest, AVanishedTargetFailsTheWrapperAtOnceThroughTheEntryButNotThroughItsOwnExecute)
{
    // The failure is reported as an end as well, so the plan does not stay on a target that no
    // longer exists.
    auto wrapper = fireAt(MissingTarget);
    const auto r = run(wrapper.get());
    EXPECT_TRUE(r.handled);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(log.entryRuns, 0) << "the wrapped statement does not run";

    // Calling execute on the wrapper goes past the entry and its check of the target, so both
    // values keep their start state.
    bool ok = true, finished = false;
    wrapper->execute(&bot, &ok, &finished);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(finished);
    EXPECT_EQ(log.entryRuns, 1) << "its own execute runs the plan as usual";
    EXPECT_EQ(entry.getStatementType(), BAPSTInfoWrapper);

    // Other kinds only run their statement.
    std::unique_ptr<BAPStatement> idle(new BAPInfoWrapperIdle(Vec3(), new TestAction(&log, 6, {.finishEvery = 1}), 1));
    // This wrapper has no target to settle shots against. Its action finishes on the first run,
    // and the count rises from 1 to 2.
    const auto other = run(idle.get());
    EXPECT_TRUE(other.ok);
    EXPECT_TRUE(other.finished);
    EXPECT_EQ(log.entryRuns, 2);
}

TEST_F(SettledFireTest, RealProjectilesFlyAtNonBotsFullDetailBotsAndFromTheAir)
{
    struct Case
    {
        const char* name;
        std::function<void(SettledFireTest&)> setup;
    };
    // The airborne case has to stay last: it replaces the bot's vehicle, which the loop does not
    // restore. The changes of the other two cases are undone by placeTarget and the reset of the
    // level.
    const Case cases[] = {
        {"a target no bot drives", [](SettledFireTest& t) { t.manager->byObject.clear(); }},
        {"a full-detail target bot", [](SettledFireTest& t) { t.targetBot.lod = BLLFull; }},
        {"an airborne shooter",
         [](SettledFireTest& t) { t.bot.vehicle = t.arm(t.attach(t.plane, t.object(Vec3(0.0f, 50.0f, 0.0f)), 1)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        placeTarget(soldier, Vec3(0.0f, 1.0f, 30.0f));
        targetBot.lod = BLLMedium;
        c.setup(*this);
        // Set to true beforehand, so a false afterwards shows that the entry switched real
        // projectiles back on.
        weapon.weapon.projectilesSuppressed = true;
        auto wrapper = fireAt(targetHandle);
        const DrawCounter draws;
        const int ranBefore = log.entryRuns;
        run(wrapper.get());
        EXPECT_EQ(log.entryRuns, ranBefore + 1);
        EXPECT_FALSE(weapon.weapon.projectilesSuppressed);
        // No draw and no counted shot: the outcome is left to the real projectiles.
        EXPECT_EQ(draws.since(), 0);
        EXPECT_EQ(bot.memory.shotCount, 0u);
    }
}

TEST_F(SettledFireTest, NothingIsSettledWhileTheBotDoesNotFireOrLacksAPart)
{
    struct Case
    {
        const char* name;
        std::function<void(SettledFireTest&)> setup;
        // Suppression does not wait for a shot. It is expected wherever the selected weapon can be
        // found, even while it cannot fire; with no selection or no armament there is no weapon to
        // set it on.
        bool suppressed;
    };
    const Case cases[] = {
        {"fire input released", [](SettledFireTest& t) { t.bot.getInputs().values[c_PIFire] = 0.0f; }, true},
        {"fire input not mapped", [](SettledFireTest& t) { t.bot.getInputs().mappedMask &= ~(1ull << c_PIFire); }, true},
        {"weapon not ready", [](SettledFireTest& t) { t.weapon.weapon.ready = false; }, true},
        {"weapon fires no input", [](SettledFireTest& t) { t.weapon.weaponTemplate.weaponFire = PINoInput; }, true},
        {"no weapon selected", [](SettledFireTest& t) { t.armament->selected = -1; }, false},
        {"shooter without a unit part",
         [](SettledFireTest& t) { t.bot.vehicle = t.arm(t.attach(t.naked, t.object(Vec3(0.0f, 1.0f, 0.0f)), 1)); },
         true},
        {"shooter without an armament",
         [](SettledFireTest& t) { t.bot.vehicle = t.attach(t.soldier, t.object(Vec3()), 1)->getEntryHandle(1); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        // Cleared beforehand, so a true afterwards was set during this run.
        weapon.weapon.projectilesSuppressed = false;
        auto wrapper = fireAt(targetHandle);
        const DrawCounter draws;
        const int ranBefore = log.entryRuns;
        const auto r = run(wrapper.get());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(log.entryRuns, ranBefore + 1) << "the wrapped statement ran";
        EXPECT_EQ(weapon.weapon.projectilesSuppressed, c.suppressed);
        EXPECT_EQ(draws.since(), 0);
        EXPECT_EQ(bot.memory.shotCount, 0u);
        EXPECT_TRUE(targetBot.events.empty());
        // Back to a firing shooter for the next case.
        bot.vehicle = shooterUnit->getEntryHandle(1);
        // arm() pointed the member at another unit's armament in one case. It is fetched again
        // from the shooter's own entry, or the selection restored next would go to the wrong one.
        armament = static_cast<FakeArmament*>(
            lookupAiHandle(bot.vehicle)->getComponent(componentSlot(AiPlugInType::Armament)));
        armament->selected = 0;
        bot.getInputs().values[c_PIFire] = 1.0f;
        bot.getInputs().mappedMask = AiBot::controlledMask();
        weapon.weapon.ready = true;
        weapon.weaponTemplate.weaponFire = PlayerInputMap(c_PIFire);
    }
}

TEST_F(SettledFireTest, StrongShotsAtATargetWithoutAUnitPartAlwaysHit)
{
    placeTarget(naked, Vec3(0.0f, 1.0f, 30.0f)); // defence 0.5: p = 1.75 - u
    auto wrapper = fireAt(targetHandle);
    // Seeded before the counter below is created, which takes this state as its mark.
    globalRandomGenerator.setState(99);
    const DrawCounter draws;
    for (int i = 0; i < 20; ++i)
        run(wrapper.get());
    EXPECT_TRUE(weapon.weapon.projectilesSuppressed);
    EXPECT_EQ(draws.since(), 20) << "one draw per hit";
    EXPECT_EQ(bot.memory.shotCount, 20u);
    EXPECT_EQ(bot.memory.hitCount, 20u);
    EXPECT_TRUE(bot.memory.firedAt);
    // Twenty shots at strength 10 add up to 200. As all of them hit, the hit total is the same.
    EXPECT_FLOAT_EQ(bot.memory.firedStrength[0], 200.0f);
    EXPECT_FLOAT_EQ(bot.memory.hitStrength[0], 200.0f);
    // With u below 1, p stays above 0.75, so each hit does more than 2 * 0.75 * 100 = 150 and
    // twenty do more than 3000.
    EXPECT_GT(pendingDamage(), 20 * 2 * 0.75f * 100.0f);
    EXPECT_EQ(manager->lastAttacker[i32(targetBot.index)], i32(bot.getIndex()));
    // One warning per hit. The shooter has no player in this test, so the shots themselves are not
    // heard.
    ASSERT_EQ(targetBot.events.size(), 20u);
    EXPECT_TRUE(targetBot.events[0].first->isHeavy());
    EXPECT_EQ(targetBot.events[0].second, bot.vehicle);
    EXPECT_EQ(targetBot.events[0].first->position, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(targetBot.events[0].first->secondPosition, Vec3(0.0f, 1.0f, 30.0f));
    EXPECT_EQ(impacts(), 20u) << "every hit queues its impact";
}

TEST_F(SettledFireTest, WithoutAMemoryOfTheTargetEveryShotMissesWithTwoDrawsAndNoCount)
{
    const struct
    {
        f32 height;
        size_t impacts;
    } cases[] = {{1.0f, 10}, {12.0f, 0}}; // a miss 3 or more above the ground queues nothing
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        placeTarget(soldier, Vec3(0.0f, c.height, 30.0f));
        // Undoes what placeTarget filled in: the target exists and is driven by a bot, but the
        // shooter does not know of it.
        bot.memory.handle = NoAiHandle;
        getAIMain()->processImpacts(1.0e9);
        const size_t before = impacts();
        auto wrapper = fireAt(targetHandle);
        const DrawCounter draws;
        for (int i = 0; i < 10; ++i)
            run(wrapper.get());
        // Ten shots at two draws each. The draw that would decide between hit and miss is left
        // out, as the miss is already certain.
        EXPECT_EQ(draws.since(), 20);
        EXPECT_EQ(bot.memory.shotCount, 0u);
        EXPECT_EQ(pendingDamage(), 0.0f);
        EXPECT_TRUE(targetBot.events.empty());
        EXPECT_EQ(impacts() - before, c.impacts);
    }
}

TEST_F(SettledFireTest, ALuckyHitCountsButNeverHealsTheTarget)
{
    // Strength 0 against the target's type: p = -u, so only draws above 0.9 hit.
    weapon.weaponTemplate.setStrength(CSTInfantry, 0);
    for (AITemplate* t : {&soldier, &naval})
    {
        SCOPED_TRACE(t->getName());
        placeTarget(*t, Vec3(0.0f, 1.0f, 30.0f));
        // placeTarget resets the shooter's memory but not these, and the second template's totals
        // must not include the first's.
        manager->pendingDamage.clear();
        targetBot.events.clear();
        auto wrapper = fireAt(targetHandle);
        globalRandomGenerator.setState(4242);
        RandomGenerator replay(4242);
        int luckyHits = 0;
        for (int i = 0; i < 60; ++i)
        {
            // Follows the same pattern as a shot: one draw decides, a hit above 0.9 needs no more,
            // and a miss takes two further draws. Equal states at the end show that the entry drew
            // in this pattern.
            if (RandomGenerator::unitDraw(replay.next()) > 0.9f)
                ++luckyHits;
            else
                replay.next(), replay.next();
            run(wrapper.get());
        }
        // Without at least one lucky hit the checks below would prove nothing.
        ASSERT_GT(luckyHits, 0);
        EXPECT_EQ(globalRandomGenerator.getState(), replay.getState());
        EXPECT_EQ(bot.memory.hitCount, u32(luckyHits));
        EXPECT_EQ(targetBot.events.size(), size_t(luckyHits));
        // A negative p would give negative damage, that is, healing. The soldier takes 0 instead,
        // and the naval target takes 1 for each hit.
        EXPECT_EQ(pendingDamage(), t == &naval ? f32(luckyHits) : 0.0f);
    }
}

TEST_F(SettledFireTest, BadStrengthTypesAndHighWeaponIndexesNeverIndexATable)
{
    // One past the last valid type, so a strength table must not be read with it. Shooter and
    // target share this template.
    static_cast<PhysicalPlugIn*>(soldier.getPlugIn(AiPlugInType::Physical))->setStrType(CSTNumberOfTypes);
    // Slot 9 exists in the armament, which arm() enlarges, but has no place in the memory's
    // strength tables.
    bot.vehicle = arm(attach(soldier, object(Vec3(0.0f, 1.0f, 0.0f)), 1), 9);
    placeTarget(soldier, Vec3(0.0f, 1.0f, 30.0f));
    auto wrapper = fireAt(targetHandle);
    for (int i = 0; i < 30; ++i)
        run(wrapper.get());
    EXPECT_EQ(bot.memory.shotCount, 30u);
    // Shots are still counted; only the strength tables keep the values of a fresh entry.
    EXPECT_EQ(bot.memory.firedStrength, KnownEntry().firedStrength) << "weapon 9 has no table entry";
    EXPECT_EQ(bot.memory.hitStrength, KnownEntry().hitStrength);
    EXPECT_EQ(pendingDamage(), 0.0f) << "strength 0 against an unknown type: only lucky hits, no damage";
}

// Recorded once with this seed and checked in: 100 shots of strength 1 at a medium-detail
// soldier bot whose unit part has no strength against infantry (defence 0.5).
TEST_F(SettledFireTest, HundredShotsWithAFixedSeedGiveTheRecordedHitsAndDamage)
{
    giveShooterAPlayer();
    // Besides the map from object to bot, the target has to be in this list for the shots to be
    // heard by it.
    manager->bots = {&targetBot};
    weapon.weaponTemplate.setStrength(CSTInfantry, 1);
    auto wrapper = fireAt(targetHandle);
    // Set after the setup and directly before the counter, so that setup draws cannot shift the
    // recorded sequence.
    globalRandomGenerator.setState(1973272912);
    const DrawCounter draws;
    for (int i = 0; i < 100; ++i)
        run(wrapper.get());
    const u32 hits = bot.memory.hitCount;
    // Valid only for this seed, strength, toughness and order of draws; a change to one of them
    // needs new numbers.
    const struct
    {
        u32 hits;
        f32 damage;
    } recorded = {29u, 275.97662f};
    EXPECT_EQ(hits, recorded.hits);
    EXPECT_NEAR(pendingDamage(), recorded.damage, 1e-2f);
    EXPECT_EQ(bot.memory.shotCount, 100u);
    // A hit takes one draw and a miss three: 29 + 3 * 71 = 242.
    EXPECT_EQ(draws.since(), int(hits + 3 * (100 - hits)));
    // Each settled shot is heard twice by the target's bot (fired within 50, along the line),
    // and each hit warns it once more.
    EXPECT_EQ(targetBot.events.size(), size_t(2 * 100 + hits));
}
} // namespace
