// Plan commands: weapon change, weapon readings, shot counts in the bot's memory, the
// commands a bot keeps for one update, and the finished wrapper.
#include "AiTestSupport.h"
#include "PlanTestDoubles.h"
#include "support/LogCapture.h"

#include "ai/AiObjectHandle.h"
#include "ai/BehaviourSelector.h"
#include "ai/plan/BAPWeaponCommands.h"
#include "ai/plan/LandingZoneOrder.h"

#include "AIBotActionPlan/BAPCommands.h"
#include "AIPlanInterpreter/BAPInterpreter.h"

#include <gtest/gtest.h>

using namespace plantest;
using testsupport::LogCapture;

namespace
{
struct Outcome
{
    bool handled, ok, finished;
};

Outcome run(BAPStatement& s, IBot& bot)
{
    bool ok = true, finished = false;
    const bool handled = s.execute(&bot, &ok, &finished);
    return {handled, ok, finished};
}

// A bot controlling an object with an armament of test weapons.
struct ArmedBot : aitest::AiFixture
{
    ArmedBot()
    {
        armament = new FakeArmament(scope.object);
        scope.object->file(armament);
        armament->weapons[2] = &rifle.weapon;
        armament->weapons[5] = &wildInput.weapon;
        armament->weapons[6] = &negativeInput.weapon;
        bot.vehicle = scope.handle;
    }
    f32 input(io::PlayerInputId id) { return bot.getInputs().values[id]; }

