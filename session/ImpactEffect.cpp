/*
 * Finds the effect for a pair of materials and places it in the world, giving null when no effect
 * is found; the normal is passed on unchanged, so callers prepare it with unitVector.
 */
#include "session/ImpactEffect.h"

#include "game/Game.h"
#include "game/classes/GameObjectHelpers.h"
#include "world/IMaterialManager.h"

namespace kv::session
{
using namespace vesk::tyr3;

Vec3 unitVector(const Vec3& v)
{
    // Works on a copy, because normalizeWithinTolerance changes its argument.
    Vec3 u = v;
    return kv::game::normalizeWithinTolerance(u) ? u : Vec3{};
}

world::IObject* spawnImpactEffect(const Vec3& position, i32 firstMaterial, i32 secondMaterial, f32 intensity,
                                  const Vec3& normal, f32 speed)
{
    world::IMaterialManager* materials = world::materialManager();
    world::IObjectTemplate* effect =
        materials ? materials->getEffectTemplate(u32(firstMaterial), u32(secondMaterial), intensity) : nullptr;
    if (!effect) return nullptr;
    return kv::game::orientPlayerObject(Pos3(position.x, position.y, position.z), effect, normal, intensity, speed);
}
} // namespace kv::session
