// Layout and picture nodes: the frames they hand on, the order they paint and update in,
// and the slider's cursor, paging, drag lock and empty ranges.
#include "GuiFixture.h"
#include "GuiTestSupport.h"

#include "gui/classes/LayoutNodes.h"
#include "gui/core/Data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A number that nodes read and write.
class NumberData : public Data
{
public:
    float getFloat(System*) override { return value; }
    bool setFloat(System*, float v) override
    {
        value = v;
        return true;
    }
    float value = 0.0f;
};

class LayoutNodes : public GuiFixture
{
protected:
    // The corners of every picture drawn, as "x,y" texts, with the depth of the first.
    std::vector<std::string> drawnCorners()
    {
        // Four corners per picture, in vertex order. int() cuts fractions off, so this suits
        // frames with whole coordinates.
        std::vector<std::string> out;
        for (const DrawnQuad& d : system.drawn)
            for (const QuadVertex& v : d.quad.vertices)
                out.push_back(std::to_string(int(v.x)) + "," + std::to_string(int(v.y)));
        return out;
    }
    // The origin lies in the middle: x runs from -400 to 400 and y from -300 to 300.
    Frame screen{-400.0f, -300.0f, 800.0f, 600.0f, 0.0f};
    InteractionState state{1.0f, 1.0f};
};
} // namespace

TEST_F(LayoutNodes, PictureNodeDrawsItsFrameAtItsDepth)
{
    PictureNode picture(system.findPicture("a.tga"));
    Frame frame{0.0f, 0.0f, 64.0f, 32.0f, 0.5f};
    picture.paintChain(&system, &state, &frame, nullptr, nullptr);
    ASSERT_EQ(system.drawn.size(), 1u);
    EXPECT_EQ(system.drawn[0].picture, system.findPicture("a.tga"));
    EXPECT_EQ(drawnCorners(), (std::vector<std::string>{"0,0", "64,0", "64,32", "0,32"}));
    for (const QuadVertex& v : system.drawn[0].quad.vertices)
    {
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.a, 1.0f);
    }
    EXPECT_EQ(system.drawn[0].quad.sourceBlend, BlendSourceAlpha);
    EXPECT_EQ(system.drawn[0].quad.destBlend, BlendOneMinusSourceAlpha);
}

TEST_F(LayoutNodes, TransformPutsItsChildIntoItsRectangleAndTheNextIntoTheFrame)
{
    TransformNode transform;
    transform.x = 10.0f;
    transform.y = 5.0f;
    transform.width = 100.0f;
    transform.height = 20.0f;
    PictureNode child, next;
    // Link 1 is the child and link 0 the next node. The child's frame is offset from the parent's
    // corner, -400 + 10 = -390 and -300 + 5 = -295, while next gets the parent's frame unchanged.
    transform.setLink(1, &child);
    transform.setLink(0, &next);
    Frame c = transform.childFrame(screen);
    EXPECT_EQ(c.x, -390.0f);
    EXPECT_EQ(c.y, -295.0f);
    EXPECT_EQ(c.width, 100.0f);
    EXPECT_EQ(c.height, 20.0f);
    transform.paintChain(&system, &state, &screen, nullptr, nullptr);
    EXPECT_EQ(drawnCorners(), (std::vector<std::string>{"-390,-295", "-290,-295", "-290,-275", "-390,-275",
                                                        "-400,-300", "400,-300", "400,300", "-400,300"}));
    EXPECT_EQ(transform.getLinkCount(), 2);
    EXPECT_EQ(*transform.getLinkRef(1), &child);
    // The nodes are locals, and child and next are destroyed before transform. Cutting the links
    // keeps transform from holding pointers to destroyed nodes.
    transform.setLink(1, nullptr);
    transform.setLink(0, nullptr);
}

