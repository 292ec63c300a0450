/*
 * Builds the general list operations by walking first and next and asking objectOf what each
 * element holds. The base answers describe an empty list that refuses additions, so a concrete
 * list has to override the primitives together. Loading and saving pass one object record per
 * element through Object and close with an empty reference, while clear hands each object to the
 * release walk.
 */
#include "gui/core/ObjectList.h"

#include "gui/io/IStream.h"
#include "gui/io/OStream.h"

namespace vesk::quil
{
ObjectList::~ObjectList() = default;

bool ObjectList::clear(System* owner)
{
    for (;;)
    {
        Element e = first();
        if (!e) return true;
        Object* object = objectOf(e);
        // Taken out before the release, so that the list does not keep a pointer to a destroyed
        // object. The next turn asks first again instead of stepping on from the removed handle.
        remove(owner, e);
        if (!object) return true;
        if (!Object::releaseTree(owner, &object)) return false;
    }
}

ObjectList::Element ObjectList::first()
{
    return nullptr;
}

ObjectList::Element ObjectList::last()
{
    Element e = first();
    if (!e) return nullptr;
    while (Element n = next(e))
        e = n;
    return e;
}

ObjectList::Element ObjectList::next(Element)
{
    return nullptr;
}

ObjectList::Element ObjectList::previous(Element element)
{
    Element before = nullptr;
    // The first element gives null. For null, or an element that is not in the list, the walk runs
    // to the end and gives the last element.
    for (Element e = first(); e && e != element; e = next(e))
        before = e;
    return before;
}

int ObjectList::count()
{
    int n = 0;
    // A list of A, B, an empty element and C counts 2.
    for (Element e = first(); e && objectOf(e); e = next(e))
        ++n;
    return n;
}

int ObjectList::indexOf(Element element)
{
    if (!element) return 0;
    int n = 0;
    // An element that is not in the list gives the number of all elements, 3 in a list of three,
    // where findIndex gives -1.
    for (Element e = first(); e && e != element; e = next(e))
        ++n;
    return n;
}

int ObjectList::countAfter(Element element)
{
    if (!element) return 0;
    int n = 0;
    for (Element e = next(element); e && objectOf(e); e = next(e))
        ++n;
    return n;
}

Object* ObjectList::objectOf(Element)
{
    return nullptr;
}

bool ObjectList::setObjectOf(Element, Object*)
{
    return false;
}

Object* ObjectList::objectAt(int index)
{
    // An index out of range passes null to objectOf, so an override must accept it.
    return objectOf(elementAt(index));
}

int ObjectList::findIndex(Element element)
{
    if (!element) return -1;
    int n = 0;
    for (Element e = first(); e; e = next(e), ++n)
        if (e == element) return n;
    return -1;
}

ObjectList::Element ObjectList::elementAt(int index)
{
    if (index < 0) return nullptr;
    Element e = first();
    while (e && index-- > 0)
        e = next(e);
    return e;
}

ObjectList::Element ObjectList::findElement(Object* object)
{
    for (Element e = first(); e; e = next(e))
        if (objectOf(e) == object) return e;
    return nullptr;
}

ClassInfo* ObjectList::getElementClass()
{
    return Object::classInfo();
}

bool ObjectList::append(System*, Object*)
{
    return false;
}

bool ObjectList::insert(System*, Object*, Element)
{
    return false;
}

void ObjectList::remove(System*, Element) {}

const char* ObjectList::getDisplayName(System*, Element element)
{
    Object* object = objectOf(element);
    if (!object) return "<empty>";
    if (const char* name = object->getName()) return name;
    return object->getClassInfo()->getShortName();
}

bool ObjectList::loadList(System* owner, IStream* stream)
{
    for (;;)
    {
        Object* object = nullptr;
        bool emptyReference = false;
        if (!Object::readRecord(owner, &object, stream, &emptyReference))
        {
            // A record read whole but not skipped leaves its object here.
            Object::releaseTree(owner, &object);
            return false;
        }
        if (emptyReference) return true;
        // A record whose class is unknown was skipped: the list goes on after it.
        if (!object) continue;
        // Until append succeeds the object belongs to this loop, which has to release it on
        // refusal.
        if (!append(owner, object))
        {
            Object::releaseTree(owner, &object);
            return false;
        }
    }
}

bool ObjectList::saveList(System* owner, OStream* stream)
{
    for (Element e = first(); e; e = next(e))
    {
        Object* object = objectOf(e);
        // An empty element ends the saving, since its record would read back as the end of the
        // list.
        if (!object) break;
        if (!Object::writeRecord(owner, &object, stream)) return false;
    }
    Object* none = nullptr;
    return Object::writeRecord(owner, &none, stream);
}
} // namespace vesk::quil
