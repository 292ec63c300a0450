// Path nodes: the timed page transition (records, show levels, waits, zero times), a new
// target during a transition, the page history of the stack path node and its bound, the
// path actions and the paint order.
#include "GuiFixture.h"

#include "gui/classes/PathNodes.h"

#include <cstdio>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// Notes the show and hide records that reach it and, when painted, its chain entry's show
// level and direction.
class PageProbeNode : public Node
{
    QUIL_CLASS(PageProbeNode)

    bool handleInput(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override
    {
        // The range test depends on the order of the input kinds: all six show and hide kinds must
        // lie between these two values. Other records are passed on without a note.
        if (record->kind >= InputPreShow && record->kind <= InputPreWaitHide)
            journal().push_back(label + ":" + inputKindName(record->kind));
        return Node::handleInput(owner, frame, state, record);
    }
    void paint(System*, InteractionState*, Frame*, const ClipRect*, EffectChain* chain) override
    {
        char line[64];
        // The sign is printed even for zero, so a page at rest reads "paint 1.00 +0", one coming
        // in has +1 and one going out -1.
        std::snprintf(line, sizeof line, ":paint %.2f %+.0f", double(chain->showLevel),
                      double(chain->direction));
        journal().push_back(label + line);
    }
    std::string label;
};
QUIL_IMPLEMENT_CLASS(PageProbeNode, "guitest::PageProbeNode", Node, quilCreate<PageProbeNode>)
} // namespace guitest

namespace
{
using Journal = std::vector<std::string>;

// Holds one path node and three registered pages. The pages belong to the name tree, and node is
// the path node that the helpers drive and TearDown releases.
class PathNodes : public GuiFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because page() registers its nodes in the system.
        GuiFixture::SetUp();
        for (const char* name : {"A", "B", "C"})
            pages.push_back(page(name));
    }
    void TearDown() override
    {
        Object::releaseTree(&system, &node);
        GuiFixture::TearDown();
    }
    // A registered page whose probe carries its name.
    NameNode* page(const std::string& name)
    {
        auto* p = new NameNode;
        p->setName(name.c_str());
        auto* probe = new PageProbeNode;
        probe->label = name;
        // The probe follows the page by its next link, so what reaches the page travels on to the
        // probe, which journals it under the page's name.
        p->setNext(probe);
        system.registerObject(p, "Pages");
        return p;
    }
    // A path node of the class showing page A (after one update), the journal empty.
    template <class T = PathNode> T* showingA()
    {
        // The update after setLink delivers A's PostShow, and clearing the journal then leaves a
        // test with only what it causes itself. T is replaced by StackPathNode in the history
        // tests.
        auto* path = new T;
        node = path;
        path->setLink(0, pages[0]);
        update(0.25f);
        journal().clear();
        return path;
    }
    // Drives whatever node points to, so a test that does not use showingA() has to set node
    // first.
    void update(float dt) { node->updateChain(&system, system.getState(), system.getFrame(), dt); }
    Journal paint()
    {
        // Clears the journal before and after painting, so the result holds paint lines only and
        // later checks are not disturbed.
        journal().clear();
        EffectChain top;
        node->paintChain(&system, system.getState(), system.getFrame(), nullptr, &top);
        Journal painted = journal();
        journal().clear();
        return painted;
    }
    // The journal of one update.
    Journal step(float dt)
    {
        // Whatever was journaled between two updates is dropped here. The result shows only the
        // records sent during this one update.
        journal().clear();
        update(dt);
        Journal seen = journal();
        journal().clear();
        return seen;
    }

    std::vector<NameNode*> pages;
    Node* node = nullptr;
};

// setLink skips the transition: no PreWaitShow or PreShow is expected, just PostShow, and the page
// is painted at full level with direction 0.
TEST_F(PathNodes, APageSetByLinkShowsAtOnce)
{
    auto* path = new PathNode;
    node = path;
    path->setLink(0, pages[0]);
    EXPECT_EQ(path->getInNode(), pages[0]);
    EXPECT_EQ(step(0.1f), (Journal{"A:PostShow"}));
    EXPECT_EQ(paint(), (Journal{"A:paint 1.00 +0"}));
    EXPECT_EQ(path->getLinkClass(0), NameNode::classInfo());
}

