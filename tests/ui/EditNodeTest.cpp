// Edit boxes on the tests' own System (glyphs 10 units wide: left space 1, width 8, right
// space 1; line height 14): typing, limits, half rate and blinking, the lock count on every
// way out of focus, the integer box's limits, the group box's Tab and alphabet steps, cursor
// placement and scrolling, and the edit data that reaches the boxes from outside.
#include "GuiFixture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/classes/VariableActions.h"
#include "ui/nodes/KvEditNodes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A System whose queued records the tests can count.
class QueueSystem : public TestSystem
{
public:
    // A System without an input queue counts as holding no records, so a test can compare the
    // number without first checking that the queue exists.
    int queued() const { return inputQueue ? inputQueue->size() : 0; }
};

// A counter action: each run adds 1 to the data.
ModifyVariableAction* counter(Data* runs)
{
    // The limit of 1000 lies far above the two runs a test makes, so the data reads as a plain
    // count. The box's selectAction holds the new action, and the tests release it through
    // Object::releaseTree.
    auto* action = new ModifyVariableAction;
    action->variable = runs;
    action->modifyValue = 1.0f;
    action->limitValue = 1000.0f;
    return action;
}

// Fixture with one box, its text and a frame of 100 by 20 at the origin. Ten glyph advances of 10
// fill the width exactly, so expected cursor and scroll positions follow from multiples of 10.
class EditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running, so the tests may use the System
        // and the text without checking them again.
        ASSERT_TRUE(system.init());
        text = new StringData("", "Text");
        ASSERT_NE(system.registerObject(text, "Edit"), nullptr);
        node.string = text;
    }
    void TearDown() override { node.setNext(nullptr); }

    void pointerAt(float x, float y) { system.setPointerXY(x, y); }
    // The result tells whether the box took the event; false leaves it for other nodes. The 1
    // after the button is the input index, and a box reacts to no other index in these tests.
    bool press(int button) { return node.onButtonPress(&system, &frame, system.getState(), button, 1, 1); }
    bool type(int character)
    {
        return node.onUnicodePress(&system, &frame, system.getState(), character, 1, 1);
    }
    // The point lies 5 units inside the frame's corner, over the left half of the first glyph, so
    // the click also sets the cursor to 0. Tests that need another position move it afterwards.
    void focusByClick()
    {
        pointerAt(frame.x + 5.0f, frame.y + 5.0f);
        press(ButtonSelect);
    }
    std::string current() { return node.text(&system); }
    // Cursor bars (untextured quads 2 units wide) and glyphs painted now.
    void paint(int* bars, int* glyphs)
    {
        // The list is emptied first, so the counts and system.drawn describe this one paint. The
        // result depends on the blink phase: a test that expects the bar sets blinkTimer to 0
        // beforehand.
        system.drawn.clear();
        node.paint(&system, system.getState(), &frame, nullptr, nullptr);
        *bars = *glyphs = 0;
        // A quad with a character code is a glyph; any other quad counts as a bar, so an
        // additional untextured quad from the box would show up in the bar count.
        for (const DrawnQuad& q : system.drawn)
            (q.character ? *glyphs : *bars) += 1;
    }

    // Members are destroyed in reverse order, so the box goes before the System. This order
    // matters: a box destroyed with the focus still gives its lock count back to the System.
    QueueSystem system;
    StringData* text = nullptr;
    KvEditNode node;
    Frame frame{0.0f, 0.0f, 100.0f, 20.0f, 0.0f};
};

