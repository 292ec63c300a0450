/*
 * Checks how trees and object lists are saved, loaded, released and navigated. A tree points at
 * its selected top-level item, and the siblings hang from that item in both directions, so the
 * selection is kept by where the walk starts. Saving, loading and releasing each pass a different
 * stream to the tree. The trees live on the stack but their items on the heap, so a test that
 * fills a tree must release the items itself, even after a load that failed.
 */
#include "FileBytes.h"
#include "GuiTestSupport.h"

#include "gui/core/Tree.h"

#include <gtest/gtest.h>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A tree item with a data reference, so that the release walk has something to release.
class DataTreeItem : public TreeItem
{
public:
    bool describe(System* owner, Stream* s) override
    {
        return TreeItem::describe(owner, s) && s->dataProperty(owner, &data, "Data");
    }
    Data* data = nullptr;
    // Counts the living items, so that a test can tell whether the release walk destroyed them.
    static inline int alive = 0;
    DataTreeItem() { ++alive; }
    ~DataTreeItem() override { --alive; }
};

class DataTree : public Tree
{
public:
    // Sets the links of the new item alone. The links from its neighbours and parent back to it
    // are the caller's job, or the item can't be reached from the tree.
    TreeItem* createItem(System*, TreeItem* parent, TreeItem* previous, TreeItem* next,
                         TreeItem* child) override
    {
        auto* item = new DataTreeItem;
        item->parent = parent;
        item->previous = previous;
        item->next = next;
        item->child = child;
        return item;
    }
};

// Releases a tree's items (the trees here live on the stack).
void releaseItems(System* owner, Tree& tree)
{
    ReleaseStream walk(false);
    EXPECT_TRUE(tree.describeForRelease(owner, &walk));
    EXPECT_EQ(tree.getTopItem(), nullptr);
}

std::vector<u8> saveTree(System* owner, Tree& tree)
{
    MemoryOStream out(1024);
    EXPECT_TRUE(tree.describeForSave(owner, &out));
    // Copies just the tell() bytes written so far, since the stream ends with this function.
    return std::vector<u8>(out.data(), out.data() + out.tell());
}

// Three top-level items with the middle one selected.
TreeItem* threeItems(System* owner, Tree& tree)
{
    // The middle item is made first because both neighbours take a pointer to it; its own two
    // links are filled in as they are created.
    TreeItem* middle = tree.createItem(owner, nullptr, nullptr, nullptr, nullptr);
    middle->previous = tree.createItem(owner, nullptr, nullptr, middle, nullptr);
    middle->next = tree.createItem(owner, nullptr, middle, nullptr, nullptr);
    tree.setTopItem(middle);
    return middle;
}
} // namespace

TEST(TreeStream, EmptyTreeIsOneFlag)
{
    TestSystem system;
    Tree tree;
    EXPECT_EQ(saveTree(&system, tree), (std::vector<u8>{0}));
}

TEST(TreeStream, ThreeItemsWithTheMiddleSelected)
{
    TestSystem system;
    Tree tree;
    threeItems(&system, tree);
    std::vector<u8> bytes = saveTree(&system, tree);
    // The first 1 is the selected item and the 0 after it says that it has no child. Then each
    // side follows as 1, 0, 0: a sibling is there, and it has neither a child nor a further
    // sibling. That makes 2 + 3 + 3 = 8 bytes.
    EXPECT_EQ(bytes, (std::vector<u8>{1, 0, 1, 0, 0, 1, 0, 0}));
    releaseItems(&system, tree);

    Tree loaded;
    MemoryIStream in(bytes.data(), u32(bytes.size()));
    ASSERT_TRUE(loaded.describeForLoad(&system, &in));
    TreeItem* middle = loaded.getTopItem();
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(middle->previous, nullptr);
    ASSERT_NE(middle->next, nullptr);
    EXPECT_EQ(middle->previous->next, middle);
    EXPECT_EQ(middle->next->previous, middle);
    EXPECT_EQ(middle->previous->previous, nullptr);
    EXPECT_EQ(middle->next->next, nullptr);
    EXPECT_EQ(Tree::firstSibling(middle), middle->previous);
    EXPECT_EQ(Tree::lastSibling(middle), middle->next);
    releaseItems(&system, loaded);
}

