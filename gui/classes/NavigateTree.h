// Key- and pad-driven menus: a NavigateTree of labelled items, each with an optional action,
// and a cursor (the current item) that the navigate actions move one tree operation at a
// time. A NavigateViewNode shows the path of selected entries as one centred line, the
// label of the current level yellow and underlined.
//
//   NavigateTree "Menus/Pad" { Item = true  Description = ...  Action = ... }
//   ActionNode { Event = <Downwards>  Action = NavigateNextSiblingAction { Action tree = @"Menus/Pad" } }
#pragma once

#include "gui/core/Action.h"
#include "gui/core/Node.h"
#include "gui/core/Tree.h"

namespace vesk::quil
{
class Data;
class Font;

// An item of a navigate tree; it answers Object's class record.
class NavigateTreeItem : public TreeItem
{
public:
    ~NavigateTreeItem() override;
    u32 getSize() const override { return u32(sizeof(NavigateTreeItem)); }
    bool describe(System* owner, Stream* s) override;

    Data* description = nullptr;
    Action* action = nullptr;
};

class NavigateTree : public Tree
{
    QUIL_CLASS(NavigateTree)

    NavigateTree() = default;

    // Loads as Tree does and puts the cursor on the top item.
    bool describeForLoad(System* owner, Stream* s) override;
    // The item's Description text; the empty text and 0 without one.
    bool getItemLabel(System* owner, TreeItem* item, char* buffer, int size) override;
    TreeItem* createItem(System* owner, TreeItem* parent, TreeItem* previous, TreeItem* next,
                         TreeItem* child) override;
    // The label's length, as getItemLabel writes it.
    int writeLabel(System* owner, TreeItem* item, char* buffer, int size);

    // The cursor operations; each answers whether it changed anything.
    bool selectNext();
    bool selectPrevious();
    bool selectFirst();
    bool selectLast();
    bool selectIndex(int index);
    bool enter();
    bool leave();
    // Runs the current item's action with a synthetic Select press; its answer.
    bool runCurrent(System* owner, Frame* frame, InteractionState* state);

    TreeItem* getCurrentItem() const { return currentItem; }
    void setCurrentItem(TreeItem* item) { currentItem = item; }

private:
    TreeItem* currentItem = nullptr;
};

class NavigateAction : public Action
{
    QUIL_CLASS(NavigateAction)

    ~NavigateAction() override;
    bool describe(System* owner, Stream* s) override;

    // The tree when it is a NavigateTree, else null.
    NavigateTree* navigateTree() const;

    Tree* tree = nullptr;
};

#define KV_NAVIGATE_ACTION(Type)                                                                             \
    class Type : public NavigateAction                                                                       \
    {                                                                                                        \
        QUIL_CLASS(Type)                                                                                     \
        bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;  \
    };
KV_NAVIGATE_ACTION(NavigateNextSiblingAction)
KV_NAVIGATE_ACTION(NavigatePreviousSiblingAction)
KV_NAVIGATE_ACTION(NavigateFirstSiblingAction)
KV_NAVIGATE_ACTION(NavigateLastSiblingAction)
KV_NAVIGATE_ACTION(NavigateChildAction)
KV_NAVIGATE_ACTION(NavigateParentAction)
KV_NAVIGATE_ACTION(NavigateRunAction)
KV_NAVIGATE_ACTION(NavigateRunAndChildAction)
KV_NAVIGATE_ACTION(NavigateChildAndRunAction)
KV_NAVIGATE_ACTION(NavigateParentAndRunAction)
#undef KV_NAVIGATE_ACTION

class NavigateSiblingIndexAction : public NavigateAction
{
    QUIL_CLASS(NavigateSiblingIndexAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    int index = 0;
};

class NavigateViewNode : public Node
{
    QUIL_CLASS(NavigateViewNode)

    ~NavigateViewNode() override;
    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Tree* tree = nullptr;
    Font* font = nullptr;
};
} // namespace vesk::quil