    ObjectScope scope;
    FakeArmament* armament;
    TestWeapon rifle{i32(SelectTwo)};
    TestWeapon wildInput{60};
    TestWeapon negativeInput{-1};
    PlanBot bot;
};

TEST_F(ArmedBot, ChangeWeaponHoldsTheSelectUntilTheWeaponIsCurrentThenReloadsUntilItCanFire)
{
    BAPAChangeWeapon change(&bot, 2, 17);
    EXPECT_EQ(change.getId(), 17);
    EXPECT_EQ(change.getWeapon(), &rifle.weapon);
    EXPECT_EQ(change.getControlMask(), u64(1) << SelectTwo);
    io::PlayerInputSnapshot& in = bot.getInputs();
    in.values[io::c_PIFire] = 1.0f;
    in.values[io::c_PIReload] = 1.0f;
    rifle.weapon.setMagazines({0, 30});

    // Another weapon current: fire and reload released, the select held, not finished.
    for (int call = 0; call < 2; ++call)
    {
        Outcome o = run(change, bot);
        EXPECT_TRUE(o.handled && o.ok && !o.finished);
        EXPECT_EQ(input(SelectTwo), 1.0f);
        EXPECT_EQ(input(io::c_PIFire), 0.0f);
        EXPECT_EQ(input(io::c_PIReload), 0.0f);
    }
    // Current but not ready with an empty magazine: the select goes, reload is pressed.
    armament->selected = 2;
    for (int call = 0; call < 2; ++call)
    {
        Outcome o = run(change, bot);
        EXPECT_TRUE(o.ok && !o.finished);
        EXPECT_EQ(input(SelectTwo), 0.0f);
        EXPECT_EQ(input(io::c_PIReload), 1.0f);
    }
    // Rounds in the magazine but not ready: released, no reload.
    rifle.weapon.setMagazines({12, 30});
    Outcome o = run(change, bot);
    EXPECT_TRUE(o.ok && !o.finished);
    EXPECT_EQ(input(io::c_PIReload), 0.0f);
    // Ready: finished, every input released.
    rifle.weapon.ready = true;
    in.values[io::c_PIAltFire] = 1.0f;
    o = run(change, bot);
    EXPECT_TRUE(o.ok && o.finished);
    for (io::PlayerInputId id : {SelectTwo, io::c_PIFire, io::c_PIAltFire, io::c_PIReload})
        EXPECT_EQ(input(id), 0.0f) << id;
}

TEST_F(ArmedBot, ChangeWeaponOnAnActivationInputOutsideTheInputsLogsAndPressesNothing)
{
    const struct
    {
        i32 slot;
        const char* text;
    } cases[] = {{5, "1 setInput out of range: 60. Max is: 52"},
                 {6, "1 setInput out of range: -1. Max is: 52"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slot);
        BAPAChangeWeapon change(&bot, c.slot, 1);
        EXPECT_EQ(change.getControlMask(), 0u);
        const io::PlayerInputSnapshot before = bot.getInputs();
        LogCapture log;
        for (int call = 0; call < 2; ++call)
        {
            Outcome o = run(change, bot);
            EXPECT_TRUE(o.ok && !o.finished);
        }
        EXPECT_EQ(log.texts(), (std::vector<std::string>{c.text, c.text}));
        for (u32 id = 0; id < io::PlayerInputCount; ++id)
            EXPECT_EQ(bot.getInputs().values[id], before.values[id]) << id;
    }
}

TEST_F(ArmedBot, ChangeWeaponFailsWithoutItsWeaponOrTheBotsObject)
{
    BAPAChangeWeapon emptySlot(&bot, 3, 1);
    EXPECT_EQ(emptySlot.getWeapon(), nullptr);
    EXPECT_EQ(emptySlot.getControlMask(), 0u);
    BAPAChangeWeapon outsideSlots(&bot, 9, 1);
    BAPAChangeWeapon weaponGone(&bot, 2, 1);
    PlanBot onFoot; // controls nothing
    BAPAChangeWeapon noObject(&onFoot, 2, 1);
    armament->weapons[2] = &wildInput.weapon; // the rifle left the armament after the plan was made

    struct Case
    {
        const char* name;
        BAPAChangeWeapon* change;
        PlanBot* bot;
    } cases[] = {{"empty slot", &emptySlot, &bot},
                 {"slot outside", &outsideSlots, &bot},
                 {"weapon gone", &weaponGone, &bot},
                 {"no object", &noObject, &onFoot}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome o = run(*c.change, *c.bot);
        EXPECT_TRUE(o.handled && !o.ok && o.finished);
    }
}

TEST_F(ArmedBot, WeaponWrappersCopyTheCurrentMagazineOrTheHeat)
{
    PlanNodeList values;
    auto* weapon = makeOwnedVariable<BAPVariableWeapon>(values, static_cast<AiWeapon*>(&rifle.weapon));
    auto* noWeapon = makeOwnedVariable<BAPVariableWeapon>(values, static_cast<AiWeapon*>(nullptr));
    auto* rounds = makeOwnedVariable<BAPVariableInt>(values, -1);
    auto* heat = makeOwnedVariable<BAPVariableFloat>(values, -1.0f);

    BAPWeaponWrapper readRounds(0, rounds, weapon, false);
    BAPWeaponWrapper readHeat(1, heat, weapon, true);
    EXPECT_EQ(readRounds.getId(), 0);
    rifle.weapon.setMagazines({5, 30});
    rifle.weapon.heat = 0.25f;
    Outcome o = run(readRounds, bot);
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_EQ(rounds->value, 5);
    o = run(readHeat, bot);
    EXPECT_TRUE(o.ok && !o.finished);
    EXPECT_EQ(heat->value, 0.25f);

    rifle.weapon.setMagazines({}); // no magazine left: 0 rounds
    run(readRounds, bot);
    EXPECT_EQ(rounds->value, 0);

    rounds->value = 9;
    BAPWeaponWrapper missing(0, rounds, noWeapon, false);
    BAPWeaponWrapper nullRecord(0, rounds, nullptr, false);
    run(missing, bot);
    run(nullRecord, bot);
    EXPECT_EQ(rounds->value, 9);
    clearOwnedList(values);
}

TEST_F(ArmedBot, WeaponWrappersWithUnknownValueIdsLogAndStillRun)
{
    PlanNodeList values;
    auto* weapon = makeOwnedVariable<BAPVariableWeapon>(values, static_cast<AiWeapon*>(&rifle.weapon));
    auto* rounds = makeOwnedVariable<BAPVariableInt>(values, 3);
    auto* heat = makeOwnedVariable<BAPVariableFloat>(values, 0.5f);
    LogCapture log;
    BAPWeaponWrapper badInt(7, rounds, weapon, false);
    BAPWeaponWrapper badFloat(0, heat, weapon, false); // the float form's id is 1
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Unknown integer valueId", "Unknown float valueId"}));
    log.clear();
    for (int call = 0; call < 2; ++call)
    {
        Outcome o = run(badInt, bot);
        EXPECT_TRUE(o.ok && o.finished);
    }
    Outcome o = run(badFloat, bot); // no integer target to write
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Unknown valueId", "Unknown valueId"}));
    EXPECT_EQ(rounds->value, 3);
    EXPECT_EQ(heat->value, 0.5f);
    clearOwnedList(values);
}

TEST_F(ArmedBot, NotifyBotCountsShotsInTheMemoryEntryOfTheTarget)
{
    PlanNodeList values;
    auto* one = makeOwnedVariable<BAPVariableInt>(values, 1);
    auto* target = makeOwnedVariable<BAPVariableObject>(values, AiHandle(0x20005));
    auto* stranger = makeOwnedVariable<BAPVariableObject>(values, AiHandle(0x20006));
    bot.memory.handle = 0x20005;
    bot.memory.hitCount = 3;

    BAPANotifyBot shot(0, one, target);
    EXPECT_EQ(shot.getId(), 0);
    for (int call = 0; call < 2; ++call)
    {
        Outcome o = run(shot, bot);
        EXPECT_TRUE(o.handled && o.ok && o.finished);
    }
    EXPECT_EQ(bot.memory.hitCount, 5u);

    BAPANotifyBot unknownTarget(0, one, stranger);
    BAPANotifyBot nullTarget(0, one, nullptr);
    run(unknownTarget, bot);
    run(nullTarget, bot);
    EXPECT_EQ(bot.memory.hitCount, 5u);

    LogCapture log;
    BAPANotifyBot otherKind(2, one, target);
    Outcome o = run(otherKind, bot);
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Unkown type"});
    EXPECT_EQ(bot.memory.hitCount, 5u);
    clearOwnedList(values);
}

// A bot as the bot manager makes one, with an interpreter of its own.
struct RealBot : aitest::AiFixture
{
    RealBot()
        : bot(new AiObjectHandle, 0u, nullptr, 1.0f, 1.0f, 0u, 0.5f, nullptr, nullptr, new BehaviourState,
              &interpreter, 0u, nullptr, nullptr)
    {
    }
    BAPInterpreter interpreter{BAPStatementTypeCount};
    AiBot bot;
};

TEST_F(RealBot, BotCommandsFinishAtOnceAndWhatTheyTellLastsUntilTheNextUpdate)
{
    BAPICChangeVehicle change(0x30007);
    BAPICTurnLock lock(true), unlock(false);
    BAPAUpdateVehicle update(12);
    BAPICScout scout;
    EXPECT_EQ(change.getId(), 0);
    EXPECT_EQ(lock.getId(), 0);
    EXPECT_EQ(scout.getId(), 0);
    EXPECT_EQ(update.getId(), 12);
    for (BAPStatement* s : std::initializer_list<BAPStatement*>{&change, &lock, &update, &scout})
    {
        EXPECT_EQ(s->getControlMask(), 0u);
        EXPECT_TRUE(s->executesItself());
        Outcome o = run(*s, bot);
        EXPECT_TRUE(o.handled && o.ok && o.finished) << s->getType();
    }
    EXPECT_EQ(bot.getRequestedVehicle(), 0x30007u);
    EXPECT_TRUE(bot.getPlanFlag());
    EXPECT_TRUE(bot.isVehicleCheckPending());
    EXPECT_TRUE(bot.hasScouted());
    EXPECT_TRUE(bot.isScoutPointReached()) << "the scout behaviour can let go";
    run(unlock, bot);
    EXPECT_FALSE(bot.getPlanFlag());

    bot.beginUpdate();
    EXPECT_EQ(bot.getRequestedVehicle(), NoAiHandle);
    EXPECT_FALSE(bot.hasScouted());
    EXPECT_TRUE(bot.isScoutPointReached()) << "until the bot's reset";
    bot.resetState();
    EXPECT_FALSE(bot.isScoutPointReached());
}

// A bot in play whose interpreter runs what the test allows.
struct InterpretingBot : aitest::AiFixture
{
    InterpretingBot() { bot.interpreter = &interpreter; }
    BAPInterpreter interpreter{BAPStatementTypeCount};
    PlanBot bot;
};

TEST_F(InterpretingBot, AScoutCommandRunsOnlyWhereTheInterpreterAllowsIt)
{
    auto* scout = new BAPICScout;
    bool ok = true, finished = false;
    interpreter.execute(scout, &bot, &ok, &finished);
    EXPECT_TRUE(!ok && finished);
    EXPECT_FALSE(bot.hasScouted());

    ASSERT_TRUE(interpreter.allowType(BAPSTICScout, BLLFull));
    ok = true;
    finished = false;
    interpreter.execute(scout, &bot, &ok, &finished);
    EXPECT_TRUE(ok && finished);
    EXPECT_TRUE(bot.hasScouted());
    deleteStatement(scout);
}

// A leaf that runs itself: finishes every finishEvery-th call (never for 0), fails on request.
class Leaf final : public BAPStatement
{
public:
    Leaf(int finishEvery, bool fails, int* deleted) : finishEvery(finishEvery), fails(fails), deleted(deleted)
    {
    }
    ~Leaf() override { ++*deleted; }
    bool execute(IBot*, bool* ok, bool* finished) override
    {
        ++calls;
        *finished = finishEvery > 0 && calls % finishEvery == 0;
        if (fails) *ok = false;
        return true;
    }
    BAPStatementType getType() const override { return BAPSTMoveTo; }
    bool executesItself() const override { return true; }

private:
    int calls = 0;
    int finishEvery;
    bool fails;
    int* deleted;
};

TEST_F(InterpretingBot, TheFinishedWrapperAnswersItsOwnFinishedAndPassesOnFailure)
{
    interpreter.allowType(BAPSTMoveTo, BLLFull);
    const struct
    {
        const char* name;
        bool hasWrapped;
        int finishEvery;
        bool fails;
        bool finishedValue;
        bool okBefore;
        bool ok;
    } cases[] = {
        {"finished true, wrapped never ends", true, 0, false, true, true, true},
        {"finished false, wrapped ends every call", true, 1, false, false, true, true},
        {"wrapped fails", true, 1, true, false, true, false},
        {"nothing wrapped leaves ok", false, 0, false, true, false, false},
        {"nothing wrapped, finished false", false, 0, false, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int deleted = 0;
        BAPStatement* leaf = c.hasWrapped ? new Leaf(c.finishEvery, c.fails, &deleted) : nullptr;
        auto* wrapper = new BAPFinishedWrapper(leaf, c.finishedValue);
        if (leaf)
        {
            EXPECT_EQ(leaf->getParent(), wrapper);
        }
        EXPECT_EQ(wrapper->getControlMask(), 0u);
        for (int call = 0; call < 3; ++call)
        {
            bool ok = c.okBefore, finished = !c.finishedValue;
            EXPECT_TRUE(wrapper->execute(&bot, &ok, &finished));
            EXPECT_EQ(ok, c.ok);
            EXPECT_EQ(finished, c.finishedValue);
        }
        deleteStatement(wrapper);
        EXPECT_EQ(deleted, c.hasWrapped ? 1 : 0);
    }
}
} // namespace

namespace
{
// The rectangle [0, 100] x [0, 50] (x, z); landing points come from a list, the last one
// drawn stays in out when every test was refused.
class ScriptedZone final : public ILandingZone
{
public:
    bool findLandingPosition(i32 vehicle, Vec2& out, f32 inset) const override
    {
        lastVehicle = vehicle;
        lastInset = inset;
        for (int tries = 0; tries <= 20; ++tries)
        {
            out = Vec2(100.0f - inset, f32(tries));
            if (tries < 20 && tries == freeAt) return true;
        }
        return false;
    }
    bool getBeachPosition(i32, Vec2& out) const override
    {
        out = Vec2(5.0f, 25.0f);
        return true;
    }
    // Squared, as the strategic AI's zones answer.
    f32 getDistance(const Vec2& p) const override
    {
        const f32 dx = p.x < 0.0f ? -p.x : p.x > 100.0f ? p.x - 100.0f : 0.0f;
        const f32 dz = p.y < 0.0f ? -p.y : p.y > 50.0f ? p.y - 50.0f : 0.0f;
        return dx * dx + dz * dz;
    }

