// Button presses of bot plans: the one-update press, the held press with its hold and end
// conditions, inputs outside the record, and the weapon spread update before firing.
#include "AiTestSupport.h"
#include "PlanTestDoubles.h"
#include "PlanTestSupport.h"
#include "support/LogCapture.h"

#include "ai/plan/EntryTrigger.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/PlanInputs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace plantest;
using testsupport::LogCapture;

namespace triggertest
{
// Runs button statements through the two trigger entries against a fake bot and checks what ends
// up in the bot's inputs, the weapon's spread and the log. Conditions point at the fixture's bool
// members, so a test steers a statement by changing those flags between calls. A call goes through
// run, which hands the entry the statement and the bot and packs the answer into this struct. A
// statement remembers between calls whether it was pressed, so the order of calls on one statement
// matters, and a fresh statement starts unpressed.
struct Outcome
{
    bool handled, ok, finished;
};

class TargetingBot final : public PlanBot
{
public:
    AiHandle getTargetHandle() override { return target; }
    f32 getAimTime() override { return aimTime; }
    AiHandle target = NoAiHandle;
    f32 aimTime = 0.0f;
};

// Members are built in declaration order and destroyed in reverse, and the code relies on both:
// weapon, own and target are taken from members above them, and testWeapon outlives ownScope,
// whose object deletes the armament that still points at the weapon.
struct TriggerFixture : aitest::AiFixture
{
    TriggerFixture()
    {
        // spreadOf counts in the factor and the bot skill alone, so the template's own deviation
        // is zeroed to match.
        testWeapon.weaponTemplate.deviation = 0.0f;
        armament = new FakeArmament(own);
        own->file(armament);
        armament->weapons[0] = &weapon;
        bot.vehicle = ownScope.handle;
        bot.target = targetHandle;
    }

    Outcome run(BAPInterpreterEntry& entry, BAPStatement& s)
    {
        bool ok = true, finished = false;
        // Calls the entry directly, because execute on these statements refuses to run them.
        const bool handled = entry.execute(&s, &bot, &ok, &finished);
        return {handled, ok, finished};
    }
    f32 input(i32 id) { return bot.getInputs().values[id]; }
    // The spread a factor gives with the settings' bot skill.
    static f32 spreadOf(f32 factor)
    {
        // Without settings the skill counts as 0 and the factor comes back unchanged; at skill 1 a
        // factor of 3 gives (1 - 0.75) * 3 = 0.75.
        IAISettings* s = getAISettings();
        return (1.0f - 0.75f * (s ? s->getBotSkill() : 0.0f)) * factor;
    }

