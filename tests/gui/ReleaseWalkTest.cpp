/*
 * Checks which objects a release destroys and which it leaves, by counting live instances per
 * class. Object::releaseTree walks from a start node through its chain and data, destroys what has
 * no name and stops at named objects, which belong to the System until its shutdown. Tests build
 * small chains from make(), release them or shut the System down, and compare the counts with
 * those taken in SetUp.
 */
#include "GuiTestSupport.h"

#include "gui/core/Style.h"

#include <gtest/gtest.h>

using namespace vesk::quil;
using namespace guitest;

namespace
{
class ReleaseWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        // The counts belong to the class, not to this System, so tests compare against these
        // starting values. They are read after init so that anything it creates is already
        // included.
        recorders = RecorderNode::classInfo()->getInstanceCount();
        datas = TextTestData::classInfo()->getInstanceCount();
    }
    RecorderNode* make(const char* label)
    {
        Object* field = nullptr;
        EXPECT_TRUE(Object::createInto(&field, RecorderNode::classInfo()));
        auto* node = static_cast<RecorderNode*>(field);
        node->label = label;
        node->recordUpdates = false;
        return node;
    }
    TestSystem system;
    int recorders = 0;
    int datas = 0;
};
} // namespace

TEST_F(ReleaseWalk, DestroysEveryUnnamedObjectAndLeavesNamedOnesRegistered)
{
    int aliveBefore = RecorderNode::alive;
    RecorderNode* first = make("first");
    RecorderNode* second = make("second");
    RecorderNode* third = make("third");
    auto* named = new TextTestData;
    ASSERT_TRUE(named->setName("Shared"));
    ASSERT_NE(system.registerObject(named, "Values"), nullptr);
    first->setNext(second);
    second->setNext(third);
    ASSERT_TRUE(Object::createInto(&first->data, TextTestData::classInfo()));
    // Two nodes share the named data, so a walk that destroyed it at the second node would leave
    // the third with a dangling pointer. The unnamed data of the first node has one owner and must
    // go.
    second->data = named;
    third->data = named;

    Node* start = first;
    EXPECT_TRUE(Object::releaseTree(&system, &start));
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(RecorderNode::alive, aliveBefore);
    EXPECT_EQ(RecorderNode::classInfo()->getInstanceCount(), recorders);
    EXPECT_EQ(system.findNamedObject("Values/Shared"), named);
    EXPECT_EQ(TextTestData::classInfo()->getInstanceCount(), datas + 1) << "the named data stays";
}

TEST_F(ReleaseWalk, NamedNodeInAChainKeepsWhatFollowsIt)
{
    RecorderNode* first = make("first");
    auto* middle = new NameNode;
    ASSERT_TRUE(middle->setName("Middle"));
    ASSERT_NE(system.registerObject(middle, nullptr), nullptr);
    RecorderNode* last = make("last");
    first->setNext(middle);
    middle->setNext(last);
    Node* start = first;
    EXPECT_TRUE(Object::releaseTree(&system, &start));
    EXPECT_EQ(middle->getNext(), last) << "a named node belongs to the name tree with its chain";
    EXPECT_EQ(RecorderNode::classInfo()->getInstanceCount(), recorders + 1);
    // Shutdown releases the named node's unnamed chain, then the node itself.
    system.shutdown();
    EXPECT_EQ(RecorderNode::classInfo()->getInstanceCount(), recorders);
}

TEST_F(ReleaseWalk, ShutdownEndsNamedReferenceCycles)
{
    int nameNodes = NameNode::classInfo()->getInstanceCount();
    auto* a = new NameNode;
    auto* b = new NameNode;
    a->setName("A");
    b->setName("B");
    // The two named nodes point at each other, so a shutdown that simply followed the links would
    // never end or would destroy a node twice.
    a->setNext(b);
    b->setNext(a);
    ASSERT_NE(system.registerObject(a, "Pages"), nullptr);
    ASSERT_NE(system.registerObject(b, "Pages"), nullptr);
    // This node is linked to nothing in the System, so shutdown does not reach it and the test
    // must release it itself.
    RecorderNode* tail = make("tail");
    EXPECT_TRUE(system.shutdown());
    Object* field = tail;
    EXPECT_TRUE(Object::releaseInto(&field));
    EXPECT_EQ(NameNode::classInfo()->getInstanceCount(), nameNodes);
}

TEST_F(ReleaseWalk, StartNodeAndPointerNodeAreReleasedAtShutdown)
{
    system.setStartNode(make("start"));
    system.getPointer()->setNode(&system, make("cursor"));
    system.getPointer()->setNode(&system, make("cursor2"));
    EXPECT_EQ(RecorderNode::classInfo()->getInstanceCount(), recorders + 2) << "setNode released the first";
    EXPECT_TRUE(system.shutdown());
    EXPECT_EQ(system.getStartNode(), nullptr);
    EXPECT_EQ(system.getPointer(), nullptr);
    EXPECT_EQ(RecorderNode::classInfo()->getInstanceCount(), recorders);
    // Compared with 0 instead of a starting value, so no other System may still be holding a
    // pointer or style at this point.
    EXPECT_EQ(Pointer::classInfo()->getInstanceCount(), 0);
    EXPECT_EQ(Style::classInfo()->getInstanceCount(), 0);
}
