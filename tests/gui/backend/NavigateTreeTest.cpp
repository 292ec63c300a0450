// The navigation tree loaded from a compiled file: the cursor moved by the navigate actions,
// the actions of the items run through it, and the view's one centred line of labels with
// the current label yellow and underlined, recorded and drawn on the headless renderer.
#include "GraphicsTestSupport.h"
#include "GuiScreenSupport.h"
#include "PeripherySupport.h"

#include "gui/backend/Tyr3System.h"
#include "gui/classes/NavigateTree.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/ScreenShot.h"
#include "fx/GuiFontManager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kvtest
{
// Notes its label and the record it was run with; answers `answer`.
class RunLogAction : public quil::Action
{
    QUIL_CLASS(RunLogAction)

    ~RunLogAction() override { quil::quilFreeAndNull(&label); }
    bool describe(quil::System* owner, quil::Stream* s) override
    {
        return Action::describe(owner, s) && s->stringProperty(&label, "Label");
    }
    bool run(quil::System*, quil::Frame*, quil::InteractionState*, const quil::InputRecord* record) override
    {
        runs().push_back(std::string(label ? label : "?"));
        // Copies the record, so it can be checked after the run. The record must not be null: the
        // fixture's run() passes null to the navigate actions, which therefore have to hand the
        // item's action a record of their own.
        lastRecord() = *record;
        return true;
    }
    static std::vector<std::string>& runs()
    {
        // Shared by all instances, because the loader creates the actions. The fixture clears it
        // before and after each test, and tests clear it between steps.
        static std::vector<std::string> log;
        return log;
    }
    static quil::InputRecord& lastRecord()
    {
        static quil::InputRecord record;
        return record;
    }
    char* label = nullptr;
};
QUIL_IMPLEMENT_CLASS(RunLogAction, "kvtest::RunLogAction", quil::Action, quil::quilCreate<RunLogAction>)
} // namespace kvtest

namespace
{
using namespace vesk::tyr3;
namespace quil = vesk::quil;
using kvtest::RunLogAction;
using Runs = std::vector<std::string>;

std::string item(const char* label, const char* action)
{
    // One Description and one Action per item. The loader takes repeated properties in order, so
    // the calls must follow the order in which the flags introduce the items.
    return std::string("    Description = kvtest::LabelData {\n        Text = \"") + label +
           "\"\n    }\n    Action = kvtest::RunLogAction {\n        Label = \"" + action + "\"\n    }\n";
}

// A{B, C{D, E}}: A labelled Main, B Back, C Options, D Sound and E empty; B and D selected.
std::string treeSource()
{
    // The flags describe the tree depth first. The first Item is A itself, the others tell whether
    // an item has a child: A yes, B no, C yes, D no, E no. Previous is asked at the selected item
    // of each of the three levels, here the first one, so all are false. Next is answered on the
    // way: B yes (C), D yes (E), then E, C and A no. Adding an item means changing all three runs
    // of flags together.
    return "vesk::quil::NavigateTree \"Menus/Nav\" {\n"
           "    Item = true\n    Item = true\n    Item = false\n    Item = true\n    Item = false\n"
           "    Item = false\n"
           "    Previous = false\n    Previous = false\n    Previous = false\n"
           "    Next = true\n    Next = true\n    Next = false\n    Next = false\n    Next = false\n" +
           item("Main", "A") + item("Back", "B") + item("Options", "C") + item("Sound", "D") + item("", "E") +
           "}\n";
}

const char* labelOf(quil::NavigateTree* tree, quil::System* owner, quil::TreeItem* item)
{
    // The next call overwrites the buffer, so a caller that keeps a label must copy it, as the
    // fixture's label() does by returning a string.
    static char buffer[64];
    tree->getItemLabel(owner, item, buffer, int(sizeof(buffer)));
    return buffer;
}

class NavigateTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunLogAction::runs().clear();
        ASSERT_TRUE(gui.load(treeSource().c_str(), "Menus/Nav", &loaded));
        // The same object as `loaded`, seen as its own class; only `loaded` is released.
        tree = dynamic_cast<quil::NavigateTree*>(loaded);
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        // The view is a member and outlives this function, so it must let go of the tree before
        // the tree is released.
        view.tree = nullptr;
        quil::Object::releaseTree(&gui, &loaded);
        RunLogAction::runs().clear();
    }
    std::string label(quil::TreeItem* item) { return labelOf(tree, &gui, item); }
    std::string currentLabel() { return label(tree->getCurrentItem()); }
    // The child of the current item is the selected entry one level down. On a leaf there is no
    // child and the label is empty.
    std::string selectedLabel() { return label(quil::Tree::getChild(tree->getCurrentItem())); }
    template <class A> bool run()
    {
        // The action lives on the stack and only borrows the tree, so the pointer is taken out
        // again before the action is destroyed. The last argument is a null input record.
        A action;
        action.tree = tree;
        bool answer = action.run(&gui, gui.getFrame(), gui.getState(), nullptr);
        action.tree = nullptr;
        return answer;
    }
    // The view's text and, per character, whether it was drawn yellow.
    std::string viewText(std::string* yellow = nullptr)
    {
        // Starts a fresh recording, which underlines() reads afterwards; call viewText() first.
        gui.drawn.clear();
        view.tree = tree;
        quil::Frame frame{-400.0f, -300.0f, 800.0f, 600.0f, 0.0f};
        view.paint(&gui, gui.getState(), &frame, nullptr, nullptr);
        std::string text;
        for (const kvtest::PeripherySystem::Drawn& d : gui.drawn)
            if (d.character)
            {
                text += char(d.character);
                // White and yellow differ only in blue, so a blue of 0 means yellow. One mark is
                // added per character, in step with the text.
                if (yellow) *yellow += d.quad.vertices[0].b == 0.0f ? 'Y' : '-';
            }
        return text;
    }
    std::vector<quil::QuadRecord> underlines()
    {
        std::vector<quil::QuadRecord> out;
        for (const kvtest::PeripherySystem::Drawn& d : gui.drawn)
            if (!d.character) out.push_back(d.quad);
        return out;
    }

    kvtest::PeripherySystem gui;
    quil::Object* loaded = nullptr;
    quil::NavigateTree* tree = nullptr;
    quil::NavigateViewNode view;
};
} // namespace

