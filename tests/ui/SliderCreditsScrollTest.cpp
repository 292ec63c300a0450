// Game sliders (clamping, the interval grid, releases and the lost-release check), the
// credits counter in whole units, and the vertical scroll text that restarts once its last
// line has left the frame (glyphs 10 wide, line height 14, baseline offset 10).
#include "GuiFixture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/core/Style.h"
#include "gui/io/ClassStreams.h"
#include "ui/nodes/KvSliderNodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A slider whose mouse button the test holds or lets go.
template <class Base> class HeldSlider : public Base
{
public:
    bool held = true;

protected:
    bool isSelectHeld() override { return held; }
};

// Frame 0..100 wide, range 0..1 with a tenth visible: the cursor is 10 wide, travel 90.
class SliderTest : public GuiFixture
{
protected:
    template <class S> void setUp(S& slider)
    {
        slider.data = &value;
        slider.numberVisible = 0.1f;
    }
    // A press at x, then the pointer moved to x2 and one update while the drag holds.
    template <class S> void drag(S& slider, float x, float x2, float dt = 0.0f)
    {
        system.setPointerXY(x, 5.0f);
        slider.onButtonPress(&system, &frame, &dragState, ButtonSelect, 1, 1);
        system.setPointerXY(x2, 5.0f);
        slider.update(&system, &dragState, &frame, dt);
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        dragState.setLevel(2.0f, true);
        dragState.blend = InteractionState::encode(2.0f, true);
    }

    FloatData value{0.0f, nullptr};
    Frame frame{0.0f, 0.0f, 100.0f, 10.0f, 0.0f};
    InteractionState dragState;
};

TEST_F(SliderTest, ValueAboveTheMaximumIsClampedAndWrittenBackDraggedOrNot)
{
    HeldSlider<KvSliderNode> slider;
    setUp(slider);
    value.value = 1.5f;
    InteractionState idle{1.0f, 1.0f};
    slider.update(&system, &idle, &frame, 0.0f);
    EXPECT_EQ(value.value, 1.0f);
    EXPECT_EQ(slider.cursorPosition, 90.0f) << "shown at the end of its travel";
    value.value = -3.0f;
    slider.update(&system, &idle, &frame, 0.0f);
    EXPECT_EQ(value.value, 0.0f);
    drag(slider, 5.0f, 500.0f);
    EXPECT_EQ(value.value, 1.0f) << "a drag past the end";
    EXPECT_EQ(system.getLockCount(), 1);
    slider.onButtonRelease(&system, &frame, &dragState, ButtonSelect, 1);
    EXPECT_EQ(system.getLockCount(), 0);
}

TEST_F(SliderTest, FixedSliderPutsDraggedValuesOnTheIntervalGrid)
{
    struct Case
    {
        float interval, pointer, stored;
    };
    // The press at 5 takes the cursor by its left half: the value follows the pointer - 5.
    for (const Case& c : {Case{0.25f, 32.0f, 0.5f}, Case{0.25f, 5.0f, 0.0f}, Case{0.25f, 27.5f, 0.25f},
                          Case{0.5f, 95.0f, 1.0f}})
    {
        HeldSlider<KvFixedSliderNode> slider;
        setUp(slider);
        slider.interval = c.interval;
        value.value = 0.0f;
        drag(slider, 5.0f, c.pointer);
        EXPECT_FLOAT_EQ(value.value, c.stored) << "interval " << c.interval << ", pointer " << c.pointer;
        slider.onButtonRelease(&system, &frame, &dragState, ButtonSelect, 1);
    }
    EXPECT_EQ(system.getLockCount(), 0);
}

TEST_F(SliderTest, ReleaseWithoutALockChangesNothing)
{
    HeldSlider<KvSliderNode> slider;
    setUp(slider);
    value.value = 0.5f;
    slider.cursorPosition = 3.0f;
    EXPECT_FALSE(slider.onButtonRelease(&system, &frame, &dragState, ButtonSelect, 1));
    EXPECT_FALSE(slider.onButtonReleaseOutside(&system, &frame, &dragState, ButtonSelect, 1));
    EXPECT_EQ(system.getLockCount(), 0);
    EXPECT_EQ(slider.cursorPosition, 3.0f);
    system.incLockCount();
    EXPECT_FALSE(slider.onButtonRelease(&system, &frame, &dragState, ButtonCancel, 1));
    EXPECT_EQ(system.getLockCount(), 1) << "only button 1 ends a drag";
    slider.onButtonReleaseOutside(&system, &frame, &dragState, ButtonSelect, 1);
    EXPECT_EQ(system.getLockCount(), 0);
    EXPECT_EQ(slider.cursorPosition, 45.0f) << "the cursor follows the data again";
}

