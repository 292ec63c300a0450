#include "gui/core/Tree.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Tree, "vesk::quil::Tree", Object, quilCreate<Tree>)

namespace
{
// Levels nest through child Items; a file could nest them without end.
constexpr int MaxLevels = 200;
} // namespace

bool Tree::isNamedReference() const
{
    return true;
}

bool Tree::describeItems(System* owner, Stream* s, TreeItem* item)
{
    if (!item) return true;
    if (!item->describe(owner, s) || !describeItems(owner, s, item->child)) return false;
    for (TreeItem* p = item->previous; p; p = p->previous)
        if (!p->describe(owner, s) || !describeItems(owner, s, p->child)) return false;
    for (TreeItem* n = item->next; n; n = n->next)
        if (!n->describe(owner, s) || !describeItems(owner, s, n->child)) return false;
    return true;
}

bool Tree::describe(System* owner, Stream* s)
{
    return Object::describe(owner, s) && describeItems(owner, s, topItem);
}

bool Tree::saveItem(System* owner, Stream* s, TreeItem* item)
{
    bool present = item != nullptr;
    if (!s->boolProperty(&present, "Item")) return false;
    if (!item) return true;
    return item->describeForSave(owner, s) && saveItem(owner, s, item->child) &&
           saveChain(owner, s, item, false) && saveChain(owner, s, item, true);
}

bool Tree::saveChain(System* owner, Stream* s, TreeItem* item, bool forward)
{
    for (TreeItem* at = forward ? item->next : item->previous;; at = forward ? at->next : at->previous)
    {
        bool present = at != nullptr;
        if (!s->boolProperty(&present, forward ? "Next" : "Previous")) return false;
        if (!at) return true;
        if (!at->describeForSave(owner, s) || !saveItem(owner, s, at->child)) return false;
    }
}

bool Tree::describeForSave(System* owner, Stream* s)
{
    return Object::describe(owner, s) && saveItem(owner, s, topItem);
}

bool Tree::loadItem(System* owner, Stream* s, TreeItem** field, TreeItem* parent, int depth)
{
    bool present = false;
    if (!s->boolProperty(&present, "Item")) return false;
    if (!present) return true;
    if (depth >= MaxLevels)
    {
        if (owner) owner->log("Quil: Error: Tree levels nested deeper than %d\r\n", MaxLevels);
        return false;
    }
    TreeItem* item = createItem(owner, parent, nullptr, nullptr, nullptr);
    if (!item) return false;
    *field = item;
    return item->describeForLoad(owner, s) && loadItem(owner, s, &item->child, item, depth + 1) &&
           loadChain(owner, s, item, parent, false, depth) && loadChain(owner, s, item, parent, true, depth);
}

bool Tree::loadChain(System* owner, Stream* s, TreeItem* from, TreeItem* parent, bool forward, int depth)
{
    for (TreeItem* current = from;;)
    {
        bool present = false;
        if (!s->boolProperty(&present, forward ? "Next" : "Previous")) return false;
        if (!present) return true;
        TreeItem* item = forward ? createItem(owner, parent, current, nullptr, nullptr)
                                 : createItem(owner, parent, nullptr, current, nullptr);
        if (!item) return false;
        (forward ? current->next : current->previous) = item;
        if (!item->describeForLoad(owner, s) || !loadItem(owner, s, &item->child, item, depth + 1))
            return false;
        current = item;
    }
}

bool Tree::describeForLoad(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    return loadItem(owner, s, &topItem, nullptr, 0);
}

void Tree::releaseItem(System* owner, Stream* s, TreeItem* item)
{
    if (!item) return;
    item->describeForRelease(owner, s);
    releaseItem(owner, s, item->child);
    item->child = nullptr;
    // The siblings on both sides, each side walked outwards.
    for (bool forward : {true, false})
    {
        TreeItem* at = forward ? item->next : item->previous;
        while (at)
        {
            TreeItem* further = forward ? at->next : at->previous;
            at->previous = nullptr;
            at->next = nullptr;
            releaseItem(owner, s, at);
            at = further;
        }
    }
    item->next = item->previous = nullptr;
    destroyItem(owner, &item);
}

bool Tree::describeForRelease(System* owner, Stream* s)
{
    if (!describe(owner, s)) return false;
    TreeItem* top = topItem;
    topItem = nullptr;
    releaseItem(owner, s, top);
    return true;
}

bool Tree::getItemLabel(System*, TreeItem*, char* buffer, int size)
{
    if (size > 0) buffer[0] = 0;
    return false;
}

TreeItem* Tree::createItem(System*, TreeItem* parent, TreeItem* previous, TreeItem* next, TreeItem* child)
{
    auto* item = new (std::nothrow) TreeItem;
    if (!item) return nullptr;
    item->parent = parent;
    item->previous = previous;
    item->next = next;
    item->child = child;
    return item;
}

void Tree::destroyItem(System*, TreeItem** field)
{
    RuntimeObject::destroyObject(*field);
    *field = nullptr;
}

TreeItem* Tree::firstSibling(TreeItem* item)
{
    if (!item) return nullptr;
    while (item->previous)
        item = item->previous;
    return item;
}

TreeItem* Tree::lastSibling(TreeItem* item)
{
    if (!item) return nullptr;
    while (item->next)
        item = item->next;
    return item;
}

void Tree::select(TreeItem* item)
{
    if (!item) return;
    if (item->parent)
        item->parent->child = item;
    else
        topItem = item;
}
} // namespace vesk::quil
