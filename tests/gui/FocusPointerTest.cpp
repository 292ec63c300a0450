// The focus point and player numbering: a FocusNode's chain sees the pointer at the focus
// point for one pass, SetFocusAction moves it, and a DynamicIndexPointer numbers devices in
// the order of their first presses while locked.
#include "GuiFixture.h"
#include "MadeData.h"

#include "gui/classes/FocusNodes.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"

#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{ // A System whose queued records the test takes out itself.
class QueueSystem : public TestSystem
{
public:
    // Empties the queue, oldest record first, so a later call returns only what was queued since.
    // No update runs in between, which would take the records to the tree instead.
    std::vector<InputRecord> takeQueued()
    {
        std::vector<InputRecord> out;
        InputRecord r;
        while (inputQueue->pop(r))
            out.push_back(r);
        return out;
    }
};

class PlayerNumbering : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        // Puts a DynamicIndexPointer into the system's pointer link. The cast below holds because
        // that class was just created there, and the system keeps the object while the fixture
        // only borrows it.
        ASSERT_TRUE(Object::createInto(system.getPointerField(), DynamicIndexPointer::classInfo()));
        pointer = static_cast<DynamicIndexPointer*>(system.getPointer());
    }
    // The input index each press reached the tree with.
    std::vector<int> press(std::initializer_list<int> devices)
    {
        std::vector<int> indexes;
        for (int d : devices)
        {
            system.buttonPress(ButtonSelect, d, 1);
            // The queue is drained after each press, so the indexes come out in press order.
            // Button and kind must pass unchanged; only the input index may be renumbered.
            for (const InputRecord& r : system.takeQueued())
            {
                EXPECT_EQ(r.kind, InputButtonPress);
                EXPECT_EQ(r.a, float(ButtonSelect));
                indexes.push_back(r.inputIndex);
            }
        }
        return indexes;
    }
    // Slot i belongs to device i + 1 and holds its player number, or 100 when it has none.
    std::vector<int> order() const { return {pointer->indexOrder, pointer->indexOrder + 4}; }
    // Runs an action directly with a hand-made press record, past the queue, so the pointer does
    // not renumber its input index.
    bool run(Action* action, int inputIndex = 1)
    {
        InputRecord record;
        record.kind = InputButtonPress;
        record.inputIndex = inputIndex;
        return action->run(&system, system.getFrame(), system.getState(), &record);
    }

    QueueSystem system;
    DynamicIndexPointer* pointer = nullptr;
};
} // namespace

TEST_F(PlayerNumbering, LockedDevicesAreNumberedInTheOrderOfTheirFirstPress)
{
    LockPointerAction lock;
    EXPECT_FALSE(run(&lock));
    EXPECT_TRUE(pointer->locked);
    // Device 3 comes first and becomes player 1, device 1 becomes 2, device 3 keeps 1 and device 2
    // becomes 3. By device that reads 2, 3, 1, and device 4 stays at 100.
    EXPECT_EQ(press({3, 1, 3, 2}), (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 1, 100}));
    // Holds the device of the last press counted from zero, not its player number: device 2 gives
    // 1.
    EXPECT_EQ(pointer->lastInputIndex, 1);

    // The numbering reads back through the data: player i + 1 is which device.
    PlayerInputIndexData players;
    // The reverse of the slots: player 1 is device 3, counted from zero as 2, then come devices 1
    // and 2 as 0 and 1. Entries without a player read 0 as well, so 0 alone does not tell device 1
    // from nobody.
    const float expected[6] = {2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(players.getFloatAt(&system, i), expected[i]) << i;
    // The count is the number of slots, not the three players numbered so far.
    EXPECT_EQ(players.getCount(&system), 4);
    EXPECT_EQ(players.getCharAt(&system, 0, 0), 0);

    // A release of a device without a number arrives as 100; a numbered one as its number.
    system.buttonRelease(ButtonSelect, 4);
    system.buttonRelease(ButtonSelect, 3);
    std::vector<InputRecord> released = system.takeQueued();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].kind, InputButtonRelease);
    EXPECT_EQ(released[0].inputIndex, 100);
    EXPECT_EQ(released[1].inputIndex, 1);
    EXPECT_EQ(released[1].b, 0.0f);
}

