// The template console of projectile templates: flight, ending, damage and tracer settings.
#include "game/classes/GameConsoleMember.h"
#include "game/weapons/KVProjectileTemplate.h"
#include "game/weapons/WeaponConsole.h"
#include "world/ObjectTemplateManager.h"

#include <cmath>

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;
using PT = KVProjectileTemplate;

PT* activeProjectile()
{
    return activeTemplateAs<PT>();
}
// Passed as the condition of each member below, because other kinds of template can be active
// under the same "ObjectTemplate" name.
bool projectileIsActive()
{
    return activeProjectile() != nullptr;
}

KV_CONSOLE_OBJECT(projectileTemplateFront, gameClassConsoleMethods, "ObjectTemplate",
                  io::ConsoleAccess::Full);

// Binds a console name to a field through a member pointer. The type argument must match the
// field's C++ type or the line does not compile, but the typeName text is not checked against it,
// so keep the two in step by hand.
#define KV_PROJECTILE_PROPERTY(name, typeName, type, field)                                                  \
    KV_GAME_MEMBER(projectileTemplateFront, name, Kind::Property, typeName, {typeName}, &projectileIsActive, \
                   &templateProperty<PT, type, &PT::field>)

// Read at launch, so a change leaves flights already under way alone.
KV_PROJECTILE_PROPERTY("timeToLive", "RandomDistribution", world::RandomDistribution, timeToLive);
// Zero or less leaves the fuse off.
KV_PROJECTILE_PROPERTY("explodeNearEnemyDistance", "float", f32, explodeNearEnemyDistance);
// Applied in the projectile's constructor, so existing projectiles keep their old value, even when
// launched again.
KV_PROJECTILE_PROPERTY("gravityModifier", "float", f32, gravityModifier);
KV_PROJECTILE_PROPERTY("endEffectTemplate", "std::string", std::string, endEffectTemplate);
// A name only; the pointer behind it is looked up when a projectile is created.
KV_PROJECTILE_PROPERTY("startEffectTemplate", "std::string", std::string, startEffectTemplate);
KV_PROJECTILE_PROPERTY("hasCollisionEffect", "bool", bool, hasCollisionEffect);
KV_PROJECTILE_PROPERTY("hasOnTimeEffect", "bool", bool, hasOnTimeEffect);
KV_PROJECTILE_PROPERTY("invisibleAtEndEffect", "bool", bool, invisibleAtEndEffect);
KV_PROJECTILE_PROPERTY("dieAfterColl", "bool", bool, dieAfterColl);
KV_PROJECTILE_PROPERTY("dieAtObjectHit", "bool", bool, dieAtObjectHit);
KV_PROJECTILE_PROPERTY("stopAtEndEffect", "bool", bool, stopAtEndEffect);
KV_PROJECTILE_PROPERTY("invisible", "bool", bool, invisible);
KV_PROJECTILE_PROPERTY("material2", "int", i32, material2);
// Falloff needs this below 1 together with a distToStartLoseDamage above 0; otherwise damage is
// the same at any distance.
KV_PROJECTILE_PROPERTY("minDamage", "float", f32, minDamage);
KV_PROJECTILE_PROPERTY("distToStartLoseDamage", "float", f32, distToStartLoseDamage);
KV_PROJECTILE_PROPERTY("distToMinDamage", "float", f32, distToMinDamage);
KV_PROJECTILE_PROPERTY("isSticky", "bool", bool, isSticky);
KV_PROJECTILE_PROPERTY("damageOwner", "bool", bool, damageOwner);
KV_PROJECTILE_PROPERTY("detonateOnWaterCollision", "bool", bool, detonateOnWaterCollision);
KV_PROJECTILE_PROPERTY("forceOnExplosion", "float", f32, forceOnExplosion);
// A larger value gives a shorter tracer, as the greatest length is speed divided by it; 0 turns
// stretching off.
KV_PROJECTILE_PROPERTY("tracerScaler", "float", f32, tracerScaler);
KV_PROJECTILE_PROPERTY("fadeOnDist", "bool", bool, fadeOnDist);
KV_PROJECTILE_PROPERTY("minDist", "float", f32, minDist);
KV_PROJECTILE_PROPERTY("maxDist", "float", f32, maxDist);
KV_PROJECTILE_PROPERTY("minDistAlpha", "float", f32, minDistAlpha);
KV_PROJECTILE_PROPERTY("maxDistAlpha", "float", f32, maxDistAlpha);
KV_PROJECTILE_PROPERTY("YModOnExplosion", "float", f32, YModOnExplosion);
KV_PROJECTILE_PROPERTY("useMMOnEndEffect", "bool", bool, useMMOnEndEffect);
KV_PROJECTILE_PROPERTY("noFFSound", "bool", bool, noFFSound);
#undef KV_PROJECTILE_PROPERTY

// A float on the console, truncated toward zero into the field.
KV_GAME_MEMBER(projectileTemplateFront, "damageType", Kind::Property, "float", {"float"}, &projectileIsActive,
               [](WorldCall& c)
               {
                   PT* t = activeProjectile();
                   if (!t || c.count() > 1) return;
                   // No argument means a read, and one argument a write.
                   if (c.count() == 0) return c.result(f32(t->damageType));
                   f32 value = 0.0f;
                   // Infinity and NaN are refused because converting them to an integer is
                   // undefined. 1.9 is stored as 1 and so selects Explodes; -0.5 is stored as 0.
                   if (c.arg(1, value) && std::isfinite(value)) t->damageType = i32(std::trunc(value));
               });
// An int on the console; the field is a float.
KV_GAME_MEMBER(projectileTemplateFront, "radius", Kind::Property, "int", {"int"}, &projectileIsActive,
               [](WorldCall& c)
               {
                   PT* t = activeProjectile();
                   if (!t || c.count() > 1) return;
                   // The fraction is cut off on reading: a radius of 7.5 is reported as 7.
                   if (c.count() == 0) return c.result(i32(t->radius));
                   i32 value = 0;
                   // An argument that cannot be read as an int leaves the radius as it was.
                   if (c.arg(1, value)) t->radius = f32(value);
               });
} // namespace
} // namespace kv::game