TEST_F(EditTest, TypedCharactersAndBackspaceEditTheTextAtTheCursor)
{
    focusByClick();
    ASSERT_TRUE(node.focus);
    EXPECT_EQ(system.getLockCount(), 1);
    // The text runs through "hi", "h" and "ho", with the cursor behind the last character. After
    // Home the 'e' goes in at 0 and gives "eho" with the cursor at 1, where Delete removes the 'h'
    // and leaves "eo".
    for (int c : {'h', 'i'})
        EXPECT_TRUE(type(c));
    EXPECT_TRUE(press(ButtonBackspace));
    EXPECT_TRUE(type('o'));
    EXPECT_EQ(current(), "ho");
    EXPECT_EQ(node.cursor, 2);
    EXPECT_TRUE(press(ButtonHome));
    EXPECT_TRUE(type('e'));
    EXPECT_EQ(current(), "eho");
    EXPECT_TRUE(press(ButtonDelete));
    EXPECT_EQ(current(), "eo");
    // Refused characters return false and leave the text as it was. 256 is the subtle one: cut
    // down to a byte it would be 0, which ends a C string.
    EXPECT_FALSE(type(13)) << "carriage return";
    EXPECT_FALSE(type(27)) << "escape";
    EXPECT_FALSE(type(300)) << "beyond a byte";
    EXPECT_FALSE(type(256)) << "a low byte of 0 would cut the text";
    EXPECT_EQ(current(), "eo");
}

TEST_F(EditTest, MaxCharactersRefusesTheCharacterBeyondTheLimit)
{
    struct Case
    {
        int limit;
        const char* expected;
    };
    // Both 0 and -1 mean no limit, so all four characters go in. With a limit of 3 the 'd' is
    // refused and its call returns false, which gives the one refusal counted below.
    for (const Case& c : {Case{3, "abc"}, Case{0, "abcd"}, Case{-1, "abcd"}})
    {
        text->setString(&system, "");
        // The previous case left the cursor behind its text. It has to go back to 0 together with
        // the emptied text, or the next case would start typing at a position the text no longer
        // has.
        node.cursor = 0;
        node.maxCharacters = c.limit;
        // Setting the flag directly takes no lock count, so clearing it by hand at the end of the
        // test leaves nothing to give back.
        node.focus = true;
        int refused = 0;
        for (int ch : {'a', 'b', 'c', 'd'})
            refused += type(ch) ? 0 : 1;
        EXPECT_EQ(current(), c.expected) << "limit " << c.limit;
        EXPECT_EQ(refused, 4 - int(std::string(c.expected).size())) << "limit " << c.limit;
    }
    node.focus = false;
}

// Half rate slows the blinking but must not drop typed characters, so the test types first and
// then measures the blink in painted frames.
TEST_F(EditTest, HalfRateTakesEveryCharacterAndBlinksAtHalfSpeed)
{
    node.halfRate = true;
    focusByClick();
    for (int c : {'a', 'b', 'c', 'd'})
        type(c);
    EXPECT_EQ(current(), "abcd") << "one key press is one character";

    // Visible and hidden runs of the cursor at 0.1 s frames.
    for (bool half : {false, true})
    {
        node.halfRate = half;
        // Both passes start from the same blink phase, so their runs can be compared.
        node.blinkTimer = 0.0f;
        std::vector<int> runs;
        bool last = true;
        int run = 0;
        for (int frameNo = 0; frameNo < 80; ++frameNo)
        {
            int bars = 0, glyphs = 0;
            paint(&bars, &glyphs);
            const bool shown = bars == 1;
            // A run is stored when the visibility changes, so the unfinished run at the end is
            // left out. The check on run keeps an empty run from being stored if the very first
            // frame already differs from the assumed visible state.
            if (shown != last && run > 0)
            {
                runs.push_back(run);
                run = 0;
            }
            last = shown;
            ++run;
            node.update(&system, system.getState(), &frame, 0.1f);
        }
        ASSERT_GE(runs.size(), 4u);
        // At 0.1 s a frame the cursor changes about every 4 frames, or 0.4 s, and at half rate
        // about every 8. The first run is skipped, and one frame of tolerance absorbs rounding in
        // the summed time.
        const int period = half ? 8 : 4;
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i], period, 1) << (half ? "half rate" : "normal rate") << " run " << i;
    }
}

