// A screen of game widgets written by the GUI compiler and loaded into a headless System with
// the numbering pointer: injected pointer moves, clicks and typed characters drive the edit
// boxes, the group boxes, the buttons and the slider; frames drive the credits counter, the
// tween and the scroll text. The file holds the edit data by path, so the box binds to the
// one the program registered before loading. The edit data the program registers survives the screen being
// loaded, saved and released.
#include "GuiTestSupport.h"
#include "ScreenFrames.h"

#include "gui/classes/FocusNodes.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/io/ClassStreams.h"
#include "tools/guic/GuiCompiler.h"
#include "ui/nodes/KvEditNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// An area of the screen (offsets from the top-left corner of the 800 x 600 screen) holding
// one widget; the chain's next node is appended by screenSource.
std::string area(int x, int y, int w, int h, const std::string& widget)
{
    // The outer brace stays open on purpose: chain adds the next node or the closing brace. The
    // widget text must bring its own closing brace and line break.
    return "vesk::quil::TransformNode {\n    X = " + std::to_string(x) + "\n    Y = " + std::to_string(y) +
           "\n    Width = " + std::to_string(w) + "\n    Height = " + std::to_string(h) +
           "\n    Transformed node = " + widget;
}

std::string floatData(const std::string& path, float value)
{
    // An empty path gives an unnamed object, for values that no test looks up. With a path the
    // object can be found through value().
    return "vesk::quil::FloatData " + (path.empty() ? std::string() : "\"" + path + "\" ") +
           "{\n    Value = " + std::to_string(value) + "\n}\n";
}

// Box 1 declares the shared Widgets/Current and the others refer to it with @, so the three boxes
// read and write one number. Each box has its own string, which shows where typed text went.
std::string groupBox(int index)
{
    return "vesk::quil::KvEditNodeNew {\n    String = vesk::quil::StringData \"Widgets/Box" +
           std::to_string(index) + "\" {\n    }\n    Index = " + std::to_string(index) +
           "\n    Max index = 3\n    Current index = " +
           (index == 1 ? floatData("Widgets/Current", 0.0f) : "@\"Widgets/Current\"\n") + "}\n";
}

// Shares Widgets/Chosen among the three buttons in the same way as groupBox shares its index.
std::string choice(int index)
{
    return "vesk::quil::KvSelectButtonNode {\n    Picture = \"Choice.tga\"\n    Mouse over picture = "
           "\"ChoiceOver.tga\"\n    Clicked picture = \"ChoiceOn.tga\"\n    Index = " +
           std::to_string(index) + "\n    Current clicked index = " +
           (index == 1 ? floatData("Widgets/Chosen", 0.0f) : "@\"Widgets/Chosen\"\n") + "}\n";
}

// Each piece is an object left open: the next piece becomes its "Next node".
std::string chain(const std::vector<std::string>& pieces)
{
    std::string out;
    // Built from the last piece backwards, because each node contains its successor. For pieces A
    // and B the result is A, "Next node = ", B and then two closing braces, one for each piece
    // left open.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        out = *piece + (out.empty() ? "" : "Next node = " + out) + "}\n";
    return out;
}

