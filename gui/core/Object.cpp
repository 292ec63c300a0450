/*
 * Creates, counts and releases the framework's objects, and gives both root classes the defaults
 * that derived classes override. An object enters a field through createInto, which counts it in
 * its class record once init has accepted it; createAndRegister then lets onRegister refuse it. It
 * leaves through releaseInto, which lowers the count, or through releaseTree, which runs a
 * ReleaseStream over its properties so that what it owns goes first.
 */
#include "gui/core/Object.h"

#include "gui/core/Stream.h"

namespace vesk::quil
{
ClassInfo* RuntimeObject::classInfo()
{
    // Built on the first call, so another class's record can ask for it during static
    // initialisation whatever the order of the source files.
    static ClassRecord<RuntimeObject> record("RuntimeObject", nullptr, nullptr);
    return &record;
}
namespace
{
[[maybe_unused]] ClassInfo* const quilRecordAtStartRuntimeObject = RuntimeObject::classInfo();
}

RuntimeObject::~RuntimeObject() = default;

ClassInfo* RuntimeObject::getClassInfo() const
{
    return classInfo();
}

u32 RuntimeObject::getSize() const
{
    return u32(sizeof(RuntimeObject));
}

void RuntimeObject::destroy()
{
    delete this;
}

bool RuntimeObject::init()
{
    return true;
}

bool RuntimeObject::canDestroy()
{
    return true;
}

QUIL_IMPLEMENT_CLASS(Object, "vesk::quil::Object", RuntimeObject, nullptr)

const char* Object::getName() const
{
    return nullptr;
}

bool Object::setName(const char*)
{
    return false;
}

bool Object::isNamedReference() const
{
    return false;
}

bool Object::isNameNode() const
{
    return false;
}

bool Object::onRegister(System*)
{
    return true;
}

bool Object::describeForRelease(System* owner, Stream* s)
{
    return describe(owner, s);
}

bool Object::describe(System*, Stream*)
{
    return true;
}

bool Object::describeForLoad(System* owner, Stream* s)
{
    return describe(owner, s);
}

bool Object::describeForSave(System* owner, Stream* s)
{
    return describe(owner, s);
}

bool Object::describeForOther(System* owner, Stream* s)
{
    return describe(owner, s);
}

// The old object is given up first, so a failed creation leaves the field null rather than at its
// old value.
bool Object::createInto(Object** field, const ClassInfo* cls)
{
    if (Object* old = *field)
    {
        *field = nullptr;
        if (old->canDestroy())
        {
            old->getClassInfo()->decInstanceCount();
            old->destroy();
        }
    }
    if (!cls) return false;
    RuntimeObject* made = cls->create();
    if (!made) return false;
    // A record that makes something other than an Object cannot fill an object field.
    if (!cls->isKindOf(Object::classInfo()))
    {
        made->destroy();
        return false;
    }
    Object* object = static_cast<Object*>(made);
    if (!object->init())
    {
        // The object is not counted yet, so it is destroyed without lowering the instance count.
        if (object->canDestroy()) object->destroy();
        return false;
    }
    *field = object;
    object->getClassInfo()->incInstanceCount();
    return true;
}

bool Object::releaseInto(Object** field)
{
    Object* object = *field;
    if (!object) return true;
    *field = nullptr;
    // The field is already cleared here: a refusal answers false, with the object alive and still
    // counted.
    if (!object->canDestroy()) return false;
    object->getClassInfo()->decInstanceCount();
    object->destroy();
    return true;
}

bool Object::createAndRegister(System* owner, Object** field, const ClassInfo* cls)
{
    if (!createInto(field, cls)) return false;
    if ((*field)->onRegister(owner)) return true;
    // Walks the whole tree, because the refused object may already own others through its
    // properties.
    releaseTree(owner, field);
    return false;
}

bool Object::releaseTree(System* owner, Object** field)
{
    ReleaseStream stream(false);
    return stream.objectProperty(owner, field, "Object", nullptr);
}
} // namespace vesk::quil
