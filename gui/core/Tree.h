// Trees of items in which every level remembers its selected item: the base of the
// navigation trees, where menu entries are items.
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

    TreeItem* getTopItem() const { return topItem; }

protected:
    TreeItem* topItem = nullptr;
    QuilName name;
};
} // namespace vesk::quil