// The lock count must go up once when focus is gained and down once when it is lost, whichever
// path ends the focus. Each path is therefore taken twice: the second time there is no focus left
// and the count has to stay at 0.
TEST_F(EditTest, EveryWayOutOfFocusGivesTheLockBackOnce)
{
    auto* data = new KvEditData("Data");
    ASSERT_NE(system.registerObject(data, "Edit"), nullptr);
    auto* runs = new FloatData(0.0f, "Runs");
    ASSERT_NE(system.registerObject(runs, "Edit"), nullptr);
    struct Way
    {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Select outside",
         [&]
         {
             pointerAt(500.0f, 500.0f);
             EXPECT_FALSE(press(ButtonSelect));
         }},
        {"Enter with an action", [&] { EXPECT_FALSE(press(ButtonEnter)); }},
        {"post-hide", [&] { node.onPostHide(&system, &frame, system.getState()); }},
        {"unfocus", [&] { data->unfocus(&system); }},
        {"unfocusAll", [&] { data->unfocusAll(&system); }},
    };
    // The last two ways act on the edit data, which reaches the box through this link. Without it
    // they would leave the focus untouched.
    node.setEditData(data);
    node.selectAction = counter(runs);
    for (const Way& way : ways)
    {
        focusByClick();
        ASSERT_TRUE(node.focus) << way.name;
        focusByClick();
        EXPECT_EQ(system.getLockCount(), 1) << way.name << ": a second click inside takes no second count";
        way.leave();
        EXPECT_FALSE(node.focus) << way.name;
        EXPECT_EQ(system.getLockCount(), 0) << way.name;
        way.leave();
        EXPECT_EQ(system.getLockCount(), 0) << way.name << " again";
    }
    // The Enter entry calls leave twice, and the second press arrives when the box has no focus
    // any more. The action runs both times, so it does not depend on focus.
    EXPECT_EQ(runs->value, 2.0f) << "Enter ran the action both times";

    // A focus flag set from outside holds no count, so its loss gives none back.
    data->setFocus(true);
    EXPECT_TRUE(node.focus);
    data->unfocus(&system);
    EXPECT_EQ(system.getLockCount(), 0);

    {
        // The inner block ends the box's life while it still has the focus, so the destructor is
        // the one place left that can return the count.
        KvEditNode doomed;
        doomed.string = text;
        pointerAt(5.0f, 5.0f);
        doomed.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 1, 1);
        EXPECT_EQ(system.getLockCount(), 1);
    }
    EXPECT_EQ(system.getLockCount(), 0) << "destruction";
    // The action is released through the address of the box's own pointer, and the box then leaves
    // the edit data's list, so the data keeps no pointer to a node that is about to be destroyed.
    Object::releaseTree(&system, &node.selectAction);
    node.setEditData(nullptr);
    EXPECT_TRUE(data->getNodes().empty());
}

// A press outside a focused box does two jobs: it ends the focus and it must still reach whatever
// lies under the pointer. The box returns false and puts the press back in the queue. Without
// focus it has no reason to touch the queue.
TEST_F(EditTest, SelectOutsideRequeuesThePressOnlyWhenFocused)
{
    pointerAt(500.0f, 500.0f);
    EXPECT_FALSE(press(ButtonSelect));
    EXPECT_EQ(system.getLockCount(), 0);
    EXPECT_EQ(system.queued(), 0) << "an unfocused box leaves the queue alone";
    focusByClick();
    pointerAt(500.0f, 500.0f);
    EXPECT_FALSE(press(ButtonSelect));
    // Nothing in this test updates the System, so the queued record stays where it is and can be
    // counted.
    EXPECT_EQ(system.queued(), 1) << "the press goes on to the node under the pointer";
    EXPECT_FALSE(node.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 2, 1))
        << "another input index is not handled";
}

TEST_F(EditTest, CursorMovesStopAtTheTextEnds)
{
    focusByClick();
    // On an empty text these six buttons have nothing to move or remove, yet the focused box still
    // takes them, so they do not leak to other nodes.
    for (int button :
         {ButtonEnd, ButtonHome, ButtonDelete, ButtonBackspace, ButtonLeftwards, ButtonRightwards})
    {
        EXPECT_TRUE(press(button));
        EXPECT_EQ(node.cursor, 0) << buttonName(button) << " on an empty text";
    }
    // Setting the text from outside does not move the cursor to its end; End does that. From
    // position 2 Delete finds no character and Rightwards has nowhere to go, and from 0 Backspace
    // finds nothing before it.
    text->setString(&system, "ab");
    press(ButtonEnd);
    EXPECT_EQ(node.cursor, 2);
    press(ButtonDelete);
    press(ButtonRightwards);
    EXPECT_EQ(current(), "ab");
    EXPECT_EQ(node.cursor, 2);
    press(ButtonHome);
    press(ButtonBackspace);
    EXPECT_EQ(current(), "ab");
    EXPECT_TRUE(press(ButtonTab)) << "Tab is taken";
}