TEST_F(NavigateTreeTest, LoadedTreeStartsOnItsTopItemWithItsSelection)
{
    EXPECT_EQ(currentLabel(), "Main");
    EXPECT_EQ(selectedLabel(), "Back");
    EXPECT_EQ(label(nullptr), "");
    // Even when there is no item, the buffer must end up as an empty string and not keep its old
    // contents.
    char small[4];
    EXPECT_FALSE(tree->getItemLabel(&gui, nullptr, small, 4));
    EXPECT_STREQ(small, "");
}

TEST_F(NavigateTreeTest, ActionsSelectEnterAndLeaveWithoutWrapping)
{
    // Siblings are chosen one level below the cursor: with Main current, the step goes from Back
    // to Options and Main stays current.
    EXPECT_TRUE(run<quil::NavigateNextSiblingAction>());
    EXPECT_EQ(selectedLabel(), "Options");
    EXPECT_FALSE(run<quil::NavigateNextSiblingAction>()) << "no wrap-around at the last entry";
    EXPECT_EQ(selectedLabel(), "Options");
    // Entering moves the cursor to the selected entry, whose own selected child then becomes the
    // selection.
    EXPECT_TRUE(run<quil::NavigateChildAction>());
    EXPECT_EQ(currentLabel(), "Options");
    EXPECT_EQ(selectedLabel(), "Sound");
    EXPECT_TRUE(run<quil::NavigateNextSiblingAction>());
    EXPECT_EQ(selectedLabel(), "");
    EXPECT_TRUE(run<quil::NavigateParentAction>());
    EXPECT_EQ(currentLabel(), "Main");
    EXPECT_EQ(selectedLabel(), "Options") << "C stays selected";
    EXPECT_FALSE(run<quil::NavigateParentAction>()) << "the top has no parent";

    EXPECT_TRUE(run<quil::NavigatePreviousSiblingAction>());
    EXPECT_EQ(selectedLabel(), "Back");
    EXPECT_FALSE(run<quil::NavigatePreviousSiblingAction>()) << "nothing before the first";
    EXPECT_FALSE(run<quil::NavigateFirstSiblingAction>()) << "already first";
    EXPECT_TRUE(run<quil::NavigateLastSiblingAction>());
    EXPECT_EQ(selectedLabel(), "Options");
    EXPECT_FALSE(run<quil::NavigateLastSiblingAction>());
    EXPECT_TRUE(run<quil::NavigateFirstSiblingAction>());
    EXPECT_EQ(selectedLabel(), "Back");
    EXPECT_TRUE(RunLogAction::runs().empty()) << "moving runs no item action";
}

