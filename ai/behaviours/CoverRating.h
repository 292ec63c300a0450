// What the roam and take-cover behaviours share: the two numberings of the eight direction
// sectors around a bot, the weights of units, the free-spot search on the search maps and
// the normalisation their cover searches use.
//
//   cover::Sectors s = cover::roamSectors(target - own);     // one quarter of each set
//   if (cover::findFreeSpot(searchType, near, far, spot)) ...
//
// Main thread only; nothing here keeps state between calls.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiMobileComponentBase;
class AiPhysicalComponentBase;
class AiUnitEntry;
class IBot;

namespace cover
{
constexpr i32 SectorCount = 8;

// The bot's own entry with the Physical and Mobile components the behaviours read.
struct OwnView
{
    AiUnitEntry* entry = nullptr;
    AiPhysicalComponentBase* physical = nullptr;
    AiMobileComponentBase* mobile = nullptr;
    Vec3 position;
    // False when the controlled entry or one of the two components is missing.
    bool read(IBot* bot);
};

// One sector of the set of axis quarters and one of the set of diagonal quarters.
struct Sectors
{
    i32 a;
    i32 b;
};
// By the horizontal offset d (a component of 0 counts as non-negative): 0 to 3 the quarters
// (-x, +z), (+x, +z), (+x, -z), (-x, -z); 4 to 7 the diagonal quarters around +z, +x, -z, -x.
Sectors roamSectors(const Vec3& d);
// The soldiers' numbering of the same quarters, from origin to target: 0 to 3 the diagonal
// quarters around +z, -z, +x, -x; 4 to 7 the quarters (+x, +z), (-x, -z), (+x, -z), (-x, +z).
Sectors infantrySectors(const Vec3& origin, const Vec3& target);

// Whether the entry's unit counts as alive: it has a Unit component and its Physical component
// (if any) reports hit points left.
bool isUnitAlive(AiUnitEntry* entry);
// The strength of the entry's Unit component against the type; 0 without one.
f32 strengthOf(AiUnitEntry* entry, CombatStrengthType type);

// The first free point of the search type's map on the line from -> to (from itself when it
// is free); false without search maps, for an unused type, or when none is free.
bool findFreeSpot(i32 searchType, const Vec2& from, const Vec2& to, Vec2& found);

// The limit of normalised below which a vector counts as zero: 2^-23.
constexpr f32 SquaredLengthLimit = 1.0f / 8388608.0f;
// x limited to [0, 1]; 0 for not a number.
inline f32 clamp01(f32 x)
{
    return x > 1.0f ? 1.0f : x > 0.0f ? x : 0.0f;
}

// v / |v|; unchanged when |v|^2 lies within 2^-23 of 1; zero when |v|^2 is below limit.
Vec3 normalised(const Vec3& v, f32 limit);
Vec2 normalised(const Vec2& v, f32 limit);
} // namespace cover
} // namespace vesk::tyr3::ai
