// The AI's view of one weapon object: a firearm (FireArms or HandFireArms) or a bundle of
// firearms fired together (FireArmsBundle). Live kinds ask the object each time; snapshots
// copy the answers at construction and on refresh, so that planning sees a frozen picture.
// The live kinds are attached to their objects under world::ComponentId::AiWeaponPart.
//
//   AiWeapon* w = AiWeapon::of(rifleObject);
//   w->updateDeviation(aimSkill, aimStart, 0.0f); // spread by the bot's aim
//   w->refill(dt);                                // rounds at the template's refill rate
#pragma once

#include "AIInterfaces/AiFixedPool.h"

#include "foundation/MathTypes.h"
#include "world/IObject.h"

#include <memory>
#include <vector>

namespace kv::game
{
class KVFireArms;
class KVFireArmsBundle;
} // namespace kv::game

namespace vesk::tyr3::ai
{
class WeaponTemplate;
class AiFireListener;

class AiWeapon : public world::IObjectComponent
{
public:
    static constexpr u32 IID = world::ComponentId::AiWeaponPart;

    // The live weapon attached to the object, or null.
    static AiWeapon* of(world::IObject* object);

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;
    void setOwner(world::IObject* object) override { owner = object; }
    world::IObject* getOwner() const { return owner; }

    // 0 firearm, 1 bundle.
    virtual i32 getWeaponKind() const = 0;
    // Once, from the object's init: the shot listener, and the template's ballistics when no
    // weapon of the template learned them yet.
    virtual void attach() = 0;
    // Unregisters the shot listener while the weapon object still lives (the AI's shutdown).
    void detach();
    // Snapshots copy their values again; true.
    virtual bool refresh() { return true; }
    virtual i32 getRounds() = 0;
    virtual i32 getMagazineCount() = 0;
    virtual f32 getReloadTime() = 0;
    virtual std::vector<i32> getMagazines() = 0;
    virtual Mat4 getAimTransform() = 0;
    virtual Vec3 getAimPosition() = 0;
    f32 getGravityModifier() const;
    f32 getExitVelocity() const;
    WeaponTemplate* getWeaponTemplate() const { return weaponTemplate; }
    virtual Vec3 getLaunchOffset() = 0;
    virtual bool isBundleObject(world::IObject*) const { return false; }
    virtual bool isFireArmsObject(world::IObject*) const { return false; }
    bool isSameWeapon(const AiWeapon& other) const
    {
        return other.getWeaponKind() == getWeaponKind() && other.object == object;
    }
    virtual bool getAutoReload() = 0;
    virtual bool canFire() = 0;
    f32 getLastFireTime() const { return lastFireTime; }
    virtual f32 getHeat() = 0;
    virtual bool usesHeat() = 0;
    // Live kinds suppress (or allow) the weapon's projectiles; snapshots do nothing (false).
    virtual bool setFirearmFlag(bool on) = 0;
    virtual bool getFirearmFlag() = 0;
    // Adds the rounds the refill rate gives for dt seconds, carrying fractions.
    virtual void refill(f32) {}
    // Spread from the aim skill a (0..1, 1 the best), the time the correction runs from and
    // an extra spread.
    void updateDeviation(f32 a, f32 since, f32 extra);
    void onFired();
    world::IObject* getObject() const { return object; }

protected:
    AiWeapon(WeaponTemplate* t, world::IObject* object);
    ~AiWeapon() override;
    // Registers the shot listener with each firearm of the weapon.
    void listen(const std::vector<kv::game::KVFireArms*>& guns);
    // Learns the template's ballistics from the first weapon of it (gun: null for none).
    void learnBallistics(kv::game::KVFireArms* gun);
    virtual void applyDeviation(f32 d) = 0;

    u32 refCount = 1;
    world::IObject* owner = nullptr;
    WeaponTemplate* weaponTemplate;
    world::IObject* object; // the weapon object, held by reference
    std::unique_ptr<AiFireListener> listener;
    f32 lastFireTime = -1.0f;
};

// Weapons on one FireArms or HandFireArms object.
class AiFireArmsWeaponBase : public AiWeapon
{
public:
    i32 getWeaponKind() const override { return 0; }
    void attach() override;
    f32 getReloadTime() override;
    Vec3 getLaunchOffset() override;
    bool isFireArmsObject(world::IObject* o) const override { return o == object; }
    bool getAutoReload() override;
    bool usesHeat() override;
    void refill(f32 dt) override;
    f32 getRefillCarry() const { return refillCarry; }

protected:
    AiFireArmsWeaponBase(WeaponTemplate* t, world::IObject* object) : AiWeapon(t, object) {}
    kv::game::KVFireArms* gun() const;
    void applyDeviation(f32 d) override;