TEST_F(SliderTest, ALostReleaseEndsTheDragAtTheNextQuarterSecondCheck)
{
    HeldSlider<KvSliderNode> slider;
    setUp(slider);
    drag(slider, 5.0f, 50.0f);
    ASSERT_EQ(system.getLockCount(), 1);
    slider.update(&system, &dragState, &frame, 0.2f);
    slider.held = false;
    slider.update(&system, &dragState, &frame, 0.04f);
    EXPECT_EQ(system.getLockCount(), 1) << "0.24 s: not yet asked";
    slider.update(&system, &dragState, &frame, 0.02f);
    EXPECT_EQ(system.getLockCount(), 0) << "0.26 s: the button is up, the drag ends";
    slider.update(&system, &dragState, &frame, 0.3f);
    EXPECT_EQ(system.getLockCount(), 0) << "no lock left to give back";

    slider.held = true;
    drag(slider, 5.0f, 50.0f);
    for (int i = 0; i < 10; ++i)
        slider.update(&system, &dragState, &frame, 0.1f);
    EXPECT_EQ(system.getLockCount(), 1) << "a held button keeps the drag";
    slider.onButtonRelease(&system, &frame, &dragState, ButtonSelect, 1);
}

TEST_F(SliderTest, IntervalNotAboveZeroIsRefusedOnLoad)
{
    for (float interval : {0.0f, -0.25f, 0.25f})
    {
        auto* slider = new KvFixedSliderNode;
        slider->interval = interval;
        std::vector<u8> bytes;
        ASSERT_TRUE(writeRootFile(&system, slider, bytes));
        Object* field = slider;
        Object::releaseTree(&system, &field);
        TestSystem reader;
        reader.init();
        reader.files["Sliders/Fixed"] = bytes;
        Object* loaded = nullptr;
        const bool ok = Object::loadNamed(&reader, &loaded, "Sliders/Fixed");
        EXPECT_EQ(ok, interval > 0.0f) << interval;
        EXPECT_EQ(reader.logLines.text.find("Interval") != std::string::npos, !(interval > 0.0f))
            << reader.logLines.text;
        Object::releaseTree(&reader, &loaded);
    }
}

// Credits: start value 600, end -100, 35 s: -20 a second.
class CreditsTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        credits.value = &value;
        credits.go = &go;
        credits.endValue = -100.0f;
        credits.resetValue = 600.7f;
        credits.time = 35.0f;
    }
    std::vector<float> steps(int n, float dt)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_TRUE(credits.update(&system, system.getState(), system.getFrame(), dt));
            out.push_back(value.value);
        }
        return out;
    }
    FloatData value{600.0f, nullptr}, go{1.0f, nullptr};
    KvCreditsNode credits;
};

TEST_F(CreditsTest, CountsDownInWholeUnitsAndStartsAgainFromTheResetValue)
{
    std::vector<float> values = steps(352, 0.1f);
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 3), (std::vector<float>{598, 596, 594}));
    EXPECT_EQ(values[349], -100.0f);
    EXPECT_EQ(values[350], -102.0f);
    EXPECT_EQ(values[351], 600.0f) << "the reset value truncated";
    EXPECT_EQ(steps(1, 0.1f), std::vector<float>{598.0f}) << "the rate stays that of the first run";
}

TEST_F(CreditsTest, ShortFramesStepOneWholeUnitEach)
{
    EXPECT_EQ(steps(3, 0.016f), (std::vector<float>{599, 598, 597}));
}

TEST_F(CreditsTest, SlowRisingCounterNeverMovesAndGoZeroHolds)
{
    value.value = 10.0f;
    credits.resetValue = 10.0f;
    credits.endValue = 20.0f;
    credits.time = 100.0f; // 0.1 a second
    EXPECT_EQ(steps(5, 0.1f), (std::vector<float>(5, 10.0f)));
    go.value = 0.0f;
    credits.endValue = -100.0f;
    EXPECT_EQ(steps(2, 10.0f), (std::vector<float>(2, 10.0f)));
    credits.go = nullptr;
    EXPECT_FALSE(credits.update(&system, system.getState(), system.getFrame(), 0.1f));
}

TEST_F(CreditsTest, TimeZeroIsRefusedOnLoad)
{
    for (float time : {0.0f, 35.0f})
    {
        auto* node = new KvCreditsNode;
        node->time = time;
        std::vector<u8> bytes;
        ASSERT_TRUE(writeRootFile(&system, node, bytes));
        Object* field = node;
        Object::releaseTree(&system, &field);
        TestSystem reader;
        reader.init();
        reader.files["Credits"] = bytes;
        Object* loaded = nullptr;
        EXPECT_EQ(Object::loadNamed(&reader, &loaded, "Credits"), time != 0.0f) << time;
        EXPECT_EQ(reader.logLines.text.find("Time") != std::string::npos, time == 0.0f)
            << reader.logLines.text;
        Object::releaseTree(&reader, &loaded);
    }
}

