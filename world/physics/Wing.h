// world::Wing, one lifting surface of an aircraft, and its physics node. The wing turns
// about its x axis like a flap under the player's pitch input (or its own regulator);
// each step the node works out the lift of the surface from the air's speed and angle
// over it and pushes the aircraft body at the wing. Under water the surface works ten
// times as hard; lift fades to nothing at the air-density height. Damage to the aircraft
// keeps the lift of each wing by where it sits.
#pragma once

#include "world/RotationalBundle.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::world
{
class WingTemplate;

class Wing final : public RotationalBundle
{
public:
    explicit Wing(WingTemplate* objectTemplate);

    // Flap rotation and the aerodynamic pose handed to the node.
    void update(float dt, u32 mode) override;
    // Damage reactions only; nothing reaches the children.
    void handleMessage(u32 message, u32 argument) override;

    // The lift this wing would give for the air velocity if pitched by pitch degrees
    // about its x axis from its placement.
    float liftAtPitch(const Vec3& velocity, float pitch, float coefficient);

    float getRegulatorInput() const { return regulatorInput; }
    void setRegulatorInput(float input) { regulatorInput = input; }
    float getCurrentWingLift() const { return currentWingLift; }
    float getCurrentFlapLift() const { return currentFlapLift; }
    WingTemplate* getWingTemplate() const { return wingTemplate; }

protected:
    ~Wing() override = default;

private:
    WingTemplate* wingTemplate;
    float regulatorInput = 0.0f;
    float currentWingLift;
    float currentFlapLift;
};

static_assert(sizeof(Wing) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
class WingPhysicsNode final : public PhysicsNode
{
public:
    static constexpr u32 NodeIID = 50214;

    static WingPhysicsNode* create(WingTemplate* wingTemplate);
    static WingPhysicsNode* of(IPhysicsNode* node);
    // The lift of air velocity v over a surface with up axis n and lift coefficient k:
    // negative when the air comes from below the surface.
    static float computeLift(const Vec3& v, const Vec3& n, float k);

    IBase* queryInterface(u32 iid) override;
    // The aerodynamic step.
    void update(float dt) override;

    void setWing(Wing* w) { wing = w; }

    // The wing's world rotation at its aerodynamic pitch (position row zero).
    Mat4 wingTransform = Mat4::identity();

private:
    explicit WingPhysicsNode(WingTemplate* t) : wingTemplate(t) {}
    ~WingPhysicsNode() override = default;

    WingTemplate* wingTemplate;
    Wing* wing = nullptr;
};
} // namespace vesk::tyr3::world::physics
