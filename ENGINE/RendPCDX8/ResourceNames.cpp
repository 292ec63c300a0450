/*
 * Compares resource names without regard to ASCII case or slash direction, and splits them into
 * base and extension. The comparisons fold characters as they go, while slashPath and
 * splitResourceName change only the slashes and keep the case.
 */
#include "ENGINE/RendPCDX8/ResourceNames.h"

#include "foundation/Types.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
char resourceNameChar(char c)
{
    if (c == '\\') return '/';
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

bool ResourceNameLess::operator()(std::string_view a, std::string_view b) const
{
    // The u8 cast makes bytes above 127 sort after ASCII whether or not char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return u8(resourceNameChar(x)) < u8(resourceNameChar(y)); });
}

bool sameResourceName(std::string_view a, std::string_view b)
{
    // The size test must come first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return resourceNameChar(x) == resourceNameChar(y); });
}

std::string slashPath(std::string_view name)
{
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void splitResourceName(std::string_view name, std::string& base, std::string& extension)
{
    base = slashPath(name);
    const size_t slash = base.rfind('/');
    const size_t dot = base.rfind('.');
    // A dot before the last slash belongs to a directory: "maps.v2\wall" has no extension, while
    // "Art\wall.tga" gives "Art/wall" and "tga".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    {
        extension.clear();
        return;
    }
    extension = base.substr(dot + 1);
    base.erase(dot);
}
} // namespace vesk::tyr3::rend
