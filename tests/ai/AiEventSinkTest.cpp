// The AI's event sink: shots and shot lines warn the enemy bots near them, and the strength
// sums of the bot that fired.
#include "AiTestSupport.h"
#include "FakeBots.h"

#include "ai/AIEventSink.h"
#include "ai/AILifecycle.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiUnit.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/IAISettings.h"
#include "game/KVPlayer.h"
#include "world/CompositeObject.h"
#include "world/SimpleObject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// A projectile the player fired, without a template.
class Shot final : public world::SimpleObject
{
public:
    Shot(i32 playerId, const Vec3& at) : SimpleObject(nullptr), playerId(playerId) { setAbsolutePosition(at); }
    i32 getFiringPlayerId() override { return playerId; }

private:
    // Private, so a Shot can be neither placed on the stack nor deleted directly; the tests end
    // its life with release().
    ~Shot() override = default;
    i32 playerId;
};

// A shooter of team 1 at the origin (a unit with a unit part, seen by both sides), and bots
// placed around it, with the AI and its event sink running.
class AiEventSinkTest : public aitest::AiFixture
{
protected:
    // The sides are set to 2 before initAI, and the rest of the fixture works with sides 1 and 2.
    // The vehicle goes through place() like the bots' objects, so it ends up in objects and is
    // released with them.
    AiEventSinkTest()
    {
        getAISettingsSetup()->setNSides(2);
        initAI(0);
        // Published over the AI main object's bot manager while the test runs.
        managerOwned = std::make_unique<aitest::FakeBotManager>();
        soldier.addPlugIn(new UnitPlugIn);
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, "Shooter", -1);
        KVPlayer::from(p)->setTeam(1);
        shooter = p;
        // A player controls a vehicle with a camera.
        auto* body = new worldtest::FakeVehicle;
        body->getCameras().push_back(nullptr);
        shooterUnit = place(Vec3(), 1, body);
        shooter->setVehicle(body, 0);
    }
    // Tears down from the users to the used. The shooter leaves his vehicle before that object is
    // released, and the manager goes before the bots because it holds raw pointers to them.
    ~AiEventSinkTest() override
    {
        shooter->setVehicle(nullptr, -1);
        managerOwned.reset();
        bots.clear();
        for (world::PlayerObject* o : objects) o->release();
    }
    AiUnit* place(const Vec3& p, i32 side, world::PlayerObject* o = nullptr)
    {
        if (!o) o = makeObject();
        objects.push_back(o);
        o->setAbsolutePosition(p);
        AiUnit* unit = AiUnitFactory::create(&soldier, 0, o);
        o->setComponent(world::ComponentId::AiUnitPart, unit);
        // The object has the unit as its component by now, so the reference from create() is given
        // back here.
        unit->release();
        unit->initialize();
        unit->setSide(side);
        // Asks for the entry of both sides, so that each has a view of the unit from the start. A
        // test that needs a side without one removes it again.
        for (i32 s = 1; s <= 2; ++s) unit->getEntry(s);
        return unit;
    }
    // A bot of the side whose vehicle stands at p.
    aitest::FakeBot& bot(const Vec3& p, u32 side)
    {
        AiUnit* unit = place(p, i32(side));
        // Both numbers come from the size before the push: the first bot gets 0 and 100, the
        // second 1 and 101. Each bot has its own allocation, so the returned reference and the
        // manager's raw pointers survive growth of the vector.
        bots.push_back(std::make_unique<aitest::FakeBot>(u32(bots.size()), side, i32(100 + bots.size())));
        bots.back()->vehicle = unit->getEntryHandle(i32(side));
        manager().bots.push_back(bots.back().get());
        // Lets the manager find a bot by its unit. Tests write this map again for shooterUnit when
        // the shooter himself has to be a bot.
        manager().byObject[unit] = bots.back().get();
        return *bots.back();
    }

    // Dereferences the cast's result unchecked, so the AI must be running with an AIEventSink
    // installed.
    static AIEventSink& sink() { return *dynamic_cast<AIEventSink*>(aiEventSink()); }

    AITemplate soldier{"soldier"};
    std::vector<world::PlayerObject*> objects;
    IPlayer* shooter = nullptr;
    AiUnit* shooterUnit = nullptr;
    std::unique_ptr<aitest::FakeBotManager> managerOwned;
    aitest::FakeBotManager& manager() { return *managerOwned; }
    std::vector<std::unique_ptr<aitest::FakeBot>> bots;
};

