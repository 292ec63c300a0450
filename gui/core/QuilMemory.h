// Small memory and text helpers of the GUI framework: every framework allocation goes
// through the global allocator, a null result being the caller's failure to report.
// Wide text is 16-bit (char16_t) in memory and in files.
#pragma once

#include "foundation/Types.h"

#include <cstddef>

namespace vesk::quil
{
using vesk::tyr3::i16;
using vesk::tyr3::i32;
using vesk::tyr3::i8;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u64;
using vesk::tyr3::u8;

// n bytes from the global allocator, or null.
void* quilAlloc(std::size_t n);
// Frees what quilAlloc gave; null is ignored.
void quilFree(void* p);
// Frees the string in the slot (null allowed) and clears the slot.
void quilFreeAndNull(char** slot);
void quilFreeAndNull(char16_t** slot);
// Moves count bytes between areas that may overlap.
void quilMemMove(void* destination, const void* source, std::size_t count);

// A heap copy of the text through quilAlloc; null for null text or a failed allocation.
char* quilCopyString(const char* text);
char16_t* quilCopyWideString(const char16_t* text);
// Length of a 0-terminated 16-bit text; 0 for null.
std::size_t quilWideLength(const char16_t* text);
// Replaces the heap copy in the slot by a copy of text (null allowed); false when the copy
// cannot be made, the slot then being empty.
bool quilReplaceString(char** slot, const char* text);

// The name a named framework object owns: a heap copy, null when unnamed.
class QuilName
{
public:
    explicit QuilName(const char* text = nullptr) : text(quilCopyString(text)) {}
    ~QuilName() { quilFreeAndNull(&text); }
    QuilName(const QuilName&) = delete;
    QuilName& operator=(const QuilName&) = delete;

    const char* get() const { return text; }
    // Keeps a copy of the new text (null allowed); false when the copy cannot be made.
    bool set(const char* newText) { return quilReplaceString(&text, newText); }

private:
    char* text;
};
} // namespace vesk::quil