TEST_F(NavigateTreeTest, SelectByIndexStaysWithinTheSiblings)
{
    struct Case
    {
        int index;
        bool answer;
        const char* selected;
    };
    // The cases build on each other: a refused index must leave the selection of the case before.
    // The siblings are B at 0 and C at 1, so 2 is the first index past the end.
    for (const Case& c : {Case{1, true, "Options"}, Case{0, true, "Back"}, Case{5, false, "Back"},
                          Case{2, false, "Back"}, Case{-1, false, "Back"}})
    {
        quil::NavigateSiblingIndexAction action;
        action.tree = tree;
        action.index = c.index;
        EXPECT_EQ(action.run(&gui, nullptr, nullptr, nullptr), c.answer) << c.index;
        EXPECT_EQ(selectedLabel(), c.selected) << c.index;
        action.tree = nullptr;
    }
}

TEST_F(NavigateTreeTest, RunningActionsRunTheCurrentLevelWithASelectPress)
{
    // The answer of the running actions tells whether the cursor moved, not what the item's action
    // answered.
    EXPECT_FALSE(run<quil::NavigateRunAction>()) << "answers false although the item's action answered true";
    EXPECT_EQ(RunLogAction::runs(), Runs{"A"});
    const quil::InputRecord& record = RunLogAction::lastRecord();
    EXPECT_EQ(record.kind, quil::InputButtonPress);
    EXPECT_EQ(record.inputIndex, 0);
    EXPECT_EQ(record.a, 1.0f);
    EXPECT_EQ(record.b, 1.0f);

    RunLogAction::runs().clear();
    // The move comes first, so the log shows B and not A. On the leaf below there is no move and
    // nothing runs.
    EXPECT_TRUE(run<quil::NavigateChildAndRunAction>());
    EXPECT_EQ(RunLogAction::runs(), Runs{"B"}) << "entered B, then ran it";
    EXPECT_EQ(currentLabel(), "Back");

    RunLogAction::runs().clear();
    EXPECT_FALSE(run<quil::NavigateChildAndRunAction>()) << "B is a leaf";
    EXPECT_TRUE(RunLogAction::runs().empty());
    // Here the run comes first, so B is logged although there is no child to enter and the answer
    // is false.
    EXPECT_FALSE(run<quil::NavigateRunAndChildAction>());
    EXPECT_EQ(RunLogAction::runs(), Runs{"B"}) << "ran the leaf and stayed";
    EXPECT_EQ(currentLabel(), "Back");

    RunLogAction::runs().clear();
    EXPECT_TRUE(run<quil::NavigateParentAndRunAction>());
    EXPECT_EQ(RunLogAction::runs(), Runs{"A"});
    EXPECT_FALSE(run<quil::NavigateParentAndRunAction>());
    EXPECT_EQ(RunLogAction::runs(), Runs{"A"}) << "no move, no run";
    // Runs A, then enters B: the log grows by A and the cursor ends on Back.
    EXPECT_TRUE(run<quil::NavigateRunAndChildAction>());
    EXPECT_EQ(RunLogAction::runs(), (Runs{"A", "A"}));
    EXPECT_EQ(currentLabel(), "Back");
}