// Areas are given from the top-left corner, while the pointer has its origin at the centre of the
// screen. A test subtracts 400 and 300: the edit box at (100, 100) is clicked 5 units inside its
// corner at (-295, -195). Moving an area here means moving the pointer positions in the tests.
std::string screenSource()
{
    const std::string edit = R"GUI(vesk::quil::KvEditNode {
    Font = "Edit.font"
    String = vesk::quil::StringData "Widgets/Name" {
    }
    "Max characters(-1 = no limit)" = 3
    Editbox data = vesk::quil::KvEditData "Chat/SayAll" {
    }
}
)GUI";
    // The number starts within its limits of 1 and 99, so a value outside them can come from
    // typing alone.
    const std::string number = R"GUI(vesk::quil::KvEditNodeInt {
    Int = vesk::quil::FloatData "Widgets/Number" {
        Value = 7
    }
    String = vesk::quil::StringData "Widgets/Digits" {
    }
    "Min value (-1 = no limit)" = 1
    "Max value (-1 = no limit)" = 99
}
)GUI";
    const std::string button = R"GUI(vesk::quil::KvButtonNode {
    Picture = "Button.tga"
    Mouse over picture = "ButtonOver.tga"
    Action = vesk::quil::ModifyVariableAction {
        Variable = vesk::quil::FloatData "Widgets/Clicks" {
        }
        Modify value = 1
        Limit value = 100
    }
}
)GUI";
    const std::string slider = R"GUI(vesk::quil::KvFixedSliderNode {
    Cursor node = vesk::quil::PictureNode {
        Picture = "Knob.tga"
    }
    Data = vesk::quil::FloatData "Widgets/Volume" {
    }
    Number visible = 0.1
    Interval = 0.25
}
)GUI";
    // From 600 to -100 in 35 s is 700 / 35 = 20 units a second, the rate the credits test counts
    // on. The piece ends with its brace open, as chain needs.
    const std::string credits =
        "vesk::quil::KvCreditsNode {\n    Value = " + floatData("Widgets/Credits", 600.0f) +
        "    End value = -100\n    Reset value = 600\n    Time = 35\n    Go = " +
        floatData("Widgets/CreditsGo", 0.0f);
    const std::string tween =
        "vesk::quil::KvAddSubEffectNode {\n    Value = " + floatData("Widgets/Fade", 0.0f) +
        "    End value = " + floatData("", 100.0f) + "    Start time = " + floatData("", 1.0f) +
        "    Start percentage = " + floatData("", 0.5f) + "    End time = " + floatData("", 4.0f) +
        "    Delay = " + floatData("", 0.0f) + "    Up = " + floatData("", 1.0f) +
        "    Go = " + floatData("Widgets/FadeGo", 0.0f);
    // In a raw string the \n stays a backslash and an n, so the line breaks are left for the GUI
    // source to express. The three lines set the length of the scroll test.
    const std::string scroll = R"GUI(vesk::quil::KvVerticalScrollNode {
    Text = vesk::quil::StringData {
        String = "one\ntwo\nthree"
    }
    Font = "Credits.font"
    Scroll speed = 100
    Restart toggle = vesk::quil::FloatData "Widgets/ScrollRestart" {
    }
}
)GUI";
    // Credits and tween go in without an area, since their tests read values and not pictures. The
    // widgets' areas do not overlap, so one pointer position touches one widget at most.
    const std::string widgets = chain(
        {area(100, 100, 100, 20, edit), area(100, 150, 100, 20, number), area(100, 200, 100, 20, groupBox(1)),
         area(100, 230, 100, 20, groupBox(2)), area(100, 260, 100, 20, groupBox(3)),
         area(300, 100, 40, 40, button), area(300, 200, 20, 20, choice(1)), area(330, 200, 20, 20, choice(2)),
         area(360, 200, 20, 20, choice(3)), area(500, 100, 100, 10, slider), credits, tween,
         area(500, 300, 200, 100, scroll)});
    return "vesk::quil::TransformNode \"Widgets/Screen\" {\n    Width = 800\n    Height = 600\n"
           "    Transformed node = " +
           widgets + "}\n";
}

