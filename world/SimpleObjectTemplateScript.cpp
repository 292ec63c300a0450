// The script lines of SimpleObject templates: the settings level scripts gave, each
// written back under the console name that reads it, when it differs from its default.
#include "world/SimpleObjectTemplate.h"
#include "world/TemplateScriptText.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
// Returns at the first table entry that matches, so exactly one line is appended whether the grip
// goes out as a name or as a number.
void appendGripLine(std::string& text, u8 grip)
{
    // The names the physics module publishes as console constants (it publishes none
    // for 128); any other grip goes back as its number, so that it reads back the same.
    for (const GripName& g : GripNames)
        if (g.value == grip && g.value != 128) return appendTextLine(text, "ObjectTemplate.grip ", g.name);
    // Reached for 128 and for values without a name. The u8 widens to the integer parameter, so it
    // prints as digits and not as a character: 128 gives "ObjectTemplate.grip 128".
    appendIntLine(text, "ObjectTemplate.grip ", grip);
}

// The armour values after the hasArmor line. hpLostWhileCriticalDamage is compared with
// the figure the armour lines always used.
void appendArmorValueLines(std::string& text, const SimpleObjectSettings& s, float hpLostDefault)
{
    // A skipped line leaves the reading template at whatever value it already holds, so the
    // literals in these comparisons must stay equal to the values a template has at this point of
    // reading. Change a default in the settings alone, and a setting equal to the old figure would
    // be skipped here and read back as the new one.
    if (s.hitPoints != 10) appendIntLine(text, "ObjectTemplate.hitpoints ", s.hitPoints);
    if (s.maxHitPoints != 10) appendIntLine(text, "ObjectTemplate.maxHitPoints ", s.maxHitPoints);
    if (s.material != -1) appendIntLine(text, "ObjectTemplate.material ", s.material);
    if (s.criticalDamage != 0.0f) appendFloatLine(text, "ObjectTemplate.criticalDamage ", s.criticalDamage);
    // The default depends on the caller: a value of 1 is written for a template with armour, where
    // the figure is 0.1/30, and skipped for one without, where it is 1.
    if (s.hpLostWhileCriticalDamage != hpLostDefault)
        appendFloatLine(text, "ObjectTemplate.hpLostWhileCriticalDamage ", s.hpLostWhileCriticalDamage);
    // The three lists are parallel and index i describes one effect. Stopping at the shortest
    // keeps each index in range: 3 keys, 2 names and 3 offsets give two lines.
    const std::size_t effects =
        std::min({s.armorEffectKeys.size(), s.armorEffectNames.size(), s.armorEffectOffsets.size()});
    // Key, name and offset share one line, separated by single spaces, and the list order is kept.
    for (std::size_t i = 0; i < effects; ++i)
        appendTextLine(text, "ObjectTemplate.addArmorEffect ",
                       std::to_string(s.armorEffectKeys[i]) + " " + s.armorEffectNames[i] + " " +
                           Math::toString(s.armorEffectOffsets[i]));
    // A threshold instead of a comparison with a default: zero, negative speeds and anything up to
    // 0.0001 write no line.
    if (s.sinkInToLandAfterDeathSpeed > 0.0001f)
        appendFloatLine(text, "ObjectTemplate.sinkInToLandAfterDeathSpeed ", s.sinkInToLandAfterDeathSpeed);
    if (s.damageFromWater) appendFlagLine(text, "ObjectTemplate.damageFromWater ");
}

// Writes 0 as well as 1, which appendFlagLine cannot do. Settings that are on by default need
// this, because for them the line that matters is the one that switches them off.
void appendBoolIfNot(std::string& text, const char* command, bool value, bool byDefault)
{
    if (value != byDefault) appendIntLine(text, command, value ? 1 : 0);
}