// The distance is taken to the segment with its ends, and the limit is exclusive. A bot 9.9 m
// beside the line or 9.9 m past its end (x = 109.9) is warned, one at exactly 10 m is not, and one
// 9 m behind the start is.
TEST_F(AiEventSinkTest, ShotLinesWarnEnemyBotsWithinTenMetresOfTheSegment)
{
    ASSERT_NE(aiEventSink(), nullptr);
    struct Case
    {
        Vec3 position;
        u32 side;
        size_t events;
    };
    // The shot goes from the origin to (100, 0, 0).
    const Case cases[] = {
        {{50, 0, 9.9f}, 2, 1}, {{50, 0, 10.0f}, 2, 0}, {{109.9f, 0, 0}, 2, 1},
        {{110, 0, 0}, 2, 0},   {{50, 30, 0}, 1, 0},    {{-9, 0, 0}, 2, 1},
    };
    // Bots are made in the order of the cases, so bots[i] belongs to cases[i] in the checks below.
    for (const Case& c : cases) bot(c.position, c.side);
    const Vec3 impact(100, 0, 0);
    aiEventSink()->notifyShotLine(shooter, shooterUnit, &impact, 5);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(::testing::Message() << cases[i].position.x << " " << cases[i].position.z);
        ASSERT_EQ(bots[i]->events.size(), cases[i].events);
        // Without an event there is no events[0] to look at.
        if (cases[i].events == 0) continue;
        EXPECT_EQ(bots[i]->events[0].second, AIEventSink::NoVictimKey);
        EXPECT_FALSE(bots[i]->events[0].first->isHeavy());
        EXPECT_EQ(bots[i]->events[0].first->secondPosition, impact);
    }
}