    int freeAt = -1; // the try whose point is free; -1: none
    mutable i32 lastVehicle = -1;
    mutable f32 lastInset = 0.0f;
};

TEST(LandingZoneOrders, TheOrderNotesEnteringTheZoneAndAsksItForLandingOrBeachPoints)
{
    ScriptedZone zone;
    PlanBot bot;
    LandingZoneOrder order(&zone, 77, 2, &bot);
    EXPECT_EQ(bot.getLandingZone(), &zone);
    EXPECT_EQ(order.getKind(), 3u);
    EXPECT_EQ(order.getRadius(), 10.0f);
    EXPECT_TRUE(order.changed);
    EXPECT_FALSE(order.isInside() || order.isBlocked() || order.arrived);
    EXPECT_EQ(order.getCreatorValue(), 77u);

    const struct
    {
        Vec3 position;
        bool inside, changed;
        f32 distance;
    } steps[] = {
        {{103.0f, 8.0f, 25.0f}, false, false, 3.0f}, // outside at the first update: no change
        {{-6.0f, 0.0f, 58.0f}, false, false, 10.0f},
        {{100.0f, 0.0f, 50.0f}, true, true, 0.0f}, // the corner is inside
        {{50.0f, 0.0f, 25.0f}, true, false, 0.0f},
        {{50.0f, 0.0f, -2.0f}, false, true, 2.0f}, // left again
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.position.x << ", " << s.position.z);
        EXPECT_EQ(order.update(s.position, &bot), 1.0f);
        EXPECT_EQ(order.isInside(), s.inside);
        EXPECT_EQ(order.changed, s.changed);
        EXPECT_FLOAT_EQ(order.getDistance(), s.distance);
    }

