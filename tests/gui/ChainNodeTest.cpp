// Clip, zoom and disable nodes: what the rest of their chain receives when it is painted,
// updated and walked.
#include "GuiFixture.h"

#include "gui/classes/ChainNodes.h"
#include "gui/classes/LayoutNodes.h"

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Counts the links a walker of a mode is handed.
class CountingWalker : public NodeWalker
{
public:
    using NodeWalker::NodeWalker;
    // The link is counted and not followed, so a count covers what one forEachLink call hands over
    // and nothing deeper in the chain.
    void visitNext(System*, Node**, Frame*, InteractionState*) override { ++visits; }
    int visits = 0;
};

// Holds the fixture for the chain tests. A test builds its node with new, stores it in root at
// once and hangs further nodes on it, so even an early return from an ASSERT leaves the chain to
// TearDown.
class ChainNodeTest : public GuiFixture
{
protected:
    // The tree goes before the base teardown because releasing it takes the fixture's system.
    void TearDown() override
    {
        Object::releaseTree(&system, &root);
        GuiFixture::TearDown();
    }
    // Stays null in the loading test, so releaseTree is also handed an empty field.
    Node* root = nullptr;
};
} // namespace

TEST_F(ChainNodeTest, ClipNodeHandsPaintingOnWithoutPaintingItself)
{
    auto* clipNode = new ClipNode;
    root = clipNode;
    Frame frame{1, 2, 3, 4, 0};
    ClipRect clip{0, 0, 10, 10};
    clipNode->paintChain(&system, system.getState(), &frame, &clip, nullptr);
    EXPECT_TRUE(journal().empty()) << "nothing after it";

    clipNode->setNext(new RecorderNode("rest"));
    clipNode->paintChain(&system, system.getState(), &frame, &clip, nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"rest:paint"}));
}

TEST_F(ChainNodeTest, ZoomNodeAddsItsZToTheDepthOfTheRestOfItsChain)
{
    auto* zoom = new ZoomNode;
    root = zoom;
    Frame frame{-10, -20, 30, 40, 1.5f};
    // Without a next node an update still has to answer true.
    EXPECT_TRUE(zoom->updateChain(&system, system.getState(), &frame, 0.1f)) << "no next node";
    CountingWalker walker;
    zoom->forEachLink(&system, system.getState(), &frame, &walker);
    EXPECT_EQ(walker.visits, 0) << "no next node: the walker is not called";

    auto* picture = new PictureNode(system.findPicture("p"));
    zoom->setNext(picture);
    // The depth handed on is the frame's plus the data's: 1.5 + 5 = 6.5, checked on all four
    // corners of the picture.
    zoom->z = valueData(5.0f);
    zoom->paintChain(&system, system.getState(), &frame, nullptr, nullptr);
    ASSERT_EQ(system.drawn.size(), 1u);
    for (const QuadVertex& v : system.drawn[0].quad.vertices)
        EXPECT_FLOAT_EQ(v.z, 6.5f);
    EXPECT_FLOAT_EQ(system.drawn[0].quad.vertices[0].x, -10.0f) << "only the depth moves";
    // The frame is passed by pointer and shared with the caller, so a depth changed in place would
    // shift whatever is painted with it afterwards.
    EXPECT_EQ(frame.depth, 1.5f) << "the received frame is left alone";

    // Releasing through the field's address takes the data out of the node, so the second painting
    // shows the case without Z. The drawn list is cleared because the test system keeps adding to
    // it.
    Object::releaseTree(&system, &zoom->z);
    system.drawn.clear();
    zoom->paintChain(&system, system.getState(), &frame, nullptr, nullptr);
    ASSERT_EQ(system.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(system.drawn[0].quad.vertices[0].z, 1.5f) << "no Z, no zoom";
}

TEST_F(ChainNodeTest, DisableNodeSendsDisableAndEnableAsItsDataChanges)
{
    auto* disable = new DisableNode;
    root = disable;
    ValueTestData* data = valueData(0.0f);
    // The node's field and the local pointer share one object: the node's tree releases it, while
    // the test keeps the pointer to change the value later.
    disable->disableData = data;
    disable->setNext(new RecorderNode("rest"));
    RecorderNode& rest = *static_cast<RecorderNode*>(disable->getNext());
    // With updates left out, the journal holds just the messages, and the exact comparisons below
    // can work.
    rest.recordUpdates = false;
    Frame frame{0, 0, 100, 100, 0};
    // The first number is the level and the second the blend. A full level from above means that
    // the data alone decides here.
    InteractionState incoming{1.0f, 1.0f};

    disable->updateChain(&system, &incoming, &frame, 0.0f);
    EXPECT_FALSE(disable->enabled);
    EXPECT_EQ(journal(), (std::vector<std::string>{"rest:Disable"}));
    // The child state is what the rest of the chain sees: its level is 0 although the incoming one
    // is 1.
    EXPECT_EQ(disable->getChildState()->getLevel(), 0.0f);

    journal().clear();
    // The data is still 0, so nothing changes between the two updates and no message is due.
    disable->updateChain(&system, &incoming, &frame, 0.0f);
    EXPECT_TRUE(journal().empty()) << "Disable is sent once";

    data->value = 1.0f;
    disable->updateChain(&system, &incoming, &frame, 0.0f);
    EXPECT_TRUE(disable->enabled);
    EXPECT_EQ(journal(), (std::vector<std::string>{"rest:Enable"}));
    EXPECT_EQ(disable->getChildState()->getLevel(), 1.0f);
}

TEST_F(ChainNodeTest, DisableNodeWithoutDataStaysEnabledAndFollowsTheIncomingLevel)
{
    auto* disable = new DisableNode;
    root = disable;
    disable->setNext(new RecorderNode("rest"));
    static_cast<RecorderNode*>(disable->getNext())->recordUpdates = false;
    Frame frame{0, 0, 100, 100, 0};
    InteractionState incoming{1.0f, 1.0f};
    // A chain counts as enabled from the start, so a first update at level 1 is no change and
    // sends no Enable either.
    disable->updateChain(&system, &incoming, &frame, 0.0f);
    EXPECT_TRUE(disable->enabled);
    EXPECT_TRUE(journal().empty()) << "an enabled chain gets no Disable";

    InteractionState inactive{0.0f, 0.0f};
    disable->updateChain(&system, &inactive, &frame, 0.0f);
    EXPECT_EQ(journal(), (std::vector<std::string>{"rest:Disable"}))
        << "a disabled parent disables the chain";
}

TEST_F(ChainNodeTest, DisabledNodeHidesItsChainFromWalkersOfNextOrChildLinksOnly)
{
    auto* disable = new DisableNode;
    root = disable;
    // The data says disabled throughout, yet the cases with enabled set to true get their visit:
    // forEachLink goes by the enabled flag and does not read the data again.
    disable->disableData = valueData(0.0f);
    Frame frame;
    struct Case
    {
        int mode;
        bool enabled;
        int visits;
    };
    // No next node is set, and still the walker is called once where the link is shown. ZoomNode
    // differs: it does not call the walker without a next node.
    for (Case c : {Case{NodeWalker::AllLinks, false, 1}, Case{NodeWalker::NextLinks, false, 0},
                   Case{NodeWalker::ChildLinks, false, 0}, Case{NodeWalker::AllLinks, true, 1},
                   Case{NodeWalker::NextLinks, true, 1}, Case{NodeWalker::ChildLinks, true, 1}})
    {
        disable->enabled = c.enabled;
        CountingWalker walker(c.mode);
        disable->forEachLink(&system, system.getState(), &frame, &walker);
        EXPECT_EQ(walker.visits, c.visits) << "mode " << c.mode << " enabled " << c.enabled;
    }
}

TEST_F(ChainNodeTest, DisableNodeLoadsWithItsEnabledByteAlreadyRight)
{
    auto* disable = new DisableNode;
    disable->setName(nullptr);
    auto* holder = new PropertyNode;
    holder->setName("Holder");
    // The node under test is saved and loaded as the child of a named holder, since the load below
    // goes by the path Screens/Holder.
    holder->child = disable;
    disable->disableData = valueData(0.0f);
    ASSERT_NE(system.registerObject(holder, "Screens"), nullptr);
    Object* field = holder;
    ASSERT_TRUE(Object::saveNamed(&system, &field));

    TestSystem target;
    ASSERT_TRUE(target.init());
    // The second system gets a copy of the saved files and no objects, so what it loads is built
    // from the files alone.
    target.files = system.files;
    Object* loaded = nullptr;
    ASSERT_TRUE(Object::loadNamed(&target, &loaded, "Screens/Holder"));
    auto* back = static_cast<DisableNode*>(static_cast<PropertyNode*>(loaded)->child);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->enabled) << "set by loading, before any update";
    // Released with the system it was loaded into, while that system still exists.
    Object::releaseTree(&target, &loaded);
}

