// Windows, culling and moving effects: a drag window following the pointer, a cull node's
// fades, a sticky node's held level, and what the clip, blend, move and split effects do to
// the quads that pass them.
#include "GuiFixture.h"

#include "gui/classes/MoveEffects.h"
#include "gui/classes/WindowNodes.h"

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Keeps the chain entry and state it is painted with.
class EntryNode : public Node
{
public:
    // The entry is copied because the pointer need not outlive the paint call. A null chain is
    // stored as a default entry, so the size of entries equals the number of paints.
    void paint(System*, InteractionState* state, Frame*, const ClipRect*, EffectChain* chain) override
    {
        entries.push_back(chain ? *chain : EffectChain{});
        // Painting and updating append to the same list, so a test that wants to know about one of
        // them has to clear it first or look at the last element.
        levels.push_back(state->level);
    }
    bool update(System*, InteractionState* state, Frame*, float) override
    {
        levels.push_back(state->level);
        return true;
    }
    std::vector<EffectChain> entries;
    std::vector<float> levels;
};

// Counts the links a node offers and goes no further down the tree, so a node with one visible
// successor gives exactly 1.
class CountingWalker : public NodeWalker
{
public:
    void visitNext(System*, Node**, Frame*, InteractionState*) override { ++visits; }
    int visits = 0;
};

// Keeps the clip and the vertices of every quad that reaches it.
class SeenEffect : public Effect
{
public:
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override
    {
        // The quad holds only a pointer to its clip, and an effect may put another pointer there
        // once the call returns, so the rectangle is copied here by value. Minus ones mark a quad
        // without a clip.
        clips.push_back(quad->clip ? *quad->clip : ClipRect{-1, -1, -1, -1});
        quads.push_back(*quad);
        // Recording does not end the quad's way: the base class still handles it afterwards.
        return Effect::paintQuad(owner, picture, quad, entry);
    }
    std::vector<ClipRect> clips;
    std::vector<QuadRecord> quads;
};

class WindowEffectTest : public GuiFixture
{
protected:
    void TearDown() override
    {
        // The tree is released through the system, so this has to come before the fixture's own
        // TearDown.
        Object::releaseTree(&system, &root);
        GuiFixture::TearDown();
    }
    Node* root = nullptr;
};
} // namespace

TEST_F(WindowEffectTest, DragWindowFollowsTheSelectDragAndKeepsTheGrabPoint)
{
    auto* window = new DragWindowNode;
    root = window;
    EXPECT_TRUE(window->getClassInfo()->isKindOf(WindowNode::classInfo()));
    EXPECT_TRUE(window->getClassInfo()->isKindOf(TransformNode::classInfo()));
    Frame frame;
    // The record says only that the pointer moved; the position comes from setPointerXY, so each
    // test step sets that first.
    const InputRecord move = makeRecord(InputPointerMove);

    system.setPointerXY(10, 10);
    EXPECT_FALSE(window->handleInput(&system, &frame, system.getState(), &move)) << "not dragging";
    system.setPointerXY(12, 12);
    window->handleInput(&system, &frame, system.getState(), &move);
    EXPECT_EQ(window->x, 0.0f);

    // A press of another button at the same spot is not consumed and starts no drag.
    system.setPointerXY(10, 10);
    const InputRecord cancel = makeRecord(InputButtonPress, ButtonCancel, 1, 1);
    EXPECT_FALSE(window->handleInput(&system, &frame, system.getState(), &cancel));
    const InputRecord press = makeRecord(InputButtonPress, ButtonSelect, 1, 1);
    EXPECT_TRUE(window->handleInput(&system, &frame, system.getState(), &press));
    // The grab was at (10, 10) with the window at (0, 0), so a pointer at (30, 15) puts the window
    // at (20, 5).
    system.setPointerXY(30, 15);
    EXPECT_TRUE(window->handleInput(&system, &frame, system.getState(), &move));
    EXPECT_EQ(window->x, 20.0f);
    EXPECT_EQ(window->y, 5.0f);

    // Only the button that began the drag ends it, so releasing another one is left unhandled and
    // the window goes on following.
    const InputRecord otherRelease = makeRecord(InputButtonRelease, ButtonCancel, 0, 1);
    EXPECT_FALSE(window->handleInput(&system, &frame, system.getState(), &otherRelease));
    system.setPointerXY(31, 20);
    // While dragging, leaving the window counts as a move; otherwise a quick pointer would outrun
    // the window and drop it. The offset is still taken from the grab point: 31 - 10 = 21 and 20 -
    // 10 = 10.
    const InputRecord moveOut = makeRecord(InputPointerMoveOut);
    EXPECT_TRUE(window->handleInput(&system, &frame, system.getState(), &moveOut)) << "still dragging";
    EXPECT_EQ(window->x, 21.0f);
    EXPECT_EQ(window->y, 10.0f);

    const InputRecord release = makeRecord(InputButtonRelease, ButtonSelect, 0, 1);
    EXPECT_TRUE(window->handleInput(&system, &frame, system.getState(), &release));
    // A far jump after the release makes a leftover drag easy to see: x would become 90 instead of
    // staying at 21.
    system.setPointerXY(100, 100);
    EXPECT_FALSE(window->handleInput(&system, &frame, system.getState(), &move));
    EXPECT_EQ(window->x, 21.0f);
}