TEST_F(PathNodes, OneSecondTransitionInQuarterSeconds)
{
    PathNode* path = showingA();
    // The four numbers are the in time, the out time, the in wait and the out wait. The flag tells
    // whether the old page is painted before the new one.
    ASSERT_TRUE(path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 0.0f, true));
    // The update that starts the transition also advances it, so after 0.25 of one second A is at
    // 0.75 and B at 0.25. The two levels add up to 1 here only because both times are equal and
    // there are no waits.
    EXPECT_EQ(step(0.25f), (Journal{"A:PreWaitHide", "A:PreHide", "B:PreWaitShow", "B:PreShow"}));
    EXPECT_EQ(paint(), (Journal{"A:paint 0.75 -1", "B:paint 0.25 +1"})) << "the old page first";
    EXPECT_EQ(step(0.25f), Journal{});
    EXPECT_EQ(paint(), (Journal{"A:paint 0.50 -1", "B:paint 0.50 +1"}));
    EXPECT_EQ(step(0.25f), Journal{});
    EXPECT_EQ(paint(), (Journal{"A:paint 0.25 -1", "B:paint 0.75 +1"}));
    // The fourth quarter completes both sides. The old page is dropped, so B alone is painted, and
    // its direction goes back to 0.
    EXPECT_EQ(step(0.25f), (Journal{"A:PostHide", "B:PostShow"}));
    EXPECT_EQ(path->getOutNode(), nullptr);
    EXPECT_EQ(path->getNext(), pages[1]);
    EXPECT_EQ(paint(), (Journal{"B:paint 1.00 +0"}));
}

TEST_F(PathNodes, ClearedFlagPaintsTheNewPageFirst)
{
    PathNode* path = showingA();
    path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 0.0f, false);
    step(0.5f);
    EXPECT_EQ(paint(), (Journal{"B:paint 0.50 +1", "A:paint 0.50 -1"}));
}

// A wait of 0.5 is used up by two updates of 0.25. The second one sends PreShow but leaves B
// unpainted, and B's level begins to rise in the third, at 0.25. A does not wait for B and keeps
// fading throughout.
TEST_F(PathNodes, AWaitHoldsThePageBackAndItStartsTheUpdateAfter)
{
    PathNode* path = showingA();
    path->setPath(pages[1], 1.0f, 1.0f, 0.5f, 0.0f, true);
    EXPECT_EQ(step(0.25f), (Journal{"A:PreWaitHide", "A:PreHide", "B:PreWaitShow"}));
    EXPECT_EQ(paint(), (Journal{"A:paint 0.75 -1"})) << "the waiting page is not painted";
    EXPECT_EQ(step(0.25f), (Journal{"B:PreShow"}));
    EXPECT_EQ(paint(), (Journal{"A:paint 0.50 -1"}));
    EXPECT_EQ(step(0.25f), Journal{});
    EXPECT_EQ(paint(), (Journal{"A:paint 0.25 -1", "B:paint 0.25 +1"}));
}

// All six records still arrive, in one update, with the old page finished before the new one
// begins. Nodes may therefore rely on getting the full sequence even without a visible transition.
TEST_F(PathNodes, ZeroTimesTakeNoTime)
{
    PathNode* path = showingA();
    path->setPath(pages[1], 0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(step(0.01f), (Journal{"A:PreWaitHide", "A:PreHide", "A:PostHide", "B:PreWaitShow", "B:PreShow",
                                    "B:PostShow"}));
    EXPECT_EQ(paint(), (Journal{"B:paint 1.00 +0"}));
}

TEST_F(PathNodes, TheShownPageAgainChangesNothingNotEvenTheTimes)
{
    PathNode* path = showingA();
    EXPECT_TRUE(path->setPath(pages[0], 0.0f, 0.0f, 0.0f, 0.0f, true));
    EXPECT_EQ(step(0.25f), Journal{});
    // The second call names the page that is already coming in, so its zero times are ignored. Had
    // they been taken, the progress would be 1 after this update and not 0.25.
    path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 0.0f, true);
    EXPECT_TRUE(path->setPath(pages[1], 0.0f, 0.0f, 0.0f, 0.0f, true));
    step(0.25f);
    EXPECT_FLOAT_EQ(path->getInProgress(), 0.25f) << "still the one-second transition";
}

