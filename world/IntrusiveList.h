// A doubly linked list whose links live in the listed objects (the response-physics
// manager keeps the components of root objects in two of them). A node knows the list
// it is in, so appending a listed node or removing an unlisted one is refused instead of
// corrupting either list; a removed node's links are cleared.
//
//   struct Part : IntrusiveNode { ... };
//   IntrusiveList list; Part a;
//   a.appendTo(list); a.removeFrom(list);
#pragma once

namespace vesk::tyr3::world
{
class IntrusiveNode;

struct IntrusiveList
{
    IntrusiveNode* head = nullptr;
    IntrusiveNode* tail = nullptr;
};

class IntrusiveNode
{
public:
    IntrusiveNode() = default;
    IntrusiveNode(const IntrusiveNode&) = delete;
    IntrusiveNode& operator=(const IntrusiveNode&) = delete;

    // Appends the node at the tail; false when it is in a list already.
    bool appendTo(IntrusiveList& list);
    // Unlinks the node; false when it is not in this list.
    bool removeFrom(IntrusiveList& list);

    IntrusiveNode* getPrevious() const { return previous; }
    IntrusiveNode* getNext() const { return next; }
    bool isIn(const IntrusiveList& list) const { return owner == &list; }

private:
    IntrusiveNode* previous = nullptr;
    IntrusiveNode* next = nullptr;
    IntrusiveList* owner = nullptr;
};
} // namespace vesk::tyr3::world