// Loads the whole screen afresh for each test and offers helpers that run a frame after input, so
// the nodes have seen the input before a test looks at the result.
class WidgetScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        ASSERT_TRUE(
            Object::createAndRegister(&system, system.getPointerField(), DynamicIndexPointer::classInfo()));
        // Has to be registered before loadFile: the file names the edit data by its path, and the
        // box joins the object already found there. The tests can then watch through chat what the
        // loaded box does.
        chat = new KvEditData("SayAll");
        ASSERT_NE(system.registerObject(chat, "Chat"), nullptr);
        std::vector<kv::guic::CompiledFile> files;
        std::string errors;
        ASSERT_TRUE(kv::guic::compileGuiSource(screenSource(), "Widgets.guitext", "", files, errors))
            << errors;
        // The compiled bytes go into the system's in-memory file table under their paths, where
        // loadFile finds them without touching the disk.
        for (const kv::guic::CompiledFile& file : files)
            system.files[file.path] = file.bytes;
        ASSERT_TRUE(system.loadFile("Widgets/Screen", nullptr)) << system.logLines.text;
        // Parks the pointer at (400, 550) in screen units, below the lowest widget, and runs the
        // first frame.
        moveTo(0.0f, 250.0f);
    }

    // A wrong path or type fails the test but still returns a usable object, so callers can
    // dereference the result at once.
    FloatData* value(const char* path)
    {
        auto* data = dynamic_cast<FloatData*>(system.findNamedObject(path));
        EXPECT_NE(data, nullptr) << path;
        return data ? data : &missing;
    }
    // Works for numbers and strings alike through Data. An unknown path gives an empty text
    // without a failure, so a comparison with "" does not show that the object exists.
    std::string text(const char* path)
    {
        char buffer[256] = {};
        if (auto* data = dynamic_cast<Data*>(system.findNamedObject(path)))
            data->getString(&system, buffer, int(sizeof buffer));
        return buffer;
    }
    void frame(float dt = 0.016f) { system.update(dt); }
    void moveTo(float x, float y)
    {
        system.setPointerPosition(x, y);
        frame();
    }
    // The move has a frame of its own before the press, so the widget is already under the pointer
    // when the button goes down.
    void click(float x, float y)
    {
        moveTo(x, y);
        press(ButtonSelect);
    }
    void press(int button)
    {
        // The callback lets the helper run frames of this system as part of the press and release.
        uitest::pressAndRelease(system, button, [this] { frame(); });
    }
    void type(const std::string& characters)
    {
        for (char c : characters)
        {
            // The cast keeps a character above 127 from turning into a large value through sign
            // extension. The frame after it lets the box take one character before the next
            // arrives.
            system.unicodePress(u8(c), 1, 1);
            frame();
        }
    }
    // The names of the pictures painted now, and the number of cursor bars.
    std::vector<std::string> paintedPictures(int* bars = nullptr)
    {
        system.drawn.clear();
        system.paint();
        std::vector<std::string> names;
        int cursorBars = 0;
        for (const DrawnQuad& q : system.drawn)
        {
            // Glyph quads are left out, so text does not disturb the counts.
            if (q.character) continue;
            // A quad with no picture that is exactly 2 units wide is taken for a cursor bar.
            // Another plain quad of that width on the screen would be counted too.
            if (q.picture)
                names.push_back(system.getPictureName(q.picture));
            else if (q.quad.vertices[1].x - q.quad.vertices[0].x == 2.0f)
                ++cursorBars;
        }
        if (bars) *bars = cursorBars;
        return names;
    }
    static int count(const std::vector<std::string>& names, const std::string& name)
    {
        return int(std::count(names.begin(), names.end(), name));
    }

    TestSystem system;
    KvEditData* chat = nullptr;
    // What value() falls back to on a failed lookup. It is shared, so a write after a failure
    // shows up in later failed lookups of the same test.
    FloatData missing{0.0f, nullptr};
};

