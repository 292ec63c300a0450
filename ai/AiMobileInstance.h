// The mobile part of an AI unit: how its object moves (velocity and turn rate from its physics
// node), where it last stood on a free cell of its search map, how far it can be heard at its
// speed, where it will be after a while, and which portal cell it is in and whose cell that is.
// The own side's component reads everything live; another side's keeps a snapshot from its
// last update and extrapolates from it, weighted by how fresh that side's knowledge still is.
//
//   auto* mobile =
//   static_cast<AiMobileComponentBase*>(entry->getComponent(componentSlot(AiPlugInType::Mobile))); Vec3 seen;
//   mobile->predictPositionNow(seen);   // where this side takes the unit to be now
//
// Without a search-map manager no position counts as free: getLastValidPosition answers false.
#pragma once

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiFixedPool.h"
#include "foundation/MathTypes.h"
#include "world/PortalManager.h"

namespace vesk::tyr3::ai
{
class MobilePlugIn;

// Whether the search map of the vehicle holds the position's cell free; false without a
// search-map manager or for a vehicle it does not use.
bool isSearchMapCellFree(i32 vehicle, const Vec3& position);

class AiMobileInstance final : public AiPlugInInstance
{
    KV_AI_POOLED_CLASS(AiMobileInstance, 20)
public:
    AiMobileInstance(AiUnit* unit, MobilePlugIn* plugIn);
    // Leaves the portal manager.
    ~AiMobileInstance() override;

    AiPlugInType getType() const override { return AiPlugInType::Mobile; }
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // Listens to the object's portal crossings; the first valid position.
    void initialize() override;
    // Keeps the position while it stands on a free cell.
    void update() override;

    // The physics node's motion; zero while the object sits under a parent or has no node.
    Vec3 getVelocity();
    Vec3 getRotationVelocity();
    // The first sound radius at rest, the second at or above maxSpeed, between them in line.
    f32 getSoundRadius();
    // False, out untouched, before the unit stood on a free cell.
    bool getLastValidPosition(Vec3& out) const;
    // The AI unit of the portal the object is inside; null for none.
    AiUnit* getPortalOwnerUnit();
    i32 getPortalCell() const { return portalCell; }
    f32 getSoundSphereRadius2() const;
    f32 getHearingProbability2() const;
    f32 getHearingProbability1() const;
    bool isOnFreeCell(const Vec3& position) const;
    MobilePlugIn* getPlugIn() const { return plugIn; }

    // A portal event: entering stores the portal's object id as the cell, leaving -1.
    void onPortalEvent(world::PortalEvent* event);

private:
    class PortalListener final : public world::IPortalListener
    {
    public:
        explicit PortalListener(AiMobileInstance& owner) : owner(owner) {}
        void onPortalEvent(world::PortalEvent* event) override { owner.onPortalEvent(event); }

    private:
        AiMobileInstance& owner;
    };

    MobilePlugIn* plugIn; // not owned
    i32 portalCell = -1;
    PortalListener portalListener{*this};
    world::IObject* listenedObject = nullptr; // registered with the portal manager
    Vec3 lastValidPosition;
    bool hasValidPosition = false;
};

// The operations both mobile components answer.
class AiMobileComponentBase : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    AiMobileComponentBase* asMobileBase() final { return this; }

    i32 getType() const override { return componentSlot(AiPlugInType::Mobile); }
    virtual Vec3 getVelocity() = 0;
    virtual Vec3 getRotationVelocity() = 0;
    f32 getSpeed() { return getVelocity().length(); }
    virtual bool getLastValidPosition(Vec3& out) = 0;
    f32 getSoundRadius();
    // The Mobile plug-in's maxSpeed and vehicleNumber; 0 and -1 without it.
    virtual f32 getMaxSpeed() const;
    virtual i32 getVehicleNumber() const;
    // The Mobile plug-in's turnRadius; 0 without it.
    virtual f32 getTurnRadius() const;
    // The Mobile plug-in's avoidCollisionLookAhead and coverSearchRadius; 5 and 0 without it.
    virtual f32 getAvoidLookAhead() const;
    virtual f32 getCoverSearchRadius() const;
    virtual void predictPosition(f32 time, Vec3& out) = 0;
    virtual void predictPositionNow(Vec3& out) = 0;
    virtual AiHandle getPortalOwnerEntry() = 0;
    virtual i32 getPortalCell() = 0;

protected:
    AiMobileInstance* instance() const;
};

class AiMobileLiveComponent final : public AiMobileComponentBase
{
    KV_AI_POOLED_CLASS(AiMobileLiveComponent, 10)
public:
    using AiMobileComponentBase::AiMobileComponentBase;

    void update(f32) override {}
    Vec3 getVelocity() override;
    Vec3 getRotationVelocity() override;
    bool getLastValidPosition(Vec3& out) override;
    // The entry's position moved on by the velocity now over time - the AI clock.
    void predictPosition(f32 time, Vec3& out) override;
    void predictPositionNow(Vec3& out) override;
    AiHandle getPortalOwnerEntry() override;
    i32 getPortalCell() override;
};

class AiMobileComponent final : public AiMobileComponentBase
{
    KV_AI_POOLED_CLASS(AiMobileComponent, 10)
public:
    using AiMobileComponentBase::AiMobileComponentBase;

    // Copies motion, portal and last valid position from the instance, stamped with time.
    void update(f32 time) override;
    Vec3 getVelocity() override { return velocity; }
    Vec3 getRotationVelocity() override { return rotationVelocity; }
    bool getLastValidPosition(Vec3& out) override;
    // The entry's position moved on by the stored velocity over time - the snapshot time,
    // scaled by the entry's freshness at time: stale knowledge is not carried far.
    void predictPosition(f32 time, Vec3& out) override;
    void predictPositionNow(Vec3& out) override;
    AiHandle getPortalOwnerEntry() override { return portalOwnerEntry; }
    i32 getPortalCell() override { return portalCell; }
    f32 getSnapshotTime() const { return snapshotTime; }

private:
    Vec3 velocity;
    Vec3 rotationVelocity;
    Vec3 lastValidPosition{-1.0f, -1.0f, -1.0f};
    bool hasValidPosition = false;
    f32 snapshotTime = 0.0f;
    AiHandle portalOwnerEntry = NoAiHandle;
    i32 portalCell = -1;
};
} // namespace vesk::tyr3::ai