TEST_F(PathNodes, ANewTargetFinishesTheRunningTransitionAtOnce)
{
    PathNode* path = showingA();
    // A has an out wait of one second, so after 0.25 it has not received PreHide yet. The next
    // target arrives in that state.
    path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(step(0.25f), (Journal{"A:PreWaitHide", "B:PreWaitShow", "B:PreShow"})) << "A waits to hide";
    path->setPath(pages[2], 1.0f, 1.0f, 0.0f, 0.0f, true);
    // The running transition is closed before the new one opens: A gets its outstanding PreHide
    // and PostHide, B gets PostShow, and only then does B begin to hide for C. Each page thus sees
    // its records complete and in order.
    EXPECT_EQ(step(0.25f), (Journal{"A:PreHide", "A:PostHide", "B:PostShow", "B:PreWaitHide", "B:PreHide",
                                    "C:PreWaitShow", "C:PreShow"}));
    EXPECT_EQ(system.logLines.count("onPreHide cleanup\r\n"), 1);
    EXPECT_EQ(path->getOutNode(), pages[1]);
    EXPECT_EQ(paint(), (Journal{"B:paint 0.75 -1", "C:paint 0.25 +1"}));
}

TEST_F(PathNodes, NoPageHidesTheShownOneAndShowsNothing)
{
    PathNode* path = showingA();
    // The out time is 0.5, so one update of 0.25 brings A halfway, to 0.50, and the second one
    // ends it. With no page coming in, nothing is painted from then on.
    path->setPath(nullptr, 1.0f, 0.5f, 0.0f, 0.0f, true);
    EXPECT_EQ(step(0.25f), (Journal{"A:PreWaitHide", "A:PreHide"}));
    EXPECT_EQ(paint(), (Journal{"A:paint 0.50 -1"}));
    EXPECT_EQ(step(0.25f), (Journal{"A:PostHide"}));
    EXPECT_EQ(paint(), Journal{});
}

TEST_F(PathNodes, PostHideOfTheEnclosingPageEndsTheTransition)
{
    PathNode* path = showingA();
    path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 0.0f, true);
    step(0.25f);
    // The record plays the part of the surrounding page having been hidden. Both sides jump to
    // progress 1 and the new page stays as the next node, so later updates have nothing left to
    // send.
    InputRecord postHide = makeRecord(InputPostHide);
    EXPECT_FALSE(path->handleInput(&system, system.getFrame(), system.getState(), &postHide));
    EXPECT_EQ(path->getInProgress(), 1.0f);
    EXPECT_EQ(path->getOutProgress(), 1.0f);
    EXPECT_EQ(path->getNext(), pages[1]);
    EXPECT_EQ(step(0.25f), Journal{}) << "no records follow";
}

// The stack path node and the path actions

class StackPaths : public PathNodes
{
protected:
    template <class T> T* action(Node* path, Node* destination = nullptr)
    {
        auto* a = new T;
        a->pathNode = path;
        a->destination = destination;
        // With zero times a single update after run() finishes the transition, so the tests can
        // look at the page straight away.
        a->inTime = a->outTime = 0.0f;
        actions.push_back(a);
        return a;
    }
    // Runs the action as a select press would. The actions tested here answer false whether or not
    // they did something, so the tests judge by the path node's state.
    bool run(Action* a)
    {
        InputRecord r = makeRecord(InputButtonPress, float(ButtonSelect), 1.0f);
        return a->run(&system, system.getFrame(), system.getState(), &r);
    }
    void TearDown() override
    {
        // The actions name the path node and pages; only they go.
        for (SetPathAction* a : actions)
        {
            a->pathNode = a->destination = nullptr;
            a->destroy();
        }
        PathNodes::TearDown();
    }
    std::vector<SetPathAction*> actions;
};