TEST_F(NavigateTreeTest, ActionsWithoutANavigateTreeDoNothing)
{
    quil::Tree plain;
    // The two trees are none at all and one of the base class, which is not a navigation tree. The
    // cast gives both list entries the same type, as the loop's list needs.
    for (quil::Tree* t : {static_cast<quil::Tree*>(nullptr), &plain})
    {
        quil::NavigateNextSiblingAction next;
        quil::NavigateRunAndChildAction runAndEnter;
        next.tree = t;
        runAndEnter.tree = t;
        EXPECT_FALSE(next.run(&gui, nullptr, nullptr, nullptr));
        EXPECT_FALSE(runAndEnter.run(&gui, nullptr, nullptr, nullptr));
        // `plain` and the actions are all on the stack, so no action may keep the pointer when it
        // is destroyed.
        next.tree = nullptr;
        runAndEnter.tree = nullptr;
    }
    EXPECT_EQ(selectedLabel(), "Back");
    EXPECT_TRUE(RunLogAction::runs().empty());
}

TEST_F(NavigateTreeTest, ViewShowsThePathWithTheCurrentLabelYellowAndUnderlined)
{
    std::string yellow;
    EXPECT_EQ(viewText(&yellow), "Main - Back");
    // Four marks for Main, then seven for the separator's three characters and Back's four.
    EXPECT_EQ(yellow, "YYYY-------");
    ASSERT_EQ(underlines().size(), 1u);

    // Selects Options, enters it and selects E, whose label is empty. Options is now the current
    // label, with one item before it and one after it.
    run<quil::NavigateNextSiblingAction>();
    run<quil::NavigateChildAction>();
    run<quil::NavigateNextSiblingAction>();
    yellow.clear();
    EXPECT_EQ(viewText(&yellow), "Main - Options - ") << "an empty last label leaves a trailing separator";
    EXPECT_EQ(yellow, "-------YYYYYYY---");

    // 17 glyphs of 10 units centred in 800 from -400: the text starts at -85.
    const quil::QuadRecord& first = gui.drawn[0].quad;
    // A glyph's 10 units begin with 1 of left space, followed by 8 of width. Vertically, the
    // baseline is 14 below the frame's top, at -286, and the glyph starts 10 above it, at -296.
    EXPECT_FLOAT_EQ(first.vertices[0].x, -85.0f + 1.0f);
    EXPECT_FLOAT_EQ(first.vertices[0].y, -300.0f + 14.0f - 10.0f);
    EXPECT_FLOAT_EQ(first.vertices[2].x - first.vertices[0].x, 8.0f);
    EXPECT_FLOAT_EQ(first.vertices[2].y - first.vertices[0].y, 12.0f);
    std::vector<quil::QuadRecord> lines = underlines();
    ASSERT_EQ(lines.size(), 1u);
    // Seven glyphs, \"Main - \", come before Options: -85 + 70 = -15. The line is as wide as the
    // label's seven glyphs.
    EXPECT_FLOAT_EQ(lines[0].vertices[0].x, -85.0f + 70.0f) << "under Options";
    EXPECT_FLOAT_EQ(lines[0].vertices[2].x - lines[0].vertices[0].x, 70.0f);
    EXPECT_FLOAT_EQ(lines[0].vertices[0].y, -300.0f + 14.0f + 1.0f);
    EXPECT_FLOAT_EQ(lines[0].vertices[2].y - lines[0].vertices[0].y, 1.0f);
    EXPECT_EQ(lines[0].vertices[0].z, 0.0f);
    EXPECT_EQ(lines[0].vertices[0].b, 0.0f) << "yellow";
}

TEST_F(NavigateTreeTest, ViewOfAnEmptyLabelInTheMiddleHasNoSeparatorOfItsOwn)
{
    // Make Options's label empty: the path reads Main, then Sound.
    auto* options = static_cast<quil::NavigateTreeItem*>(tree->getTopItem()->child->next);
    run<quil::NavigateNextSiblingAction>();
    quil::Data* kept = options->description;
    options->description = nullptr;
    // The cursor is still on Main, so the view follows the selected children down to the leaf,
    // beyond the current item. The empty Options between them adds neither text nor a second
    // separator.
    EXPECT_EQ(viewText(), "Main - Sound");
    // Put back before TearDown releases the tree; until then this local pointer is all that is
    // left of the description.
    options->description = kept;
}

