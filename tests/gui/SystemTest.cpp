/*
 * Drives a System through paint and update and checks what reaches its nodes, pointer, frame and
 * log. Recorder nodes write their calls to a journal, which the chain test clears between steps so
 * that old entries don't count. Both calls walk the chain from the start node; update also empties
 * the input queue and keeps the pointer position as the previous one.
 */
#include "GuiFixture.h"

#include "gui/core/Style.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
class SystemTest : public GuiFixture
{
};

// Remembers the sizes handed to onResize.
class ResizeSystem : public TestSystem
{
public:
    void onResize(float oldW, float oldH, float newW, float newH) override
    {
        sizes = {oldW, oldH, newW, newH};
    }
    std::vector<float> sizes;
};
} // namespace

TEST_F(SystemTest, ChainPaintsInOrderAndAFalseUpdateStopsTheRest)
{
    auto* first = new RecorderNode("first");
    auto* second = new RecorderNode("second");
    auto* third = new RecorderNode("third");
    first->setNext(second);
    second->setNext(third);
    system.setStartNode(first);
    ASSERT_TRUE(system.paint());
    EXPECT_EQ(journal(), (std::vector<std::string>{"first:paint", "second:paint", "third:paint"}));

    journal().clear();
    // The second node still records its update before its false answer ends the walk, so the
    // journal holds two entries and the third node isn't reached.
    second->updateAnswer = false;
    EXPECT_FALSE(system.update(0.25f));
    EXPECT_EQ(journal(), (std::vector<std::string>{"first:update 0.250000", "second:update 0.250000"}));
    second->updateAnswer = true;
    journal().clear();
    EXPECT_TRUE(system.update(0.25f));
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(SystemTest, UpdateWithoutStartNodeOrPointerStillStepsAndEmptiesTheQueue)
{
    TestSystem bare;
    ASSERT_TRUE(bare.init());
    // Releasing through the pointer's field also sets that field to null, which leaves an
    // initialized System without a pointer.
    Object::releaseTree(&bare, bare.getPointerField());
    ASSERT_EQ(bare.getPointer(), nullptr);
    bare.queueInput(InputButtonPress, 1, 1.0f, 1.0f);
    EXPECT_TRUE(bare.update(0.0f));
    EXPECT_TRUE(bare.getState()->hasFocus());
    // The raw field carries the inside flag as well: -3 is the stored form of level 2 with the
    // pointer inside, while getLevel() gives the plain 2.
    EXPECT_EQ(bare.getState()->level, -3.0f) << "level 2 with the inside flag";
    auto* node = new RecorderNode("late");
    bare.setStartNode(node);
    EXPECT_TRUE(bare.update(0.0f));
    EXPECT_EQ(journal(), (std::vector<std::string>{"late:update 0.000000"})) << "the old record is gone";
}

TEST_F(SystemTest, TopLevelStateStartsPointedAtAndInside)
{
    // There is no init() call here, so these values come from construction alone.
    TestSystem fresh;
    EXPECT_EQ(fresh.getState()->getLevel(), 2.0f);
    EXPECT_TRUE(fresh.getState()->isPointerInside());
    EXPECT_EQ(fresh.getState()->getBlend(), 2.0f);
    EXPECT_FALSE(fresh.getState()->hasFocus());
    EXPECT_EQ(fresh.getLockCount(), 0);
}

TEST(SystemFrame, ScreenSizeCentresTheFrame)
{
    ResizeSystem system;
    // The origin is minus half the screen size: -400 and -300 for the starting 800 by 600, then
    // -512 and -384 for 1024 by 768.
    EXPECT_EQ(system.getFrame()->x, -400.0f);
    EXPECT_EQ(system.getFrame()->y, -300.0f);
    system.setScreenSize(1024.0f, 768.0f);
    EXPECT_EQ(system.getFrame()->x, -512.0f);
    EXPECT_EQ(system.getFrame()->y, -384.0f);
    EXPECT_EQ(system.getFrame()->width, 1024.0f);
    EXPECT_EQ(system.getFrame()->height, 768.0f);
    EXPECT_EQ(system.getFrame()->depth, 0.0f);
    EXPECT_EQ(system.sizes, (std::vector<float>{800.0f, 600.0f, 1024.0f, 768.0f}));
}

TEST_F(SystemTest, PointerPaintsItsNodeAtThePointerAndRemembersThePosition)
{
    struct FrameNode : Node
    {
        void paint(System*, InteractionState* state, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override
        {
            // Frame and chain are copied, so the checks after paint() don't depend on the passed
            // objects still existing.
            painted = *frame;
            level = state->level;
            hadClip = clip != nullptr;
            top = *chain;
        }
        Frame painted;
        float level = 0.0f;
        // Starts true, so a later false proves that paint ran and got no clip.
        bool hadClip = true;
        EffectChain top;
    };
    auto* cursor = new FrameNode;
    system.getPointer()->setNode(&system, cursor);
    ASSERT_TRUE(system.setPointerPosition(12.0f, -7.0f));
    EXPECT_TRUE(system.pointerMoved());
    ASSERT_TRUE(system.update(0.0f));
    EXPECT_FALSE(system.pointerMoved()) << "the pointer's update keeps the position as the previous one";
    EXPECT_EQ(system.getPreviousPointerX(), 12.0f);
    ASSERT_TRUE(system.paint());
    EXPECT_EQ(cursor->painted.x, 12.0f);
    EXPECT_EQ(cursor->painted.y, -7.0f);
    EXPECT_EQ(cursor->painted.width, 20.0f);
    EXPECT_EQ(cursor->painted.height, 20.0f);
    EXPECT_EQ(cursor->level, 1.0f);
    EXPECT_FALSE(cursor->hadClip);
    EXPECT_EQ(cursor->top.next, nullptr);
    EXPECT_EQ(cursor->top.showLevel, 1.0f);
    EXPECT_EQ(cursor->top.blend, 1.0f);
    EXPECT_EQ(cursor->top.effectLevel, 1.0f);
    EXPECT_EQ(cursor->top.direction, 0.0f);
}

TEST_F(SystemTest, LogIsCutAtItsBufferAndSilentWithoutAStream)
{
    std::string longText(3000, 'z');
    system.log("Quil: %s\r\n", longText.c_str());
    // The full line would have 6 + 3000 + 2 = 3008 characters. The 1023 that remain are the prefix
    // and 1017 z's, which leaves room for a terminator in 1024 bytes; the line end is lost.
    EXPECT_EQ(system.logLines.text.size(), 1023u);
    EXPECT_EQ(system.logLines.text.compare(0, 6, "Quil: "), 0);
    System silent;
    silent.log("Quil: nothing %d\r\n", 1);
}

TEST_F(SystemTest, InitTwiceKeepsOneNameTree)
{
    Style* style = system.getDefaultStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->getName(), "System");
    EXPECT_TRUE(system.init());
    EXPECT_EQ(system.getDefaultStyle(), style);
    EXPECT_EQ(Pointer::classInfo()->getInstanceCount(), 1);
}
