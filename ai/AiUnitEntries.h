// The two kinds of side entry an AI unit keeps. The unit's own side holds an AiOwnSideEntry,
// which answers from the unit and always counts as fully known; every other side holds an
// AiOtherSideEntry, which remembers position, transform and side as last taken over and whose
// freshness falls from 1 to 0 over the template's degeneration time since it was last seen.
// Each entry owns the components its unit's instances made for it, by component place.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"

#include "AIInterfaces/AiMovementParts.h"

#include <array>

namespace vesk::tyr3::ai
{
// What both kinds share: the unit, the template's values and the component table.
class AiUnitEntryBase : public AiUnitEntry
{
public:
    ~AiUnitEntryBase() override;

    std::string getObjectTemplateName() const override;
    std::string getAITemplateName() const override;
    f32 getClearanceAlong(const Vec3& d) const override;
    f32 getHeightAboveSurface() const override;
    void getDirection(Vec3& out) const override;
    bool removeComponent(i32 n) override;
    bool addComponent(AiPlugInComponent* component) override;
    AiPlugInComponent* getComponent(i32 n) const override;
    u32 getComponentMask() const override { return componentMask; }
    u32 getInformationTypes() const override { return informationTypes; }
    // The view flags are the template's information-type bits (ITAir the aircraft flag,
    // ITSoldier the foot-soldier flag).
    u32 getViewFlags() const override { return informationTypes; }
    AiUnit* getUnit() const override { return unit; }
    world::IObject* getWorldObject() const override;
    // The unit's bounding circle; its Mobile instance's motion and settings (null without one).
    AiShapePart* getShapePart() override;
    AiMovementPart* getMovementPart() override;
    i32 getPose() const override;

    AiHandle getHandle() const;
    bool isPrimary() const override;
    // The primary's entry of side s; NoAiHandle without a primary.
    AiHandle getPrimaryEntry(i32 s) const override;
    AiHandle nextSecondaryEntry(i32& iterator, i32 s) const override;
    AiHandle firstSecondaryEntry(i32& iterator, i32 s) const override;
    i32 getPartIndex() const override;
    bool getSpawnFlag() const override;
    // Side s's entry of the vehicle carrying the spawner of the unit's vehicle; NoAiHandle
    // when there is none (other sides see it only while the spawn flag is set).
    AiHandle getSpawnerCarrierEntry(i32 s) const override;
    f32 getAllowedTimeDiff() const { return allowedTimeDiff; }
    // The template's temperature, and the one the side's strategic map last found for it.
    f32 getBasicTemperature() const override { return basicTemp; }
    f32 getTemperature() const { return currentTemp; }
    void setTemperature(f32 value) { currentTemp = value; }
    f32 getLastUpdateTime() const { return lastUpdateTime; }

protected:
    AiUnitEntryBase(AiUnit* unit, u32 informationTypes, f32 basicTemp, f32 allowedTimeDiff);
    // Every filed component updated with the time, in place order.
    void updateComponents(f32 time);

    u32 informationTypes;
    f32 allowedTimeDiff;
    u32 componentMask = 64;
    f32 basicTemp;
    f32 currentTemp;
    AiUnit* unit;
    std::array<AiPlugInComponent*, ComponentCount> components{};
    f32 lastUpdateTime = -1.0f;

private:
    class UnitShape final : public AiShapePart
    {
    public:
        explicit UnitShape(AiUnitEntryBase& entry) : entry(entry) {}
        Vec3 getLocalOffset() override { return {}; }
        f32 getRadius() override;
        f32 getOutline(std::vector<Vec2>& out) override;
        void getLocalBox(Vec3& min, Vec3& max) override;

    private:
        AiUnitEntryBase& entry;
    };
    class UnitMovement final : public AiMovementPart
    {
    public:
        explicit UnitMovement(AiUnitEntryBase& entry) : entry(entry) {}
        Vec3 getVelocity() override;
        f32 getSpeed() override { return getVelocity().length(); }
        f32 getCommandedSpeed() override { return 0.0f; }
        bool acceptsPosition(const Vec3& position) override;
        u32 getMovementFlags() override { return 0; }
        i32 getSearchMap() override;
        f32 getMovementValue() override { return getMaxSpeed(); }
        f32 getMaxSpeed() override;
        f32 getTurnRadius() override;
        bool getLastValidPosition(Vec3& out) override;
        Vec3 getRotationVelocity() override;

    private:
        AiUnitEntryBase& entry;
    };
    UnitShape shapePart{*this};
    UnitMovement movementPart{*this};
};

class AiOwnSideEntry final : public AiUnitEntryBase
{
    KV_AI_POOLED_CLASS(AiOwnSideEntry, 30)
public:
    AiOwnSideEntry(AiUnit* unit, u32 informationTypes, f32 basicTemp, f32 time, f32 allowedTimeDiff);

    i32 getKind() const override { return 0; }
    void sense(f32 time, f32) override { update(time); }
    // A full update at most once per allowedTimeDiff.
    void update(f32 time) override;
    f32 getFreshness() override { return 1.0f; }
    f32 getFreshnessAt(f32) const override { return 1.0f; }
    Vec3 getPosition() const override;
    Mat4 getTransform() const override;
    i32 getSide() const override;
};

class AiOtherSideEntry final : public AiUnitEntryBase
{
    KV_AI_POOLED_CLASS(AiOtherSideEntry, 30)
public:
    AiOtherSideEntry(AiUnit* unit, u32 informationTypes, f32 time, f32 degeneration, f32 basicTemp,
                     f32 allowedTimeDiff, i32 observerSide);

    i32 getKind() const override { return 1; }
    // A sighting weaker than the current freshness changes nothing.
    void sense(f32 time, f32 strength) override;
    void update(f32 time) override;
    f32 getFreshness() override;
    // 1 - sigmoid((t - lastSeen) / degeneration); 0 for a degeneration of 0.
    f32 getFreshnessAt(f32 t) const override;
    Vec3 getPosition() const override { return knownPosition; }
    Mat4 getTransform() const override { return knownTransform; }
    i32 getSide() const override { return knownSide; }
    AiHandle getSpawnerCarrierEntry(i32 s) const override;
    f32 getLastSeenTime() const { return lastSeenTime; }
    i32 getObserverSide() const { return observerSide; }

private:
    f32 lastSeenTime;
    f32 degeneration;
    Vec3 knownPosition;
    Mat4 knownTransform = Mat4::identity();
    i32 knownSide;
    i32 observerSide;
};

// Least of the height above ground and above water at p.
f32 heightAboveSurfaceAt(const Vec3& p);
// Least height above surface sampled along p .. p + d in steps of stepFraction x d (the first
// step's point is not sampled).
f32 clearanceAlong(const Vec3& p, const Vec3& d, f32 stepFraction = 0.1f);
} // namespace vesk::tyr3::ai
