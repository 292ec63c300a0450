// Effect nodes: when each class puts its effect into the chain entry of the rest of its
// chain and at which level, the reuse of an entry without effect, nested effects, the
// effect's time step and the deprecated node's warnings.
#include "GuiFixture.h"
#include "LoadBack.h"

#include "gui/classes/EffectNodes.h"
#include "gui/classes/NumberData.h"

#include <functional>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// Notes the effect level of every quad that passes it and its frame times; answers
// `updateAnswer` from update.
class LevelTestEffect : public Effect
{
    QUIL_CLASS(LevelTestEffect)

    bool update(System*, float dt) override
    {
        times.push_back(dt);
        return updateAnswer;
    }
    // Stores a copy of the entry, because a node may clear a reused entry once painting is over
    // and the tests look at it afterwards. Handing on to the base class lets the quad continue to
    // the drawing.
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override
    {
        levels.push_back(entry->effectLevel);
        entries.push_back(*entry);
        return Effect::paintQuad(owner, picture, quad, entry);
    }
    std::vector<float> levels;
    std::vector<EffectChain> entries;
    std::vector<float> times;
    // Set to false to make the effect's time step fail.
    bool updateAnswer = true;
};
QUIL_IMPLEMENT_CLASS(LevelTestEffect, "guitest::LevelTestEffect", Effect, quilCreate<LevelTestEffect>)

// Paints one quad over its frame through the chain.
class QuadTestNode : public Node
{
    QUIL_CLASS(QuadTestNode)

    void paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override
    {
        // The quad is sent through the received chain, so the effects that earlier nodes put there
        // act on it. Without a node like this nothing would be drawn and no effect would be
        // called.
        QuadRecord quad(*frame, clip);
        EffectChain::paintQuad(chain, owner, nullptr, &quad);
    }
};
QUIL_IMPLEMENT_CLASS(QuadTestNode, "guitest::QuadTestNode", Node, quilCreate<QuadTestNode>)
} // namespace guitest

