/*
 * Links nodes into a doubly linked list without allocating: the links live in the node, whose
 * owner pointer tells which list holds it.
 */
#include "world/IntrusiveList.h"

namespace vesk::tyr3::world
{
bool IntrusiveNode::appendTo(IntrusiveList& list)
{
    // A node is in one list at a time; appending it again, even to the same list, changes nothing.
    if (owner) return false;
    if (!list.head)
    {
        previous = next = nullptr;
        list.head = list.tail = this;
        owner = &list;
        return true;
    }
    if (list.tail->next)
    {
        // The tail claims a successor: the list is damaged, leave it alone.
        previous = next = nullptr;
        return false;
    }
    list.tail->next = this;
    previous = list.tail;
    next = nullptr;
    list.tail = this;
    owner = &list;
    return true;
}

bool IntrusiveNode::removeFrom(IntrusiveList& list)
{
    if (owner != &list) return false;
    // A missing neighbour means the node was that end of the list; removing a sole node leaves
    // head and tail null.
    if (previous)
        previous->next = next;
    else
        list.head = next;
    if (next)
        next->previous = previous;
    else
        list.tail = previous;
    previous = next = nullptr;
    owner = nullptr;
    return true;
}
} // namespace vesk::tyr3::world