// The shift of 15 carries on down the chain to after and last, but before, painted ahead of the
// translate node, stays at 0.
TEST_F(LayoutNodes, TranslateMovesOnlyWhatFollowsIt)
{
    NumberData dx;
    dx.value = 15.0f;
    PictureNode before, after, last;
    TranslateNode translate;
    translate.xData = &dx;
    before.setNext(&translate);
    translate.setNext(&after);
    after.setNext(&last);
    Frame frame{0.0f, 0.0f, 10.0f, 10.0f, 0.0f};
    before.paintChain(&system, &state, &frame, nullptr, nullptr);
    ASSERT_EQ(system.drawn.size(), 3u);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 0.0f);
    EXPECT_EQ(system.drawn[1].quad.vertices[0].x, 15.0f);
    EXPECT_EQ(system.drawn[2].quad.vertices[0].x, 15.0f);
    EXPECT_EQ(system.drawn[2].quad.vertices[0].y, 0.0f) << "a missing Y data counts as 0";
    translate.xData = nullptr;
    before.setNext(nullptr);
    translate.setNext(nullptr);
    after.setNext(nullptr);
}

TEST_F(LayoutNodes, SplitPaintsAndUpdatesItsSplitChainFirst)
{
    SplitNode split;
    RecorderNode side("side"), rest("rest");
    split.setLink(1, &side);
    split.setLink(0, &rest);
    split.paintChain(&system, &state, &screen, nullptr, nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"side:paint", "rest:paint"}));
    journal().clear();
    EXPECT_TRUE(split.updateChain(&system, &state, &screen, 0.5f));
    EXPECT_EQ(journal(), (std::vector<std::string>{"side:update 0.500000", "rest:update 0.500000"}));
    journal().clear();
    // A false answer from the split chain ends the update: rest is not called, and the false is
    // passed up.
    side.updateAnswer = false;
    EXPECT_FALSE(split.updateChain(&system, &state, &screen, 0.5f));
    EXPECT_EQ(journal(), (std::vector<std::string>{"side:update 0.500000"}));
    split.setLink(1, nullptr);
    split.setLink(0, nullptr);
}

namespace
{
class Slider : public LayoutNodes
{
protected:
    void SetUp() override
    {
        LayoutNodes::SetUp();
        // The cursor takes 2 of 10 units of a bar 100 wide, so it is 20 wide and has 80 of travel.
        // The positions in the tests below follow from this.
        slider.minimum = 0.0f;
        slider.maximum = 10.0f;
        slider.numberVisible = 2.0f;
        slider.data = &value;
        // Presses reach a slider that has the focus: the lock then makes it drag.
        state.blend = InteractionState::encode(1.0f, true);
    }
    void TearDown() override
    {
        // value is declared after slider and so destroyed before it; the pointer must be gone by
        // then.
        slider.data = nullptr;
        LayoutNodes::TearDown();
    }
    // Places the pointer rel units from the bar's left edge and calls the handler directly, past
    // the input queue. A repeat of 1 is a first press.
    bool pressAt(float rel, int button = ButtonSelect, int repeat = 1)
    {
        system.setPointerXY(bar.x + rel, bar.y);
        return slider.onButtonPress(&system, &bar, &state, button, 1, repeat);
    }

    SliderNode slider;
    NumberData value;
    Frame bar{0.0f, 0.0f, 100.0f, 10.0f, 0.0f};
};
} // namespace

TEST_F(Slider, CursorFollowsTheValue)
{
    // The middle of the range gives the middle of the travel: 5 / 10 * 80 = 40.
    value.value = 5.0f;
    ASSERT_TRUE(slider.update(&system, &state, &bar, 0.0f));
    EXPECT_EQ(slider.cursorWidth(bar), 20.0f);
    EXPECT_EQ(slider.cursorPosition, 40.0f);
    Frame k = slider.cursorFrame(bar);
    EXPECT_EQ(k.x, 40.0f);
    EXPECT_EQ(k.width, 20.0f);
}

TEST_F(Slider, PressBesideTheCursorPagesTowardsThePointer)
{
    value.value = 5.0f;
    slider.update(&system, &state, &bar, 0.0f);
    // The cursor covers 40 to 60, so 90 lies to its right. One page of 20 leads to 60 to 80, still
    // short of the pointer, and the second to 80 to 100. The press also takes the lock that the
    // release gives back.
    EXPECT_TRUE(pressAt(90.0f));
    EXPECT_EQ(slider.cursorPosition, 80.0f) << "paged to 60, then to the right end";
    EXPECT_EQ(value.value, 10.0f);
    EXPECT_EQ(system.getLockCount(), 1);
    EXPECT_FALSE(slider.onButtonRelease(&system, &bar, &state, ButtonSelect, 1));
    EXPECT_EQ(system.getLockCount(), 0);
}

