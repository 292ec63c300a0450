/*
 * Wraps the global allocator and builds the string copies on it, reporting a failed allocation by
 * null instead of an exception. Whoever receives a copy frees it with quilFree or quilFreeAndNull.
 */
#include "gui/core/QuilMemory.h"

#include <cstring>
#include <new>

namespace vesk::quil
{
void* quilAlloc(std::size_t n)
{
    return ::operator new(n, std::nothrow);
}

void quilFree(void* p)
{
    ::operator delete(p);
}

void quilFreeAndNull(char** slot)
{
    quilFree(*slot);
    *slot = nullptr;
}

void quilFreeAndNull(char16_t** slot)
{
    quilFree(*slot);
    *slot = nullptr;
}

void quilMemMove(void* destination, const void* source, std::size_t count)
{
    // With a count of 0 the pointers may be null, which memmove itself does not allow.
    if (count) std::memmove(destination, source, count);
}

char* quilCopyString(const char* text)
{
    if (!text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(quilAlloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

std::size_t quilWideLength(const char16_t* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

char16_t* quilCopyWideString(const char16_t* text)
{
    if (!text) return nullptr;
    // Counts the terminator too: three characters take 4 units, which is 8 bytes.
    std::size_t n = quilWideLength(text) + 1;
    char16_t* copy = static_cast<char16_t*>(quilAlloc(n * sizeof(char16_t)));
    if (copy) std::memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}

bool quilReplaceString(char** slot, const char* text)
{
    // Copied before the old text is freed, so text may point into the slot's own string.
    char* copy = quilCopyString(text);
    quilFreeAndNull(slot);
    *slot = copy;
    return copy || !text;
}
} // namespace vesk::quil