TEST(TreeStream, NestedLevelsKeepTheirSelections)
{
    TestSystem system;
    DataTree tree;
    TreeItem* middle = threeItems(&system, tree);
    TreeItem* sub = tree.createItem(&system, middle->next, nullptr, nullptr, nullptr);
    sub->next = tree.createItem(&system, middle->next, sub, nullptr, nullptr);
    // The child pointer names the selected sub-item, here the second one, so the first can be
    // reached only through its previous link.
    middle->next->child = sub->next;
    std::vector<u8> bytes = saveTree(&system, tree);
    releaseItems(&system, tree);

    DataTree loaded;
    MemoryIStream in(bytes.data(), u32(bytes.size()));
    ASSERT_TRUE(loaded.describeForLoad(&system, &in));
    // A byte left over would mean that saving and loading disagree about the layout.
    EXPECT_EQ(in.bytesLeft(), 0u);
    TreeItem* last = loaded.getTopItem()->next;
    ASSERT_NE(last->child, nullptr);
    EXPECT_EQ(last->child->parent, last);
    EXPECT_NE(last->child->previous, nullptr) << "the second sub-item is the selected one";
    EXPECT_EQ(Tree::getParent(last->child), last);
    // Selecting a nested item moves the child pointer of its parent. The first sub-item has no
    // previous sibling, which is how the next check recognizes it.
    loaded.select(last->child->previous);
    EXPECT_EQ(last->child->previous, nullptr) << "the first sub-item is selected now";
    EXPECT_NE(last->child->next, nullptr);
    releaseItems(&system, loaded);
    EXPECT_EQ(DataTreeItem::alive, 0);
}

TEST(TreeStream, ReleaseDestroysItemsAndWhatTheyHold)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    // The count belongs to the class and not to this tree, so the final check compares with this
    // value and not with 0.
    int datas = ValueTestData::classInfo()->getInstanceCount();
    DataTree tree;
    TreeItem* middle = threeItems(&system, tree);
    // The cast below holds because DataTree::createItem makes DataTreeItem objects; a plain Tree
    // would not fit here.
    for (TreeItem* item : {middle, middle->previous, middle->next})
        ASSERT_TRUE(Object::createInto(&static_cast<DataTreeItem*>(item)->data, ValueTestData::classInfo()));
    EXPECT_EQ(DataTreeItem::alive, 3);
    releaseItems(&system, tree);
    EXPECT_EQ(DataTreeItem::alive, 0);
    EXPECT_EQ(ValueTestData::classInfo()->getInstanceCount(), datas);
}

TEST(TreeStream, TruncatedOrEndlessTreesFail)
{
    TestSystem system;
    Tree tree;
    threeItems(&system, tree);
    std::vector<u8> bytes = saveTree(&system, tree);
    releaseItems(&system, tree);
    // Tries the prefixes of 0 to 7 bytes out of 8. Even the one without bytes fails, because an
    // empty tree still needs its 0 flag.
    for (std::size_t n = 0; n < bytes.size(); ++n)
    {
        Tree cut;
        MemoryIStream in(bytes.data(), u32(n));
        EXPECT_FALSE(cut.describeForLoad(&system, &in)) << n;
        // A load that fails part way can leave the items read so far in the tree, so they are
        // released like those of a full one.
        releaseItems(&system, cut);
    }
    // A run of 1 flags keeps announcing one more level below the last. The load has to stop at the
    // depth limit and report it once, not once for each level it backs out of.
    std::vector<u8> deep(1000, 1);
    Tree endless;
    MemoryIStream in(deep.data(), u32(deep.size()));
    EXPECT_FALSE(endless.describeForLoad(&system, &in));
    EXPECT_EQ(system.logLines.count("Quil: Error: Tree levels nested deeper than 200\r\n"), 1);
    releaseItems(&system, endless);
}