TEST_F(WidgetScreen, EditBoxTakesTypingWithinItsLimitAndHalfRate)
{
    EXPECT_EQ(chat->getNodes().size(), 1u) << "the loaded box joined its edit data once";
    click(-295.0f, -195.0f);
    EXPECT_EQ(system.getLockCount(), 1);
    // "hi" less its last letter plus "o" is "ho". One more letter fits the limit of 3, so of "xy"
    // the x stays and the y is refused.
    type("hi");
    press(ButtonBackspace);
    type("o");
    EXPECT_EQ(text("Widgets/Name"), "ho");
    type("xy");
    EXPECT_EQ(text("Widgets/Name"), "hox") << "a fourth character is refused";

    // The box is full at this point; without clearing it, the limit would refuse the new letters
    // and hide what half rate does.
    chat->clearText(&system);
    chat->setHalfRate(true);
    type("abc");
    EXPECT_EQ(text("Widgets/Name"), "abc") << "half rate drops no character";

    // The cursor at 0.1 s frames: on and off in runs of 0.8 s.
    std::vector<int> runs;
    bool last = false;
    int run = 0;
    // Measures the blink as lengths of equal states. At 8 frames a run, 60 frames give about seven
    // changes, comfortably more than the four asked for below.
    for (int i = 0; i < 60; ++i)
    {
        frame(0.1f);
        int bars = 0;
        paintedPictures(&bars);
        // The check on run avoids storing an empty run when the bar is visible in the very first
        // frame. The run still open when the loop ends is not stored.
        if ((bars == 1) != last && run > 0)
        {
            runs.push_back(run);
            run = 0;
        }
        last = bars == 1;
        ++run;
    }
    ASSERT_GE(runs.size(), 4u);
    // Starts at 1 because the first run may begin in the middle of a blink and come out short. The
    // tolerance of one frame absorbs rounding of the 0.1 s steps.
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_NEAR(runs[i], 8, 1) << "run " << i;

    // A click on empty screen takes the focus away, which must give back the lock and hide the
    // bar.
    click(0.0f, 250.0f);
    EXPECT_EQ(system.getLockCount(), 0) << "the lock count as the box found it";
    int bars = 0;
    paintedPictures(&bars);
    EXPECT_EQ(bars, 0);
}

TEST_F(WidgetScreen, IntegerBoxClampsItsNumberWhenItLosesFocus)
{
    EXPECT_EQ(text("Widgets/Digits"), "7");
    click(-295.0f, -145.0f);
    // Puts the cursor behind the 7, so that Backspace has a digit to delete wherever the click
    // placed it.
    press(ButtonEnd);
    press(ButtonBackspace);
    EXPECT_EQ(value("Widgets/Number")->value, 1.0f) << "an empty text is the lower limit";
    // The letter is dropped and the digits are kept. While the box has the focus, 500 may stand
    // above the limit of 99; clamping waits until the focus is lost.
    type("5a00");
    EXPECT_EQ(text("Widgets/Digits"), "500");
    EXPECT_EQ(value("Widgets/Number")->value, 500.0f);
    click(0.0f, 250.0f);
    // One more frame after the click, so that the clamped number has also reached the text.
    frame();
    EXPECT_EQ(system.getLockCount(), 0);
    EXPECT_EQ(value("Widgets/Number")->value, 99.0f);
    EXPECT_EQ(text("Widgets/Digits"), "99");
}

TEST_F(WidgetScreen, TabInAGroupAtTheLastBoxGoesToTheFirst)
{
    FloatData* current = value("Widgets/Current");
    EXPECT_EQ(current->value, 0.0f);
    // Writing the shared index is how the program picks a box; 0 means that none is selected.
    current->value = 3.0f;
    // Selection is spread over several frames, as the box moves the pointer to itself and back, so
    // the state is read after three of them.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(system.getLockCount(), 1) << "box 3 selected itself";
    EXPECT_EQ(system.getPointerX(), 0.0f) << "and put the pointer back";
    EXPECT_EQ(system.getPointerY(), 250.0f);
    // From index 3 with a maximum of 3, Tab wraps round to 1.
    press(ButtonTab);
    EXPECT_EQ(current->value, 1.0f);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(system.getLockCount(), 1) << "box 1 took over the focus and box 3 gave its count back";
    // Typing shows who really has the focus: the letters must land in box 1 and leave box 3 empty.
    type("ab");
    EXPECT_EQ(text("Widgets/Box1"), "ab");
    EXPECT_EQ(text("Widgets/Box3"), "");
}

