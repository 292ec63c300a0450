/*
 * Drives a small node tree through a TestSystem and checks which nodes see pointer, button and
 * character input, and in which order. Tests hand input to the system, run update() to deliver it
 * and read the shared journal, where recorder nodes leave lines such as "first:ButtonPress 1/1".
 * The journal outlives a single system, so it is cleared before the part under check. Further
 * tests cover the input queue, the matching of events to input indexes and the name tables.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A screen: an area node (the start node) whose children are the chain first, second,
// third; second is an area node of its own with the child inner.
class InputDelivery : public testing::Test
{
protected:
    void SetUp() override
    {
        journal().clear();
        ASSERT_TRUE(system.init());
        area = new AreaTestNode;
        first = recorder("first");
        second = new AreaTestNode;
        third = recorder("third");
        inner = recorder("inner");
        area->child = first;
        first->setNext(second);
        second->setNext(third);
        second->child = inner;
        system.setStartNode(area);
    }
    void TearDown() override { journal().clear(); }
    static RecorderNode* recorder(const char* label)
    {
        auto* node = new RecorderNode(label);
        // Updates would add lines in each frame and bury the input lines.
        node->recordUpdates = false;
        return node;
    }
    // Returns one recorder's lines without the label: "first:PointerIn" gives "PointerIn" for
    // first. The colon belongs to the prefix, so a label that merely begins with this one does not
    // match.
    std::vector<std::string> seen(const std::string& label) const
    {
        std::vector<std::string> out;
        for (const std::string& line : journal())
            if (line.rfind(label + ":", 0) == 0) out.push_back(line.substr(label.size() + 1));
        return out;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    TestSystem system;
    AreaTestNode* area = nullptr;
    RecorderNode* first = nullptr;
    AreaTestNode* second = nullptr;
    RecorderNode* third = nullptr;
    RecorderNode* inner = nullptr;
};
} // namespace

// The walk from area's state reaches first and ends at second, which keeps its own state. third
// follows second in the chain and so gets none of area's pointer events.
TEST_F(InputDelivery, PointerInStopsAtANodeWithAStateOfItsOwn)
{
    ASSERT_TRUE(system.update(0.1f));
    EXPECT_TRUE(has(seen("first"), "PointerIn"));
    EXPECT_TRUE(has(seen("third"), "Enable") == false);
    EXPECT_FALSE(has(seen("third"), "PointerIn"));
    EXPECT_FALSE(has(seen("third"), "GainFocus"));
    EXPECT_TRUE(has(seen("inner"), "PointerIn")) << "the second's own state reaches its child";

    journal().clear();
    Node* start = system.getStartNode();
    // Unlike the pointer walk, this one passes through second. It takes second's next link before
    // its child, so third is logged ahead of inner.
    sendToSubtree(&system, &start, system.getFrame(), system.getState(), InputPreShow);
    EXPECT_EQ(journal(), (std::vector<std::string>{"first:PreShow", "third:PreShow", "inner:PreShow"}))
        << "the state walker reaches every node, each before what it links to";
}

TEST_F(InputDelivery, SelectHeldWhileThePointerLeavesKeepsLevelThree)
{
    // Spans -100 to 100 on both axes, so x = 300 below is outside.
    area->area = Frame{-100.0f, -100.0f, 200.0f, 200.0f, 0.0f};
    ASSERT_TRUE(system.update(0.0f));
    // A negative level carries the inside flag and is stored as -(level + 1): -3 is level 2
    // inside, -4 is level 3 inside.
    ASSERT_EQ(area->childState.level, -3.0f) << "pointer over, inside";
    system.buttonPress(ButtonSelect, 1, 1);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_EQ(area->childState.level, -4.0f) << "select held, inside";
    EXPECT_TRUE(has(seen("first"), "ButtonPress 1/1"));

    // Leaving turns -4 into 3: the held level survives and the flag goes.
    system.setPointerPosition(300.0f, 0.0f);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_EQ(area->childState.level, 3.0f) << "still held, inside flag clear";
    EXPECT_FALSE(area->childState.hasFocus());

    journal().clear();
    system.buttonRelease(ButtonSelect, 1);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_EQ(area->childState.level, 2.0f);
    EXPECT_TRUE(seen("first").empty()) << "the children lost the focus";
}

// A node that keeps the focus while the pointer is elsewhere can tell this release from one over
// itself. The journal shows button/input index, here 18/2.
TEST_F(InputDelivery, ReleaseOutsideTheAreaArrivesAsReleaseOutside)
{
    area->area = Frame{-100.0f, -100.0f, 200.0f, 200.0f, 0.0f};
    ASSERT_TRUE(system.update(0.0f));
    system.incLockCount(); // keeps the focus while the pointer leaves
    system.setPointerPosition(300.0f, 0.0f);
    ASSERT_TRUE(system.update(0.0f));
    journal().clear();
    system.buttonRelease(ButtonEnter, 2);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_TRUE(has(seen("first"), "ButtonReleaseOutside 18/2"));
    system.decLockCount();
}

TEST_F(InputDelivery, PressReachesLinksFirstAndEndsAtTheNodeThatTakesIt)
{
    ASSERT_TRUE(system.update(0.0f));
    journal().clear();
    system.buttonPress(ButtonEnter, 1, 1);
    ASSERT_TRUE(system.update(0.0f));
    // The press crosses second: third comes from its next link, inner from its child link, and
    // first is last because it links to second.
    std::vector<std::string> presses;
    for (const std::string& line : journal())
        if (line.find("ButtonPress") != std::string::npos) presses.push_back(line);
    EXPECT_EQ(presses, (std::vector<std::string>{"third:ButtonPress 18/1", "inner:ButtonPress 18/1",
                                                 "first:ButtonPress 18/1"}))
        << "each node after the nodes it links to";

    // third had its turn before inner, so it still logs the press; first comes after inner and is
    // cut off.
    inner->takes = {InputButtonPress};
    journal().clear();
    system.buttonPress(ButtonEnter, 1, 1);
    ASSERT_TRUE(system.update(0.0f));
    presses.clear();
    for (const std::string& line : journal())
        if (line.find("ButtonPress") != std::string::npos) presses.push_back(line);
    EXPECT_EQ(presses, (std::vector<std::string>{"third:ButtonPress 18/1", "inner:ButtonPress 18/1"}))
        << "inner takes it: first never sees it";
}

TEST_F(InputDelivery, RepeatedPressDoesNotRaiseTheLevel)
{
    ASSERT_TRUE(system.update(0.0f));
    // The third argument is the repeat count. With 2 the node still hears the press, but the level
    // stays at 2, where a first press would make it 3.
    system.buttonPress(ButtonSelect, 1, 2);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_EQ(area->childState.getLevel(), 2.0f);
    EXPECT_TRUE(has(seen("first"), "ButtonPress 1/1"));
    system.incLockCount();
    // This is a first press, so the lock is what holds the level at 2.
    system.buttonPress(ButtonSelect, 1, 1);
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_EQ(area->childState.getLevel(), 2.0f) << "the lock freezes the press walk";
    system.decLockCount();
}

// The release of 'a' (code 97) shows up as an input line and as "other 5", with no line from a
// release handler of its own.
TEST_F(InputDelivery, CharacterReleaseReachesOnlyOnOtherInput)
{
    ASSERT_TRUE(system.update(0.0f));
    journal().clear();
    system.unicodePress('a', 1, 1);
    system.unicodeRelease('a', 1);
    ASSERT_TRUE(system.update(0.0f));
    std::vector<std::string> firstSaw = seen("first");
    EXPECT_TRUE(has(firstSaw, "UnicodePress 97/1"));
    EXPECT_TRUE(has(firstSaw, "UnicodeRelease 97/1"));
    EXPECT_TRUE(has(firstSaw, "other 5"));
    EXPECT_FALSE(has(firstSaw, "onUnicodeRelease"));
}

// The frame's own time runs first, then the queued presses go out one by one. The zero-time update
// after each lets nodes settle before the next press without counting the 0.5 seconds twice.
TEST(InputQueueing, TwoPressesInOneFrameArriveInOrderEachFollowedByAZeroTimeUpdate)
{
    journal().clear();
    TestSystem system;
    ASSERT_TRUE(system.init());
    auto* node = new RecorderNode("n");
    system.setStartNode(node);
    system.buttonPress(ButtonUpwards, 1, 1);
    system.buttonPress(ButtonDownwards, 1, 1);
    ASSERT_TRUE(system.update(0.5f));
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"n:update 0.500000", "n:ButtonPress 6/1", "n:update 0.000000",
                                        "n:ButtonPress 8/1", "n:update 0.000000"}));
    journal().clear();
    ASSERT_TRUE(system.update(0.5f));
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:update 0.500000"})) << "the queue is empty";
    journal().clear();
}

// A new queue has 10 spare records. Pushing 25 without a pop must grow it to exactly 25 and still
// return the values 0 to 24 in order.
TEST(InputQueueing, QueueGrowsBeyondItsSpareRecordsAndKeepsOrder)
{
    InputQueue queue;
    EXPECT_EQ(queue.capacity(), 10);
    for (int i = 0; i < 25; ++i)
    {
        InputRecord r;
        r.kind = InputButtonPress;
        r.a = float(i);
        queue.push(r);
    }
    EXPECT_EQ(queue.capacity(), 25);
    EXPECT_EQ(queue.size(), 25);
    InputRecord r;
    for (int i = 0; i < 25; ++i)
    {
        ASSERT_TRUE(queue.pop(r));
        EXPECT_EQ(r.a, float(i));
    }
    // An empty queue answers false, and the next push takes a record that the pops gave back.
    EXPECT_FALSE(queue.pop(r));
    queue.push(r);
    EXPECT_EQ(queue.capacity(), 25) << "records are reused";
}

// init() is not called here, so there is no pointer. The calls still answer true, and the position
// 3, 4 is discarded: x reads 0.
TEST(InputQueueing, InputWithoutPointerIsDroppedAndAnswered)
{
    TestSystem system;
    EXPECT_TRUE(system.buttonPress(ButtonSelect, 1, 1));
    EXPECT_TRUE(system.buttonRelease(ButtonSelect, 1));
    EXPECT_TRUE(system.unicodePress('x', 1, 1));
    EXPECT_TRUE(system.unicodeRelease('x', 1));
    EXPECT_TRUE(system.setPointerPosition(3.0f, 4.0f));
    EXPECT_EQ(system.getPointerX(), 0.0f);
}

struct MatchCase
{
    int eventIndex;
    int recordIndex;
    bool matches;
};

class EventIndex : public testing::TestWithParam<MatchCase>
{
};

TEST_P(EventIndex, MatchesItsInputOrAll)
{
    const MatchCase& c = GetParam();
    Event event;
    event.inputIndex = u8(c.eventIndex);
    InputRecord record;
    record.kind = InputButtonPress;
    record.inputIndex = c.recordIndex;
    EXPECT_EQ(eventMatches(&event, nullptr, &record), c.matches);
    EXPECT_FALSE(eventMatches(nullptr, nullptr, &record));
}

// Index 0 is a wildcard on the event's side alone: it matches records 1 and 4, but an event for 2
// does not match a record with index 0.
INSTANTIATE_TEST_SUITE_P(Indexes, EventIndex,
                         testing::Values(MatchCase{0, 1, true}, MatchCase{0, 4, true}, MatchCase{2, 2, true},
                                         MatchCase{2, 1, false}, MatchCase{2, 0, false}));

struct NameCase
{
    int value;
    const char* kind;
    const char* button;
};

class InputNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(InputNames, NamesKindsAndButtons)
{
    const NameCase& c = GetParam();
    // Two nulls count as equal. The null check comes first because a std::string must not be built
    // from a null pointer.
    auto same = [](const char* a, const char* b) { return a && b ? std::string(a) == b : a == b; };
    EXPECT_TRUE(same(inputKindName(c.value), c.kind)) << c.value;
    EXPECT_TRUE(same(buttonName(c.value), c.button)) << c.value;
}

// The same number is looked up in two tables of different length: 20 is the last button, 22 the
// last input kind, and numbers beyond either end give null.
INSTANTIATE_TEST_SUITE_P(Tables, InputNames,
                         testing::Values(NameCase{-1, nullptr, nullptr}, NameCase{0, "No event", "No button"},
                                         NameCase{1, "ButtonPress", "Select"},
                                         NameCase{12, "PointerMoveOut", "PageDown"},
                                         NameCase{19, "Quit", "Scroll up"},
                                         NameCase{20, "Disable", "Scroll down"},
                                         NameCase{21, "Enable", nullptr}, NameCase{22, "Update", nullptr},
                                         NameCase{23, nullptr, nullptr}));
