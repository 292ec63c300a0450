/*
 * Creates firearms from their template and writes the template back as console script lines. The
 * text of the animated bundle comes first, then the firearm settings, where most lines appear only
 * if the value differs from a literal tested here. Those literals stand apart from the initial
 * values in the header, so a changed initial value has to be matched here or a setting may go
 * missing from the saved script. Some settings also depend on another: the projectile position
 * needs a projectile name, and the recoil values need the recoil flag.
 */
#include "game/weapons/KVFireArmsTemplate.h"

#include "foundation/FloatText.h"
#include "game/effects/EffectDistributions.h"
#include "game/weapons/KVFireArms.h"
#include "world/PlayerInputNames.h"
#include "world/TemplateScriptText.h"

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Compares exactly with zero, so even a tiny component gets the vector written.
bool anyComponent(const Vec3& v)
{
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

void appendDistribution(std::string& text, const char* command, const FireDistribution& d)
{
    world::appendTextLine(text, command, world::randomDistributionText(d));
}
} // namespace

// Writes the input by name instead of by number. The command has to bring its own trailing space,
// as nothing is put between the two.
void appendInputLine(std::string& text, const char* command, i32 input)
{
    text += command;
    world::appendPlayerInputText(text, input);
    text += '\n';
}

world::IObject* KVFireArmsTemplate::createObject()
{
    // The non-throwing form turns a failed allocation into a null result, which the caller has to
    // check. The firearm receives this template and reads its settings from it while firing.
    return new (std::nothrow) KVFireArms(this);
}