    f32 refillCarry = 0.0f;
};

class AiFireArmsWeapon final : public AiFireArmsWeaponBase
{
    KV_AI_POOLED_CLASS(AiFireArmsWeapon, 20)
public:
    AiFireArmsWeapon(WeaponTemplate* t, world::IObject* object) : AiFireArmsWeaponBase(t, object) {}
    i32 getRounds() override;
    i32 getMagazineCount() override;
    std::vector<i32> getMagazines() override;
    Mat4 getAimTransform() override;
    Vec3 getAimPosition() override;
    bool canFire() override;
    f32 getHeat() override;
    bool setFirearmFlag(bool on) override;
    bool getFirearmFlag() override;
};

class AiFireArmsWeaponSnapshot final : public AiFireArmsWeaponBase
{
    KV_AI_POOLED_CLASS(AiFireArmsWeaponSnapshot, 20)
public:
    AiFireArmsWeaponSnapshot(WeaponTemplate* t, world::IObject* object);
    bool refresh() override;
    i32 getRounds() override { return i32(rounds); }
    i32 getMagazineCount() override { return i32(magazines.size()); }
    std::vector<i32> getMagazines() override { return magazines; }
    Mat4 getAimTransform() override { return aimTransform; }
    Vec3 getAimPosition() override { return aimPosition; }
    bool canFire() override { return canFireCopy; }
    f32 getHeat() override { return heat; }
    bool setFirearmFlag(bool) override { return false; }
    bool getFirearmFlag() override { return false; }

private:
    void copy();

    Vec3 aimPosition;
    Mat4 aimTransform = Mat4::identity();
    f32 rounds = 0.0f;
    std::vector<i32> magazines;
    bool canFireCopy = false;
    f32 heat = 0.0f;
};

// Weapons on a FireArmsBundle object.
class AiBundleWeaponBase : public AiWeapon
{
public:
    i32 getWeaponKind() const override { return 1; }
    void attach() override;
    f32 getReloadTime() override;
    Vec3 getLaunchOffset() override;
    bool isBundleObject(world::IObject* o) const override { return o == object; }
    bool getAutoReload() override { return autoReload; }
    bool canFire() override { return true; }
    bool usesHeat() override { return usesHeatCached; }

protected:
    AiBundleWeaponBase(WeaponTemplate* t, world::IObject* object) : AiWeapon(t, object) {}
    kv::game::KVFireArmsBundle* bundle() const;
    // The first FireArms or HandFireArms child; null without one.
    kv::game::KVFireArms* firstGun() const;
    void applyDeviation(f32 d) override;
    // The live heat: the first child's while heat is used, else 0.
    f32 liveHeat() const;

    bool autoReload = false;
    bool usesHeatCached = false;
};

class AiBundleWeapon final : public AiBundleWeaponBase
{
    KV_AI_POOLED_CLASS(AiBundleWeapon, 20)
public:
    AiBundleWeapon(WeaponTemplate* t, world::IObject* object) : AiBundleWeaponBase(t, object) {}
    i32 getRounds() override;
    i32 getMagazineCount() override;
    std::vector<i32> getMagazines() override;
    Mat4 getAimTransform() override;
    Vec3 getAimPosition() override;
    f32 getHeat() override { return liveHeat(); }
    bool setFirearmFlag(bool on) override;
    bool getFirearmFlag() override;
};

class AiBundleWeaponSnapshot final : public AiBundleWeaponBase
{
    KV_AI_POOLED_CLASS(AiBundleWeaponSnapshot, 20)
public:
    AiBundleWeaponSnapshot(WeaponTemplate* t, world::IObject* object);
    void attach() override;
    bool refresh() override;
    i32 getRounds() override { return i32(rounds); }
    i32 getMagazineCount() override { return i32(magazines.size()); }
    std::vector<i32> getMagazines() override { return magazines; }
    Mat4 getAimTransform() override { return aimTransform; }
    Vec3 getAimPosition() override { return aimPosition; }
    f32 getHeat() override { return heat; }
    bool setFirearmFlag(bool) override { return false; }
    bool getFirearmFlag() override { return false; }

private:
    // Rounds and, when there are any, up to numOfMag magazines; keepOnEmpty leaves the
    // magazines of the last copy when the weapon ran dry.
    void copyAmmo(bool keepOnEmpty);

    Vec3 aimPosition;
    Mat4 aimTransform = Mat4::identity();
    f32 rounds = 0.0f;
    std::vector<i32> magazines;
    f32 heat = 0.0f;
};

// Makes the AI weapon for a FireArms, HandFireArms or FireArmsBundle object (null, silently,
// for any other class; null, logged, when it cannot be allocated).
class AiWeaponFactory
{
public:
    static AiWeapon* create(WeaponTemplate* weaponTemplate, bool live, world::IObject* object);
};
} // namespace vesk::tyr3::ai
