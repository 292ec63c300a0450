// The process-wide bone-name table: skeletons, clips and skins name bones by 16-bit
// indexes into it. Names compare without regard to case; the table only grows.
//
//   u16 spine = BoneNames::instance().add("spine");
//   u16 same = BoneNames::instance().find("SPINE");     // == spine
//   const std::string& text = BoneNames::instance().getName(spine);
#pragma once

#include "foundation/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::geom
{
// Bone references: no bone (or not resolved yet), and a bone the skeleton lacks.
constexpr u16 NoBone = 0xFFFF;
constexpr u16 MissingBone = 0xFFFE;

// Longest bone name a file may hold, its terminating zero included.
constexpr u32 MaxBoneNameBytes = 240;

class BoneNames
{
public:
    static BoneNames& instance();

    // Index of the name (first case-insensitive match); a new name is appended. NoBone
    // (with a log line) once the table holds every index below MissingBone.
    u16 add(const std::string& name);
    // Index of the name, or NoBone; never appends.
    u16 find(const std::string& name) const;
    // The name at the index, or "Invalid bone name index".
    const std::string& getName(u16 index) const;
    std::size_t size() const { return names.size(); }

private:
    std::vector<std::string> names;
};

// A bone name as the skeleton and clip files hold it: the bytes up to the first zero,
// trailing blanks cut, lower-cased.
std::string fileBoneName(std::string_view bytes);
} // namespace vesk::tyr3::geom
