/*
 * Checks the links of an intrusive list, whose nodes carry their own next and previous pointers.
 * The tests append nodes, remove them and compare the walk from the head with the walk from the
 * tail, because a half-updated link may show in one direction only. Refused operations must return
 * false and leave the lists as they were.
 */
#include "world/IntrusiveList.h"

#include <gtest/gtest.h>

#include <vector>

using vesk::tyr3::world::IntrusiveList;
using vesk::tyr3::world::IntrusiveNode;

namespace
{
std::vector<IntrusiveNode*> forward(const IntrusiveList& list)
{
    std::vector<IntrusiveNode*> r;
    for (IntrusiveNode* n = list.head; n; n = n->getNext())
        r.push_back(n);
    return r;
}

// Follows the previous links from the tail but inserts at the front, so the result is in
// head-to-tail order and compares directly with forward().
std::vector<IntrusiveNode*> backward(const IntrusiveList& list)
{
    std::vector<IntrusiveNode*> r;
    for (IntrusiveNode* n = list.tail; n; n = n->getPrevious())
        r.insert(r.begin(), n);
    return r;
}

TEST(IntrusiveListTest, AppendAndRemoveAnyPosition)
{
    // Head, middle and tail each patch different pointers, so each position gets a fresh list.
    const struct
    {
        int removed;
        std::vector<int> left;
    } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    for (const auto& c : cases)
    {
        IntrusiveList list;
        IntrusiveNode nodes[3];
        for (auto& n : nodes)
            ASSERT_TRUE(n.appendTo(list));
        ASSERT_TRUE(nodes[c.removed].removeFrom(list));
        std::vector<IntrusiveNode*> expected;
        for (int i : c.left)
            expected.push_back(&nodes[i]);
        EXPECT_EQ(forward(list), expected) << c.removed;
        EXPECT_EQ(backward(list), expected) << c.removed;
        EXPECT_EQ(nodes[c.removed].getNext(), nullptr);
        EXPECT_EQ(nodes[c.removed].getPrevious(), nullptr);
    }
}

TEST(IntrusiveListTest, LastRemovalEmptiesTheList)
{
    IntrusiveList list;
    IntrusiveNode n;
    ASSERT_TRUE(n.appendTo(list));
    EXPECT_TRUE(n.isIn(list));
    ASSERT_TRUE(n.removeFrom(list));
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(IntrusiveListTest, SecondRemovalIsRefusedAndTheListStaysWhole)
{
    IntrusiveList list;
    IntrusiveNode nodes[3];
    for (auto& n : nodes)
        n.appendTo(list);
    // The removed tail has null links, as a sole member would; a second removal that trusted the
    // links alone could empty the list.
    ASSERT_TRUE(nodes[2].removeFrom(list));
    EXPECT_FALSE(nodes[2].removeFrom(list));
    EXPECT_EQ(forward(list), (std::vector<IntrusiveNode*>{&nodes[0], &nodes[1]}));
}

TEST(IntrusiveListTest, NodesOfOtherListsAreRefused)
{
    IntrusiveList first, second;
    IntrusiveNode a, b, loose;
    a.appendTo(first);
    b.appendTo(first);
    // Accepting this would overwrite the links that still hold the first list together.
    EXPECT_FALSE(a.appendTo(second)); // listed already
    EXPECT_FALSE(a.removeFrom(second));
    EXPECT_FALSE(loose.removeFrom(first));
    EXPECT_EQ(forward(first), (std::vector<IntrusiveNode*>{&a, &b}));
    EXPECT_EQ(second.head, nullptr);
}
} // namespace