TEST_F(WindowEffectTest, CullNodeFadesInOverItsInTimeAndPaintsTheRestAtTheFadedShowLevel)
{
    auto* cull = new CullNode;
    root = cull;
    Frame frame;
    EXPECT_TRUE(cull->updateChain(&system, system.getState(), &frame, 0.1f)) << "no next node";
    auto* rest = new EntryNode;
    cull->setNext(rest);
    ValueTestData* condition = valueData(1.0f);
    cull->condition = condition;
    cull->inTime = 0.5f;
    cull->outTime = 1.0f;

    // Walkers are kept out of a hidden chain just as painting is, even though the condition is
    // already 1; visibility changes only in updateChain.
    CountingWalker hidden;
    cull->forEachLink(&system, system.getState(), &frame, &hidden);
    EXPECT_EQ(hidden.visits, 0) << "a new cull node starts hidden";
    cull->paintChain(&system, system.getState(), &frame, nullptr, nullptr);
    EXPECT_TRUE(rest->entries.empty());

    EffectChain incoming;
    incoming.showLevel = 0.8f;
    incoming.blend = 0.6f;
    incoming.direction = 1.0f;
    // Visibility grows by elapsed time over inTime: 0.125 / 0.5 = 0.25.
    cull->updateChain(&system, system.getState(), &frame, 0.125f);
    EXPECT_FLOAT_EQ(cull->visibility, 0.25f);
    cull->paintChain(&system, system.getState(), &frame, nullptr, &incoming);
    ASSERT_EQ(rest->entries.size(), 1u);
    // During a fade the node puts an entry of its own in front of the incoming one, so effects
    // further up the chain still apply.
    EXPECT_EQ(rest->entries[0].next, &incoming);
    // The fade multiplies the incoming show level, giving 0.8 * 0.25 = 0.2, so nested fades
    // combine. The blend and direction are copied over, while blendRate is the node's own: 1 while
    // fading in, -1 while fading out.
    EXPECT_FLOAT_EQ(rest->entries[0].showLevel, 0.8f * 0.25f);
    EXPECT_EQ(rest->entries[0].blendRate, 1.0f);
    EXPECT_EQ(rest->entries[0].blend, 0.6f);
    EXPECT_EQ(rest->entries[0].direction, 1.0f);

    // Three more steps of 0.25 make exactly 1, as these fractions have exact float values; that is
    // why the comparison needs no tolerance.
    for (int i = 0; i < 3; ++i)
        cull->updateChain(&system, system.getState(), &frame, 0.125f);
    EXPECT_EQ(cull->visibility, 1.0f) << "fully visible after 0.5 s";
    rest->entries.clear();
    cull->paintChain(&system, system.getState(), &frame, nullptr, &incoming);
    ASSERT_EQ(rest->entries.size(), 1u);
    // At full visibility no extra entry is needed, so the successor is painted with the show level
    // unscaled.
    EXPECT_EQ(rest->entries[0].showLevel, 0.8f) << "the incoming entry itself";
    CountingWalker shown;
    cull->forEachLink(&system, system.getState(), &frame, &shown);
    EXPECT_EQ(shown.visits, 1);

    // Fading out uses outTime instead: 0.5 / 1.0 takes away half. The chain is still painted on
    // the way down, since only a visibility of 0 hides it.
    condition->value = 0.0f;
    cull->updateChain(&system, system.getState(), &frame, 0.5f);
    EXPECT_FLOAT_EQ(cull->visibility, 0.5f);
    rest->entries.clear();
    cull->paintChain(&system, system.getState(), &frame, nullptr, &incoming);
    ASSERT_EQ(rest->entries.size(), 1u);
    EXPECT_EQ(rest->entries[0].blendRate, -1.0f) << "fading out";

    cull->outTime = 0.0f;
    // Earlier paints and updates have filled the list, so it is cleared to make the emptiness
    // check below speak for this one update.
    rest->levels.clear();
    // The update reports success even though the successor was skipped, so a hidden chain does not
    // look like a failure to the caller.
    EXPECT_TRUE(cull->updateChain(&system, system.getState(), &frame, 0.01f));
    EXPECT_EQ(cull->visibility, 0.0f) << "an out time of 0 hides at once";
    EXPECT_TRUE(rest->levels.empty()) << "a hidden chain is not updated";
}