TEST_F(WidgetScreen, ButtonSwapsItsPictureUnderThePointerAndSelectButtonsKeepOneChoice)
{
    moveTo(-95.0f, -195.0f);
    std::vector<std::string> names = paintedPictures();
    EXPECT_EQ(count(names, "ButtonOver.tga"), 1);
    // On screen this is (330, 130): within the 40 x 40 area at (300, 100), but past the 20 x 20
    // box in its corner.
    moveTo(-70.0f, -170.0f);
    names = paintedPictures();
    EXPECT_EQ(count(names, "Button.tga"), 1) << "inside the area, outside the 20 x 20 box";
    // A click there must not count, so the hit test for clicks has to agree with the one for the
    // picture.
    click(-70.0f, -170.0f);
    EXPECT_EQ(value("Widgets/Clicks")->value, 0.0f);
    click(-95.0f, -195.0f);
    EXPECT_EQ(value("Widgets/Clicks")->value, 1.0f);

    click(-65.0f, -95.0f);
    EXPECT_EQ(value("Widgets/Chosen")->value, 2.0f);
    click(-35.0f, -95.0f);
    EXPECT_EQ(value("Widgets/Chosen")->value, 3.0f);
    // Leaves the buttons before painting, since the one under the pointer could show its
    // mouse-over picture and upset the counts.
    moveTo(0.0f, 250.0f);
    names = paintedPictures();
    EXPECT_EQ(count(names, "ChoiceOn.tga"), 1);
    EXPECT_EQ(count(names, "Choice.tga"), 2);
}

TEST_F(WidgetScreen, FixedSliderStoresTheNextGridValueOfADrag)
{
    moveTo(105.0f, -195.0f);
    // Pressed by hand and not through press(), which would release the button before the drag.
    system.buttonPress(ButtonSelect, 1, 1);
    frame();
    EXPECT_EQ(system.getLockCount(), 1);
    // 27 units to the right. With a visible part of 0.1, the track of 100 leaves 90 to travel, and
    // 27 / 90 = 0.3. The stored value goes up to the next multiple of 0.25, which is 0.5, and not
    // to the nearest, which is 0.25.
    moveTo(132.0f, -195.0f);
    system.buttonRelease(ButtonSelect, 1);
    frame();
    EXPECT_EQ(system.getLockCount(), 0);
    EXPECT_FLOAT_EQ(value("Widgets/Volume")->value, 0.5f) << "a drag to 0.3 on a grid of 0.25";
}

TEST_F(WidgetScreen, CreditsCountDownAtTheirRateOrOneUnitAFrame)
{
    FloatData* credits = value("Widgets/Credits");
    value("Widgets/CreditsGo")->value = 1.0f;
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        // At 20 units a second, 0.1 s takes off 2.
        frame(0.1f);
        seen.push_back(credits->value);
    }
    EXPECT_EQ(seen, (std::vector<float>{598, 596, 594}));
    seen.clear();
    for (int i = 0; i < 3; ++i)
    {
        // Here the rate gives 20 * 0.016 = 0.32, less than one unit, so the counter goes down by a
        // whole unit.
        frame(0.016f);
        seen.push_back(credits->value);
    }
    EXPECT_EQ(seen, (std::vector<float>{593, 592, 591}));
}

TEST_F(WidgetScreen, TweenReachesItsEndValueExactly)
{
    value("Widgets/FadeGo")->value = 1.0f;
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i)
    {
        frame(0.5f);
        seen.push_back(value("Widgets/Fade")->value);
    }
    // After 25 come eight steps of 6.25 up to 75, and the tenth frame lands on 100 itself. These
    // values are exact in binary, so the vectors can be compared with ==.
    EXPECT_EQ(seen, (std::vector<float>{25, 31.25f, 37.5f, 43.75f, 50, 56.25f, 62.5f, 68.75f, 75, 100}));
}