TEST_F(EditTest, SelectPutsTheCursorBeforeTheCharacterUnderThePointer)
{
    text->setString(&system, "abcd");
    struct Case
    {
        float x;
        int cursor;
    };
    // Each glyph covers 10 units. At 15 the pointer is over the second glyph, so the cursor
    // becomes 1. The edge at 30 still belongs to the third glyph and gives 2, and 95, beyond the
    // text's end at 40, gives the end position 4.
    for (const Case& c :
         {Case{5.0f, 0}, Case{12.0f, 1}, Case{15.0f, 1}, Case{25.0f, 2}, Case{30.0f, 2}, Case{95.0f, 4}})
    {
        pointerAt(c.x, 5.0f);
        press(ButtonSelect);
        EXPECT_EQ(node.cursor, c.cursor) << "pointer at " << c.x;
    }
}

TEST_F(EditTest, LongTextStopsAtTheRightEdgeAndScrollsWithTheCursor)
{
    // Eight glyphs need 80 units and the frame offers 50, so the box has to choose the first
    // character it shows.
    frame.width = 50.0f;
    text->setString(&system, "abcdefgh");
    focusByClick();
    node.blinkTimer = 0.0f;
    int bars = 0, glyphs = 0;
    paint(&bars, &glyphs);
    EXPECT_EQ(glyphs, 5) << "the sixth glyph's left edge is on the right edge";
    press(ButtonEnd);
    // With the cursor at 8, starting at character 3 would show five glyphs and use up all 50
    // units. Starting at 4 uses 40 and leaves 10 for the cursor bar.
    EXPECT_EQ(node.firstVisible, 4) << "the remaining width stays above 0";
    paint(&bars, &glyphs);
    EXPECT_EQ(glyphs, 4);
    EXPECT_EQ(bars, 1);
    ASSERT_FALSE(system.drawn.empty());
    EXPECT_EQ(system.drawn.back().quad.vertices[0].x, 40.0f) << "the cursor bar after the last glyph";
    EXPECT_EQ(system.drawn.back().quad.vertices[1].x, 42.0f);
    press(ButtonHome);
    EXPECT_EQ(node.firstVisible, 0);
}

TEST_F(EditTest, GlyphsSnapToTheDifFontsPixelsAndStopAtCarriageReturn)
{
    system.fontPixelScale = 2.0f;
    node.font = system.findFont("Small.dif");
    frame.x = 0.3f;
    text->setString(&system, "a\rb");
    node.focus = true;
    // Position 3 lies behind the carriage return, beyond the part that is drawn. The bar must
    // still appear, at the place where drawing stops.
    node.cursor = 3;
    node.blinkTimer = 0.0f;
    int bars = 0, glyphs = 0;
    paint(&bars, &glyphs);
    ASSERT_EQ(glyphs, 1) << "the text ends at the carriage return";
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 0.5f) << "0.3 x 2 = 0.6 snaps to 1 pixel = 0.5";
    EXPECT_EQ(system.drawn[0].quad.vertices[0].y, 14.0f - 5.0f);
    EXPECT_EQ(bars, 1) << "the cursor stands at the carriage return";
    node.focus = false;
}

TEST_F(EditTest, EnterRunsTheActionOfEveryBoxThatReceivesItWithoutTakingIt)
{
    auto* runs = new FloatData(0.0f, "Runs");
    ASSERT_NE(system.registerObject(runs, "Edit"), nullptr);
    node.selectAction = counter(runs);
    // This box never gets the focus and has no text set, yet Enter runs its action too. Because
    // neither box takes the event, one Enter can serve several boxes.
    KvEditNodeInt other;
    other.selectAction = counter(runs);
    focusByClick();
    EXPECT_FALSE(press(ButtonEnter));
    EXPECT_FALSE(other.onButtonPress(&system, &frame, system.getState(), ButtonEnter, 1, 1));
    EXPECT_EQ(runs->value, 2.0f);
    EXPECT_EQ(system.getLockCount(), 0);
    // Releasing through the pointer's address leaves the box without an action, so the next Enter
    // must cope with none being set.
    Object::releaseTree(&system, &node.selectAction);
    EXPECT_FALSE(press(ButtonEnter)) << "without an action Enter only takes part in focus";
    Object::releaseTree(&system, &other.selectAction);
}