TEST(NavigateView, OneCharacterLabelIsYellowButNotUnderlinedAndLineBreaksCentreEachLine)
{
    kvtest::PeripherySystem gui;
    quil::Object* loaded = nullptr;
    // In the raw string the \\n stays a backslash and an n, so it is the GUI source's own escape
    // that yields the line break.
    ASSERT_TRUE(gui.load(R"(vesk::quil::NavigateTree "Menus/Short" {
    Item = true
    Item = true
    Item = false
    Previous = false
    Previous = false
    Next = false
    Next = false
    Description = kvtest::LabelData {
        Text = "Top\nMenu"
    }
    Description = kvtest::LabelData {
        Text = "X"
    }
}
)",
                         "Menus/Short", &loaded));
    auto* tree = dynamic_cast<quil::NavigateTree*>(loaded);
    ASSERT_NE(tree, nullptr);
    quil::NavigateViewNode view;
    view.tree = tree;
    quil::Frame frame{0.0f, 0.0f, 100.0f, 50.0f, 0.0f};

    // Makes X the current item, so the one-character label is the one to be highlighted.
    tree->enter();
    view.paint(&gui, gui.getState(), &frame, nullptr, nullptr);
    std::string text;
    for (const auto& d : gui.drawn)
        text += d.character ? char(d.character) : '_';
    EXPECT_EQ(text, "TopMenu - X") << "no underline for one character";
    // Three glyphs for Top, four for Menu, three for the separator and one for X; the line break
    // itself draws nothing.
    ASSERT_EQ(gui.drawn.size(), 11u);
    EXPECT_EQ(gui.drawn[10].quad.vertices[0].b, 0.0f) << "X is yellow";
    // (100 - 30) / 2 = 35, plus the glyph's left space of 1. The second line has eight glyphs:
    // (100 - 80) / 2 = 10.
    EXPECT_FLOAT_EQ(gui.drawn[0].quad.vertices[0].x, 35.0f + 1.0f) << "Top: 30 wide, centred";
    EXPECT_FLOAT_EQ(gui.drawn[3].quad.vertices[0].x, 10.0f + 1.0f) << "Menu - X: 80 wide, centred";
    EXPECT_FLOAT_EQ(gui.drawn[3].quad.vertices[0].y - gui.drawn[0].quad.vertices[0].y, 14.0f);

    gui.drawn.clear();
    // Back on the top item, whose label spans both lines. The same eleven glyphs come out,
    // followed by one underline that is 40 wide, the width of Menu alone.
    tree->leave();
    view.paint(&gui, gui.getState(), &frame, nullptr, nullptr);
    ASSERT_EQ(gui.drawn.size(), 12u);
    const quil::QuadRecord& underline = gui.drawn[11].quad;
    EXPECT_EQ(gui.drawn[11].character, 0) << "the underline ends the second line";
    EXPECT_FLOAT_EQ(underline.vertices[0].x, 10.0f) << "under Menu, on its own line";
    EXPECT_FLOAT_EQ(underline.vertices[2].x - underline.vertices[0].x, 40.0f);
    EXPECT_FLOAT_EQ(underline.vertices[0].y, 15.0f) << "one unit below the first baseline";

    view.tree = nullptr;
    quil::Object::releaseTree(&gui, &loaded);
}

// The navigation view drawn on the headless renderer with the sample font.
class NavigateViewPixels : public graphicstest::RendererFixture
{
protected:
    void TearDown() override
    {
        // The GUI is shut down before the base class takes the renderer away.
        gui.shutdown();
        fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }
    menu::Tyr3System gui{800.0f, 600.0f};
};

