// The game tweens and tints: the two-phase movement of a value with its delay, stop and
// restart, the action at the end, a missing reference stopping the sibling walk, and the
// colours the two multiply effects hand on.
#include "GuiFixture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/VariableActions.h"
#include "ui/nodes/KvTweenNodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Tweens are stepped by hand with fixed time steps against data objects the fixture owns, so each
// expected value can be worked out on paper. Both tweens are bound to the same objects: a finished
// run clears the shared go, and a test that wants another run has to raise it again. The tint test
// at the end needs no tween; it sends a quad and a glyph through an effect chain and reads back
// the colours that the test system recorded.
class TweenTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        bind(tween);
        bind(next);
    }
    void TearDown() override
    {
        // Frees the heap action that a test may have hung on the tween; the field stays null in
        // the other tests.
        Object::releaseTree(&system, &next.nextAction);
        GuiFixture::TearDown();
    }
    void bind(KvAddSubEffectNode& node)
    {
        node.value = &value;
        node.endValue = &endValue;
        node.startTime = &startTime;
        node.startPercentage = &startPercentage;
        node.endTime = &endTime;
        node.delay = &delay;
        node.up = &up;
        node.go = &go;
    }
    // The values after each of n updates.
    std::vector<float> run(KvAddSubEffectNode& node, int n, float dt)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            // True is expected of an idle or stopped tween as well: only a missing reference may
            // hold up the siblings.
            EXPECT_TRUE(node.update(&system, system.getState(), system.getFrame(), dt));
            out.push_back(value.value);
        }
        return out;
    }

    // Declared before the two tweens, so these objects are destroyed after the nodes that point at
    // them.
    FloatData value{0.0f, nullptr}, endValue{100.0f, nullptr}, startTime{1.0f, nullptr},
        startPercentage{0.5f, nullptr}, endTime{4.0f, nullptr}, delay{0.0f, nullptr}, up{0.0f, nullptr},
        go{1.0f, nullptr};
    KvAddSubEffectNode tween;
    KvAddSubNextEffectNode next;
};

TEST_F(TweenTest, TwoPhasesEndExactlyOnTheEndValue)
{
    // The first step covers half of the first second: 100 * 0.5 * 0.5 = 25. Each later one adds 50
    // / 4 * 0.5 = 6.25, so the ninth stands at 75, and the tenth, at 1 + 4 = 5 s, jumps to the end
    // value.
    const std::vector<float> expected = {25.0f,  31.25f, 37.5f,  43.75f, 50.0f,
                                         56.25f, 62.5f,  68.75f, 75.0f,  100.0f};
    EXPECT_EQ(run(tween, 10, 0.5f), expected);
    EXPECT_EQ(go.value, 0.0f) << "the end clears Go";
    EXPECT_EQ(run(tween, 1, 0.5f), std::vector<float>{100.0f}) << "idle after the end";
}

TEST_F(TweenTest, DelayHoldsTheValueUntilAtMostAHundredthIsLeft)
{
    struct Case
    {
        float delay;
        int held;
    };
    // With steps of 0.1, a delay of 0.01 moves in the first update, while 0.5 is used up by five
    // updates and the sixth moves.
    for (const Case& c : {Case{0.01f, 0}, Case{0.5f, 5}})
    {
        value.value = 0.0f;
        go.value = 1.0f;
        delay.value = c.delay;
        // Go is still 1 from the previous case, so the flag has to ask for the new run.
        tween.restart = true;
        int held = 0;
        // The limit of 20 ends the loop if the value never moves.
        while (held < 20)
        {
            tween.update(&system, system.getState(), system.getFrame(), 0.1f);
            if (value.value != 0.0f) break;
            ++held;
        }
        EXPECT_EQ(held, c.held) << "delay " << c.delay;
    }
}

TEST_F(TweenTest, StoppingFreezesTheValueAndGoStartsANewRunFromIt)
{
    run(tween, 2, 0.5f);
    ASSERT_EQ(value.value, 31.25f);
    go.value = 0.0f;
    run(tween, 3, 0.5f);
    EXPECT_EQ(value.value, 31.25f);
    go.value = 1.0f;
    // The new distance is 68.75: half of it in the first second.
    EXPECT_EQ(run(tween, 1, 0.5f), std::vector<float>{31.25f + 68.75f * 0.5f * 0.5f});
}