TEST_F(EditTest, EditDataReachesTheCurrentBox)
{
    auto* data = new KvEditData("Chat");
    ASSERT_NE(system.registerObject(data, "Edit"), nullptr);
    node.setEditData(data);
    node.setEditData(data);
    EXPECT_EQ(data->getNodes().size(), 1u) << "listed once";
    EXPECT_EQ(data->getCurrentNode(), &node);

    node.focus = true;
    // Characters and buttons sent through the data are held as pending and applied by the box's
    // next update, so each one is followed by an update here before the text is checked.
    data->queueCharacter('x');
    EXPECT_EQ(current(), "") << "queued until the next update";
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(current(), "x");
    data->queueButton(ButtonBackspace);
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(current(), "");

    text->setString(&system, "abc");
    node.cursor = 3;
    // Clearing has to reset the cursor along with the text; a cursor left at 3 would point past
    // the end of an empty string.
    data->clearText(&system);
    EXPECT_EQ(current(), "");
    EXPECT_EQ(node.cursor, 0);

    data->setHalfRate(true);
    data->setFitWidth(true);
    EXPECT_TRUE(node.halfRate);
    EXPECT_TRUE(node.fitWidth);
    data->setMaxCharacters(7);
    EXPECT_EQ(node.maxCharacters, -1) << "only an integer box takes max characters";

    // Integer mode reverses which calls reach the box: max characters now gets through, while
    // queued characters and the fit width setting are ignored. That is why fitWidth keeps the true
    // set earlier.
    data->integerMode = true;
    data->queueCharacter('y');
    data->setFitWidth(false);
    data->setMaxCharacters(7);
    EXPECT_EQ(node.pendingKind, 0) << "in integer mode the plain operations do nothing";
    EXPECT_TRUE(node.fitWidth);
    EXPECT_EQ(node.maxCharacters, 7);
    data->integerMode = false;

    // Cursor only: the text is not drawn, the cursor is.
    text->setString(&system, "abc");
    node.blinkTimer = 0.0f;
    // The focus set at the start and the zeroed blink timer are both needed for the bar to show.
    data->setCursorOnly(true);
    int bars = 0, glyphs = 0;
    paint(&bars, &glyphs);
    EXPECT_EQ(glyphs, 0);
    EXPECT_EQ(bars, 1);
    node.focus = false;
    node.setEditData(nullptr);
    EXPECT_EQ(data->getCurrentNode(), nullptr);
}

TEST_F(EditTest, FitWidthRefusesACharacterThatNoLongerFits)
{
    // Three characters take 30 units and leave 5, less than the fourth one needs, so the 'd' is
    // refused even though no character limit is set.
    frame.width = 35.0f;
    node.fitWidth = true;
    node.focus = true;
    for (int c : {'a', 'b', 'c', 'd'})
        type(c);
    EXPECT_EQ(current(), "abc") << "four advances of 10 leave no room in 35";
    node.focus = false;
}

