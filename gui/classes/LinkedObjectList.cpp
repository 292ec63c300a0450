#include "gui/classes/LinkedObjectList.h"

#include <new>

namespace vesk::quil
{
LinkedObjectList::LinkedObjectList(ClassInfo* elementClass) : elementClass(elementClass) {}

LinkedObjectList::~LinkedObjectList()
{
    freeEntries();
}

void LinkedObjectList::freeEntries()
{
    while (firstEntry)
    {
        Entry* entry = firstEntry;
        firstEntry = entry->next;
        delete entry;
    }
    lastEntry = nullptr;
    restartEntry = nullptr;
}

bool LinkedObjectList::clear(System* owner)
{
    for (Entry* entry = firstEntry; entry; entry = entry->next)
    {
        if (!entry->object) continue;
        if (!Object::releaseTree(owner, &entry->object)) return false;
        // A kept named object stays referenced by nothing here.
        entry->object = nullptr;
    }
    freeEntries();
    return true;
}

ObjectList::Element LinkedObjectList::first()
{
    return firstEntry;
}

ObjectList::Element LinkedObjectList::last()
{
    return lastEntry;
}

ObjectList::Element LinkedObjectList::next(Element element)
{
    return element ? static_cast<Entry*>(element)->next : nullptr;
}

ObjectList::Element LinkedObjectList::previous(Element element)
{
    return element ? static_cast<Entry*>(element)->previous : nullptr;
}

int LinkedObjectList::count()
{
    int n = 0;
    for (Entry* entry = firstEntry; entry; entry = entry->next)
        ++n;
    return n;
}

Object* LinkedObjectList::objectOf(Element element)
{
    return element ? static_cast<Entry*>(element)->object : nullptr;
}

bool LinkedObjectList::setObjectOf(Element element, Object* object)
{
    if (!element) return false;
    static_cast<Entry*>(element)->object = object;
    return true;
}

ClassInfo* LinkedObjectList::getElementClass()
{
    return elementClass;
}

bool LinkedObjectList::accepts(Object* object) const
{
    return object && object->getClassInfo()->isKindOf(elementClass);
}

bool LinkedObjectList::append(System*, Object* object)
{
    if (!accepts(object)) return false;
    Entry* entry = new (std::nothrow) Entry;
    if (!entry) return false;
    entry->object = object;
    entry->previous = lastEntry;
    if (lastEntry)
        lastEntry->next = entry;
    else
        firstEntry = entry;
    lastEntry = entry;
    return true;
}

bool LinkedObjectList::insert(System* owner, Object* object, Element element)
{
    if (!element) return append(owner, object);
    if (!accepts(object)) return false;
    Entry* before = static_cast<Entry*>(element);
    Entry* entry = new (std::nothrow) Entry;
    if (!entry) return false;
    entry->object = object;
    entry->next = before;
    entry->previous = before->previous;
    if (before->previous)
        before->previous->next = entry;
    else
        firstEntry = entry;
    before->previous = entry;
    return true;
}

void LinkedObjectList::remove(System*, Element element)
{
    Entry* entry = static_cast<Entry*>(element);
    if (!entry) return;
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        firstEntry = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        lastEntry = entry->previous;
    if (restartEntry == entry) restartEntry = entry->next;
    delete entry;
}

bool LinkedObjectList::loadList(System* owner, IStream* stream)
{
    bool ok = ObjectList::loadList(owner, stream);
    restartEntry = firstEntry;
    return ok;
}
} // namespace vesk::quil