void KVFireArmsTemplate::appendScript(std::string& text)
{
    using world::appendFlagLine;
    using world::appendFloatLine;
    using world::appendIntLine;
    using world::appendTextLine;
    using world::appendVectorLine;
    AnimatedBundleTemplate::appendScript(text);
    if (!projectileTemplate.empty())
    {
        appendTextLine(text, "ObjectTemplate.projectileTemplate ", projectileTemplate);
        // Saved only along with a projectile name; a position set on a template without a
        // projectile is dropped from the script.
        appendVectorLine(text, "ObjectTemplate.projectilePosition ", projectilePosition);
    }
    if (!projectile2Template.empty())
        appendTextLine(text, "ObjectTemplate.projectile2Template ", projectile2Template);
    if (!tracerTemplate.empty())
        appendTextLine(text, "ObjectTemplate.setTracerTemplate ",
                       tracerTemplate + " " + world::randomDistributionText(tracerInterval));
    if (!visibleBarrelTemplate.empty())
        appendTextLine(text, "ObjectTemplate.visibleBarrelTemplate ", visibleBarrelTemplate);
    if (!visibleDummyProjectileTemplate.empty())
        appendTextLine(text, "ObjectTemplate.visibleDummyProjectileTemplate ",
                       visibleDummyProjectileTemplate);
    // Magazine size, magazine count and velocity are written without a test, even at their initial
    // values.
    appendIntLine(text, "ObjectTemplate.magSize ", magSize);
    appendIntLine(text, "ObjectTemplate.numOfMag ", numOfMag);
    appendFloatLine(text, "ObjectTemplate.velocity ", velocity);
    if (GUIIndex != 0) appendIntLine(text, "ObjectTemplate.GUIIndex ", GUIIndex);
    if (hideDuringFireTime != 0.0f)
        appendFloatLine(text, "ObjectTemplate.hideDuringFireTime ", hideDuringFireTime);
    if (autoReload) appendFlagLine(text, "ObjectTemplate.autoReload ");
    if (magType != 0) appendIntLine(text, "ObjectTemplate.magType ", magType);
    if (ammoType != 0) appendIntLine(text, "ObjectTemplate.ammoType ", ammoType);
    if (reloadTime != 1.0f) appendFloatLine(text, "ObjectTemplate.reloadtime ", reloadTime);
    // Recoil speed and size are left out while the recoil flag is off, so values set without it do
    // not survive saving.
    if (recoilSpeed != 0.0f && hasRecoilForce)
        appendFloatLine(text, "ObjectTemplate.recoilSpeed ", recoilSpeed);
    if (recoilSize != 1.0f && hasRecoilForce) appendFloatLine(text, "ObjectTemplate.recoilSize ", recoilSize);
    if (roundOfFire != 10.0f) appendFloatLine(text, "ObjectTemplate.roundOfFire ", roundOfFire);
    if (fireingForce != 0.0f) appendFloatLine(text, "ObjectTemplate.fireingForce ", fireingForce);
    if (inputFire != 8) appendInputLine(text, "ObjectTemplate.setInputFire ", inputFire);
    // The initial reload input is 24 here, not the 9 of the firearms bundle template.
    if (inputReload != 24) appendInputLine(text, "ObjectTemplate.setInputReload ", inputReload);
    if (autoFire) appendFlagLine(text, "ObjectTemplate.autoFire ");
    // -1 is the initial value of both zoom settings, so a zoom of 0 counts as set and is written.
    if (zoomFov != -1.0f) appendFloatLine(text, "ObjectTemplate.zoomFov ", zoomFov);
    if (soldierZoomFov != -1.0f) appendFloatLine(text, "ObjectTemplate.SoldierZoomFov ", soldierZoomFov);
    if (anyComponent(soldierZoomPosition))
        appendVectorLine(text, "ObjectTemplate.soldierZoomPosition ", soldierZoomPosition);
    if (anyComponent(soldierCameraPosition))
        appendVectorLine(text, "ObjectTemplate.soldierCameraPosition ", soldierCameraPosition);
    if (useScope) appendFlagLine(text, "ObjectTemplate.useScope ");
    if (unZoomBetweenFireTime != 0.0f)
        appendFloatLine(text, "ObjectTemplate.UnZoomBetweenFireTime ", unZoomBetweenFireTime);
    if (fireInCameraDof) appendFlagLine(text, "ObjectTemplate.fireInCameraDof ");
    if (anyComponent(rotationalSpeed))
        appendVectorLine(text, "ObjectTemplate.rotationalSpeed ", rotationalSpeed);
    if (selfDestroy) appendFlagLine(text, "ObjectTemplate.selfDestroy ");
    if (fireDelay != 0.0f) appendFloatLine(text, "ObjectTemplate.fireDelay ", fireDelay);
    if (heatAddWhenFire != 0.0f) appendFloatLine(text, "ObjectTemplate.heatAddWhenFire ", heatAddWhenFire);
    // The test reads the stored per-tick rate, but the line carries the per-second one: 0.6 set by
    // script is stored as 0.02 and written as 0.6 again, up to rounding. Writing the raw field
    // would make cooling 30 times slower after each save and load.
    if (coolDownPerSec != 0.0f) appendFloatLine(text, "ObjectTemplate.coolDownPerSec ", getCoolDownPerSec());
    if (fireOnce) appendFlagLine(text, "ObjectTemplate.fireOnce ");
    if (altFireOnce) appendFlagLine(text, "ObjectTemplate.altFireOnce ");
    if (delayToUse != 0.0f) appendFloatLine(text, "ObjectTemplate.delayToUse ", delayToUse);
    // This flag starts on, so the off state is the one that needs a line. goBackOnRecoil below
    // works the same way.
    if (!addRootSpeed) appendTextLine(text, "ObjectTemplate.addRootSpeed ", "0");
    if (minDev != 0.0f) appendFloatLine(text, "ObjectTemplate.setMinDev ", minDev);
    // One non-zero part is enough to write all three, in the order max, add, decrease that
    // setFireDev reads. The struct declares them in another order: add 0.5, decrease 0.1 and max 4
    // come out as 4 0.5 0.1.
    if (fireDev.max != 0.0f || fireDev.add != 0.0f || fireDev.decrease != 0.0f)
        appendTextLine(text, "ObjectTemplate.setFireDev ",
                       floatText(fireDev.max) + " " + floatText(fireDev.add) + " " +
                           floatText(fireDev.decrease));
    if (hasRecoilForce)
    {
        appendFlagLine(text, "ObjectTemplate.setHasRecoilForce ");
        if (!goBackOnRecoil) appendTextLine(text, "ObjectTemplate.setGoBackOnRecoil ", "0");
        // A constant distribution of 1 is the initial value: kind 0 with first at 1. With kind 0,
        // a change to the second value alone does not cause a line.
        if (recoilForceUp.kind != 0 || recoilForceUp.first != 1.0f)
            appendDistribution(text, "ObjectTemplate.setRecoilForceUp ", recoilForceUp);
        if (recoilForceLeftRight.kind != 0 || recoilForceLeftRight.first != 0.0f)
            appendDistribution(text, "ObjectTemplate.setRecoilForceLeftRight ", recoilForceLeftRight);
    }
    if (changeWeaponWhenNoAmmo) appendFlagLine(text, "ObjectTemplate.changeWeaponWhenNoAmmo ");
    if (velocityDependentOnHeat) appendFlagLine(text, "ObjectTemplate.velocityDependentOnHeat ");
    if (timeToNotAllowChange != 0.0f)
        appendFloatLine(text, "ObjectTemplate.timeToNotAllowChange ", timeToNotAllowChange);
    if (asynchronyFire) appendFlagLine(text, "ObjectTemplate.asynchronyFire ");
    if (timeDelayOnOverHeat != 0.0f)
        appendFloatLine(text, "ObjectTemplate.timeDelayOnOverHeat ", timeDelayOnOverHeat);
    // Both lists have the same length, since addFireArmsPosition is the only place that extends
    // them and it adds to both. The order must be kept: launchProjectile and the barrels find a
    // position by its index.
    for (std::size_t i = 0; i < firePositions.size(); ++i)
        appendTextLine(text, "ObjectTemplate.addFireArmsPosition ",
                       Math::toString(firePositions[i]) + " " + Math::toString(fireRotations[i]));
}
} // namespace kv::game
