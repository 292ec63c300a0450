/*
 * Supplies the geometry and unit checks of a cover search: a bot's own components are read first,
 * then offsets are sorted into direction sectors, units are weighed and a free spot is looked up
 * on the search maps. The functions are independent of each other and work from their arguments
 * and the AI components or maps they query.
 */
#include "ai/behaviours/CoverRating.h"

#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"

#include <cmath>

namespace vesk::tyr3::ai::cover
{
namespace
{
constexpr f32 Diagonal = 0.70710677f;
constexpr f32 Epsilon = 1.0f / 8388608.0f; // 2^-23
} // namespace

bool OwnView::read(IBot* bot)
{
    entry = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    mobile = entryComponent<AiMobileComponentBase>(entry, AiPlugInType::Mobile);
    if (!physical || !mobile) return false;
    // Reached only on success: after a false the position keeps its earlier value, though the
    // three pointers have already been overwritten.
    position = entry->getPosition();
    return true;
}

Sectors roamSectors(const Vec3& d)
{
    // The signs of x and z pick the axis quarter, and the signs of the offset turned by 45 degrees
    // pick the diagonal one. For x 3, z -1, a is 2; p is about 1.41 and m about 2.83, so b is 5.
    Sectors s{};
    if (d.z >= 0.0f)
        s.a = d.x < 0.0f ? 0 : 1;
    else
        s.a = d.x >= 0.0f ? 2 : 3;
    const f32 p = Diagonal * (d.x + d.z);
    const f32 m = Diagonal * (d.x - d.z);
    if (p >= 0.0f)
        s.b = m < 0.0f ? 4 : 5;
    else
        s.b = m >= 0.0f ? 6 : 7;
    return s;
}

Sectors infantrySectors(const Vec3& origin, const Vec3& target)
{
    const Vec3 d = target - origin;
    const f32 p = Diagonal * (d.x + d.z);
    const f32 m = Diagonal * (d.x - d.z);
    // The same offset, x 3 and z -1, gives a 2 and b 6 here, so indices of the two numberings must
    // not be mixed.
    Sectors s{};
    if (p >= 0.0f)
        s.a = m < 0.0f ? 0 : 2;
    else
        s.a = m >= 0.0f ? 1 : 3;
    if (d.z >= 0.0f)
        s.b = d.x >= 0.0f ? 4 : 7;
    else
        s.b = d.x < 0.0f ? 5 : 6;
    return s;
}

bool isUnitAlive(AiUnitEntry* entry)
{
    if (!entryComponent<AiUnitComponentBase>(entry, AiPlugInType::Unit)) return false;
    auto* physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    return !physical || physical->getHitPointFraction() > 0.0f;
}

f32 strengthOf(AiUnitEntry* entry, CombatStrengthType type)
{
    auto* unit = entryComponent<AiUnitComponentBase>(entry, AiPlugInType::Unit);
    return unit ? unit->getBattleStrength(type) : 0.0f;
}

bool findFreeSpot(i32 searchType, const Vec2& from, const Vec2& to, Vec2& found)
{
    ISearchMapQueries* maps = searchMapQueries();
    // The sign is tested before the cast, which would turn a negative type into a huge index.
    if (!maps || searchType < 0 || !maps->isVehicleUsed(u32(searchType))) return false;
    return maps->findFreeOnLine(u32(searchType), from, to, found);
}

Vec3 normalised(const Vec3& v, f32 limit)
{
    const f32 l2 = v.dot(v);
    if (std::fabs(l2 - 1.0f) <= Epsilon) return v;
    // The limit must be above 0, or a zero vector would reach the division by its length.
    if (l2 < limit) return Vec3();
    return v * (1.0f / std::sqrt(l2));
}

Vec2 normalised(const Vec2& v, f32 limit)
{
    const f32 l2 = v.x * v.x + v.y * v.y;
    if (std::fabs(l2 - 1.0f) <= Epsilon) return v;
    if (l2 < limit) return Vec2();
    const f32 k = 1.0f / std::sqrt(l2);
    return Vec2(v.x * k, v.y * k);
}
} // namespace vesk::tyr3::ai::cover
