// Game buttons: the box at the frame's top-left corner with strict edges, the picture under
// the pointer, actions on Select inside, groups of navigation and select buttons sharing
// their hovered and chosen indexes, and the variable picture looked up again on request.
#include "GuiFixture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/classes/VariableActions.h"
#include "ui/nodes/KvButtonNodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Action runs are counted in one FloatData, so a test can tell a press that was merely taken from
// one that ran the action.
class ButtonTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        normal = system.findPicture("Normal.tga");
        over = system.findPicture("Over.tga");
        clicked = system.findPicture("Clicked.tga");
        runs = new FloatData(0.0f, "Runs");
        ASSERT_NE(system.registerObject(runs, "Buttons"), nullptr);
    }
    // Each call makes a new action that adds 1 to the shared counter; the limit of 1000 is far
    // above the runs a test makes.
    ModifyVariableAction* counter()
    {
        auto* action = new ModifyVariableAction;
        action->variable = runs;
        action->modifyValue = 1.0f;
        action->limitValue = 1000.0f;
        return action;
    }
    // Gives the button an action of its own from the heap, so each call needs a matching release
    // before the button goes away.
    template <class B> void pictures(B& button)
    {
        button.picture = normal;
        button.mouseOverPicture = over;
        button.clickedPicture = clicked;
        button.action = counter();
    }
    template <class B> void release(B& button) { Object::releaseTree(&system, &button.action); }
    // The press itself carries no position, so the pointer is moved first. The result says whether
    // the node took the press, not whether its action ran.
    bool pressAt(Node& node, Frame& at, float x, float y, int button = ButtonSelect)
    {
        system.setPointerXY(x, y);
        return node.onButtonPress(&system, &at, system.getState(), button, 1, 1);
    }
    // The picture painted by the node now, or null when it paints nothing.
    Picture* painted(Node& node, Frame& at)
    {
        // Cleared first so that back() can only be a quad of this paint.
        system.drawn.clear();
        node.paint(&system, system.getState(), &at, nullptr, nullptr);
        return system.drawn.empty() ? nullptr : system.drawn.back().picture;
    }
    // The node works out its hover state in update, not in paint, so a test hovers before it looks
    // at the picture. The zero time step keeps time out of the result.
    void hover(Node& node, Frame& at, float x, float y)
    {
        system.setPointerXY(x, y);
        node.update(&system, system.getState(), &at, 0.0f);
    }

    Picture* normal = nullptr;
    Picture* over = nullptr;
    Picture* clicked = nullptr;
    FloatData* runs = nullptr;
    // A frame larger than the 20 x 20 box.
    Frame frame{0.0f, 0.0f, 100.0f, 50.0f, 0.0f};
};

TEST_F(ButtonTest, BoxIsStrictlyInsideWidthByHeightAtTheTopLeftCorner)
{
    KvButtonNode button;
    pictures(button);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The points at 0 and 20 lie exactly on the four edges and count as outside, while 19.9 is
    // still inside. The point 50, 30 is within the 100 x 50 frame but beyond the box, so it shows
    // that the frame's size does not widen the hit area.
    for (const Case& c : {Case{10, 10, true}, Case{0, 10, false}, Case{20, 10, false}, Case{10, 0, false},
                          Case{10, 20, false}, Case{19.9f, 19.9f, true}, Case{50, 30, false}})
    {
        hover(button, frame, c.x, c.y);
        EXPECT_EQ(painted(button, frame), c.inside ? over : normal) << c.x << ", " << c.y;
        // The counter keeps growing over the cases, so each one compares the difference: 1 for the
        // two points inside, 0 for the other five.
        const float before = runs->value;
        EXPECT_TRUE(pressAt(button, frame, c.x, c.y));
        EXPECT_EQ(runs->value - before, c.inside ? 1.0f : 0.0f) << c.x << ", " << c.y;
    }
    ASSERT_FALSE(system.drawn.empty());
    // Vertex 2 is the corner opposite the origin, so 100 and 50 are the frame's full width and
    // height, not the 20 of the hit box.
    EXPECT_EQ(system.drawn.back().quad.vertices[2].x, 100.0f) << "the picture fills the whole frame";
    EXPECT_EQ(system.drawn.back().quad.vertices[2].y, 50.0f);
    const float before = runs->value;
    EXPECT_TRUE(pressAt(button, frame, 10, 10, ButtonCancel));
    EXPECT_EQ(runs->value, before) << "only Select runs the action";
    release(button);
    EXPECT_TRUE(pressAt(button, frame, 500, 500, ButtonCancel)) << "without an action every press is taken";
}

