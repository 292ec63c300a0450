// The program-wide operator new and delete (every form) over globalAllocator(). Not
// built under the sanitizers, whose own operators then see every allocation.
#ifndef KV_SANITIZE

#include "foundation/Allocator.h"

#include <cstdlib>
#include <new>

namespace
{
using vesk::tyr3::globalAllocator;

// Serves the aligned forms from the C heap rather than globalAllocator, so whatever it returns
// must go back through std::free. Failure gives null.
void* alignedHeapAllocate(std::size_t size, std::align_val_t alignment)
{
    std::size_t a = std::size_t(alignment);
    // posix_memalign accepts only powers of two that are multiples of the pointer size. With
    // 8-byte pointers, a request for 4 is raised to 8.
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    // A zero size becomes 1, because posix_memalign may answer null for 0 and callers here read
    // null as failure.
    if (posix_memalign(&p, a, size ? size : 1) != 0) return nullptr;
    return p;
}

// For the forms that may not return null: failure goes to memoryErrorAbort instead of throwing
// std::bad_alloc.
void* alignedOrAbort(std::size_t size, std::align_val_t alignment)
{
    void* p = alignedHeapAllocate(size, alignment);
    if (!p) vesk::tyr3::memoryErrorAbort(size);
    return p;
}
} // namespace

void* operator new(std::size_t size)
{
    return vesk::tyr3::allocateOrAbort(globalAllocator(), size);
}
void* operator new[](std::size_t size)
{
    return vesk::tyr3::allocateOrAbort(globalAllocator(), size);
}
// The nothrow forms hand the allocator's answer straight to the caller, who must check for null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return globalAllocator().allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return globalAllocator().allocate(size);
}

// Every delete without an alignment returns memory to globalAllocator, matching the plain and
// nothrow news above.
void operator delete(void* p) noexcept
{
    globalAllocator().free(p);
}
void operator delete[](void* p) noexcept
{
    globalAllocator().free(p);
}
// The size is ignored, so sized and unsized deletes are interchangeable.
void operator delete(void* p, std::size_t) noexcept
{
    globalAllocator().free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    globalAllocator().free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    globalAllocator().free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    globalAllocator().free(p);
}

// The compiler picks the aligned forms for types whose alignment exceeds the default for new.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return alignedOrAbort(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return alignedOrAbort(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return alignedHeapAllocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return alignedHeapAllocate(size, alignment);
}

// Must stay paired with posix_memalign: passing these blocks to globalAllocator would hand it
// memory it did not allocate. A null pointer does nothing.
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
// A nothrow new expression calls this form itself when the object's constructor throws.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#endif
