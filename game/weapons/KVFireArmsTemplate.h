// The firearm template (type "FireArms", class 38036): what every firearm made from it
// shares: the projectiles it fires and from where, magazines and rate of fire, zoom and
// camera settings, the inputs that fire and reload it, its spread, heat and recoil. Weapon
// scripts fill it through the "ObjectTemplate" console; printScript writes it back as the
// lines that recreate it.
//
//   ObjectTemplate.create FireArms rifle
//   ObjectTemplate.projectileTemplate rifle_bullet
//   ObjectTemplate.magSize 20
//   ObjectTemplate.setFireDev 4 0.5 0.1          rem max, add, decrease
//   ObjectTemplate.addFireArmsPosition 0/0.1/1 0/0/0
#pragma once

#include "game/animated/AnimatedBundle.h"
#include "geom/templates/ParticleSystem.h"

#include <string>
#include <vector>

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
using FireDistribution = vesk::tyr3::geom::RandomDistribution;

// Fire deviation: each shot adds add (never beyond max); each update takes decrease off.
struct FireDeviation
{
    f32 add = 0.0f;
    f32 decrease = 0.0f;
    f32 max = 0.0f;
};

// A script line of the command and the player input's name.
void appendInputLine(std::string& text, const char* command, i32 input);

class KVFireArmsTemplate : public vesk::tyr3::world::AnimatedBundleTemplate
{
public:
    static constexpr u32 ClassId = ClassIds::FireArms;
    // Ticks per second of the stored cooling rate.
    static constexpr f32 CoolDownTicksPerSecond = 30.0f;

    KVFireArmsTemplate() = default;

    u32 getClassId() override { return ClassId; }
    bool soundStartsWithObject() const override { return false; }
    // 38036 and the animated bundle class give the template; the rest as every bundle.
    vesk::tyr3::world::IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : AnimatedBundleTemplate::castTo(classId);
    }
    // A firearm object (KVFireArms); null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The animated bundle lines, then the firearm lines of every setting that differs
    // from its initial value.
    void appendScript(std::string& text) override;

    // The per-second cooling rate (stored per tick).
    void setCoolDownPerSec(f32 perSecond) { coolDownPerSec = perSecond / CoolDownTicksPerSecond; }
    f32 getCoolDownPerSec() const { return coolDownPerSec * CoolDownTicksPerSecond; }
    // Appends one launch position and its rotation (yaw, pitch, roll).
    void addFireArmsPosition(const Vec3& position, const Vec3& rotation)
    {
        firePositions.push_back(position);
        fireRotations.push_back(rotation);
    }
    const std::vector<Vec3>& getFirePositions() const { return firePositions; }
    const std::vector<Vec3>& getFireRotations() const { return fireRotations; }

    f32 fireDelay = 0.0f;
    f32 hideDuringFireTime = 0.0f;
    f32 recoilSpeed = 0.0f;
    f32 recoilSize = 1.0f;
    bool changeWeaponWhenNoAmmo = false;
    std::string projectileTemplate;
    std::string projectile2Template;
    std::string tracerTemplate;
    std::string visibleDummyProjectileTemplate;
    std::string visibleBarrelTemplate;
    Vec3 projectilePosition;
    i32 magSize = 30;
    i32 magType = 0;
    i32 numOfMag = 3;
    i32 ammoType = 0;
    f32 reloadTime = 1.0f;
    f32 roundOfFire = 10.0f;
    f32 delayToUse = 0.0f;
    FireDistribution tracerInterval{0, 1.0f, 0.0f, false};
    bool fireOnce = false;
    bool altFireOnce = false;
    bool autoReload = false;
    bool selfDestroy = false;
    bool fireInCameraDof = false;
    bool autoFire = false;
    f32 unZoomBetweenFireTime = 0.0f;
    bool useScope = false;
    f32 zoomFov = -1.0f;
    f32 soldierZoomFov = -1.0f;
    Vec3 soldierZoomPosition;
    Vec3 soldierCameraPosition;
    bool addRootSpeed = true;
    i32 GUIIndex = 0;
    i32 inputFire = 8;
    i32 inputReload = 24;
    Vec3 rotationalSpeed;
    f32 velocity = 200.0f;
    f32 fireingForce = 0.0f;
    FireDeviation fireDev;
    f32 minDev = 0.0f;
    f32 heatAddWhenFire = 0.0f;
    FireDistribution recoilForceUp{0, 1.0f, 0.0f, false};
    FireDistribution recoilForceLeftRight{0, 0.0f, 0.0f, false};
    bool hasRecoilForce = false;
    bool goBackOnRecoil = true;
    bool velocityDependentOnHeat = false;
    // Seconds the weapon stays blocked once its heat reached 1; none by default.
    f32 timeDelayOnOverHeat = 0.0f;
    bool asynchronyFire = false;
    f32 timeToNotAllowChange = -1.0f;

protected:
    ~KVFireArmsTemplate() override = default;

private:
    // Heat removed per tick.
    f32 coolDownPerSec = 0.0f;
    std::vector<Vec3> firePositions;
    std::vector<Vec3> fireRotations;
};
} // namespace kv::game