TEST_F(WidgetScreen, ScrollTextRestartsAfterItsLastLineLeavesTheFrame)
{
    // The credits font is used by the scroll text alone, so it picks that node's glyphs out of the
    // painted quads.
    Font* font = system.findFont("Credits.font");
    FloatData* restarted = value("Widgets/ScrollRestart");
    std::vector<int> glyphs;
    // The limit of 20 frames ends the loop if the toggle does not change. Otherwise it stops at
    // the restart, and the number of entries gives the time in tenths of a second.
    for (int i = 0; i < 20; ++i)
    {
        frame(0.1f);
        system.drawn.clear();
        system.paint();
        glyphs.push_back(int(std::count_if(system.drawn.begin(), system.drawn.end(),
                                           [&](const DrawnQuad& q) { return q.font == font; })));
        if (restarted->value != 0.0f) break;
    }
    // 14 units a line, 100 a second: the last of three lines has left the frame at 1.5 s.
    ASSERT_EQ(glyphs.size(), 15u);
    // The text has to cross the frame's 100 units plus its own 3 * 14 = 42. At 1.4 s it has moved
    // 140 and a last strip is still visible; at 1.5 s it has moved 150 and is gone.
    EXPECT_EQ(glyphs.back(), 0);
    EXPECT_GT(glyphs[glyphs.size() - 2], 0);
    // A frame of zero time paints the restarted text before it has moved.
    frame(0.0f);
    system.drawn.clear();
    system.paint();
    ASSERT_FALSE(system.drawn.empty());
    // The area's lower edge is at 300 + 100 on the screen, which is y = 100 from the centre. The
    // glyph's top at 104 is therefore just outside the frame.
    const bool fromBelow = std::any_of(
        system.drawn.begin(), system.drawn.end(),
        [&](const DrawnQuad& q) { return q.font == font && q.quad.vertices[0].y == 100.0f + 14.0f - 10.0f; });
    EXPECT_TRUE(fromBelow) << "the first line again just below the frame";
}

TEST_F(WidgetScreen, EditDataOutlivesTheScreenLoadedSavedAndReleased)
{
    // Gives the box the focus first, so that the release further down happens while it holds a
    // lock.
    click(-295.0f, -195.0f);
    std::vector<u8> saved;
    ASSERT_TRUE(writeRootFile(&system, system.getStartNode(), saved));
    ASSERT_EQ(chat->getNodes().size(), 1u) << "saving lists no node twice";
    // Loading the saved bytes under a second path makes another box that binds to the same
    // registered edit data, hence two nodes in the list.
    system.files["Widgets/Again"] = saved;
    Object* again = nullptr;
    ASSERT_TRUE(Object::loadNamed(&system, &again, "Widgets/Again"));
    EXPECT_EQ(chat->getNodes().size(), 2u);
    Object::releaseTree(&system, &again);
    // Releases the loaded screen with its box still focused. The box has to leave the node list,
    // stop being the current node and return its lock, or chat would keep pointers to a destroyed
    // node.
    Object::releaseTree(&system, system.getStartNodeField());
    EXPECT_TRUE(chat->getNodes().empty());
    EXPECT_EQ(chat->getCurrentNode(), nullptr);
    EXPECT_EQ(system.getLockCount(), 0) << "the released focused box gave its count back";
    // With no nodes left, these calls have nothing to act on. There is no value to check; the test
    // passes if they return.
    chat->queueButton(ButtonBackspace);
    chat->queueCharacter('a');
    chat->clearText(&system);
    chat->unfocusAll(&system);
    chat->unfocus(&system);
}