TEST_F(WindowEffectTest, CullNodeWithoutDataIsAlwaysShown)
{
    auto* cull = new CullNode;
    root = cull;
    cull->setNext(new EntryNode);
    Frame frame;
    // No condition is set, which counts as true. With inTime left at its default of 0, even an
    // elapsed time of 0 takes the node from hidden to fully visible.
    cull->updateChain(&system, system.getState(), &frame, 0.0f);
    EXPECT_EQ(cull->visibility, 1.0f) << "in time 0: at once";
}

TEST_F(WindowEffectTest, StickyNodeHoldsItsChainAtLevelFourWhileTheValuesAreEqual)
{
    auto* sticky = new StickyNode;
    root = sticky;
    auto* rest = new EntryNode;
    sticky->setNext(rest);
    ValueTestData* variable = valueData(3.0f);
    sticky->variable = variable;
    sticky->value = valueData(3.0f);
    Frame frame;
    // The incoming level is 2 with the flag set, different from the held 4, so the checks can tell
    // a held state from one that was stepped from its parent.
    InteractionState incoming{InteractionState::encode(2.0f, true), 1.0f};

    // The second pass shows that the hold lasts as long as the values stay equal and is not a
    // single step.
    for (int i = 0; i < 2; ++i)
    {
        sticky->updateChain(&system, &incoming, &frame, 0.1f);
        EXPECT_EQ(sticky->getChildState()->getLevel(), 4.0f) << i;
        // EntryNode stores the raw encoded level, so magnitudeOf has to strip the flag before the
        // comparison.
        EXPECT_EQ(InteractionState::magnitudeOf(rest->levels.back()), 4.0f) << "the chain is updated with it";
    }
    variable->value = 2.0f;
    sticky->updateChain(&system, &incoming, &frame, 0.1f);
    EXPECT_EQ(sticky->getChildState()->getLevel(), 2.0f) << "stepped normally again: pointer over";

    // The node is brought back to 4 first, so that the fall to 2 below can come only from the
    // missing value.
    variable->value = 3.0f;
    sticky->updateChain(&system, &incoming, &frame, 0.1f);
    ASSERT_EQ(sticky->getChildState()->getLevel(), 4.0f);
    Object::releaseTree(&system, &sticky->value);
    sticky->updateChain(&system, &incoming, &frame, 0.1f);
    EXPECT_EQ(sticky->getChildState()->getLevel(), 2.0f) << "without Data: stepped normally";
}