// The integer box: digits only, the number kept in step, and the limits applied when the
// box loses focus.
TEST_F(EditTest, IntegerBoxLimitsTheNumberWhenItLosesFocus)
{
    struct Case
    {
        int min, max;
        float value;
        const char* text;
    };
    // A limit of -1 means none. The typed 500 passes unchanged when the lower limit is 1 or
    // absent, comes down to 99 under an upper limit of 99, and goes up to 600 with a lower limit
    // of 600.
    for (const Case& c : {Case{1, -1, 500.0f, "500"}, Case{1, 99, 99.0f, "99"}, Case{-1, -1, 500.0f, "500"},
                          Case{600, -1, 600.0f, "600"}})
    {
        KvEditNodeInt box;
        auto* number = new FloatData(7.0f, nullptr);
        auto* digits = new StringData("", nullptr);
        box.intData = number;
        box.string = digits;
        box.minValue = c.min;
        box.maxValue = c.max;
        box.update(&system, system.getState(), &frame, 0.0f);
        EXPECT_EQ(box.text(&system), "7") << "the first update writes the number";
        pointerAt(5.0f, 5.0f);
        box.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 1, 1);
        // The click put the cursor at 0, so this Backspace removes nothing. After End the second
        // one removes the "7" and leaves the text empty.
        box.onButtonPress(&system, &frame, system.getState(), ButtonBackspace, 1, 1);
        box.onButtonPress(&system, &frame, system.getState(), ButtonEnd, 1, 1);
        box.onButtonPress(&system, &frame, system.getState(), ButtonBackspace, 1, 1);
        EXPECT_EQ(number->value, c.min != -1 ? float(c.min) : 0.0f) << "an empty text is the lower limit";
        // The 'x' is dropped. The number follows the digits to 500 even where the limits are 1 to
        // 99 or start at 600: while the box has the focus, typing may pass through values outside
        // the limits.
        for (int ch : {'5', 'x', '0', '0'})
            box.onUnicodePress(&system, &frame, system.getState(), ch, 1, 1);
        EXPECT_EQ(box.text(&system), "500");
        EXPECT_EQ(number->value, 500.0f);
        pointerAt(500.0f, 500.0f);
        box.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 1, 1);
        EXPECT_EQ(system.getLockCount(), 0);
        // The limits are checked after the press outside and two updates, by when number and text
        // must agree again.
        box.update(&system, system.getState(), &frame, 0.0f);
        box.update(&system, system.getState(), &frame, 0.0f);
        EXPECT_EQ(number->value, c.value) << c.min << ".." << c.max;
        EXPECT_EQ(box.text(&system), c.text) << c.min << ".." << c.max;
        // Both data objects were made without a name and were not registered with the System, so
        // the test releases them itself before the next case makes new ones.
        Object::releaseTree(&system, &box.intData);
        Object::releaseTree(&system, &box.string);
    }
}

TEST_F(EditTest, IntegerBoxWritesTheLowerLimitIntoAnEmptyTextOnSelectOutside)
{
    KvEditNodeInt box;
    FloatData number(0.0f, nullptr);
    StringData digits("", nullptr);
    box.intData = &number;
    box.string = &digits;
    box.minValue = 3;
    // This marks the first write of the number as already done, so the text stays empty until the
    // press outside. No update runs here: the press itself has to write the "3".
    box.needsInitialText = false;
    pointerAt(5.0f, 5.0f);
    box.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 1, 1);
    pointerAt(500.0f, 5.0f);
    box.onButtonPress(&system, &frame, system.getState(), ButtonSelect, 1, 1);
    EXPECT_EQ(box.text(&system), "3");
    // The data are declared after the box and so are destroyed before it. Detaching them keeps the
    // box's destructor from seeing pointers to dead objects.
    box.intData = nullptr;
    box.string = nullptr;
}

// Three boxes of a group sharing the current index.
class GroupTest : public EditTest
{
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        current = new FloatData(0.0f, "Current");
        ASSERT_NE(system.registerObject(current, "Edit"), nullptr);
        for (int i = 0; i < 3; ++i)
        {
            // Box indices run from 1 to 3, which leaves 0 in the shared data to mean that no box
            // is selected. The three boxes also share one text, so a change through one is seen by
            // the others.
            boxes[i].index = i + 1;
            boxes[i].maxIndex = 3;
            boxes[i].currentIndex = current;
            boxes[i].string = text;
        }
    }
    bool pressBox(int i, int button)
    {
        return boxes[i].onButtonPress(&system, &frame, system.getState(), button, 1, 1);
    }
    FloatData* current = nullptr;
    KvEditNodeNew boxes[3];
};

TEST_F(GroupTest, TabStepsTheCurrentIndexAndWrapsAfterTheLastBox)
{
    // These updates must come before the cases below: the boxes set the index back to 0 at the
    // start, which would overwrite a value written earlier.
    for (KvEditNodeNew& box : boxes)
        box.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(current->value, 0.0f) << "the first update resets the index";
    struct Case
    {
        float from, to;
    };
    for (const Case& c : {Case{3.0f, 1.0f}, Case{1.0f, 2.0f}, Case{2.0f, 3.0f}})
    {
        current->value = c.from;
        // The first box handles each press, whatever the current index is. The step therefore
        // starts from the shared index, not from the box's own: 3 goes to 1 because maxIndex is 3.
        EXPECT_TRUE(pressBox(0, ButtonTab));
        EXPECT_EQ(current->value, c.to);
    }
}

