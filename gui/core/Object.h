// The object model of the GUI framework. RuntimeObject is the root of every framework
// class; Object is the root of the persistent ones: nameable, registrable with a System
// and described through one property list (describe) that serves loading, saving and
// releasing alike.
//
// Ownership: a reference field owns an unnamed object; a named object belongs to the
// System's name tree. The release walk (releaseTree) destroys, depth first, every unnamed
// object reachable through reference properties and leaves named ones alone.
#pragma once

#include "gui/core/ClassInfo.h"

namespace vesk::quil
{
class IStream;
class OStream;
class Stream;
class System;

class RuntimeObject
{
public:
    static ClassInfo* classInfo();

    RuntimeObject() = default;
    RuntimeObject(const RuntimeObject&) = delete;
    RuntimeObject& operator=(const RuntimeObject&) = delete;

    virtual ~RuntimeObject();
    // The class's record.
    virtual ClassInfo* getClassInfo() const;
    // Bytes of an instance of the object's class.
    virtual u32 getSize() const;
    // Destructor with freeing.
    virtual void destroy();
    // Called right after creation through a class record; false makes the caller destroy it.
    virtual bool init();
    // Asked before an owning reference destroys the object; false only clears the reference.
    virtual bool canDestroy();

    // destroy() that accepts null.
    static void destroyObject(RuntimeObject* object)
    {
        if (object) object->destroy();
    }
};

class Object : public RuntimeObject
{
    QUIL_CLASS(Object)

    // The object's name, or null for classes that cannot be named.
    virtual const char* getName() const;
    // Keeps a copy of the name (null allowed); false for classes that cannot be named.
    virtual bool setName(const char* name);
    // True: a registered object is saved as its path alone.
    virtual bool isNamedReference() const;
    // A flag that only name nodes raise; nothing asks it.
    virtual bool isNameNode() const;
    // Called on registration with a System or creation into a reference; false rejects.
    virtual bool onRegister(System* owner);
    // The property list as each walk sees it; all forward to describe.
    virtual bool describeForRelease(System* owner, Stream* s);
    virtual bool describe(System* owner, Stream* s);
    virtual bool describeForLoad(System* owner, Stream* s);
    virtual bool describeForSave(System* owner, Stream* s);
    virtual bool describeForOther(System* owner, Stream* s);

    // Replaces what the field holds by a new instance of the class.
    static bool createInto(Object** field, const ClassInfo* cls);
    // Destroys (when it may be) and clears what the field holds.
    static bool releaseInto(Object** field);
    // createInto, then onRegister; a refused object is released again.
    static bool createAndRegister(System* owner, Object** field, const ClassInfo* cls);
    // The release walk from the field; the field ends empty unless the object is kept.
    static bool releaseTree(System* owner, Object** field);

    // Persistence through the file streams (the owner resolves paths and logs): one object
    // record into or out of a field; a named object found or loaded from its own file; a
    // file's root object registered under its path; a named object written as its file.
    static bool readRecord(System* owner, Object** field, IStream* stream);
    // The same, also telling whether the record was an empty reference (neither path nor class).
    static bool readRecord(System* owner, Object** field, IStream* stream, bool* emptyReference);
    static bool writeRecord(System* owner, Object** field, OStream* stream);
    static bool loadNamed(System* owner, Object** field, const char* path);
    static bool readRoot(System* owner, Object** field, IStream* stream, const char* path);
    static bool saveNamed(System* owner, Object** field);

    // Typed fields: the same operations on a field of a derived class. createInto and
    // createAndRegister refuse (and release) an instance that is not a T.
    template <class T> static bool createInto(T** field, const ClassInfo* cls);
    template <class T> static bool createAndRegister(System* owner, T** field, const ClassInfo* cls);
    template <class T> static bool releaseInto(T** field);
    template <class T> static bool releaseTree(System* owner, T** field);
};

template <class T> bool Object::createInto(T** field, const ClassInfo* cls)
{
    Object* object = *field;
    *field = nullptr;
    bool ok = createInto(&object, cls);
    if (object && !object->getClassInfo()->isKindOf(T::classInfo()))
    {
        releaseInto(&object);
        ok = false;
    }
    *field = static_cast<T*>(object);
    return ok;
}

template <class T> bool Object::createAndRegister(System* owner, T** field, const ClassInfo* cls)
{
    if (cls && !cls->isKindOf(T::classInfo()))
    {
        releaseTree(owner, field);
        return false;
    }
    Object* object = *field;
    *field = nullptr;
    bool ok = createAndRegister(owner, &object, cls);
    *field = static_cast<T*>(object);
    return ok;
}

template <class T> bool Object::releaseInto(T** field)
{
    Object* object = *field;
    bool ok = releaseInto(&object);
    *field = static_cast<T*>(object);
    return ok;
}

template <class T> bool Object::releaseTree(System* owner, T** field)
{
    Object* object = *field;
    bool ok = releaseTree(owner, &object);
    *field = static_cast<T*>(object);
    return ok;
}
} // namespace vesk::quil
