// The physical part of an AI unit: how big its object is (the box of its geometry, radius,
// corners, a row of sample points along its long side), how damaged, what it is made of,
// whether its physics moves or stands on the ground; the bot action plans freeze and wake its
// physics through it. Per side entry it makes a physical component: live for the unit's own
// side, a snapshot of condition, damage and ground for the other sides.
//
//   auto* p = static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical));
//   std::vector<Vec2> points;
//   f32 spacing = p->getSamplePoints(points);   // along the long side, in the object's frame
//   p->freezeForSide(unit->getSide());           // the node stops being simulated
//
// An object without geometry has an empty box at its origin; one without armour 0 hit points
// and, as nothing can damage it, a whole hit point fraction.
#pragma once

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "foundation/BoundingVolumes.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::world
{
class IArmor;
class IPhysicsNode;
}

namespace vesk::tyr3::ai
{
class PhysicalPlugIn;

// The physics node of the unit's object; null without one.
world::IPhysicsNode* unitPhysicsNode(const AiUnit* unit);
// The component's condition: 0.5 + 0.5 x the sigmoid of its hit-point fraction (a side
// component's stored value).
f32 physicalCondition(AiPhysicalComponentBase* physical);

class AiPhysicalInstance final : public AiPlugInInstance
{
    KV_AI_POOLED_CLASS(AiPhysicalInstance, 20)
public:
    AiPhysicalInstance(AiUnit* unit, PhysicalPlugIn* plugIn) : AiPlugInInstance(unit), plugIn(plugIn) {}
    // Wakes a node left at rest or frozen.
    ~AiPhysicalInstance() override;

    AiPlugInType getType() const override { return AiPlugInType::Physical; }
    // Live for the own side, a snapshot otherwise.
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // The plug-in learns armour, mass, volume and radius from the first unit.
    void initialize() override;

    // Only the unit's own side; false without a physics node.
    bool freezeForSide(i32 side);
    bool wakeForSide(i32 side);
    bool isPhysicsAwake();
    f32 getHitPoints();
    // Hit points over the plug-in's armour value; 0 for an armour value of 0.
    f32 getHitPointFraction();
    // The geometry's box in its own frame, radii up to date.
    BoundingBox getBoundingBox();
    Vec3 getCenter();
    // The box's radius around its centre.
    f32 getBoundingRadius();
    // The box's corners placed by the object's transform.
    std::unique_ptr<BoxCorners> createWorldCorners();
    // Appends horizontal points (x, z of the object's frame) and answers their spacing.
    f32 getSamplePoints(std::vector<Vec2>& points);
    // Moving physics asks its contacts (out: the contact point); at rest, a unit without a
    // Mobile part stands, one with it stands unless its search map holds the position free.
    bool isOnGround(Vec3& out);
    i32 getMaterial();
    PhysicalPlugIn* getPlugIn() const { return plugIn; }

private:
    world::IArmor* armour() const;

    PhysicalPlugIn* plugIn; // not owned
};

// The operations both physical components answer.
class AiPhysicalSideComponent : public AiPhysicalComponentBase
{
public:
    using AiPhysicalComponentBase::AiPhysicalComponentBase;

    f32 getArmourValue() const;
    f32 getCondition() const { return condition; }
    std::unique_ptr<BoxCorners> createWorldCorners();
    BoundingBox getBoundingBox() override;
    f32 getTemplateBoundingRadius() const;
    Vec3 getCenter() override;
    f32 getBoundingRadius() override;
    f32 getSamplePoints(std::vector<Vec2>& points);
    f32 getScale() const { return 1.0f; }
    CombatStrengthType getStrType() const override;
    f32 getVolume() const;
    f32 getMass() const override;
    virtual bool getGroundPoint(Vec3& out) = 0;
    bool hasGroundContact() override
    {
        Vec3 point;
        return getGroundPoint(point);
    }
    i32 getMaterial();

protected:
    // The instance of the entry's unit; null when it has none.
    AiPhysicalInstance* instance() const;
    PhysicalPlugIn* plugIn() const;

    f32 condition = 0.0f;
};

// The unit's own side: asks the instance each time; the condition follows each update.
class AiPhysicalLiveComponent final : public AiPhysicalSideComponent
{
    KV_AI_POOLED_CLASS(AiPhysicalLiveComponent, 20)
public:
    explicit AiPhysicalLiveComponent(AiUnitEntry* entry);

    void update(f32 time) override;
    f32 getHitPointFraction() override;
    bool getGroundPoint(Vec3& out) override;
};

// Another side: damage, condition and ground as they were at the last update.
class AiPhysicalComponent final : public AiPhysicalSideComponent
{
    KV_AI_POOLED_CLASS(AiPhysicalComponent, 20)
public:
    explicit AiPhysicalComponent(AiUnitEntry* entry);

    void update(f32 time) override;
    f32 getHitPointFraction() override { return hitPointFraction; }
    bool getGroundPoint(Vec3& out) override;

private:
    f32 hitPointFraction = 0.0f;
    bool onGround = false;
    Vec3 groundPoint;
};
} // namespace vesk::tyr3::ai