    TestWeapon testWeapon;
    FakeWeapon& weapon = testWeapon.weapon;
    ObjectScope ownScope, targetScope;
    FakeObject* own = ownScope.object;
    FakeObject* target = targetScope.object;
    AiHandle targetHandle = targetScope.handle;
    FakeArmament* armament;
    TargetingBot bot;
    EntryTrigger trigger;
    EntryTriggerContinously continuous;
    bool start = false, stop = false, hold = false, end = false;
};

using TriggerTest = TriggerFixture;

TEST_F(TriggerTest, TriggerPressesForOneUpdateOnceItsStartHoldsAndFinishesAtTheNext)
{
    BAPATrigger press(i32(io::c_PIUse), new TestCondition(&start), new TestCondition(&stop),
                      planInputMask(i32(io::c_PIUse)), 4);
    EXPECT_EQ(press.getControlMask(), u64(1) << io::c_PIUse);
    // Starts the button down, so that the 0 read after the first call shows a real release and not
    // an untouched input.
    bot.getInputs().values[io::c_PIUse] = 1.0f;
    Outcome o = run(trigger, press);
    EXPECT_TRUE(o.handled && o.ok && !o.finished);
    EXPECT_EQ(input(io::c_PIUse), 0.0f) << "released while waiting";

    start = true;
    o = run(trigger, press);
    EXPECT_TRUE(o.handled && o.ok && !o.finished);
    EXPECT_EQ(input(io::c_PIUse), 1.0f);
    EXPECT_TRUE(press.isPressed());

    // Start still holds here, yet the call releases and finishes: once pressed, the statement no
    // longer follows its start condition.
    o = run(trigger, press);
    EXPECT_TRUE(o.handled && o.ok && o.finished);
    EXPECT_EQ(input(io::c_PIUse), 0.0f);
    EXPECT_FALSE(press.isPressed());
}

TEST_F(TriggerTest, StopConditionEndsATriggerBeforeAnythingElse)
{
    start = true;
    stop = true;
    // The mask given is 0 and the button is still written, so a write does not depend on the mask.
    BAPATrigger press(i32(io::c_PIUse), new TestCondition(&start), new TestCondition(&stop), 0, 1);
    bot.getInputs().values[io::c_PIUse] = 1.0f;
    Outcome o = run(trigger, press);
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_EQ(input(io::c_PIUse), 0.0f);
    EXPECT_FALSE(press.isPressed());

    // Stopped while pressed: released, and the flag kept, so a rerun finishes at its next call.
    stop = false;
    EXPECT_FALSE(run(trigger, press).finished);
    stop = true;
    o = run(trigger, press);
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_TRUE(press.isPressed());
    stop = false;
    start = false;
    // Neither condition holds now; the call finishes solely because the pressed flag survived. An
    // unpressed statement would wait instead.
    o = run(trigger, press);
    EXPECT_TRUE(o.ok && o.finished);
    EXPECT_EQ(input(io::c_PIUse), 0.0f);
}

TEST_F(TriggerTest, ButtonsOutsideTheInputsAreLoggedAtEveryWriteAndTheActionRunsItsCourse)
{
    start = true;
    end = false;
    // 52 is refused as an input id and planInputMask gives no bit for it, hence the control mask
    // of 0.
    BAPATrigger press(52, new TestCondition(&start), new TestCondition(&stop), planInputMask(52), 1);
    BAPATriggerContinously held(52, new TestCondition(&start), nullptr, new TestCondition(&end), 0, 2);
    EXPECT_EQ(press.getControlMask(), 0u);
    const io::PlayerInputSnapshot before = bot.getInputs();
    LogCapture log;
    EXPECT_FALSE(run(trigger, press).finished);
    EXPECT_TRUE(run(trigger, press).finished);
    EXPECT_FALSE(run(continuous, held).finished);
    end = true;
    EXPECT_TRUE(run(continuous, held).finished); // writes nothing, logs nothing
    // The trigger logs twice, for its press and for its release one call later; the held press
    // logs once, for going down.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"1 setInput out of range: 52. Max is: 52",
                                                     "1 setInput out of range: 52. Max is: 52",
                                                     "2 setInput out of range: 52. Max is: 52"}));
    for (u32 id = 0; id < io::PlayerInputCount; ++id)
        EXPECT_EQ(bot.getInputs().values[id], before.values[id]) << id;
}

TEST_F(TriggerTest, ContinuousTriggerHoldsWhileStartedAndAfterwardsWhileItsHoldConditionFails)
{
    struct Step
    {
        bool start, hold, end;
        f32 expected;
        bool finished;
    };
    // While start holds, the button is down whatever hold says. Once start drops, a statement that
    // has been pressed follows the opposite of hold: down at false, up at true, and down again
    // when hold falls back to false, so a release through hold does not clear the pressed memory.
    // Without a hold condition the button simply falls with start.
    const struct
    {
        const char* name;
        bool withHold;
        std::vector<Step> steps;
    } cases[] = {
        {"without hold condition",
         false,
         {{false, false, false, 0.0f, false},
          {true, false, false, 1.0f, false},
          {false, false, false, 0.0f, false}}},
        {"with hold condition",
         true,
         {{false, false, false, 0.0f, false}, // never pressed: the hold condition does not count
          {true, true, false, 1.0f, false},
          {false, false, false, 1.0f, false}, // kept down
          {false, true, false, 0.0f, false},  // released
          {false, false, false, 1.0f, false}, // down again
          {false, false, true, 1.0f, true}}}, // ends, leaving the button as it was
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bot.getInputs().values[io::c_PIFire] = 0.0f;
        armament->weapons[0] = nullptr;
        // Index -1 means no current weapon, so the fire button runs without the weapon step. With
        // index 0 and the empty slot the call would fail instead.
        armament->selected = -1;
        // Built anew for each case, since the pressed memory lives in the statement while the
        // entry is shared.
        BAPATriggerContinously held(i32(io::c_PIFire), new TestCondition(&start),
                                    c.withHold ? new TestCondition(&hold) : nullptr, new TestCondition(&end),
                                    planInputMask(i32(io::c_PIFire)), 3);
        int index = 0;
        for (const Step& s : c.steps)
        {
            start = s.start;
            hold = s.hold;
            end = s.end;
            const Outcome o = run(continuous, held);
            EXPECT_TRUE(o.handled && o.ok) << index;
            EXPECT_EQ(o.finished, s.finished) << index;
            EXPECT_EQ(input(io::c_PIFire), s.expected) << index;
            ++index;
        }
    }
}