TEST_F(ButtonTest, SelectButtonGroupKeepsOneChosenButton)
{
    FloatData chosen(0.0f, nullptr);
    KvSelectButtonNode buttons[3];
    Frame frames[3] = {{0, 0, 20, 20, 0}, {30, 0, 20, 20, 0}, {60, 0, 20, 20, 0}};
    for (int i = 0; i < 3; ++i)
    {
        pictures(buttons[i]);
        // Indexes begin at 1, which leaves the starting 0 in chosen to mean that no button is
        // chosen.
        buttons[i].index = i + 1;
        buttons[i].clickedIndex = &chosen;
    }
    // Each press goes to all three buttons and must be taken by all, though only the one under the
    // pointer may choose itself. The updates come after the last press, so every button settles
    // its state from the final index. With x = 40 the pointer is in the second frame, 30 to 50,
    // and chosen becomes 2.
    auto click = [&](float x)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(pressAt(buttons[i], frames[i], x, 10.0f));
        for (int i = 0; i < 3; ++i)
            hover(buttons[i], frames[i], x, 10.0f);
    };
    click(40.0f);
    EXPECT_EQ(chosen.value, 2.0f);
    EXPECT_EQ(runs->value, 1.0f);
    EXPECT_EQ(painted(buttons[1], frames[1]), clicked) << "the chosen button, even under the pointer";
    click(40.0f);
    EXPECT_EQ(runs->value, 1.0f) << "choosing the chosen button again runs nothing";
    click(70.0f);
    EXPECT_EQ(chosen.value, 3.0f);
    EXPECT_EQ(runs->value, 2.0f);
    EXPECT_EQ(painted(buttons[1], frames[1]), normal);
    EXPECT_EQ(painted(buttons[2], frames[2]), clicked);
    // Button 1 is not the chosen one, so the pointer still gives it the mouse-over picture.
    hover(buttons[0], frames[0], 10.0f, 10.0f);
    EXPECT_EQ(painted(buttons[0], frames[0]), over);
    EXPECT_TRUE(pressAt(buttons[0], frames[0], 500, 500, ButtonCancel)) << "every press is taken";
    for (KvSelectButtonNode& b : buttons)
        release(b);
}

// Two navigation buttons with their highlights (same index, "MouseOver button" on).
class NavigationTest : public ButtonTest
{
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        for (int i = 0; i < 4; ++i)
        {
            // Nodes 0 and 1 are the buttons and 2 and 3 their highlights: i % 2 + 1 gives indexes
            // 1, 2, 1, 2, so node 2 pairs with node 0 and node 3 with node 1. All four share the
            // hovered and chosen data, but each has its own active flag.
            KvNavigationButtonNode& b = nodes[i];
            pictures(b);
            b.index = i % 2 + 1;
            b.isHighlight = i >= 2;
            b.hoveredIndex = &hovered;
            b.clickedIndex = &chosen;
            b.mouseOverActive = i < 2 ? &active[i] : &highlightActive[i - 2];
        }
    }
    void TearDown() override
    {
        // The actions are released through the system, so this comes before the base fixture's
        // teardown.
        for (KvNavigationButtonNode& b : nodes)
            release(b);
        ButtonTest::TearDown();
    }
    Frame& frameOf(int i) { return frames[i % 2]; }
    void updateAll(float x, float y)
    {
        // The buttons are updated before the highlights, so a highlight sees the hovered index as
        // both buttons left it in this pass.
        for (int i = 0; i < 4; ++i)
            hover(nodes[i], frameOf(i), x, y);
    }
    // Which of the four nodes paint now.
    std::vector<bool> shown()
    {
        std::vector<bool> out;
        for (int i = 0; i < 4; ++i)
            out.push_back(painted(nodes[i], frameOf(i)) != nullptr);
        return out;
    }

    // Shared by all four nodes; 0 matches none of the indexes given in SetUp.
    FloatData hovered{0.0f, nullptr}, chosen{0.0f, nullptr};
    FloatData active[2] = {{0.0f, nullptr}, {0.0f, nullptr}};
    FloatData highlightActive[2] = {{0.0f, nullptr}, {0.0f, nullptr}};
    KvNavigationButtonNode nodes[4];
    Frame frames[2] = {{0, 0, 20, 20, 0}, {30, 0, 20, 20, 0}};
};