    // Outside: a landing point of the vehicle's search map at the inset; after 20 refused
    // points the answer is false with the last point tried.
    Vec3 target(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(order.getTarget(&target));
    EXPECT_EQ(target, Vec3(90.0f, 0.0f, 20.0f));
    EXPECT_EQ(zone.lastVehicle, 2);
    EXPECT_EQ(zone.lastInset, 10.0f);
    zone.freeAt = 4;
    EXPECT_TRUE(order.getTarget(&target));
    EXPECT_EQ(target, Vec3(90.0f, 0.0f, 4.0f));

    // Inside: a beach point.
    order.update(Vec3(10.0f, 0.0f, 10.0f), &bot);
    EXPECT_TRUE(order.getTarget(&target));
    EXPECT_EQ(target, Vec3(5.0f, 0.0f, 25.0f));

    // Blocked: nothing to do and nothing noted.
    EXPECT_TRUE(order.setBlocked(true));
    EXPECT_EQ(order.update(Vec3(500.0f, 0.0f, 500.0f), &bot), 0.0f);
    EXPECT_TRUE(order.isInside());
    EXPECT_TRUE(order.changed);
    EXPECT_EQ(order.getDistance(), 0.0f);
}

TEST(LandingZoneOrders, AnOrderWithoutAZoneHasNothingToDo)
{
    PlanBot bot;
    LandingZoneOrder order(nullptr, 0, 0, &bot);
    EXPECT_EQ(order.update(Vec3(), &bot), 0.0f);
    Vec3 target(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(order.getTarget(&target));
    EXPECT_EQ(target, Vec3());
}
} // namespace
