// A list of object references held as one property ("Node list", "Data list"): it reads,
// writes and releases its own items. A concrete list supplies first, next, objectOf,
// setObjectOf, append, insert, remove and its element class; the other operations follow
// from those. Elements are opaque handles of the concrete list.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
class IStream;
class OStream;

class ObjectList
{
public:
    using Element = void*;

    virtual ~ObjectList();
    // Takes every element out, releasing its object (named objects survive).
    virtual bool clear(System* owner);
    virtual Element first();
    virtual Element last();
    virtual Element next(Element element);
    virtual Element previous(Element element);
    // Elements from the first that hold an object, up to the first that holds none.
    virtual int count();
    // Steps from the first element; 0 for null.
    virtual int indexOf(Element element);
    // Consecutive elements after the given one that hold an object; 0 for null.
    virtual int countAfter(Element element);
    virtual Object* objectOf(Element element);
    virtual bool setObjectOf(Element element, Object* object);
    virtual Object* objectAt(int index);
    // The element's index, -1 for null or not found.
    virtual int findIndex(Element element);
    // Null for a negative index or past the end.
    virtual Element elementAt(int index);
    // The first element holding the object, else null.
    virtual Element findElement(Object* object);
    // The class every element's object must be.
    virtual ClassInfo* getElementClass();
    virtual bool append(System* owner, Object* object);
    virtual bool insert(System* owner, Object* object, Element element);
    virtual void remove(System* owner, Element element);
    // "<empty>", the object's name, or its class's short name.
    virtual const char* getDisplayName(System* owner, Element element);
    // The stream form: one object record per element, then an empty reference.
    virtual bool loadList(System* owner, IStream* stream);
    virtual bool saveList(System* owner, OStream* stream);
};
} // namespace vesk::quil
