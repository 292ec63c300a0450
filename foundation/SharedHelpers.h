// Small helpers shared by many subsystems: a reference-holding pointer for IBase objects,
// a bounds-checked element access for vectors of pointers, a table of pointer slots, the
// memory helpers of the GUI framework (its memory comes from the program's allocator),
// a sleep, and the math module object.
//
//   SmartPtr file; file = registry.createInstance(id, iid); // adopts the creation reference
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/IBase.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3
{
class SmartPtr
{
public:
    SmartPtr() = default;
    // Copies add a reference; destruction releases it.
    SmartPtr(const SmartPtr& other);
    ~SmartPtr();
    // Releases the object held, then takes the other's object with a reference of its own.
    SmartPtr& operator=(const SmartPtr& other);
    // Releases the object held, then adopts p without adding a reference.
    SmartPtr& operator=(IBase* p);

    IBase* get() const { return object; }
    IBase* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    IBase* object = nullptr;
};

// A vector of object pointers with a checked element access.
template <class T> class PtrVector : public std::vector<T*>
{
public:
    // Null for an index outside 0 .. size - 1.
    T* get(i32 index) const
    {
        if (index < 0 || std::size_t(index) >= this->size()) return nullptr;
        return (*this)[std::size_t(index)];
    }
};

// count pointer slots, all null at construction, with a tag kept beside the count.
class PointerTable
{
public:
    PointerTable(u32 tag, u32 count);
    ~PointerTable();
    PointerTable(const PointerTable&) = delete;
    PointerTable& operator=(const PointerTable&) = delete;

    void*& operator[](u32 i) { return slots[i]; }
    void* operator[](u32 i) const { return slots[i]; }
    u32 getCount() const { return count; }
    u32 getTag() const { return tag; }

private:
    void** slots;
    u32 count;
    u32 tag;
};

// operator new of size bytes.
void* quilAlloc(u32 size);
// operator delete of *pointer, then *pointer = null.
void quilFreeAndNull(void** pointer);
// memmove; answers destination.
void* quilMemMove(void* destination, const void* source, u32 size);
// Suspends the calling thread.
void sleepMilliseconds(u32 milliseconds);

// The math types' module: no classes, no singletons, hooks that answer true.
ModuleClassList& mathModuleClasses();
ClassModule* mathModule();
} // namespace vesk::tyr3