// Starts at A. Pushing B stores A, pushing C stores B, so the history holds 2 pages with C shown.
// The pops return to B and then to A, and one more pop answers false and leaves A in place.
TEST_F(StackPaths, PushPushPopPopReturnsThroughTheHistory)
{
    auto* path = showingA<StackPathNode>();
    EXPECT_FALSE(run(action<PushPathAction>(path, pages[1])));
    update(0.1f);
    run(action<PushPathAction>(path, pages[2]));
    update(0.1f);
    EXPECT_EQ(path->getNext(), pages[2]);
    EXPECT_EQ(path->getHistorySize(), 2);

    PopPathAction* pop = action<PopPathAction>(path);
    EXPECT_FALSE(run(pop));
    EXPECT_EQ(step(0.1f), (Journal{"C:PreWaitHide", "C:PreHide", "C:PostHide", "B:PreWaitShow", "B:PreShow",
                                   "B:PostShow"}));
    run(pop);
    update(0.1f);
    EXPECT_EQ(path->getNext(), pages[0]);
    EXPECT_FALSE(path->popPath(0.0f, 0.0f, 0.0f, 0.0f, true, 1)) << "the history is empty";
    run(pop);
    EXPECT_EQ(step(0.1f), Journal{});
    EXPECT_EQ(path->getNext(), pages[0]);
}

TEST_F(StackPaths, HistoryForgetsTheOldestPagesAndSetPathEmptiesIt)
{
    auto* path = showingA<StackPathNode>();
    std::vector<NameNode*> more;
    // Forty pushes put A and P0 to P38 behind the shown P39. With a limit of L the history keeps
    // the newest L of them, P(39 - L) to P38, so popping everything ends at more[39 - L].
    for (int i = 0; i < 40; ++i)
    {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'P');
        more.push_back(page(name));
        ASSERT_TRUE(path->pushPath(&system, more.back(), 0.0f, 0.0f, 0.0f, 0.0f, true));
    }
    EXPECT_EQ(path->getHistorySize(), StackPathNode::HistoryLimit);
    EXPECT_TRUE(path->popPath(0.0f, 0.0f, 0.0f, 0.0f, true, 100)) << "as many as there are";
    EXPECT_EQ(path->getInNode(), more[39 - StackPathNode::HistoryLimit]);
    EXPECT_EQ(path->getHistorySize(), 0);

    // Pushing B stores the shown page, and pushing no page stores B. Pushing C then stores nothing
    // since no page is shown, so the history stays at 2.
    path->pushPath(&system, pages[1], 0.0f, 0.0f, 0.0f, 0.0f, true);
    path->pushPath(&system, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, true);
    path->pushPath(&system, pages[2], 0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(path->getHistorySize(), 2) << "no page shown, nothing pushed";
    EXPECT_FALSE(path->popPath(0.0f, 0.0f, 0.0f, 0.0f, true, 0));
    // pages[2] is already the current target, yet the call still empties the history. Choosing a
    // page directly gives up the way back in any case.
    path->setPath(pages[2], 0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(path->getHistorySize(), 0);
}

TEST_F(StackPaths, ActionsOfTheWrongNodeClassDoNothing)
{
    PathNode* path = showingA();
    // Push and pop need a StackPathNode, so a plain PathNode is left alone. The two lines after
    // that give SetPathAction a page and then null as its path node, and neither changes anything.
    EXPECT_FALSE(run(action<PushPathAction>(path, pages[1])));
    EXPECT_FALSE(run(action<PopPathAction>(path)));
    EXPECT_FALSE(run(action<SetPathAction>(pages[2], pages[1])));
    EXPECT_FALSE(run(action<SetPathAction>(nullptr, pages[1])));
    EXPECT_EQ(path->getInNode(), pages[0]);

    // Unlike a wrong path node, a wrong destination does have an effect: it is treated as no page,
    // so A is taken away. The path node does not hold the probe, so the test destroys it itself.
    auto* notAPage = new PageProbeNode;
    EXPECT_FALSE(run(action<SetPathAction>(path, notAPage)));
    EXPECT_EQ(path->getInNode(), nullptr) << "a destination that is no page shows nothing";
    notAPage->destroy();
    EXPECT_FALSE(run(action<SetPathAction>(path, pages[1])));
    EXPECT_EQ(path->getInNode(), pages[1]);
}
} // namespace

