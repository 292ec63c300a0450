// Trees of items in which every level remembers its selected item: the base of the
// navigation trees, where menu entries are items. A level is reached from its parent's
// child link (the tree's top item for the top level) and walked both ways from there.
//
// Stream form (every flag a bool byte):
//   Item     := 1, the item's properties, its child Item, its previous chain, its next chain
//             | 0
//   chain    := 1, the sibling's properties, its child Item, the sibling's chain | 0
// so the selected item of each level comes first, then its children, then its preceding
// siblings nearest first, then its following siblings nearest first.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
// One item: siblings doubly linked; child is the selected item of the level below.
class TreeItem : public Object
{
public:
    ClassInfo* getClassInfo() const override { return Object::classInfo(); }
    u32 getSize() const override { return u32(sizeof(TreeItem)); }

    TreeItem* next = nullptr;
    TreeItem* previous = nullptr;
    TreeItem* child = nullptr;
    TreeItem* parent = nullptr;
};

class Tree : public Object
{
    QUIL_CLASS(Tree)

    Tree() = default;

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }
    bool isNamedReference() const override;
    // Every item's properties, depth first.
    bool describe(System* owner, Stream* s) override;
    // The items themselves in the stream form above.
    bool describeForLoad(System* owner, Stream* s) override;
    bool describeForSave(System* owner, Stream* s) override;
    // Releases what the items hold, then the items.
    bool describeForRelease(System* owner, Stream* s) override;

    // The text shown for an item; the base writes an empty text and answers false.
    virtual bool getItemLabel(System* owner, TreeItem* item, char* buffer, int size);
    // A new item with those links; subclasses make their own item classes.
    virtual TreeItem* createItem(System* owner, TreeItem* parent, TreeItem* previous, TreeItem* next,
                                 TreeItem* child);
    // Destroys the item and clears the field.
    virtual void destroyItem(System* owner, TreeItem** field);

    static TreeItem* getNext(TreeItem* item) { return item ? item->next : nullptr; }
    static TreeItem* getPrevious(TreeItem* item) { return item ? item->previous : nullptr; }
    static TreeItem* getChild(TreeItem* item) { return item ? item->child : nullptr; }
    static TreeItem* getParent(TreeItem* item) { return item ? item->parent : nullptr; }
    // The farthest sibling through previous (or next) links; the item itself when there is none.
    static TreeItem* firstSibling(TreeItem* item);
    static TreeItem* lastSibling(TreeItem* item);
    // Makes the item the selected one of its level.
    void select(TreeItem* item);

    TreeItem* getTopItem() const { return topItem; }
    void setTopItem(TreeItem* item) { topItem = item; }

private:
    bool describeItems(System* owner, Stream* s, TreeItem* item);
    bool saveItem(System* owner, Stream* s, TreeItem* item);
    bool saveChain(System* owner, Stream* s, TreeItem* item, bool forward);
    bool loadItem(System* owner, Stream* s, TreeItem** field, TreeItem* parent, int depth);
    bool loadChain(System* owner, Stream* s, TreeItem* from, TreeItem* parent, bool forward, int depth);
    void releaseItem(System* owner, Stream* s, TreeItem* item);

    TreeItem* topItem = nullptr;
    QuilName name;
};
} // namespace vesk::quil
