#include "foundation/PasswordText.h"

#include <algorithm>

namespace vesk::tyr3
{
namespace
{
// The byte as a password compares it: a blank counts as '_'. No branch on the byte.
u8 comparedByte(u8 c)
{
    return u8(c ^ (u8(c == ' ') * u8(' ' ^ '_')));
}
} // namespace

bool samePasswordBytes(const u8* a, const u8* b, std::size_t size)
{
    u8 difference = 0;
    for (std::size_t i = 0; i < size; ++i)
        difference |= u8(comparedByte(a[i]) ^ comparedByte(b[i]));
    return difference == 0;
}

bool samePasswordText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::max(a.size(), b.size());
    u32 difference = u32(a.size() != b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const u8 x = i < a.size() ? u8(a[i]) : 0;
        const u8 y = i < b.size() ? u8(b[i]) : 0;
        difference |= u32(comparedByte(x) ^ comparedByte(y));
    }
    return difference == 0;
}
} // namespace vesk::tyr3