TEST_F(ChainNodeTest, DisableNodePaintsEffectsBelowItWithItsOwnBlend)
{
    auto* disable = new DisableNode;
    root = disable;
    // Level 0 and blend 0.5 differ from every value in the outer entry, so each check below tells
    // which source a field came from.
    disable->childState = InteractionState{0.0f, 0.5f};
    auto* effect = new ShiftTestEffect;
    EffectChain outer;
    outer.effect = effect;
    outer.showLevel = 0.75f;
    outer.blend = 1.0f;
    outer.direction = 1.0f;

    // Copies the entry and the level during painting, so the checks need no pointer to an entry
    // that may be gone once paintChain returns. It reads the chain unchecked and must be painted
    // with one.
    struct Seen : Node
    {
        void paint(System*, InteractionState* state, Frame*, const ClipRect*, EffectChain* chain) override
        {
            entry = *chain;
            level = state->getLevel();
        }
        EffectChain entry;
        float level = -1.0f;
    };
    auto* seen = new Seen;
    disable->setNext(seen);
    Frame frame;
    disable->paintChain(&system, system.getState(), &frame, nullptr, &outer);
    EXPECT_EQ(seen->entry.next, &outer);
    EXPECT_EQ(seen->entry.effect, nullptr);
    EXPECT_EQ(seen->entry.showLevel, 0.75f);
    EXPECT_EQ(seen->entry.direction, 1.0f);
    EXPECT_EQ(seen->entry.blend, 0.5f) << "the child state's blend";
    EXPECT_EQ(seen->entry.blendRate, -3.0f);
    EXPECT_EQ(seen->level, 0.0f) << "painted with the child state";

    // If a new entry were put in front here too, its next would be &plain. The null shows that the
    // node passed on the entry it got.
    EffectChain plain;
    disable->paintChain(&system, system.getState(), &frame, nullptr, &plain);
    EXPECT_EQ(seen->entry.next, nullptr) << "an entry without effect is handed on as it is";
    // The effect hangs on a local entry and not on the node tree, so TearDown does not reach it.
    Object::releaseInto(&outer.effect);
}
