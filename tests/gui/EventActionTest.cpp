/*
 * Checks which input records an event accepts and what follows when it does. The fixture builds a
 * one-node screen where a press goes from the system to the node's event, on to its action and
 * into a counting function, and most of its tests read the result from that count. A press is only
 * queued until the next update, so the two are paired in one helper. The table of matches skips
 * the screen and asks event objects directly, and the last tests cover the value lists and the
 * function's log line.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A screen of one node that runs a function-calling action behind its event.
class EventAction : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        // The raw pointers are kept so that tests can read the call count and swap the node's
        // event or action. The fixture deletes none of them itself.
        function = new CountingFunction("Go");
        ASSERT_NE(system.registerObject(function, "Menu"), nullptr);
        node = new EventActionNode;
        auto* action = new CallTestAction;
        action->function = function;
        node->action = action;
        system.setStartNode(node);
        ASSERT_TRUE(system.update(0.0f)); // the top level gains the focus
    }
    // Queues one press and runs an update to deliver it, so the count is current on return. A
    // failed ASSERT here leaves only this helper, and the calling test carries on.
    void press(int button, int input, int repeat)
    {
        system.buttonPress(button, input, repeat);
        ASSERT_TRUE(system.update(0.0f));
    }
    TestSystem system;
    CountingFunction* function = nullptr;
    EventActionNode* node = nullptr;
};

struct EventIndexCase
{
    // Index 0 accepts any input: the table pairs it with inputs 1 and 3 and expects a call both
    // times. Index 2 refuses input 1 and accepts input 2.
    int eventIndex;
    int pressInput;
    int calls;
};

class ButtonEventIndex : public EventAction, public testing::WithParamInterface<EventIndexCase>
{
};
} // namespace

TEST_P(ButtonEventIndex, CallsTheFunctionForItsInputOnly)
{
    const EventIndexCase& c = GetParam();
    auto* event = new ButtonEvent;
    event->inputIndex = u8(c.eventIndex);
    node->event = event;
    // A new ButtonEvent answers to ButtonSelect, so the ButtonEnter press must add nothing. A
    // matching input therefore gives one call and not two.
    press(ButtonSelect, c.pressInput, 1);
    press(ButtonEnter, c.pressInput, 1);
    EXPECT_EQ(function->calls, c.calls);
    // The counting function calls its base after counting, so each call also leaves one log line.
    // The comparison includes the line ending, which LineLog keeps.
    EXPECT_EQ(system.logLines.count("Quil: FunctionCall: Go\r\n"), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ButtonEventIndex,
                         testing::Values(EventIndexCase{2, 1, 0}, EventIndexCase{2, 2, 1},
                                         EventIndexCase{0, 1, 1}, EventIndexCase{0, 3, 1}));

TEST_F(EventAction, ExtendedEventMatchesOnlyItsRepeat)
{
    auto* event = new ExtendedButtonEvent;
    // Repeat 1 is the press itself and 2 the first automatic repeat, so of the repeats 1 to 5 only
    // 3 matches.
    event->repeatCount = 3;
    node->event = event;
    for (int repeat = 1; repeat <= 5; ++repeat)
        press(ButtonSelect, 1, repeat);
    EXPECT_EQ(function->calls, 1) << "the second automatic repeat only";
    auto* every = new ButtonEvent;
    // The old event is released before the pointer is overwritten, since the node holds the only
    // pointer to it that is released later. The count is not reset: 1 from before plus 3 new
    // presses gives 4.
    Object::releaseTree(&system, &node->event);
    node->event = every;
    for (int repeat = 1; repeat <= 3; ++repeat)
        press(ButtonSelect, 1, repeat);
    EXPECT_EQ(function->calls, 4) << "a button event fires on the press and every repeat";
}

TEST_F(EventAction, NodeWithoutActionOrEventTakesNothing)
{
    node->event = new TypeEvent;
    Object::releaseTree(&system, &node->action);
    press(ButtonSelect, 1, 1);
    EXPECT_EQ(function->calls, 0);
    Action base;
    // Frame, state and record are all null here, so neither the base action nor the helper given a
    // null action may read them.
    EXPECT_FALSE(base.run(&system, nullptr, nullptr, nullptr));
    EXPECT_FALSE(runAction(nullptr, &system, nullptr, nullptr, nullptr));
}

struct EventMatchCase
{
    const char* what;
    // A maker function rather than an event, so each case builds its own object while it runs and
    // can destroy it afterwards.
    Event* (*make)();
    InputRecord record;
    bool matches;
};

Event* typeEventUpdate()
{
    auto* e = new TypeEvent;
    e->eventType = InputUpdate;
    return e;
}
Event* buttonReleaseEnter()
{
    auto* e = new ButtonEvent;
    e->eventType = InputButtonRelease;
    e->buttonType = ButtonEnter;
    return e;
}
// Types 1, 2 and 3 stand for pressed, released and released outside. The table expects type 4 to
// match nothing.
Event* anyKey(int type)
{
    auto* e = new AnyKeyEvent;
    e->eventType = type;
    return e;
}
Event* anyKeyPressed()
{
    return anyKey(1);
}
Event* anyKeyReleased()
{
    return anyKey(2);
}
Event* anyKeyOutside()
{
    return anyKey(3);
}
Event* anyKeyOther()
{
    return anyKey(4);
}

// Differs from makeRecord in its default input index, which is 1 here and 0 there.
InputRecord record(int kind, float a = 0.0f, float b = 0.0f, int input = 1)
{
    return makeRecord(kind, a, b, input);
}

class EventMatches : public testing::TestWithParam<EventMatchCase>
{
};

TEST_P(EventMatches, TestsKindButtonAndRepeat)
{
    const EventMatchCase& c = GetParam();
    Event* event = c.make();
    // The system is null, so the events in this table must decide from the record alone.
    EXPECT_EQ(event->matches(nullptr, &c.record), c.matches) << c.what;
    event->destroy();
}

// The button travels as a float in the record's a: the release-enter event takes 18 and refuses 1
// and a NaN. The any-key press case has 7 in b, which shows that the repeat number does not matter
// to it.
INSTANTIATE_TEST_SUITE_P(
    Table, EventMatches,
    testing::Values(
        EventMatchCase{"update type", &typeEventUpdate, record(InputUpdate, 0.016f), true},
        EventMatchCase{"update type, press", &typeEventUpdate, record(InputButtonPress, 1.0f, 1.0f), false},
        EventMatchCase{"release enter", &buttonReleaseEnter, record(InputButtonRelease, 18.0f), true},
        EventMatchCase{"release enter, press", &buttonReleaseEnter, record(InputButtonPress, 18.0f, 1.0f),
                       false},
        EventMatchCase{"release enter, other button", &buttonReleaseEnter, record(InputButtonRelease, 1.0f),
                       false},
        EventMatchCase{"release enter, not a number", &buttonReleaseEnter,
                       record(InputButtonRelease, std::numeric_limits<float>::quiet_NaN()), false},
        EventMatchCase{"any key, button press repeat", &anyKeyPressed, record(InputButtonPress, 5.0f, 7.0f),
                       true},
        EventMatchCase{"any key, character", &anyKeyPressed, record(InputUnicodePress, 97.0f, 1.0f), true},
        EventMatchCase{"any key, release", &anyKeyPressed, record(InputButtonRelease, 5.0f), false},
        EventMatchCase{"any key released, character", &anyKeyReleased, record(InputUnicodeRelease, 97.0f),
                       true},
        EventMatchCase{"any key outside", &anyKeyOutside, record(InputButtonReleaseOutside, 1.0f), true},
        EventMatchCase{"any key outside, character", &anyKeyOutside, record(InputUnicodeReleaseOutside, 1.0f),
                       true},
        EventMatchCase{"any key type 4", &anyKeyOther, record(InputButtonPress, 1.0f, 1.0f), false}));

TEST(EventLists, EnumeratedValuesAndNames)
{
    std::vector<int> kinds;
    // The value doubles as the loop condition, so the walk ends at the first 0 and a list may not
    // hold 0 as a real value.
    for (int i = 0; int v = buttonEventKindValueAt(i); ++i)
        kinds.push_back(v);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3}));
    int buttons = 0;
    for (int i = 0; int v = buttonValueAt(i); ++i)
    {
        EXPECT_NE(buttonName(v), nullptr);
        ++buttons;
    }
    EXPECT_EQ(buttons, 20) << "every button but \"No button\"";
    int all = 0;
    while (eventKindValueAt(all))
        ++all;
    EXPECT_EQ(all, 22);
    EXPECT_STREQ(anyKeyName(3), "released outside");
    EXPECT_EQ(anyKeyName(0), nullptr);
}

TEST(Functions, BaseCallLogsOnlyANamedFunction)
{
    TestSystem system;
    Function unnamed;
    // A call without a name still succeeds; it just writes no line.
    EXPECT_TRUE(unnamed.call(&system));
    EXPECT_TRUE(system.logLines.text.empty());
    Function named("Exit");
    EXPECT_TRUE(named.call(&system));
    EXPECT_EQ(system.logLines.text, "Quil: FunctionCall: Exit\r\n");
    EXPECT_TRUE(named.isNamedReference());
}