TEST_F(GroupTest, TheBoxWhoseIndexComesUpSelectsItselfAndPutsThePointerBack)
{
    // The box's area: its focus follows the pointer one update late.
    InteractionState area;
    for (KvEditNodeNew& box : boxes)
        box.update(&system, &area, &frame, 0.0f);
    text->setString(&system, "abc");
    // This odd position outside the box makes it easy to see later that the pointer was put back
    // where it had been.
    pointerAt(-300.0f, 200.0f);
    current->value = 2.0f;
    boxes[1].update(&system, &area, &frame, 0.0f);
    EXPECT_EQ(system.getPointerX(), 50.0f) << "the pointer in the box's centre";
    EXPECT_EQ(system.queued(), 0) << "no press before the area has the focus";
    // Now the area reports the focus, so the box may send its press. Three updates follow to show
    // that it sends one and does not repeat it while waiting.
    area.blend = InteractionState::encode(1.0f, true);
    for (int i = 0; i < 3; ++i)
        boxes[1].update(&system, &area, &frame, 0.0f);
    EXPECT_EQ(system.queued(), 1) << "one Select press on its way";
    // The press as the numbering pointer delivers it.
    EXPECT_TRUE(pressBox(1, ButtonSelect));
    EXPECT_TRUE(boxes[1].focus);
    EXPECT_EQ(boxes[1].cursor, 3) << "a self-selected box puts the cursor at the end";
    // The pointer is put back by the update after the press has arrived, not by the press itself;
    // moving it back earlier could make the press miss the box.
    boxes[1].update(&system, &area, &frame, 0.0f);
    EXPECT_EQ(system.getPointerX(), -300.0f);
    EXPECT_EQ(system.getPointerY(), 200.0f);
    EXPECT_EQ(system.getLockCount(), 1);

    // Moving the shared index is enough to end the box's focus at its next update, and the lock
    // count has to be returned on this path as well.
    current->value = 3.0f;
    boxes[1].update(&system, &area, &frame, 0.0f);
    EXPECT_FALSE(boxes[1].focus) << "the index moved on";
    EXPECT_EQ(system.getLockCount(), 0);
}

TEST_F(GroupTest, UpwardsAndDownwardsStepTheCharacterThroughTheAlphabet)
{
    pointerAt(5.0f, 5.0f);
    pressBox(0, ButtonSelect);
    EXPECT_EQ(current->value, 1.0f) << "a click selects the box's index";
    EXPECT_TRUE(pressBox(0, ButtonUpwards));
    EXPECT_EQ(boxes[0].text(&system), "z") << "at the end Upwards appends a z";
    // Upwards leaves the cursor on the appended 'z', so this press changes that character instead
    // of appending another. End then moves behind the space, and the next Downwards appends.
    EXPECT_TRUE(pressBox(0, ButtonDownwards));
    EXPECT_EQ(boxes[0].text(&system), " ") << "z steps down past the end to a space";
    pressBox(0, ButtonEnd);
    EXPECT_TRUE(pressBox(0, ButtonDownwards));
    EXPECT_EQ(boxes[0].text(&system), " A") << "at the end Downwards appends an A";
    EXPECT_TRUE(pressBox(0, ButtonPageUp)) << "other buttons are taken";
    EXPECT_TRUE(boxes[0].onUnicodePress(&system, &frame, system.getState(), 27, 1, 1))
        << "escape is typed into a group box";
    EXPECT_FALSE(boxes[0].onUnicodePress(&system, &frame, system.getState(), 13, 1, 1));
    // A press while focused gives focus up and comes back through the queue.
    EXPECT_FALSE(pressBox(0, ButtonSelect));
    // Losing the focus also clears the shared index, so the box does not select itself again at
    // its next update.
    EXPECT_EQ(current->value, 0.0f);
    EXPECT_EQ(system.getLockCount(), 0);
}
} // namespace
