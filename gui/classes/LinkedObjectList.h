// LinkedObjectList: the typed list of object references behind the framework's list
// properties ("Data list", "Action list"). A member of the object that owns the property;
// it only takes objects of its element class, in a doubly linked list of entries.
//
//   LinkedObjectList actions{Action::classInfo()};
//   bool describe(System* owner, Stream* s) { ... s->listProperty(owner, &actions, "Action list"); }
//   for (auto e = actions.first(); e; e = actions.next(e)) ... actions.objectOf(e) ...
#pragma once

#include "gui/core/ObjectList.h"

namespace vesk::quil
{
class LinkedObjectList : public ObjectList
{
public:
    explicit LinkedObjectList(ClassInfo* elementClass);
    // Frees the entries; the objects were released by the release walk before.
    ~LinkedObjectList() override;
    LinkedObjectList(const LinkedObjectList&) = delete;
    LinkedObjectList& operator=(const LinkedObjectList&) = delete;

    // Releases every object in order; a refused release keeps the entries (false).
    bool clear(System* owner) override;
    Element first() override;
    Element last() override;
    Element next(Element element) override;
    Element previous(Element element) override;
    // Every entry, also those without an object.
    int count() override;
    Object* objectOf(Element element) override;
    bool setObjectOf(Element element, Object* object) override;
    ClassInfo* getElementClass() override;
    bool append(System* owner, Object* object) override;
    // Before the entry; a null entry appends.
    bool insert(System* owner, Object* object, Element element) override;
    // Unlinks and frees the entry; the object is not released.
    void remove(System* owner, Element element) override;
    bool loadList(System* owner, IStream* stream) override;

    // The first entry after loading.
    Element restart() const { return restartEntry; }

private:
    struct Entry
    {
        Entry* next = nullptr;
        Entry* previous = nullptr;
        Object* object = nullptr;
    };

    bool accepts(Object* object) const;
    void freeEntries();

    ClassInfo* elementClass;
    Entry* firstEntry = nullptr;
    Entry* lastEntry = nullptr;
    Entry* restartEntry = nullptr;
};
} // namespace vesk::quil