namespace
{
// Notes the states each link is visited with, by page.
class LinkWalker : public NodeWalker
{
public:
    explicit LinkWalker(int mode) : NodeWalker(mode) {}
    void visitNext(System*, Node** link, Frame*, InteractionState* state) override
    {
        // Only notes the link and does not walk on from it, so the list holds just the path node's
        // own links and not what lies behind the pages.
        visits.push_back({*link, state});
    }
    std::vector<std::pair<Node*, InteractionState*>> visits;
};

TEST_F(PathNodes, WalkersSeeTheHidingAndTheShownPageByMode)
{
    PathNode* path = showingA();
    path->setPath(pages[1], 1.0f, 1.0f, 0.0f, 0.0f, true);
    step(0.25f);
    // The state that belongs to the page coming in. The hiding page has to be visited with a
    // different one.
    InteractionState* in = path->getChildState();
    for (int mode : {NodeWalker::AllLinks, NodeWalker::NextLinks, NodeWalker::ChildLinks})
    {
        LinkWalker walker(mode);
        path->forEachLink(&system, system.getState(), system.getFrame(), &walker);
        std::vector<Node*> nodes;
        for (auto [node, state] : walker.visits)
        {
            nodes.push_back(node);
            EXPECT_EQ(state == in, node == pages[1]) << "the shown page with the in state, mode " << mode;
        }
        // The shown page counts as the next link and the hiding page as a child link. Walking all
        // links gives both, the hiding one first.
        std::vector<Node*> expected = mode == NodeWalker::AllLinks    ? std::vector<Node*>{pages[0], pages[1]}
                                      : mode == NodeWalker::NextLinks ? std::vector<Node*>{pages[1]}
                                                                      : std::vector<Node*>{pages[0]};
        EXPECT_EQ(nodes, expected) << mode;
    }
}

TEST_F(PathNodes, AHidingPageLetsGoOfTheHeldLookAndSettles)
{
    // Page A holds an area whose select is held down with the blend at the pressed look.
    auto* area = new AreaTestNode;
    area->child = new PageProbeNode;
    // Hangs the area behind A's probe, so the hide records pass through the probe and on to the
    // area.
    pages[0]->getNext()->setNext(area);
    PathNode* path = showingA();
    area->childState.level = 3.0f;
    area->childState.blend = InteractionState::encode(3.0f, true);
    // Zero times let the whole hide happen in the one update below. Moving at 3 a second, the
    // blend would get from 3 only to 3 - 0.75 = 2.25 in 0.25 seconds, so finding 1 shows that it
    // was set directly.
    path->setPath(pages[1], 0.0f, 0.0f, 0.0f, 0.0f, true);
    step(0.25f);
    EXPECT_EQ(area->childState.getLevel(), 1.0f) << "the held look is let go";
    EXPECT_EQ(area->childState.getBlend(), 1.0f) << "the blend settles at once, not at 3 a second";
}
} // namespace

namespace
{
TEST_F(PathNodes, ReleasingReleasesAnUnnamedTargetNotYetShown)
{
    PathNode* path = showingA();
    // This target is in no name tree, so the path node is its only holder. No update follows
    // setPath, which means that it is released while still waiting to be shown, and the recorder
    // behind it lowers the alive count by one.
    auto* unnamed = new NameNode;
    unnamed->setNext(new RecorderNode("target"));
    const int before = RecorderNode::alive;
    path->setPath(unnamed, 1.0f, 1.0f, 0.0f, 0.0f, true);
    ASSERT_TRUE(Object::releaseTree(&system, &node));
    EXPECT_EQ(RecorderNode::alive, before - 1) << "the target went with the path node";
    EXPECT_EQ(system.findNamedObject("Pages/A"), pages[0]) << "the named page stays";
}
} // namespace