TEST_F(NavigationTest, HoverShowsTheHighlightInsteadOfTheButton)
{
    // The pointer is inside the first frame and outside the second, so index 1 is hovered: node 0
    // hides, node 2 appears, and the pair with index 2 is unaffected.
    updateAll(10.0f, 10.0f);
    EXPECT_EQ(hovered.value, 1.0f);
    EXPECT_EQ(active[0].value, 1.0f);
    EXPECT_EQ(active[1].value, 0.0f);
    EXPECT_EQ(nodes[2].buttonState, 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false}))
        << "button 1 gives way to its highlight; button 2 is shown";
    EXPECT_EQ(painted(nodes[2], frameOf(2)), over);

    updateAll(500.0f, 500.0f);
    EXPECT_EQ(hovered.value, 0.0f) << "the button that wrote the index clears it";
    EXPECT_EQ(active[0].value, 0.0f);
}

TEST_F(NavigationTest, ChoosingAButtonShowsItsClickedPictureAndHidesItsHighlight)
{
    EXPECT_TRUE(pressAt(nodes[1], frames[1], 40.0f, 10.0f));
    EXPECT_EQ(chosen.value, 2.0f);
    EXPECT_EQ(runs->value, 1.0f);
    EXPECT_TRUE(pressAt(nodes[1], frames[1], 40.0f, 10.0f));
    EXPECT_EQ(runs->value, 1.0f) << "choosing it again runs nothing";
    // The pointer is over the other button here. Unlike the plain and select buttons, a navigation
    // button takes a Select press anywhere but refuses other buttons even inside its box.
    EXPECT_TRUE(pressAt(nodes[0], frames[0], 40.0f, 10.0f)) << "Select outside is taken too";
    EXPECT_FALSE(pressAt(nodes[0], frames[0], 10.0f, 10.0f, ButtonCancel)) << "other buttons are not";
    // Moving the pointer away leaves the chosen index as the one thing that can set these states
    // apart.
    updateAll(500.0f, 500.0f);
    EXPECT_EQ(nodes[1].buttonState, 3);
    EXPECT_EQ(painted(nodes[1], frames[1]), clicked);
    EXPECT_EQ(nodes[3].buttonState, 1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(NavigationTest, IndexZeroCountsAsHoveredWhenNoButtonIs)
{
    nodes[0].index = 0;
    nodes[2].index = 0;
    // The chosen data also holds 0 and would match index 0, so it is taken away to test hovering
    // alone.
    for (KvNavigationButtonNode& b : nodes)
        b.clickedIndex = nullptr;
    updateAll(500.0f, 500.0f);
    // With hovered at 0, node 0 acts as a hovered button and gives way, its highlight node 2 is
    // on, and node 1 with index 2 stays plain.
    EXPECT_EQ(nodes[0].buttonState, 1);
    EXPECT_EQ(nodes[2].buttonState, 2);
    EXPECT_EQ(nodes[1].buttonState, 0);
}

TEST_F(ButtonTest, VariablePictureLooksItsPictureUpOnlyWhenAskedTo)
{
    StringData name("First.tga", nullptr);
    FloatData redraw(0.0f, nullptr);
    KvVariablePictureNode node;
    EXPECT_FALSE(node.update(&system, system.getState(), &frame, 0.0f)) << "no redraw data";
    node.pictureName = &name;
    node.redraw = &redraw;
    EXPECT_TRUE(node.update(&system, system.getState(), &frame, 0.0f));
    EXPECT_EQ(node.picture, nullptr);
    system.drawn.clear();
    node.paint(&system, system.getState(), &frame, nullptr, nullptr);
    ASSERT_EQ(system.drawn.size(), 1u) << "the quad goes on without a picture";
    EXPECT_EQ(system.drawn[0].picture, nullptr);

    // A positive redraw value is a one-time request: the update looks the picture up and sets the
    // value back to 0, so a later change of name has no effect until redraw is raised again.
    redraw.value = 1.0f;
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(node.picture, system.findPicture("First.tga"));
    EXPECT_EQ(redraw.value, 0.0f);
    name.setString(&system, "Second.tga");
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(node.picture, system.findPicture("First.tga")) << "kept until redraw turns positive";
    redraw.value = 2.0f;
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(node.picture, system.findPicture("Second.tga"));
    node.pictureName = nullptr;
    redraw.value = 1.0f;
    node.update(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(node.picture, system.findPicture("")) << "no name data: the empty name";
}
} // namespace