TEST_F(TriggerTest, FireButtonsUpdateTheCurrentWeaponsSpreadFirst)
{
    // The factor follows from shooter and target: 0 for an airborne shooter or a target on the
    // ground, 3 for an airborne target, and 1 for that target when the shooter has kind 0 or
    // carries MovingUnitFlag. A factor of 0 still means an update took place, unlike nullopt,
    // where a missing target or a button that does not fire leaves the spread unset.
    const struct
    {
        const char* name;
        i32 button;
        bool ownAirborne, targetKnown, targetAirborne;
        i32 ownKind;
        u32 ownFlag;
        std::optional<f32> factor; // none: the weapon is left alone
    } cases[] = {
        {"own aircraft", i32(io::c_PIFire), true, true, true, 1, 0, 0.0f},
        {"target gone", i32(io::c_PIFire), false, false, true, 1, 0, std::nullopt},
        {"ground target", i32(io::c_PIFire), false, true, false, 1, 0, 0.0f},
        {"air target", i32(io::c_PIFire), false, true, true, 1, 0, 3.0f},
        {"air target, resolved shooter", i32(io::c_PIFire), false, true, true, 0, 0, 1.0f},
        {"air target, flagged shooter", i32(io::c_PIAltFire), false, true, true, 1,
         AiUnitEntry::MovingUnitFlag, 1.0f},
        {"use button", i32(io::c_PIUse), false, true, true, 1, 0, std::nullopt},
    };
    start = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        own->flags = (c.ownAirborne ? AiUnitEntry::AircraftFlag : 0u) | c.ownFlag;
        own->kind = c.ownKind;
        target->flags = c.targetAirborne ? AiUnitEntry::AircraftFlag : 0u;
        bot.target = c.targetKnown ? targetHandle : NoAiHandle;
        for (BAPInterpreterEntry* entry : {(BAPInterpreterEntry*)&trigger, (BAPInterpreterEntry*)&continuous})
        {
            // Cleared before each entry, or a value written through the first entry would pass for
            // one from the second.
            weapon.spread.reset();
            std::unique_ptr<BAPStatement> s;
            if (entry == &trigger)
                s = std::make_unique<BAPATrigger>(c.button, new TestCondition(&start),
                                                  new TestCondition(&stop), 0, 1);
            else
                s = std::make_unique<BAPATriggerContinously>(c.button, new TestCondition(&start), nullptr,
                                                             new TestCondition(&end), 0, 1);
            const Outcome o = run(*entry, *s);
            EXPECT_TRUE(o.ok && !o.finished);
            EXPECT_EQ(input(c.button), 1.0f);
            // Has to abort, not just report: the check below reads both optionals, and reading an
            // empty one is undefined.
            ASSERT_EQ(weapon.spread.has_value(), c.factor.has_value());
            if (c.factor)
            {
                EXPECT_FLOAT_EQ(*weapon.spread, spreadOf(*c.factor));
            }
        }
    }
}

