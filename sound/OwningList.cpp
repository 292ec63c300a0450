/*
 * Keeps a script's patches in the order they were added and hands them out one by one through a
 * cursor, which clearing sets back to the start.
 */
#include "sound/OwningList.h"

#include "sound/PatchDefinition.h"

namespace vesk::tyr3::sound
{
OwningList::OwningList() = default;
OwningList::~OwningList() = default;

u32 OwningList::add(PatchBuilder* object)
{
    objects.emplace_back(object);
    return u32(objects.size());
}

void OwningList::clear()
{
    objects.clear();
    cursor = 0;
}

PatchBuilder* OwningList::next()
{
    return cursor < objects.size() ? objects[cursor++].get() : nullptr;
}

std::unique_ptr<OwningList> newOwningList()
{
    return std::make_unique<OwningList>();
}
} // namespace vesk::tyr3::sound