TEST_F(WindowEffectTest, ClipEffectsGiveTheQuadTheirRectangleWhilePassingAndPutTheOldOneBack)
{
    SeenEffect seen;
    ClipEffect clip;
    clip.rect[0] = 10;
    clip.rect[1] = 20;
    clip.rect[2] = 30;
    clip.rect[3] = 40;
    MoveClipEffect moveClip;
    // Both effects share one rectangle, given as x, y, width and height, so any difference between
    // the cases comes from the movement alone.
    std::copy(clip.rect, clip.rect + 4, moveClip.rect);
    moveClip.moveLength = 100.0f;
    moveClip.moveDirection = float(M_PI / 2);

    const ClipRect original{0, 0, 1, 1};
    struct Case
    {
        Effect* effect;
        float level;
        ClipRect expected;
    };
    // A moving clip is displaced by the part of the level still to come: at 0.25 that is (1 -
    // 0.25) * 100 = 75, and a direction of half pi turns it into +y, so y becomes 95. At level 1
    // nothing remains and the rectangle is the plain one.
    for (const Case& c : {Case{&clip, 0.5f, {10, 20, 30, 40}}, Case{&moveClip, 1.0f, {10, 20, 30, 40}},
                          Case{&moveClip, 0.25f, {10, 20 + 75, 30, 40}}})
    {
        // The effect under test sits in the inner entry and is applied first; the recorder in the
        // outer entry then sees the quad as that effect passed it on.
        EffectChain outer;
        outer.effect = &seen;
        EffectChain own;
        own.next = &outer;
        own.effect = c.effect;
        own.effectLevel = c.level;
        QuadRecord quad(Frame{0, 0, 5, 5, 0}, &original);
        seen.clips.clear();
        EXPECT_TRUE(EffectChain::paintQuad(&own, &system, nullptr, &quad));
        ASSERT_EQ(seen.clips.size(), 1u);
        // The cosine of a float half pi is not quite zero, so the position needs a tolerance while
        // the untouched size does not.
        EXPECT_NEAR(seen.clips[0].x, c.expected.x, 1e-4);
        EXPECT_NEAR(seen.clips[0].y, c.expected.y, 1e-4);
        EXPECT_EQ(seen.clips[0].width, c.expected.width);
        EXPECT_EQ(seen.clips[0].height, c.expected.height);
        // Compares the pointer, not the numbers: the quad must point at the caller's own rectangle
        // again.
        EXPECT_EQ(quad.clip, &original) << "the previous clip afterwards";
    }
}

TEST_F(WindowEffectTest, MoveEffectsSlideQuadsAndTheirClipByTheRestOfTheLevel)
{
    struct Case
    {
        bool sine;
        float length, direction, level;
        float dx, dy;
    };
    // At level 0.5 the sine version has about 29.3 of the 100 left, where the linear one would
    // have 50, so the two curves cannot be mistaken for each other.
    const float sineD = (1.0f - std::sin(0.5f * 1.57075f)) * 100.0f;
    // At direction 0 the quad comes in from the left, hence the negative dx: 0.25 of 100 done
    // leaves -75. At half pi the rest lies on +y: half of 40 gives 20.
    for (const Case& c : {Case{false, 100, 0, 0.25f, -75, 0}, Case{false, 100, 0, 1.0f, 0, 0},
                          Case{false, 40, float(M_PI / 2), 0.5f, 0, 20}, Case{true, 100, 0, 0.5f, -sineD, 0}})
    {
        MoveEffect plain;
        SinMoveEffect sine;
        MoveEffect& effect = c.sine ? sine : plain;
        effect.moveLength = valueData(c.length);
        effect.moveDirection = valueData(c.direction);
        SeenEffect seen;
        EffectChain outer;
        outer.effect = &seen;
        EffectChain own;
        own.next = &outer;
        own.effect = &effect;
        own.effectLevel = c.level;
        const ClipRect clip{0, 0, 50, 50};
        QuadRecord quad(Frame{100, 100, 10, 10, 0}, &clip);
        EffectChain::paintQuad(&own, &system, nullptr, &quad);
        ASSERT_EQ(seen.quads.size(), 1u);
        for (int i = 0; i < 4; ++i)
        {
            // The corners run around the quad from the top left: 1 and 2 are on the right edge, 2
            // and 3 on the lower one, each 10 away from the start at 100.
            EXPECT_NEAR(seen.quads[0].vertices[i].x, (i == 1 || i == 2 ? 110 : 100) + c.dx, 1e-3) << c.level;
            EXPECT_NEAR(seen.quads[0].vertices[i].y, (i >= 2 ? 110 : 100) + c.dy, 1e-3) << c.level;
        }
        EXPECT_NEAR(seen.clips[0].x, c.dx, 1e-3) << "the clip moves with the quad";
        EXPECT_NEAR(seen.clips[0].y, c.dy, 1e-3);
        EXPECT_EQ(quad.clip, &clip);
        // Several quads may share one clip rectangle, so the shift must go into a copy and leave
        // the caller's at 0.
        EXPECT_EQ(clip.x, 0.0f) << "a moved copy";
        // The effect is a local object and its values were assigned by hand, so the test gives
        // them back itself before the next case.
        Object::releaseInto(&effect.moveLength);
        Object::releaseInto(&effect.moveDirection);
    }

    MoveEffect empty;
    // Cleared so that the size check below counts just the one quad painted after the loop.
    system.drawn.clear();
    EffectChain own;
    own.effect = &empty;
    // Level 0 would give the largest shift, so an unchanged x of 1 shows that a missing length
    // switches the movement off.
    own.effectLevel = 0.0f;
    QuadRecord quad(Frame{1, 2, 3, 4, 0}, nullptr);
    EffectChain::paintQuad(&own, &system, nullptr, &quad);
    ASSERT_EQ(system.drawn.size(), 1u);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 1.0f) << "no length: no movement";
    EXPECT_EQ(system.drawn[0].quad.clip, nullptr);
}