TEST_F(TriggerTest, ArmamentWithoutAWeaponAtItsIndexFailsTheFireAndNoArmamentPressesNormally)
{
    start = true;
    // 0.25 is a value neither a press (1) nor a release (0) writes, so finding it again shows the
    // input was left alone.
    bot.getInputs().values[io::c_PIFire] = 0.25f;
    armament->weapons[0] = nullptr;
    for (BAPInterpreterEntry* entry : {(BAPInterpreterEntry*)&trigger, (BAPInterpreterEntry*)&continuous})
    {
        std::unique_ptr<BAPStatement> s;
        if (entry == &trigger)
            s = std::make_unique<BAPATrigger>(i32(io::c_PIFire), new TestCondition(&start),
                                              new TestCondition(&stop), 0, 1);
        else
            s = std::make_unique<BAPATriggerContinously>(i32(io::c_PIFire), new TestCondition(&start),
                                                         nullptr, new TestCondition(&end), 0, 1);
        Outcome o = run(*entry, *s);
        // The call is handled but reports failure and ends the action, because slot 0 is selected
        // and holds a null weapon.
        EXPECT_TRUE(o.handled && !o.ok && o.finished);
        EXPECT_EQ(input(io::c_PIFire), 0.25f) << "no button touched";

        armament->selected = -1; // no current weapon: the weapon step is skipped
        o = run(*entry, *s);
        EXPECT_TRUE(o.ok && !o.finished);
        EXPECT_EQ(input(io::c_PIFire), 1.0f);
        armament->selected = 0;
        bot.getInputs().values[io::c_PIFire] = 0.25f;
    }
    // A vehicle without an armament presses normally.
    own->components[size_t(armament->getType())] = nullptr;
    // The slot is emptied first for two reasons: the object would otherwise delete the armament
    // again when it is released, and finding the slot asks the armament for its type, which needs
    // it alive.
    delete armament;
    BAPATrigger press(i32(io::c_PIFire), new TestCondition(&start), new TestCondition(&stop), 0, 1);
    EXPECT_TRUE(run(trigger, press).ok);
    EXPECT_EQ(input(io::c_PIFire), 1.0f);
}

TEST_F(TriggerTest, TriggerStatementsNeedAnEntryAndOwnTheirConditions)
{
    // Has to outlive the block below, as the conditions count into it when the statements are
    // destroyed at its end.
    int deleted = 0;
    {
        BAPATrigger press(7, new TestCondition(&start, &deleted), new TestCondition(&stop, &deleted), 0, 1);
        BAPATriggerContinously held(7, new TestCondition(&start, &deleted), nullptr,
                                    new TestCondition(&end, &deleted), 0, 2);
        for (BAPStatement* s : {(BAPStatement*)&press, (BAPStatement*)&held})
        {
            bool ok = true, finished = false;
            EXPECT_FALSE(s->execute(&bot, &ok, &finished));
            EXPECT_TRUE(!ok && finished);
            EXPECT_FALSE(s->executesItself());
        }
        std::string text = "kept";
        press.getDebugText(0, &text);
        EXPECT_EQ(text, "kept");
        press.getDebugText(1, &text);
        EXPECT_EQ(text, "Pushed button with id '7'");
        held.getDebugText(1, &text);
        EXPECT_EQ(text, "Standard debug.");
        // An entry of another type refuses the statement.
        const Outcome o = run(trigger, held);
        EXPECT_TRUE(!o.handled && !o.ok && o.finished);
    }
    // Two conditions from press and two from held, whose hold condition is null, make 4.
    EXPECT_EQ(deleted, 4);

    for (const char* name : {"Trigger", "TriggerContinously"})
    {
        InterpreterEntryFactory factory = findInterpreterEntryFactory(name);
        ASSERT_NE(factory, nullptr) << name;
        std::unique_ptr<BAPInterpreterEntry> entry(factory());
        EXPECT_EQ(entry->getStatementType(),
                  std::string(name) == "Trigger" ? BAPSTTrigger : BAPSTTriggerContinously);
    }
}
} // namespace triggertest