TEST_F(Slider, PressLeftOfTheCursorPagesToTheStart)
{
    value.value = 10.0f;
    slider.update(&system, &state, &bar, 0.0f);
    // Paging goes on until the cursor covers the pointer: from 80 down to 0, where it spans 0 to
    // 20 and contains 5.
    EXPECT_TRUE(pressAt(5.0f));
    EXPECT_EQ(slider.cursorPosition, 0.0f);
    EXPECT_EQ(value.value, 0.0f);
    slider.onButtonRelease(&system, &bar, &state, ButtonSelect, 1);
}

TEST_F(Slider, DraggingKeepsTheGrabOffsetAndSnapsOnRelease)
{
    value.value = 5.0f;
    slider.update(&system, &state, &bar, 0.0f);
    // The grab is 5 units into the cursor, and that offset is kept: a pointer at 25 puts the
    // cursor at 20, which is 20 / 80 * 10 = 2.5.
    ASSERT_TRUE(pressAt(45.0f)) << "a press on the cursor grabs it";
    EXPECT_EQ(slider.cursorPosition, 40.0f);
    system.setPointerXY(25.0f, 0.0f);
    slider.update(&system, &state, &bar, 0.0f);
    EXPECT_EQ(slider.cursorPosition, 20.0f);
    EXPECT_FLOAT_EQ(value.value, 2.5f);
    system.setPointerXY(500.0f, 0.0f);
    slider.update(&system, &state, &bar, 0.0f);
    EXPECT_EQ(slider.cursorPosition, 80.0f) << "clamped to the travel";
    // Changing the value behind the slider's back shows that the release reads it again: 4 / 10 *
    // 80 = 32. A release outside the bar ends the drag just as one inside does.
    value.value = 4.0f;
    EXPECT_FALSE(slider.onButtonReleaseOutside(&system, &bar, &state, ButtonSelect, 1));
    EXPECT_EQ(slider.cursorPosition, 32.0f) << "snapped to the value";
}

TEST_F(Slider, RepeatsOtherButtonsAndOtherReleasesChangeNothing)
{
    // Refused presses must not take the lock, since no matching release would give it back.
    EXPECT_FALSE(pressAt(50.0f, ButtonSelect, 2));
    EXPECT_FALSE(pressAt(50.0f, ButtonBack, 1));
    EXPECT_EQ(system.getLockCount(), 0);
    ASSERT_TRUE(pressAt(50.0f));
    // Another button's release leaves the drag and its lock in place until select itself is
    // released.
    EXPECT_FALSE(slider.onButtonRelease(&system, &bar, &state, ButtonBack, 1));
    EXPECT_EQ(system.getLockCount(), 1);
    slider.onButtonRelease(&system, &bar, &state, ButtonSelect, 1);
}

struct StuckCase
{
    const char* name;
    float minimum, maximum, visible;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base next to the one from Slider.
class StuckSlider : public Slider, public testing::WithParamInterface<StuckCase>
{
};

TEST_P(StuckSlider, CursorStaysAtTheStartAndTheValueStays)
{
    slider.minimum = GetParam().minimum;
    slider.maximum = GetParam().maximum;
    slider.numberVisible = GetParam().visible;
    value.value = 3.0f;
    slider.update(&system, &state, &bar, 0.0f);
    EXPECT_EQ(slider.cursorPosition, 0.0f);
    // The press is still taken and locks as usual, but with no travel it must move neither cursor
    // nor value, even where 3 lies outside the range.
    EXPECT_TRUE(pressAt(70.0f));
    EXPECT_EQ(slider.cursorPosition, 0.0f);
    EXPECT_EQ(value.value, 3.0f);
    slider.onButtonRelease(&system, &bar, &state, ButtonSelect, 1);
    EXPECT_EQ(slider.cursorPosition, 0.0f);
    EXPECT_EQ(system.getLockCount(), 0);
}

// The cases leave no usable travel: a range of 0 offers nothing to divide by, 2 of 2 visible makes
// the cursor 100 wide with 0 travel, and 5 of 2 would make it 250 wide with negative travel. The
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Ranges, StuckSlider,
                         testing::Values(StuckCase{"EmptyRange", 4.0f, 4.0f, 1.0f},
                                         StuckCase{"CursorFillsTheBar", 0.0f, 2.0f, 2.0f},
                                         StuckCase{"CursorWiderThanTheBar", 0.0f, 2.0f, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });
