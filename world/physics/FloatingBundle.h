// world::FloatingBundle, one float of a boat's hull, and its physics node. Each step the
// node measures how deep the float is below the level's water surface and pushes the
// hull up at the float, damping the hull's vertical motion by its footprint. The float's
// second axis can work as a dive control that trades its lift between its two settings;
// when the hull is critically damaged (message 19) the float starts sinking, faster on
// the hull's +x/+z side, so the vessel tilts as it goes down.
#pragma once

#include "world/RotationalBundle.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::world
{
class FloatingBundleTemplate;

class FloatingBundle final : public RotationalBundle
{
public:
    explicit FloatingBundle(FloatingBundleTemplate* objectTemplate);

    // The dive control.
    void update(float dt, u32 mode) override;
    // Damage reactions only; nothing reaches the children.
    void handleMessage(u32 message, u32 argument) override;

    float getDiveOffset() const { return diveOffset; }

protected:
    ~FloatingBundle() override = default;

private:
    FloatingBundleTemplate* floatTemplate;
    float diveOffset = 0.0f;
};

static_assert(sizeof(FloatingBundle) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
class FloatingPhysicsNode final : public PhysicsNode
{
public:
    static constexpr u32 NodeIID = 50219;

    static FloatingPhysicsNode* create(FloatingBundleTemplate* floatTemplate);
    static FloatingPhysicsNode* of(IPhysicsNode* node);

    IBase* queryInterface(u32 iid) override;
    // The buoyancy step.
    void update(float dt) override;

    float diveOffset = 0.0f;
    float floatMaxLift = 10.0f;
    float floatMinLift = 10.0f;
    // Metres added to the float's depth so far, and per step while sinking.
    float sinkDepth = 0.0f;
    float sinkingSpeed = 0.0f;

private:
    explicit FloatingPhysicsNode(FloatingBundleTemplate* t) : floatingTemplate(t) {}
    ~FloatingPhysicsNode() override = default;

    FloatingBundleTemplate* floatingTemplate;
};
} // namespace vesk::tyr3::world::physics