TEST_F(WindowEffectTest, BlendFuncEffectSetsTheFactorsAndNamesOnlyItsTable)
{
    BlendFuncEffect blend;
    EXPECT_EQ(blend.sourceBlend, BlendSourceAlpha);
    EXPECT_EQ(blend.destBlend, BlendOneMinusSourceAlpha);
    blend.sourceBlend = BlendZero;
    blend.destBlend = BlendOne;
    EffectChain own;
    own.effect = &blend;
    QuadRecord quad;
    // Goes through the glyph path rather than paintQuad, so the factors are shown to reach text as
    // well.
    EffectChain::paintGlyph(&own, &system, 'a', nullptr, 0, &quad);
    ASSERT_EQ(system.drawn.size(), 1u);
    EXPECT_EQ(system.drawn[0].quad.sourceBlend, BlendZero);
    EXPECT_EQ(system.drawn[0].quad.destBlend, BlendOne);
    // Unlike the clip in the effects above, the factors are not put back; a caller that reuses the
    // quad record keeps them.
    EXPECT_EQ(quad.sourceBlend, BlendZero) << "left set";
    EXPECT_STREQ(blendFuncName(BlendZero), "Zero");
    // A value outside the table on either side gives an empty string, not a null pointer, so the
    // result can be used as text directly.
    EXPECT_STREQ(blendFuncName(12), "");
    EXPECT_STREQ(blendFuncName(-1), "");
}

TEST_F(WindowEffectTest, SplitEffectAppliesEffectTwoThenEffectOneThenTheOuterOnes)
{
    struct Case
    {
        bool one, two;
        std::vector<std::string> order;
    };
    // The two inner effects run in the order 2, 1, and a missing one is skipped without stopping
    // the rest: even with both absent the quad still reaches effect 9.
    for (const Case& c :
         {Case{true, true, {"effect 2", "effect 1", "effect 9"}}, Case{false, true, {"effect 2", "effect 9"}},
          Case{true, false, {"effect 1", "effect 9"}}, Case{false, false, {"effect 9"}}})
    {
        SplitEffect split;
        if (c.one)
        {
            split.effect1 = new ShiftTestEffect;
            static_cast<ShiftTestEffect*>(split.effect1)->tag = 1;
        }
        if (c.two)
        {
            split.effect2 = new ShiftTestEffect;
            static_cast<ShiftTestEffect*>(split.effect2)->tag = 2;
        }
        ShiftTestEffect outerEffect;
        outerEffect.tag = 9;
        EffectChain outer;
        outer.effect = &outerEffect;
        EffectChain own;
        own.next = &outer;
        own.effect = &split;
        own.effectLevel = 0.5f;
        // The journal is shared by all the cases, so without this the entries of the previous case
        // would come before the expected ones.
        journal().clear();
        QuadRecord quad;
        EXPECT_TRUE(EffectChain::paintQuad(&own, &system, nullptr, &quad));
        EXPECT_EQ(journal(), c.order);
        EXPECT_TRUE(split.update(&system, 0.1f)) << "a missing effect counts as success";
        // The split effect lives on the stack and its two parts on the heap, so they are released
        // by hand at the end of each case.
        Object::releaseInto(&split.effect1);
        Object::releaseInto(&split.effect2);
    }
}