// The range is measured from the shooter and not from the muzzle: the bot at z = -49.9 is more
// than 50 m from the muzzle at z = 1, yet it is warned. Exactly 50 m is out of range, and a bot of
// the shooter's own side hears nothing at 10 m.
TEST_F(AiEventSinkTest, AFiredShotWarnsEveryEnemyBotWithinFiftyMetresAndStampsTheShooter)
{
    struct Case
    {
        Vec3 position;
        u32 side;
        size_t events;
    };
    const Case cases[] = {
        {{49.9f, 0, 0}, 2, 1}, {{0, 0, -49.9f}, 2, 1}, {{-30, 0, 39.8f}, 2, 1}, {{0, 49.9f, 0}, 2, 1},
        {{50, 0, 0}, 2, 0},    {{10, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) bot(c.position, c.side);
    aitest::FakeBot& own = bot(Vec3(), 1);
    // Makes this bot the one that fired. It was added after the cases, so the loop over them does
    // not reach it.
    manager().byObject[shooterUnit] = &own;
    const Vec3 muzzle(0, 1, 1);
    sink().shotFiredBy(shooterUnit, 1, muzzle);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bots[i]->events.size(), cases[i].events) << i;
    // One shot gives one stamp, however many bots it warned.
    EXPECT_EQ(own.stamps, 1u);

    own.disabled = true;
    sink().shotFiredBy(shooterUnit, 1, muzzle);
    EXPECT_EQ(own.stamps, 1u) << "a disabled bot does not count";
}

TEST_F(AiEventSinkTest, AHitGivesTheVictimAHeavyAndALightEventAndCountsForTheShooter)
{
    aitest::FakeBot& victim = bot(Vec3(50, 0, 2), 2);
    // Has to be read before the next bot() call, which appends another object.
    world::PlayerObject* victimObject = objects.back();
    aitest::FakeBot& bystander = bot(Vec3(50, 0, 30), 2);
    aitest::FakeBot& own = bot(Vec3(0, 0, -5), 1);
    manager().byObject[shooterUnit] = &own;
    // The shooter's bot keeps its known entries under the handles of its own side, so the victim
    // is looked up as side 1 sees it. The entry is put there beforehand to give the hit a record
    // to count in.
    const AiHandle victimSeen = AiUnit::of(victimObject)->getEntryHandle(1);
    own.known[victimSeen] = KnownEntry{};

    const Vec3 impact(50, 1, 2);
    // The shot tells who fired it through the player's id alone; the sink has to get from there to
    // the shooter's unit.
    Shot* shot = new Shot(shooter->getPlayerId(), impact);
    sink().onProjectileHit(shot, victimObject);
    // The order matters: the heavy event of the hit comes first, then the light one of the shot
    // line, which ends 1 m above the victim.
    ASSERT_EQ(victim.events.size(), 2u);
    const DangerEvent& heavy = *victim.events[0].first;
    EXPECT_TRUE(heavy.isHeavy());
    EXPECT_EQ(victim.events[0].second, shooterUnit->getEntryHandle(2)) << "keyed by the shooter as side 2 sees him";
    EXPECT_EQ(heavy.position, Vec3()) << "from the shooter";
    EXPECT_EQ(heavy.secondPosition, impact);
    EXPECT_FALSE(victim.events[1].first->isHeavy()) << "then the shot line passes it";
    EXPECT_EQ(victim.events[1].second, AIEventSink::NoVictimKey);
    EXPECT_TRUE(bystander.events.empty()) << "30 m off the line";
    EXPECT_EQ(own.known[victimSeen].hitCount, 1u);

    // A projectile that ends without hitting anything only warns along its line.
    victim.events.clear();
    // The same shot at the same place, but with no victim: the heavy event and the count are
    // missing, and the hit count stays at 1 from before.
    sink().onProjectileDetonated(shot);
    ASSERT_EQ(victim.events.size(), 1u);
    EXPECT_FALSE(victim.events[0].first->isHeavy());
    EXPECT_EQ(own.known[victimSeen].hitCount, 1u);
    shot->release();
}

// A side with no view of the shooter yet (none of its bots has seen him) is warned all the
// same, and the shot gives the side its view of him.
TEST_F(AiEventSinkTest, AShooterTheBotsSideHasNoViewOfStillWarnsItAndBecomesKnownToTheSide)
{
    aitest::FakeBot& victim = bot(Vec3(30, 0, 2), 2);
    world::PlayerObject* victimObject = objects.back();
    const Vec3 impact(30, 1, 2);
    Shot* shot = new Shot(shooter->getPlayerId(), impact);
    struct Case
    {
        const char* name;
        std::function<void()> shoot;
        size_t events;
    };
    // The counts follow from the way each shot is reported: a hit brings a heavy event and the
    // line's light one, the other two bring one event each.
    const Case cases[] = {
        {"a hit", [&] { sink().onProjectileHit(shot, victimObject); }, 2},
        {"a shot line", [&] { sink().notifyShotLine(shooter, shooterUnit, &impact, 5); }, 1},
        {"a shot within 50 m", [&] { sink().shotFiredBy(shooterUnit, 1, Vec3(0, 1, 0)); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Needed in every round, because the shot of the round before gave side 2 its view back.
        shooterUnit->removeEntry(2);
        // Proves that the round starts without a view; otherwise the last check could pass on an
        // old entry.
        ASSERT_EQ(lookupAiHandle(shooterUnit->getEntryHandle(2)), nullptr);
        victim.events.clear();
        c.shoot();
        EXPECT_EQ(victim.events.size(), c.events);
        EXPECT_NE(lookupAiHandle(shooterUnit->getEntryHandle(2)), nullptr);
    }
    shot->release();
}

TEST(AiEventSinkStrength, FiredStrengthSumsTheTypesTheWeaponCanHurt)
{
    WeaponTemplate weapon(6);
    // Powers of two make each sum show exactly which types went into it.
    for (i32 t = 0; t < 6; ++t) weapon.setStrength(t, 1 << t); // 1, 2, 4, 8, 16, 32
    struct Case
    {
        i32 type;
        f32 expected;
    };
    const Case cases[] = {{0, 1 + 2 + 4 + 8}, {2, 4 + 8}, {3, 8}, {4, 16}, {5, 4 + 8 + 32}, {6, 0}, {-1, 0}};
    // Types 0 to 3 count from the asked type up to 3, so type 2 gives 4 + 8 = 12. Type 4 counts
    // alone, type 5 adds types 2 and 3 to its own (44), and a type outside the table gives 0.
    for (const Case& c : cases) EXPECT_EQ(AIEventSink::firedStrengthAgainst(weapon, c.type), c.expected) << c.type;
}

TEST(AiEventSinkStrength, AKillNeverLiftsTheKillStrengthAboveTheFiredStrength)
{
    KnownEntry entry;
    entry.firedStrength[2] = 10.0f;
    AIEventSink::creditKill(entry, 2, 6.0f);
    EXPECT_EQ(entry.killStrength[2], 6.0f);
    // 6 + 4 just reaches the fired strength of 10; the 0.5 after it would make 10.5 and is cut
    // off.
    AIEventSink::creditKill(entry, 2, 4.0f);
    EXPECT_EQ(entry.killStrength[2], 10.0f) << "up to the fired strength";
    AIEventSink::creditKill(entry, 2, 0.5f);
    EXPECT_EQ(entry.killStrength[2], 10.0f);
    // Indices outside the table must be ignored, not clamped to slot 0, which the next check finds
    // untouched.
    for (i32 index : {-1, 8, 40}) AIEventSink::creditKill(entry, index, 1.0f);
    EXPECT_EQ(entry.killStrength[0], 0.0f);
}
} // namespace