TEST_F(TweenTest, NextActionRunsOnceInTheUpdateThatEndsTheRun)
{
    FloatData runs(0.0f, nullptr);
    auto* action = new ModifyVariableAction;
    action->variable = &runs;
    action->modifyValue = 1.0f;
    action->limitValue = 100.0f;
    next.nextAction = action;
    std::vector<float> counts;
    for (int i = 0; i < 12; ++i)
    {
        next.update(&system, system.getState(), system.getFrame(), 0.5f);
        counts.push_back(runs.value);
    }
    // The tenth update ends the run, hence the 1 at index 9; the idle updates after it add
    // nothing.
    EXPECT_EQ(counts, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(value.value, 100.0f);
    // The action lives until TearDown, after the local it points at is gone.
    action->variable = nullptr;
}

TEST_F(TweenTest, AMissingReferenceStopsTheSiblingsThatFollow)
{
    RecorderNode after("after");
    tween.setNext(&after);
    tween.up = nullptr;
    EXPECT_FALSE(tween.updateChain(&system, system.getState(), system.getFrame(), 0.5f));
    EXPECT_TRUE(journal().empty()) << "the sibling was not updated";
    EXPECT_EQ(value.value, 0.0f);
    tween.up = &up;
    EXPECT_TRUE(tween.updateChain(&system, system.getState(), system.getFrame(), 0.5f));
    EXPECT_EQ(journal(), std::vector<std::string>{"after:update 0.500000"});
    // The sibling is a local, but the tween outlives the test body.
    tween.setNext(nullptr);
}

TEST(GameTint, MultiplyColourSquaresItsDataAndUsesOneForUnsetReferences)
{
    TestSystem system;
    system.init();
    FloatData half(0.5f, nullptr);
    struct Case
    {
        bool second;
        QuadVertex expected;
    };
    KvMultiplyColorEffect colour;
    colour.red = &half;
    KvMultiplyColorEffect2 fade;
    // Half comes out as 0.5 * 0.5 = 0.25 in red, and green as 1 although the vertex held 0.6. The
    // fade case must run last, since the check after the loop relies on the alpha it leaves
    // behind.
    for (const Case& c :
         {Case{false, {0, 0, 0, 0.25f, 1.0f, 1.0f, 1.0f}}, Case{true, {0, 0, 0, 0.3f, 0.6f, 0.9f, 0.5f}}})
    {
        Effect* effect = c.second ? static_cast<Effect*>(&fade) : &colour;
        if (c.second) fade.alpha = &half;
        EffectChain entry;
        entry.effect = effect;
        QuadRecord quad(Frame{0, 0, 10, 10, 0}, nullptr);
        for (QuadVertex& v : quad.vertices)
        {
            v.r = 0.3f;
            v.g = 0.6f;
            v.b = 0.9f;
        }
        system.drawn.clear();
        EffectChain::paintQuad(&entry, &system, nullptr, &quad);
        EffectChain::paintGlyph(&entry, &system, 'a', nullptr, 0, &quad);
        ASSERT_EQ(system.drawn.size(), 2u);
        for (const DrawnQuad& d : system.drawn)
            for (const QuadVertex& v : d.quad.vertices)
            {
                EXPECT_FLOAT_EQ(v.r, c.expected.r) << c.second;
                EXPECT_FLOAT_EQ(v.g, c.expected.g) << c.second;
                EXPECT_FLOAT_EQ(v.b, c.expected.b) << c.second;
            }
        EXPECT_FLOAT_EQ(system.drawn[0].quad.vertices[2].a, c.expected.a);
    }
    // Without "Alpha" the second effect keeps its last alpha.
    fade.alpha = nullptr;
    EffectChain entry;
    entry.effect = &fade;
    QuadRecord quad(Frame{0, 0, 10, 10, 0}, nullptr);
    system.drawn.clear();
    EffectChain::paintQuad(&entry, &system, nullptr, &quad);
    EXPECT_FLOAT_EQ(system.drawn.at(0).quad.vertices[0].a, 0.5f);
}
} // namespace