TEST_F(NavigateViewPixels, CurrentLabelIsYellowAndUnderlinedTheRestWhite)
{
    kvtest::useSampleFonts(*folder);
    std::string errors;
    // Two named objects, the view and the tree inside it, give two files. The tree needs its own
    // name so that the test can look it up after loading.
    ASSERT_EQ(kvtest::writeCompiledScreen(*folder, R"(
vesk::quil::NavigateViewNode "Nav/View" {
    Navigate tree = vesk::quil::NavigateTree "Nav/Tree" {
        Item = true
        Item = true
        Item = false
        Item = false
        Previous = false
        Previous = false
        Next = true
        Next = false
        Next = false
        Description = kvtest::LabelData {
            Text = "Main"
        }
        Description = kvtest::LabelData {
            Text = "Back"
        }
        Description = kvtest::LabelData {
            Text = "Options"
        }
    }
    Font = "KV2031.font"
}
)",
                                          errors),
              2u)
        << errors;
    // At 800 x 600 one GUI unit is one pixel, so the positions computed below index the screen
    // without scaling.
    rend::getRenderer()->shutdown();
    ASSERT_TRUE(start(800, 600));
    ASSERT_TRUE(side->createTextureHandlers());
    ASSERT_TRUE(gui.init());
    ASSERT_TRUE(gui.loadFile("Nav/View", nullptr));
    auto* tree = dynamic_cast<quil::NavigateTree*>(gui.findNamedObject("Nav/Tree"));
    ASSERT_NE(tree, nullptr);
    // Options is selected and then entered, which makes it the current label; Main and the
    // separator must stay white.
    tree->selectNext();
    tree->enter();

    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginScene();
    renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    gui.paint();
    renderer->endScene();
    kv::ScreenPicture screen;
    ASSERT_TRUE(kv::readBackBuffer(screen));
    ASSERT_EQ(screen.width, 800u);
    auto rgb = [&](int x, int y)
    {
        const quil::u8* p = &screen.pixels[(std::size_t(y) * screen.width + std::size_t(x)) * 4];
        // The buffer holds blue first; the result is red, green, blue.
        return std::array<int, 3>{p[2], p[1], p[0]};
    };

    // Where the glyphs are, from the font's metrics: "Main - Options" centred on the line.
    const std::string text = "Main - Options";
    const float h = gui.getFontHeight(nullptr);
    float width = 0.0f;
    std::vector<quil::GlyphInfo> glyphs;
    for (char c : text)
    {
        quil::GlyphInfo g;
        ASSERT_TRUE(gui.getGlyph(c, nullptr, &g));
        glyphs.push_back(g);
        width += g.leftSpace + g.width + g.rightSpace;
    }
    float x = (800.0f - width) * 0.5f, optionsLeft = 0.0f, optionsRight = 0.0f;
    int white = 0, yellow = 0, wrong = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const quil::GlyphInfo& g = glyphs[i];
        // Index 7 is the O of Options, after the seven characters of \"Main - \". The same index
        // splits white from yellow in the loop below.
        if (i == 7) optionsLeft = x;
        const int left = int(x + g.leftSpace), top = int(h - g.baselineOffset);
        for (int py = top; py < top + int(g.height); ++py)
            for (int px = left; px < left + int(g.width); ++px)
            {
                auto [r, gr, b] = rgb(px, py);
                // White and yellow are both strong in red and green, so this test passes either
                // and blue alone tells them apart. Blue from 80 to 150 counts as neither.
                if (r < 150 || gr < 150) continue; // background or a glyph's blended edge
                const bool isYellow = b<80, isWhite = b> 150;
                // Before index 7 white is right and yellow wrong, from index 7 on the other way
                // round.
                if (i >= 7 ? isYellow : isWhite)
                    ++(i >= 7 ? yellow : white);
                else if (i >= 7 ? isWhite : isYellow)
                    ++wrong;
            }
        x += g.leftSpace + g.width + g.rightSpace;
        if (i == text.size() - 1) optionsRight = x;
    }
    EXPECT_GT(white, 20) << "Main and the separator in white";
    EXPECT_GT(yellow, 20) << "Options in yellow";
    EXPECT_EQ(wrong, 0);

    // The underline: one row of yellow from Options's left edge to its end, one unit below
    // the baseline; nothing below it under Main.
    const int row = int(h + 1.0f);
    int underline = 0;
    // One pixel is left out at each end, where a fractional edge may not fill it. The expected
    // count is the length of this very range, so a single gap fails the test.
    for (int px = int(optionsLeft) + 1; px < int(optionsRight) - 1; ++px)
    {
        auto [r, gr, b] = rgb(px, row);
        underline += r > 200 && gr > 200 && b < 60 ? 1 : 0;
    }
    EXPECT_EQ(underline, int(optionsRight) - 1 - (int(optionsLeft) + 1));
    // Three pixels in from Main's left edge and three rows under the underline's row, where the
    // cleared black must still show.
    auto [r, gr, b] = rgb(int((800.0f - width) * 0.5f) + 3, row + 3);
    EXPECT_EQ(r + gr + b, 0) << "black below Main";
}
