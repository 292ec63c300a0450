/*
 * Keeps bone names in one growing list and hands out positions in it as indexes, so an index stays
 * valid once given.
 */
#include "geom/animation/BoneNames.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

namespace vesk::tyr3::geom
{
BoneNames& BoneNames::instance()
{
    static BoneNames table;
    return table;
}

u16 BoneNames::add(const std::string& name)
{
    const u16 found = find(name);
    if (found != NoBone) return found;
    // Indexes from MissingBone up are reserved as markers and must not name a bone.
    if (names.size() >= MissingBone)
    {
        KV_LOG_ERROR << "BoneNames: table full, bone " << name << " not added";
        return NoBone;
    }
    names.push_back(name);
    return u16(names.size() - 1);
}

u16 BoneNames::find(const std::string& name) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (compareNoCase(names[i], name) == 0) return u16(i);
    return NoBone;
}

// The reference to a stored name may dangle after a later add, since growing the list can move the
// strings.
const std::string& BoneNames::getName(u16 index) const
{
    static const std::string invalid = "Invalid bone name index";
    return index < names.size() ? names[index] : invalid;
}

std::string fileBoneName(std::string_view bytes)
{
    // "Spine  " followed by a zero and stray bytes becomes "spine".
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.remove_suffix(1);
    std::string name(bytes);
    for (char& c : name)
        c = toLowerAscii(c);
    return name;
}
} // namespace vesk::tyr3::geom
