/*
 * Routes the typed reference properties of a stream into the one virtual objectProperty, and
 * implements the release walk on top of it. An object's describe calls a property method for each
 * field; the typed ones go through typedReference, which checks the kind of whatever comes back.
 * ReleaseStream passes over plain values, empties lists, and for an object reference describes the
 * object with itself as the stream, so the walk recurses through describeForRelease until the
 * leaves are reached and destroys on the way back.
 */
#include "gui/core/Stream.h"

#include "gui/core/Action.h"
#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/ObjectList.h"
#include "gui/core/Style.h"
#include "gui/core/System.h"
#include "gui/core/Tree.h"

namespace vesk::quil
{
// Works on a local Object pointer, because a T** cannot stand in for an Object**, and writes the
// result back at the end. Without a required class, T's own class is asked for. The check
// afterwards is against T even when required is narrower, since T is what the static_cast relies
// on. A dropped object leaves the field null but does not change the answer, which stays that of
// objectProperty.
template <class T>
bool Stream::typedReference(System* owner, T** field, const char* name, const ClassInfo* required)
{
    Object* object = *field;
    bool ok = objectProperty(owner, &object, name, required ? required : T::classInfo());
    if (object && !object->getClassInfo()->isKindOf(T::classInfo()))
    {
        // A reference of the wrong kind would be used as that kind: drop it.
        if (owner)
            owner->log("Quil: Error: Loading: %s is not a %s\r\n", object->getClassInfo()->getName(),
                       T::classInfo()->getName());
        Object::releaseTree(owner, &object);
        object = nullptr;
    }
    *field = static_cast<T*>(object);
    return ok;
}

bool Stream::eventProperty(System* owner, Event** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::actionProperty(System* owner, Action** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::dataProperty(System* owner, Data** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::effectProperty(System* owner, Effect** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::functionProperty(System* owner, Function** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::nodeProperty(System* owner, Node** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::styleProperty(System* owner, Style** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::treeProperty(System* owner, Tree** field, const char* name, const ClassInfo* required)
{
    return typedReference(owner, field, name, required);
}

bool Stream::childNodeProperty(System* owner, Node** field, const char* name, const ClassInfo* required)
{
    return nodeProperty(owner, field, name, required);
}

bool Stream::nextNodeProperty(System* owner, Node** field, const char* name, const ClassInfo* required)
{
    return nodeProperty(owner, field, name, required);
}

bool Stream::releaseObject(Object** field)
{
    return Object::releaseInto(field);
}

// Shared by the properties the release walk has nothing to do for, including strings, pictures,
// fonts and sounds. Their fields are not touched, and true lets the walk go on, as false would
// mean a failed release.
bool ReleaseStream::defaultAnswer()
{
    return true;
}
bool ReleaseStream::ubyteProperty(u8*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::byteProperty(i8*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::ushortProperty(u16*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::shortProperty(i16*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::ulongProperty(u32*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::longProperty(i32*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::floatProperty(float*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::boolProperty(bool*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::intProperty(int*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::stringProperty(char**, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::wstringProperty(char16_t**, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::wcharProperty(char16_t*, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::pictureProperty(System*, Picture**, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::fontProperty(System*, Font**, const char*)
{
    return defaultAnswer();
}
bool ReleaseStream::soundProperty(System*, Sound**, const char*)
{
    return defaultAnswer();
}

bool ReleaseStream::listProperty(System* owner, ObjectList* field, const char*)
{
    // A missing list counts as released. ObjectList::clear starts a separate release walk for each
    // object, so descendIntoNamed and walkedNamed of this stream do not reach the list's items.
    return !field || field->clear(owner);
}

bool ReleaseStream::enumProperty(int*, EnumValueAt, EnumNameOf, const char*)
{
    return defaultAnswer();
}

bool ReleaseStream::objectProperty(System* owner, Object** field, const char*, const ClassInfo*)
{
    Object* object = *field;
    if (!object) return true;
    *field = nullptr;
    // Without descendIntoNamed a named object only loses this reference and stays alive. With it,
    // the object is walked to release the unnamed objects below it, and the field then gets its
    // pointer back.
    if (object->getName())
    {
        // A named object belongs to the name tree.
        if (!descendIntoNamed) return true;
        for (Object* walked : walkedNamed)
            if (walked == object)
            {
                *field = object;
                return true;
            }
        // Noted before the descent, not after: if A and B are named and refer to each other, the
        // walk from A through B meets A again, finds it here and turns back.
        walkedNamed.push_back(object);
        if (!object->describeForRelease(owner, this)) return false;
        *field = object;
        return true;
    }
    // The object's own references go first, since its fields can no longer be reached once it is
    // destroyed.
    if (!object->describeForRelease(owner, this))
    {
        // Kept where it was, so that it is not lost.
        *field = object;
        return false;
    }
    // Releases through the local pointer, the field being empty already. If canDestroy refuses,
    // the answer is false and the field stays null, although the objects below have been released.
    return releaseObject(&object);
}
} // namespace vesk::quil
