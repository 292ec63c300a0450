/*
 * Sets up the physics defaults of projectile templates, creates projectiles from them, and writes
 * their settings back as script lines. Effects and material are held by name or number in the
 * settings and turned into cached pointers by resolveReferences(), which the projectile's
 * constructor calls. Names should therefore be set before the first projectile is made. The script
 * writer compares with the initial values in the class declaration, so the two have to change
 * together.
 */
#include "game/weapons/KVProjectileTemplate.h"

#include "game/weapons/KVProjectile.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "world/IMaterialManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/TemplateScriptText.h"

namespace kv::game
{
using namespace vesk::tyr3;

KVProjectileTemplate::KVProjectileTemplate()
{
    world::SimpleObjectSettings& s = getSettings();
    // The flags are added to those the base class set. A physics node is what gives the projectile
    // its gravity modifier and the tracer and fuse their speed, mass and depth.
    s.physicsFlags |= world::PhysicsFlags::HasMobilePhysics | world::PhysicsFlags::HasCollisionPhysics |
                      world::PhysicsFlags::HasResponsePhysics | world::PhysicsFlags::HasPointPhysics;
    s.collisionGroups |= 8; // c_CGProjectiles
    s.drag = 0.0f;
    // Matches the projectile's constructor, which keeps the new object out of the grid until
    // launch() puts it in.
    setFlags(world::TemplateFlags::CreateNotInGrid | world::TemplateFlags::PreCacheObject, 0);
}

world::IObject* KVProjectileTemplate::createObject()
{
    // The nothrow form gives null when the pool has no record to hand out, so callers must test
    // the result.
    return new (std::nothrow) KVProjectile(this);
}

void KVProjectileTemplate::setGeometryName(const std::string& name)
{
    BundleTemplate::setGeometryName(name);
    geom::IGeometryTemplateManager* geometries = geom::geometryTemplateManager();
    geom::IGeometryTemplate* t = geometries ? geometries->getTemplate(name) : nullptr;
    // The geometry is created just to force the load, and the reference gained is released at
    // once.
    if (geom::IGeometry* g = t ? t->createGeometry() : nullptr) g->release();
}

// Runs for each new projectile. A material record, once found, is kept, and a null one is looked
// up again next time.
void KVProjectileTemplate::resolveReferences()
{
    if (!materialRecord)
        if (world::IMaterialManager* m = world::materialManager())
            materialRecord = m->getMaterial(u32(getSettings().material));
    // A found start effect closes the lookup for both effects, so the end effect's template must
    // exist by then and later name changes go unnoticed. While the start effect is null, for
    // instance because its name is empty, both names are looked up again for each new projectile.
    if (startEffect) return;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    if (!templates) return;
    startEffect = startEffectTemplate.empty() ? nullptr : templates->findTemplate(startEffectTemplate);
    endEffect = endEffectTemplate.empty() ? nullptr : templates->findTemplate(endEffectTemplate);
}

void KVProjectileTemplate::appendScript(std::string& text)
{
    using world::appendFloatLine;
    using world::appendIntLine;
    using world::appendTextLine;
    BundleTemplate::appendScript(text);
    // Written without a comparison, like the two material lines below.
    appendTextLine(text, "ObjectTemplate.timeToLive ", world::randomDistributionText(timeToLive));
    if (!endEffectTemplate.empty())
        appendTextLine(text, "ObjectTemplate.endEffectTemplate ", endEffectTemplate);
    if (gravityModifier != 1.0f) appendFloatLine(text, "ObjectTemplate.gravityModifier ", gravityModifier);
    if (damageType != 0) appendIntLine(text, "ObjectTemplate.damageType ", damageType);
    appendIntLine(text, "ObjectTemplate.material ", getSettings().material);
    appendIntLine(text, "ObjectTemplate.material2 ", material2);
    // A radius of 10 adds no line, while 8 does; reading the script into a new template restores
    // either.
    if (radius != 10.0f) appendFloatLine(text, "ObjectTemplate.radius ", radius);
    if (invisible) appendIntLine(text, "ObjectTemplate.invisible ", 1);
    if (stopAtEndEffect) appendIntLine(text, "ObjectTemplate.stopAtEndEffect ", 1);
    // This flag starts as true, so the value worth writing is 0; detonateOnWaterCollision works
    // the same way.
    if (!dieAfterColl) appendIntLine(text, "ObjectTemplate.dieAfterColl ", 0);
    if (hasOnTimeEffect) appendIntLine(text, "ObjectTemplate.hasOnTimeEffect ", 1);
    if (hasCollisionEffect) appendIntLine(text, "ObjectTemplate.hasCollisionEffect ", 1);
    if (!detonateOnWaterCollision) appendIntLine(text, "ObjectTemplate.detonateOnWaterCollision ", 0);
    // The initial -1 is left out. Zero is written although launch() starts the fuse only above 0,
    // so an explicit 0 survives saving.
    if (!(explodeNearEnemyDistance < 0.0f))
        appendFloatLine(text, "ObjectTemplate.explodeNearEnemyDistance ", explodeNearEnemyDistance);
    // The rest of the settings, so that a saved template keeps them too.
    if (!startEffectTemplate.empty())
        appendTextLine(text, "ObjectTemplate.startEffectTemplate ", startEffectTemplate);
    if (minDamage != 1.0f) appendFloatLine(text, "ObjectTemplate.minDamage ", minDamage);
    if (distToStartLoseDamage != 0.0f)
        appendFloatLine(text, "ObjectTemplate.distToStartLoseDamage ", distToStartLoseDamage);
    if (distToMinDamage != 0.0f) appendFloatLine(text, "ObjectTemplate.distToMinDamage ", distToMinDamage);
    if (isSticky) appendIntLine(text, "ObjectTemplate.isSticky ", 1);
    if (tracerScaler != 0.0f) appendFloatLine(text, "ObjectTemplate.tracerScaler ", tracerScaler);
    if (forceOnExplosion != 150.0f)
        appendFloatLine(text, "ObjectTemplate.forceOnExplosion ", forceOnExplosion);
    if (YModOnExplosion != 1.0f) appendFloatLine(text, "ObjectTemplate.YModOnExplosion ", YModOnExplosion);
    if (fadeOnDist) appendIntLine(text, "ObjectTemplate.fadeOnDist ", 1);
    if (minDist != 2.0f) appendFloatLine(text, "ObjectTemplate.minDist ", minDist);
    if (maxDist != 10.0f) appendFloatLine(text, "ObjectTemplate.maxDist ", maxDist);
    if (minDistAlpha != 1.0f) appendFloatLine(text, "ObjectTemplate.minDistAlpha ", minDistAlpha);
    // The f suffix matters: the field starts from the same float literal, whereas a double 0.2
    // would compare unequal and add the line to untouched templates.
    if (maxDistAlpha != 0.2f) appendFloatLine(text, "ObjectTemplate.maxDistAlpha ", maxDistAlpha);
    if (useMMOnEndEffect) appendIntLine(text, "ObjectTemplate.useMMOnEndEffect ", 1);
    if (noFFSound) appendIntLine(text, "ObjectTemplate.noFFSound ", 1);
    if (invisibleAtEndEffect) appendIntLine(text, "ObjectTemplate.invisibleAtEndEffect ", 1);
    if (damageOwner) appendIntLine(text, "ObjectTemplate.damageOwner ", 1);
}
} // namespace kv::game