TEST(TreeNavigation, NullItemsAndSelection)
{
    EXPECT_EQ(Tree::firstSibling(nullptr), nullptr);
    EXPECT_EQ(Tree::lastSibling(nullptr), nullptr);
    EXPECT_EQ(Tree::getNext(nullptr), nullptr);
    EXPECT_EQ(Tree::getChild(nullptr), nullptr);
    TestSystem system;
    Tree tree;
    TreeItem* middle = threeItems(&system, tree);
    EXPECT_EQ(Tree::firstSibling(middle->previous), middle->previous);
    EXPECT_EQ(Tree::lastSibling(middle->next), middle->next);
    tree.select(middle->next);
    EXPECT_EQ(tree.getTopItem(), middle->next);
    // The starting text makes it visible that a call answering false still empties the buffer.
    char label[8] = "x";
    EXPECT_FALSE(tree.getItemLabel(&system, middle, label, sizeof label));
    EXPECT_STREQ(label, "");
    releaseItems(&system, tree);
}

TEST(ObjectListBase, CountsIndexesAndNames)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    VectorList list;
    auto* text = new ValueTestData;
    auto* named = new NameNode;
    named->setName("Named");
    list.items = {text, nullptr, named};
    EXPECT_EQ(list.count(), 1) << "the count stops at an element without object";
    // The element after the first has no object, so counting ends at once although a named node
    // follows it.
    EXPECT_EQ(list.countAfter(list.first()), 0);
    EXPECT_EQ(list.countAfter(nullptr), 0);
    EXPECT_EQ(list.indexOf(list.last()), 2);
    // A null element gives 0 here but -1 from findIndex, so a 0 from indexOf doesn't prove that
    // the element is the first.
    EXPECT_EQ(list.indexOf(nullptr), 0);
    EXPECT_EQ(list.findIndex(list.elementAt(2)), 2);
    EXPECT_EQ(list.findIndex(nullptr), -1);
    EXPECT_EQ(list.elementAt(3), nullptr);
    EXPECT_EQ(list.elementAt(-1), nullptr);
    EXPECT_EQ(list.objectAt(2), named);
    EXPECT_EQ(list.findElement(named), list.elementAt(2));
    EXPECT_EQ(list.previous(list.elementAt(2)), list.elementAt(1));
    // An object without a name shows its class name without the namespace, and an element without
    // an object shows a fixed text.
    EXPECT_STREQ(list.getDisplayName(&system, list.elementAt(0)), "ValueTestData");
    EXPECT_STREQ(list.getDisplayName(&system, list.elementAt(1)), "<empty>");
    EXPECT_STREQ(list.getDisplayName(&system, list.elementAt(2)), "Named");
    EXPECT_EQ(list.getElementClass(), Object::classInfo());
    // Filling the gap lets the count run through to the named node.
    list.items[1] = new ValueTestData;
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.countAfter(list.first()), 2);
    ASSERT_NE(system.registerObject(named, nullptr), nullptr);
    EXPECT_TRUE(list.clear(&system));
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(system.findNamedObject("Named"), named) << "a named object survives the clear";
}

TEST(ObjectListBase, EmptyListIsOneEmptyReference)
{
    TestSystem system;
    VectorList list;
    MemoryOStream out(64);
    ASSERT_TRUE(out.listProperty(&system, &list, "Node list"));
    // The first four bytes hold 6 in little-endian order, the size of the record with these four
    // bytes included; two zero bytes make up the rest.
    EXPECT_EQ(std::vector<u8>(out.data(), out.data() + out.tell()), (std::vector<u8>{6, 0, 0, 0, 0, 0}));
    MemoryIStream in(out.data(), out.tell());
    ASSERT_TRUE(in.listProperty(&system, &list, "Node list"));
    EXPECT_TRUE(list.items.empty());
}

TEST(ObjectListBase, RecordThatCannotBeSkippedToItsEndFailsTheListAndLeavesNothing)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    int before = ValueTestData::classInfo()->getInstanceCount();
    FileBytes f;
    // The size field promises 40 bytes: 4 for itself, 1, 23 for the class name with its
    // terminator, 8, and 4 of content. Just two content bytes follow, so the end of the record
    // lies past the end of the stream.
    f.u32(4 + 1 + 23 + 8 + 4).u8(0).text("guitest::ValueTestData").u32(0).u32(0).u8(1).u8(2);
    MemoryIStream in(f.bytes.data(), u32(f.size()));
    VectorList list;
    EXPECT_FALSE(list.loadList(&system, &in));
    EXPECT_TRUE(list.items.empty());
    // The object made for the broken record must be destroyed again, not just left out of the
    // list.
    EXPECT_EQ(ValueTestData::classInfo()->getInstanceCount(), before);
}