TEST(WidgetFiles, TweensAndTintsListOnlyTheirOwnProperties)
{
    struct Case
    {
        const char* cls;
        const char* property;
    };
    for (const Case& c : {Case{"vesk::quil::KvAddSubEffectNode", "Effect"},
                          Case{"vesk::quil::KvAddSubNextEffectNode", "Effect"},
                          Case{"vesk::quil::KvMultiplyColorEffect2", "Red"},
                          Case{"vesk::quil::KvVerticalScrollExNode", "Font"}})
    {
        // Leaves the object open, so the same head serves the empty object and the one with a
        // property.
        const std::string head = std::string(c.cls) + " \"Files/Object\" {\n";
        std::vector<kv::guic::CompiledFile> files;
        std::string errors;
        // The empty object must compile first. This shows that the class name and syntax are
        // accepted, so the failure that follows comes from the property. Font is a telling case:
        // KvVerticalScrollNode takes it, while the class derived from it does not list it.
        EXPECT_TRUE(kv::guic::compileGuiSource(head + "}\n", "Object.guitext", "", files, errors)) << errors;
        EXPECT_FALSE(kv::guic::compileGuiSource(head + "    " + c.property + " = null\n}\n", "Object.guitext",
                                                "", files, errors))
            << c.cls << " lists " << c.property;
    }
}
} // namespace

namespace
{
// Checks the names and parents that files rely on, then builds one object of each class through
// its class info.
TEST(WidgetFiles, ClassesAreFoundByNameUnderTheirParents)
{
    struct Case
    {
        const char* cls;
        const char* parent;
    };
    for (const Case& c : {Case{"vesk::quil::KvEditData", "vesk::quil::Data"},
                          Case{"vesk::quil::KvEditNode", "vesk::quil::Node"},
                          Case{"vesk::quil::KvEditNodeInt", "vesk::quil::KvEditNode"},
                          Case{"vesk::quil::KvEditNodeNew", "vesk::quil::Node"},
                          Case{"vesk::quil::KvAddSubEffectNode", "vesk::quil::EffectNode"},
                          Case{"vesk::quil::KvAddSubNextEffectNode", "vesk::quil::EffectNode"},
                          Case{"vesk::quil::KvMultiplyColorEffect", "vesk::quil::ColorEffect"},
                          Case{"vesk::quil::KvMultiplyColorEffect2", "vesk::quil::ColorEffect"},
                          Case{"vesk::quil::KvSliderNode", "vesk::quil::SliderNode"},
                          Case{"vesk::quil::KvFixedSliderNode", "vesk::quil::SliderNode"},
                          Case{"vesk::quil::KvCreditsNode", "vesk::quil::Node"},
                          Case{"vesk::quil::KvVerticalScrollNode", "vesk::quil::Node"},
                          Case{"vesk::quil::KvVerticalScrollExNode", "vesk::quil::KvVerticalScrollNode"},
                          Case{"vesk::quil::KvButtonNode", "vesk::quil::Node"},
                          Case{"vesk::quil::KvNavigationButtonNode", "vesk::quil::KvButtonNode"},
                          Case{"vesk::quil::KvSelectButtonNode", "vesk::quil::KvButtonNode"},
                          Case{"vesk::quil::KvVariablePictureNode", "vesk::quil::Node"}})
    {
        const ClassInfo* info = ClassInfo::findClass(c.cls);
        ASSERT_NE(info, nullptr) << c.cls;
        ASSERT_NE(info->getParent(), nullptr) << c.cls;
        EXPECT_STREQ(info->getParent()->getName(), c.parent) << c.cls;
        RuntimeObject* made = info->create();
        ASSERT_NE(made, nullptr) << c.cls;
        // An object that reports its parent's class info would fail here, even though it was
        // created through the right entry.
        EXPECT_EQ(made->getClassInfo(), info);
        // Objects made through class info are given back through destroy() and not with delete.
        made->destroy();
    }
}
} // namespace