namespace
{
class EffectNodes : public GuiFixture
{
protected:
    // The node with a level effect and a quad after it, owned by the fixture.
    LevelTestEffect* equip(EffectNode* node)
    {
        // The returned pointer is only borrowed: the effect hangs on the node, which the fixture
        // releases in TearDown.
        auto* effect = new LevelTestEffect;
        node->effect = effect;
        node->setNext(new QuadTestNode);
        owned.push_back(node);
        return effect;
    }
    // The entry is taken by reference so that a test can fill it beforehand and inspect what the
    // node left in it afterwards.
    void paint(Node* node, float blend, EffectChain& entry)
    {
        InteractionState state{1.0f, blend};
        node->paintChain(&system, &state, system.getFrame(), nullptr, &entry);
    }
    // Releasing a node also covers what is linked behind it, so a test puts only the first node of
    // a chain into the list. The loop binds by reference because releaseTree takes the address of
    // the pointer.
    void TearDown() override
    {
        for (Node*& node : owned)
            Object::releaseTree(&system, &node);
        GuiFixture::TearDown();
    }
    std::vector<Node*> owned;
};

struct ApplyCase
{
    const char* name;
    // A factory rather than a node, since each test run needs one of its own that the tear-down
    // can release.
    std::function<EffectNode*()> make;
    // For the normal to focus node, -2.5 with the flag gives the same level 0.5 as 1.5 without it,
    // so the negative value is not simply the plain one with its sign changed.
    float blend;     // the received state's blend, encoded (negative: focus flag)
    float direction; // of the received entry
    float showLevel; // of the received entry
    bool applied;
    // Compared only when the effect is applied; the other cases carry 0 as a filler.
    float level;
};

class EffectNodeApplies : public EffectNodes, public testing::WithParamInterface<ApplyCase>
{
};

TEST_P(EffectNodeApplies, AtItsLevelWhenItsConditionHolds)
{
    const ApplyCase& c = GetParam();
    LevelTestEffect* effect = equip(c.make());
    // These four values are looked for again in the entry that reaches the effect. A node that
    // opens a further entry for its effect has to carry them over, or nodes and effects further in
    // would lose the state of the transition.
    EffectChain entry;
    entry.direction = c.direction;
    entry.showLevel = c.showLevel;
    entry.blendRate = 3.0f;
    entry.blend = 1.5f;
    paint(owned.back(), c.blend, entry);
    ASSERT_EQ(system.drawn.size(), 1u) << "the quad is drawn either way";
    if (!c.applied)
    {
        // A node whose condition fails must keep its effect out of the chain altogether, rather
        // than apply it at level 0.
        EXPECT_TRUE(effect->levels.empty());
        return;
    }
    ASSERT_EQ(effect->levels.size(), 1u);
    EXPECT_FLOAT_EQ(effect->levels[0], c.level);
    const EffectChain& seen = effect->entries[0];
    EXPECT_EQ(seen.direction, c.direction);
    EXPECT_EQ(seen.showLevel, c.showLevel);
    EXPECT_EQ(seen.blendRate, 3.0f);
    EXPECT_EQ(seen.blend, 1.5f);
}

// Makes a factory for nodes left at their default values.
template <class T> std::function<EffectNode*()> plain()
{
    return [] { return new T; };
}

// Makes a factory for the classes that map their level onto a range. The bounds are captured by
// value, as the lambda is called long after this function has returned.
template <class T> std::function<EffectNode*()> ranged(float minValue, float maxValue)
{
    return [=]
    {
        auto* node = new T;
        node->minValue = minValue;
        node->maxValue = maxValue;
        return node;
    };
}

// Transitional nodes use the show level as effect level and drop out at 1, whatever the direction.
// Normal to focus covers blends from 1 up to but not including 2: 1.5 gives 0.5, and exactly 1
// still applies with level 0. The extended classes map that fraction onto their range: 0.2 + 0.5 *
// (0.6 - 0.2) = 0.4, and for a falling range 1.0 + 0.5 * (0.5 - 1.0) = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Classes, EffectNodeApplies,
    testing::Values(
        ApplyCase{"Plain", plain<EffectNode>(), 1.0f, 0.0f, 1.0f, true, 1.0f},
        ApplyCase{"VariableWithoutLevel", plain<VariableEffectNode>(), 1.0f, 0.0f, 1.0f, true, 1.0f},
        ApplyCase{"TransitionalShown", plain<TransitionalEffectNode>(), 1.0f, 1.0f, 1.0f, false, 0.0f},
        ApplyCase{"TransitionalShowing", plain<TransitionalEffectNode>(), 1.0f, 1.0f, 0.25f, true, 0.25f},
        ApplyCase{"TransitionalHiding", plain<TransitionalEffectNode>(), 1.0f, -1.0f, 0.75f, true, 0.75f},
        ApplyCase{"ShowNodeHiding", plain<ShowEffectNode>(), 1.0f, -1.0f, 0.5f, true, 0.5f},
        ApplyCase{"ShowNodeShown", plain<ShowEffectNode>(), 1.0f, -1.0f, 1.0f, false, 0.0f},
        ApplyCase{"ShowOnlyShowing", plain<TransitionalShowEffectNode>(), 1.0f, 1.0f, 0.25f, true, 0.25f},
        ApplyCase{"ShowOnlyHiding", plain<TransitionalShowEffectNode>(), 1.0f, -1.0f, 0.25f, false, 0.0f},
        ApplyCase{"HideOnlyHiding", plain<TransitionalHideEffectNode>(), 1.0f, -1.0f, 0.5f, true, 0.5f},
        ApplyCase{"HideOnlyShowing", plain<TransitionalHideEffectNode>(), 1.0f, 1.0f, 0.5f, false, 0.0f},
        ApplyCase{"NormalToFocusHalfway", plain<NormalToFocusEffectNode>(), 1.5f, 0.0f, 1.0f, true, 0.5f},
        ApplyCase{"NormalToFocusAtOne", plain<NormalToFocusEffectNode>(), 1.0f, 0.0f, 1.0f, true, 0.0f},
        ApplyCase{"NormalToFocusAtTwo", plain<NormalToFocusEffectNode>(), 2.0f, 0.0f, 1.0f, false, 0.0f},
        ApplyCase{"NormalToFocusFocused", plain<NormalToFocusEffectNode>(), -2.5f, 0.0f, 1.0f, true, 0.5f},
        ApplyCase{"NormalToFocusDisabled", plain<NormalToFocusEffectNode>(), 0.5f, 0.0f, 1.0f, false, 0.0f},
        ApplyCase{"ExtendedNormalToFocus", ranged<ExtendedNormalToFocusEffectNode>(0.2f, 0.6f), 1.5f, 0.0f,
                  1.0f, true, 0.4f},
        ApplyCase{"FocusToPressedHalfway", plain<FocusToPressedEffectNode>(), 2.5f, 0.0f, 1.0f, true, 0.5f},
        ApplyCase{"FocusToPressedAtThree", plain<FocusToPressedEffectNode>(), 3.0f, 0.0f, 1.0f, false, 0.0f},
        ApplyCase{"FocusToPressedAtOnePointFive", plain<FocusToPressedEffectNode>(), 1.5f, 0.0f, 1.0f, false,
                  0.0f},
        ApplyCase{"ExtendedFocusToPressedFalling", ranged<ExtendedFocusToPressedEffectNode>(1.0f, 0.5f), 2.5f,
                  0.0f, 1.0f, true, 0.75f},
        ApplyCase{"FocusWithFocus", plain<FocusEffectNode>(), -2.0f, 0.0f, 1.0f, true, 1.0f},
        ApplyCase{"FocusWithout", plain<FocusEffectNode>(), 2.0f, 0.0f, 1.0f, false, 0.0f},
        ApplyCase{"NotFocusWithout", plain<NotFocusEffectNode>(), 2.0f, 0.0f, 1.0f, true, 1.0f},
        ApplyCase{"NotFocusWithFocus", plain<NotFocusEffectNode>(), -2.0f, 0.0f, 1.0f, false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The received entry carries no effect, so the node can write its own into it instead of linking
// another one. The entry belongs to the caller, so the effect must be gone again after painting or
// it would act on whatever is painted with that entry next.
TEST_F(EffectNodes, VariableNodeReusesAnEntryWithoutEffectAndClearsItAfterwards)
{
    auto* node = new VariableEffectNode;
    LevelTestEffect* effect = equip(node);
    FloatData* level = nullptr;
    Object::createInto(&level, FloatData::classInfo());
    // With level data attached, the node takes its effect level from there, in contrast to the
    // VariableWithoutLevel case, which gets 1.
    level->value = 0.3f;
    node->effectLevel = level;
    EffectChain top;
    paint(node, 1.0f, top);
    ASSERT_EQ(effect->levels.size(), 1u);
    EXPECT_FLOAT_EQ(effect->levels[0], 0.3f);
    EXPECT_EQ(effect->entries[0].next, nullptr) << "the received entry itself carried the effect";
    EXPECT_EQ(top.effect, nullptr);
    EXPECT_FLOAT_EQ(top.effectLevel, 0.3f) << "the level stays";
}

// The first node fills the received entry, so the second finds it taken and needs one of its own
// in front. The quad passes the inner effect first: x + 1, then + 10, makes 11. As the sum is the
// same in either order, the journal is what proves the sequence.
TEST_F(EffectNodes, NestedNodesStackTheirEffectsInnermostFirst)
{
    auto* outer = new EffectNode;
    auto* inner = new EffectNode;
    auto* outerEffect = new ShiftTestEffect;
    outerEffect->tag = 1;
    outerEffect->shift = 10.0f;
    auto* innerEffect = new ShiftTestEffect;
    innerEffect->tag = 2;
    innerEffect->shift = 1.0f;
    outer->effect = outerEffect;
    inner->effect = innerEffect;
    outer->setNext(inner);
    inner->setNext(new QuadTestNode);
    // The inner node and the quad node hang behind the outer one; listing them too would release
    // them twice.
    owned.push_back(outer);
    EffectChain top;
    paint(outer, 1.0f, top);
    EXPECT_EQ(journal(), (std::vector<std::string>{"effect 2", "effect 1"}));
    ASSERT_EQ(system.drawn.size(), 1u);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, system.getFrame()->x + 11.0f);
    EXPECT_EQ(top.effect, nullptr);
}

TEST_F(EffectNodes, WithoutEffectTheChainIsPaintedAsReceived)
{
    auto* node = new TransitionalEffectNode;
    node->setNext(new QuadTestNode);
    owned.push_back(node);
    EffectChain top;
    // A show level below 1 is where a transitional node would normally act, so the missing effect
    // is what decides here.
    top.showLevel = 0.5f;
    paint(node, 1.0f, top);
    EXPECT_EQ(system.drawn.size(), 1u);
}

TEST_F(EffectNodes, UpdateStepsTheEffectInPlaceOfTheNode)
{
    auto* node = new EffectNode;
    LevelTestEffect* effect = equip(node);
    auto* after = new RecorderNode("after");
    // Placed behind the quad node, the recorder shows whether the update got to the end of the
    // chain.
    node->getNext()->setNext(after);
    InteractionState state{1.0f, 1.0f};
    EXPECT_TRUE(node->updateChain(&system, &state, system.getFrame(), 0.25f));
    EXPECT_EQ(effect->times, (std::vector<float>{0.25f}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"after:update 0.250000"}));
    // A false answer from the effect becomes the answer of the whole chain update, and the nodes
    // behind are not updated.
    effect->updateAnswer = false;
    journal().clear();
    EXPECT_FALSE(node->updateChain(&system, &state, system.getFrame(), 0.25f));
    EXPECT_TRUE(journal().empty()) << "a failed effect step stops the chain";
    // A node without effect has nothing to step and must report success, or it would stop its
    // chain.
    auto* bare = new EffectNode;
    owned.push_back(bare);
    EXPECT_TRUE(bare->update(&system, &state, system.getFrame(), 0.1f));
}

TEST_F(EffectNodes, ShowEffectNodeWarnsOnEveryLoadAndRegistration)
{
    const std::string warning = "Quil: Warning: ShowEffectNode is deprecated and will be removed, use "
                                "TransitionalEffectNode instead!\r\n";
    LoadBack file;
    auto* show = new ShowEffectNode;
    show->effect = new LevelTestEffect;
    file.root->child = show;
    ASSERT_TRUE(file.reload()) << file.target.logLines.text;
    // Neither creating the node with new nor saving it warns; the one warning comes from loading,
    // in the log of the system that loads.
    EXPECT_EQ(file.source.logLines.count(warning), 0);
    EXPECT_EQ(file.target.logLines.count(warning), 1);
    auto* loaded = dynamic_cast<ShowEffectNode*>(file.loadedRoot()->child);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->effect, nullptr);

    // The second way to a warning is registration without a file. It uses the fixture's own
    // system, whose log is separate from the two above.
    Object* registered = nullptr;
    ASSERT_TRUE(Object::createAndRegister(&system, &registered, ShowEffectNode::classInfo()));
    EXPECT_EQ(system.logLines.count(warning), 1);
    // This node was never put into the fixture's list, so the test releases it itself.
    Object::releaseTree(&system, &registered);
}
} // namespace