TEST_F(PlayerNumbering, UnlockedTheLastDeviceUsedIsPlayerOne)
{
    // Without the lock each press from devices 1 to 4 takes player 1 for itself and clears the
    // other slots, so no numbering builds up.
    EXPECT_EQ(press({2}), (std::vector<int>{1}));
    EXPECT_EQ(order(), (std::vector<int>{100, 1, 100, 100}));
    EXPECT_EQ(press({4, 0}), (std::vector<int>{1, 1}));
    EXPECT_EQ(order(), (std::vector<int>{100, 100, 100, 100})); // device 0 clears every slot
    // Device 3 holds no slot at this point, yet its release arrives as 1. Only under the lock does
    // a device without a number show as 100.
    system.buttonRelease(ButtonSelect, 3);
    EXPECT_EQ(system.takeQueued().at(0).inputIndex, 1);

    // Unlocking after a lock starts afresh.
    LockPointerAction lock;
    UnlockPointerAction unlock;
    run(&lock);
    // Gives device 1 a number, so that the unlock has a slot and a counter to clear.
    press({1});
    EXPECT_FALSE(run(&unlock));
    EXPECT_FALSE(pointer->locked);
    EXPECT_EQ(order(), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(pointer->counter, 0);
}

TEST_F(PlayerNumbering, DevicesBeyondFourNeverGetANumber)
{
    LockPointerAction lock;
    run(&lock);
    // Device 7 arrives as 100 and uses up no number, so device 1 after it still becomes player 1.
    EXPECT_EQ(press({7, 1}), (std::vector<int>{100, 1}));
    EXPECT_EQ(order(), (std::vector<int>{1, 100, 100, 100}));
    EXPECT_EQ(pointer->lastInputIndex, 0);
    press({5});
    // The last device is recorded even when it gets no number: device 5 gives 4.
    EXPECT_EQ(pointer->lastInputIndex, 4);
}

TEST_F(PlayerNumbering, OtherPointersIgnoreTheLockAndReadNoPlayers)
{
    // Replaces the pointer made in SetUp, so the fixture's own pointer member must not be used in
    // this test.
    ASSERT_TRUE(Object::createInto(system.getPointerField(), Pointer::classInfo()));
    LockPointerAction lock;
    EXPECT_FALSE(run(&lock));
    PlayerInputIndexData players;
    EXPECT_EQ(players.getFloatAt(&system, 0), 0.0f);
    system.buttonPress(ButtonSelect, 3, 1);
    EXPECT_EQ(system.takeQueued().at(0).inputIndex, 3);
}

TEST_F(PlayerNumbering, PointerListsItsNumberingForOtherReaders)
{
    // Collects property names in the order they are listed and leaves the values alone. It answers
    // true each time so that the listing goes on.
    struct Names : ReleaseStream
    {
        Names() : ReleaseStream(false) {}
        bool intProperty(int*, const char* name) override
        {
            names.push_back(name);
            return true;
        }
        bool boolProperty(bool*, const char* name) override
        {
            names.push_back(name);
            return true;
        }
        std::vector<std::string> names;
    } names;
    ASSERT_TRUE(pointer->describeForOther(&system, &names));
    // The four slots share one name, so a reader can tell them apart only by their order.
    EXPECT_EQ(names.names, (std::vector<std::string>{"Index order", "Index order", "Index order",
                                                     "Index order", "Is locked"}));
}

TEST_F(PlayerNumbering, LastInputIndexActionRecordsTheDeviceFromZero)
{
    LastInputIndexAction action;
    // Starts at -1, a value the action is not expected to write, so a missed write would show.
    // Device 3 is then stored as 2.
    FloatData* last = madeFloat(-1.0f);
    action.lastInputIndex = last;
    EXPECT_FALSE(run(&action, 3));
    EXPECT_EQ(last->getFloat(&system), 2.0f);
    run(&action, 0); // no device: unchanged
    EXPECT_EQ(last->getFloat(&system), 2.0f);
    Object::releaseTree(&system, &action.lastInputIndex);
}

namespace
{
// Writes where it saw the pointer during each pass.
class PointerSpy : public Node
{
public:
    // Answers true and draws nothing, so the position list is its only effect. Update and paint
    // share that list, in call order.
    bool update(System* owner, InteractionState*, Frame*, float) override
    {
        seen.push_back({owner->getPointerX(), owner->getPointerY()});
        return true;
    }
    void paint(System* owner, InteractionState*, Frame*, const ClipRect*, EffectChain*) override
    {
        seen.push_back({owner->getPointerX(), owner->getPointerY()});
    }
    std::vector<std::pair<float, float>> seen;
};

class SpyWalker : public NodeWalker
{
public:
    void visitNext(System* owner, Node** link, Frame*, InteractionState*) override
    {
        // Skips the empty link at the end of a chain. It does not follow the link either, so one
        // walk over the focus node gives one entry.
        if (*link) seen.push_back({owner->getPointerX(), owner->getPointerY()});
    }
    std::vector<std::pair<float, float>> seen;
};
} // namespace

TEST_F(GuiFixture, FocusNodeMovesThePointerForItsChainOnly)
{
    FocusNode focus;
    auto* spy = new PointerSpy;
    focus.setNext(spy);
    focus.focusX = madeFloat(120.0f);
    system.setPointerXY(5.0f, 7.0f);

    focus.updateChain(&system, system.getState(), system.getFrame(), 0.1f);
    ClipRect clip;
    focus.paintChain(&system, system.getState(), system.getFrame(), &clip, nullptr);
    SpyWalker walker;
    focus.forEachLink(&system, system.getState(), system.getFrame(), &walker);
    // Only X has a focus value, so Y stays at the real pointer's 7. Update, paint and the link
    // walk must each see this point, and the pointer must be back at 5, 7 afterwards.
    const std::pair<float, float> focused{120.0f, 7.0f};
    EXPECT_EQ(spy->seen, (std::vector<std::pair<float, float>>{focused, focused}));
    EXPECT_EQ(walker.seen, (std::vector<std::pair<float, float>>{focused}));
    EXPECT_EQ(system.getPointerX(), 5.0f);
    EXPECT_EQ(system.getPointerY(), 7.0f);

    // Focus Y as well; no clamping on the way.
    focus.focusY = madeFloat(-900.0f);
    spy->seen.clear();
    focus.updateChain(&system, system.getState(), system.getFrame(), 0.1f);
    // Y lies far outside the 600 high screen and must still arrive unchanged.
    EXPECT_EQ(spy->seen.at(0), (std::pair<float, float>{120.0f, -900.0f}));
    Object::releaseTree(&system, &focus.focusX);
    Object::releaseTree(&system, &focus.focusY);
    // The focus node lives on the stack and outlasts the spy, so it is unlinked first and is not
    // left with a pointer to a deleted node.
    focus.setNext(nullptr);
    delete spy;
}

TEST_F(GuiFixture, SetFocusActionMovesThePointerThroughTheSystem)
{
    SetFocusAction action;
    system.setPointerXY(10.0f, 20.0f);
    InputRecord record;
    // With neither coordinate set the action moves nothing. Each axis is separate: setting only y
    // later gives 10, -50.
    EXPECT_FALSE(action.run(&system, system.getFrame(), system.getState(), &record));
    EXPECT_EQ(system.getPointerX(), 10.0f);
    EXPECT_EQ(system.getPointerY(), 20.0f);
    action.y = madeFloat(-50.0f);
    action.run(&system, system.getFrame(), system.getState(), &record);
    EXPECT_EQ(system.getPointerX(), 10.0f);
    EXPECT_EQ(system.getPointerY(), -50.0f);
    Object::releaseTree(&system, &action.y);
}