// A scroll node saved by a later version of its class: the same properties, version 2.
class FutureScrollNode : public KvVerticalScrollExNode
{
public:
    bool describe(System* owner, Stream* s) override
    {
        int future = 2;
        return Node::describe(owner, s) && s->intProperty(&future, "Version <do not edit>") &&
               s->dataProperty(owner, &text, "Text") && s->styleProperty(owner, &style, "Style") &&
               s->floatProperty(&scrollSpeed, "Scroll speed") &&
               s->dataProperty(owner, &speedMultiplier, "Scroll speed multiplier") &&
               s->dataProperty(owner, &restartToggle, "Restart toggle");
    }
};

// Three lines in a frame 100 high at y 0: the text enters from below and moves up.
class ScrollTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        scroll.text = &text;
        scroll.font = system.findFont("Credits.font");
        scroll.restartToggle = &toggle;
        scroll.scrollSpeed = 10.0f;
    }
    // The baselines (glyph top + 10) of the glyphs painted now, one per line.
    std::vector<float> lines()
    {
        system.drawn.clear();
        scroll.paint(&system, system.getState(), &frame, nullptr, nullptr);
        std::vector<float> out;
        for (const DrawnQuad& q : system.drawn)
        {
            const float baseline = q.quad.vertices[0].y + 10.0f;
            if (out.empty() || out.back() != baseline) out.push_back(baseline);
        }
        return out;
    }
    StringData text{"a\r\nbb\nccc", nullptr};
    FloatData toggle{0.0f, nullptr};
    Frame frame{0.0f, 0.0f, 100.0f, 100.0f, 0.0f};
    KvVerticalScrollNode scroll;
};

TEST_F(ScrollTest, LinesAreCentredAndMoveUpUntilTheLastHasLeft)
{
    EXPECT_EQ(lines(), std::vector<float>{114.0f}) << "only the first line, below the bottom";
    ASSERT_EQ(system.drawn.size(), 1u) << "the carriage return is skipped";
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 46.0f) << "centred: (100 - 10) / 2 + left space";
    scroll.update(&system, system.getState(), &frame, 8.0f);
    EXPECT_EQ(lines(), (std::vector<float>{34.0f, 48.0f, 62.0f}));
    ASSERT_EQ(system.drawn.size(), 6u);
    EXPECT_EQ(system.drawn[3].quad.vertices[0].x, 36.0f) << "the three-glyph line centred";
    scroll.update(&system, system.getState(), &frame, 6.1f);
    EXPECT_EQ(lines().size(), 1u) << "the third line's baseline is still below the top";
    EXPECT_EQ(toggle.value, 0.0f);
    scroll.update(&system, system.getState(), &frame, 0.2f);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(scroll.scrollOffset, 0.0f) << "started again";
    EXPECT_EQ(toggle.value, 1.0f);
    EXPECT_EQ(lines(), std::vector<float>{114.0f});
}

TEST_F(ScrollTest, MultiplierScalesTheSpeedAndShowingRestarts)
{
    FloatData twice(2.0f, nullptr);
    scroll.speedMultiplier = &twice;
    scroll.update(&system, system.getState(), &frame, 1.5f);
    EXPECT_EQ(scroll.scrollOffset, -30.0f);
    EXPECT_FALSE(scroll.onPreShow(&system, &frame, system.getState())) << "the record goes on";
    EXPECT_EQ(scroll.scrollOffset, 0.0f);
    scroll.speedMultiplier = nullptr;
    StringData empty("", nullptr);
    scroll.text = &empty;
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(toggle.value, 1.0f) << "an empty text restarts at once";
    scroll.text = &text;
}

TEST_F(ScrollTest, ExNodeTakesTheStylesFontAndRefusesAnotherVersion)
{
    KvVerticalScrollExNode ex;
    ex.text = &text;
    system.drawn.clear();
    ex.paint(&system, system.getState(), &frame, nullptr, nullptr);
    EXPECT_TRUE(system.drawn.empty()) << "no style, no font";
    Style style;
    style.setFont(&system, system.findFont("Credits.font"));
    ex.style = &style;
    ex.paint(&system, system.getState(), &frame, nullptr, nullptr);
    EXPECT_EQ(system.drawn.size(), 1u);
    ex.text = nullptr;
    ex.style = nullptr;

    for (int version : {1, 2})
    {
        auto* node = version == 1 ? new KvVerticalScrollExNode : new FutureScrollNode;
        node->scrollSpeed = 3.0f;
        std::vector<u8> bytes;
        ASSERT_TRUE(writeRootFile(&system, node, bytes));
        Object* field = node;
        Object::releaseTree(&system, &field);
        TestSystem reader;
        reader.init();
        reader.files["Scroll"] = bytes;
        Object* loaded = nullptr;
        EXPECT_EQ(Object::loadNamed(&reader, &loaded, "Scroll"), version == 1) << version;
        if (version == 1)
        {
            auto* back = dynamic_cast<KvVerticalScrollExNode*>(loaded);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->scrollSpeed, 3.0f);
        }
        Object::releaseTree(&reader, &loaded);
    }
}
} // namespace
