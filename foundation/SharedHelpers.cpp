/*
 * Does the reference counting of SmartPtr and wraps memory, sleep and module calls thinly.
 * SmartPtr matches a reference it took or adopted with one release, at reassignment or
 * destruction.
 */
#include "foundation/SharedHelpers.h"

#include "platform/win32/Thread.h"

#include <cstring>

namespace vesk::tyr3
{
SmartPtr::SmartPtr(const SmartPtr& other) : object(other.object)
{
    if (object) object->addRef();
}

SmartPtr::~SmartPtr()
{
    if (object) object->release();
}

SmartPtr& SmartPtr::operator=(const SmartPtr& other)
{
    if (other.object) other.object->addRef(); // first: self-assignment keeps the object alive
    if (object) object->release();
    object = other.object;
    return *this;
}

// Takes over the reference the caller holds, so the caller must not release p afterwards. Null
// just empties the pointer.
SmartPtr& SmartPtr::operator=(IBase* p)
{
    if (object) object->release();
    object = p;
    return *this;
}

PointerTable::PointerTable(u32 tag, u32 count) : slots(new void*[count]), count(count), tag(tag)
{
    for (u32 i = 0; i < count; ++i)
        slots[i] = nullptr;
}

PointerTable::~PointerTable()
{
    // Frees the slot array alone; the objects the slots point to are not touched.
    delete[] slots;
}

void* quilAlloc(u32 size)
{
    return ::operator new(size);
}

void quilFreeAndNull(void** pointer)
{
    if (!pointer) return;
    ::operator delete(*pointer);
    *pointer = nullptr;
}

void* quilMemMove(void* destination, const void* source, u32 size)
{
    return std::memmove(destination, source, size);
}

void sleepMilliseconds(u32 milliseconds)
{
    platform::win32::Sleep(milliseconds);
}

KV_MODULE_CLASS_LIST(mathModuleClasses)

ClassModule* mathModule()
{
    // Created at the first call and never deleted, so the pointer stays valid during static
    // destruction.
    static ClassModule* module = new StandardClassModule(mathModuleClasses());
    return module;
}
} // namespace vesk::tyr3