// Settings the editor once dropped on saving. They follow the other lines, in an order
// that reads back the same: the sink speed restores the death timings, which come
// after it; a fade start switches fading on, so the fade switch comes after it.
void appendRemainingLines(std::string& text, const SimpleObjectSettings& s)
{
    // Armour values can be set without armour, so they are written here without a hasArmor line.
    // appendScript makes the same call under the opposite condition, so one template gets these
    // lines once.
    if (!s.hasArmor) appendArmorValueLines(text, s, 1.0f);
    if (!(s.centerOfMassOffset == Vec3()))
        appendVectorLine(text, "ObjectTemplate.centerOfMassOffset ", s.centerOfMassOffset);
    if (s.hasPhysicsFlag(PhysicsFlags::HasPointPhysics))
        appendFlagLine(text, "ObjectTemplate.hasPointPhysics ");
    // This flag is on by default, so its absence is what gets written, the reverse of the physics
    // flags that write a 1 when set.
    if (!s.hasPhysicsFlag(PhysicsFlags::IsBundable)) appendIntLine(text, "ObjectTemplate.isBundable ", 0);
    if (s.physicsFrequency != 0) appendIntLine(text, "ObjectTemplate.physicsFrequency ", s.physicsFrequency);
    if (s.collisionGroups != 0) appendIntLine(text, "ObjectTemplate.addToCollisionGroup ", s.collisionGroups);
    appendFloatIfNot(text, "ObjectTemplate.damageMod ", s.damageMod, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.speedMod ", s.speedMod, 0.05f);
    appendFloatIfNot(text, "ObjectTemplate.angleMod ", s.angleMod, 0.0f);
    // The sink speed line comes from appendArmorValueLines, which has run by now on either path:
    // from appendScript with armour, from the top of this function without. The timings below
    // therefore have the last word when the script is read.
    appendFloatIfNot(text, "ObjectTemplate.timeToLiveAfterDeath ", s.timeToLiveAfterDeath, 10.0f);
    appendFloatIfNot(text, "ObjectTemplate.timeToStartFadeAfterDeath ", s.timeToStartFadeAfterDeath, 8.0f);
    // With a fade start of 5 and fading off, the lines read "timeToStartFadeAfterDeath 5" and then
    // "fadeAtTimeToLiveAfterDeath 0". In the other order the fade start would switch fading on
    // again.
    appendBoolIfNot(text, "ObjectTemplate.fadeAtTimeToLiveAfterDeath ", s.fadeAtTimeToLiveAfterDeath, true);
    // resetWhenRemoved 1 also allows repair; the repair switch follows when it differs.
    appendBoolIfNot(text, "ObjectTemplate.resetWhenRemoved ", s.resetWhenRemoved, false);
    // The default is the value the line above leaves behind. Reset 1 with repair 1 writes the
    // reset line alone; reset 1 with repair 0 adds a repair line of 0; reset 0 with repair 1
    // writes a repair line of 1 alone.
    appendBoolIfNot(text, "ObjectTemplate.canBeRepairedAndDestroyed ", s.canBeRepairedAndDestroyed,
                    s.resetWhenRemoved);
    appendBoolIfNot(text, "ObjectTemplate.stayAsDestroyed ", s.stayAsDestroyed, false);
    appendBoolIfNot(text, "ObjectTemplate.destroyed ", s.destroyed, false);
    appendBoolIfNot(text, "ObjectTemplate.noCollisionAsDestroyed ", s.noCollisionAsDestroyed, false);
    appendFloatIfNot(text, "ObjectTemplate.waterDamageDelay ", s.waterDamageDelay, 0.0f);
    appendFloatIfNot(text, "ObjectTemplate.hpLostWhileUpSideDown ", s.hpLostWhileUpSideDown, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.hpLostWhileDamageFromWater ", s.hpLostWhileDamageFromWater, 1.0f);
    appendBoolIfNot(text, "ObjectTemplate.damageFromDeepWater ", s.damageFromDeepWater, false);
    appendFloatIfNot(text, "ObjectTemplate.deepWaterLevel ", s.deepWaterLevel, 0.0f);
    appendFloatIfNot(text, "ObjectTemplate.deepWaterDamageDelay ", s.deepWaterDamageDelay, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.hpLostWhileDamageFromDeepWater ", s.hpLostWhileDamageFromDeepWater,
                     1.0f);
    appendBoolIfNot(text, "ObjectTemplate.isPortalPassing ", s.isPortalPassing, false);
    if (!(s.portalPassingPosition == Vec3()))
        appendVectorLine(text, "ObjectTemplate.portalPassingPosition ", s.portalPassingPosition);
}
} // namespace

// Lines accumulate from the base class outwards: ObjectTemplate's first, then these, and a derived
// template such as SpawnPointTemplate calls this method before adding its own.
void SimpleObjectTemplate::appendScript(std::string& text)
{
    ObjectTemplate::appendScript(text);
    const SimpleObjectSettings& s = settings;
    // Empty when the template has no sound script, so nothing is added then.
    text += soundScript.soundLinesText(getName());
    if (!s.geometryName.empty()) appendTextLine(text, "ObjectTemplate.geometry ", s.geometryName);
    if (s.hasPhysicsFlag(PhysicsFlags::HasMobilePhysics))
        appendFlagLine(text, "ObjectTemplate.hasMobilePhysics ");
    if (s.drag > 0.0f)
    {
        appendFloatLine(text, "ObjectTemplate.drag ", s.drag);
        if (!(s.dragOffset == Vec3())) appendVectorLine(text, "ObjectTemplate.dragOffset ", s.dragOffset);
    }
    if (s.mass != 1.0f) appendFloatLine(text, "ObjectTemplate.mass ", s.mass);
    // Neutral here is 1/1/1, not the zero vector that the offsets are compared with.
    if (!(s.inertiaModifier == Vec3(1.0f, 1.0f, 1.0f)))
        appendVectorLine(text, "ObjectTemplate.inertiaModifier ", s.inertiaModifier);
    if (s.hasPhysicsFlag(PhysicsFlags::HasCollisionPhysics))
        appendFlagLine(text, "ObjectTemplate.hasCollisionPhysics ");
    if (s.hasPhysicsFlag(PhysicsFlags::HasResponsePhysics))
        appendFlagLine(text, "ObjectTemplate.hasResponsePhysics ");
    if (s.hasPhysicsFlag(PhysicsFlags::HasDecalEmitter))
        appendFlagLine(text, "ObjectTemplate.hasDecalEmitter ");
    if (s.hasArmor)
    {
        appendFlagLine(text, "ObjectTemplate.hasArmor ");
        // The comparison is exact, so the default is given as the quotient itself, about
        // 0.00333333. A rounded decimal such as 0.00333 is a different float and would cause a
        // line for templates that never changed the value.
        appendArmorValueLines(text, s, 0.1f / 30.0f);
    }
    if (s.grip != 1) appendGripLine(text, s.grip);
    if (!s.aiTemplate.empty()) appendTextLine(text, "ObjectTemplate.aiTemplate ", s.aiTemplate);
    if (s.hasPhysicsFlag(PhysicsFlags::HasDynamicShadow))
        appendFlagLine(text, "ObjectTemplate.hasDynamicShadow ");
    appendFloatIfNot(text, "ObjectTemplate.explosionRadius ", s.explosionRadius, 15.0f);
    appendFloatIfNot(text, "ObjectTemplate.explosionDamage ", s.explosionDamage, 10.0f);
    if (s.explosionMaterial != 204)
        appendIntLine(text, "ObjectTemplate.explosionMaterial ", s.explosionMaterial);
    appendFloatIfNot(text, "ObjectTemplate.explosionForce ", s.explosionForce, 150.0f);
    appendFloatIfNot(text, "ObjectTemplate.explosionForceMod ", s.explosionForceMod, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.explosionForceMax ", s.explosionForceMax, 300.0f);
    // Keep this call last: it relies on the armour block above having handled the hasArmor case,
    // and its timing lines must follow the sink speed written there.
    appendRemainingLines(text, s);
}
} // namespace vesk::tyr3::world
