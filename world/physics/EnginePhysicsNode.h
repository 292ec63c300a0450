// The physics node of an Engine part: the engine's state (level, load, gear, gear-change
// timer, steering share) that the Engine object sets every frame, and its mechanics. In
// the physics step a thrust engine (propeller, jet, ship screw) pushes the vehicle in the
// medium it works in; wheeled vehicles ask it for the drive of each wheel through
// IEngineDrive, and the friction of driven wheels loads it.
//
//   auto* e = EnginePhysicsNode::create(engineTemplate);
//   e->engineLevel = 0.8f;
//   float drive = e->getEffectiveInput(wheelX) * e->getGearFactor();
#pragma once

#include "world/physics/EngineDrive.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::world
{
class EngineTemplate;
struct EngineSettings;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
class EnginePhysicsNode final : public PhysicsNode
{
public:
    // A record of the node pool bound to the template; null ("mem err") without room.
    static EnginePhysicsNode* create(EngineTemplate* engineTemplate);

    // 50216: the drive view; the rest as the basic node.
    IBase* queryInterface(u32 iid) override;
    // The engine step: rest with the vehicle, thrust, propeller spin.
    void update(float dt) override;

    // Null unless the template answers the engine interface.
    void setEngineTemplate(EngineTemplate* t);
    EngineTemplate* getEngineTemplate() const { return engineTemplate; }
    // 3.5 x differential / gear ratio at the current gear.
    float getGearFactor();
    // The level a wheel at this side gets (tank engines split it by the steering).
    float getEffectiveInput(float side);
    // Folds a sample of the force along the axis into the load; answers the sample.
    float addLoadSample(const Vec3& force, const Vec3& axis);

    // Written and read by the Engine object.
    float engineLevel = 0.0f;
    float load = 0.0f;
    float previousLoad = 0.0f;
    float loadSampleCount = 0.0f;
    float steeringShare = 0.0f;
    bool reversing = false;
    float gearChangeTimer = 1.0f;
    i32 currentGear = 1;

private:
    EnginePhysicsNode() = default;
    ~EnginePhysicsNode() override = default;

    i32 engineBits() const;
    void thrust();
    void spinPropeller();

    class Drive final : public IEngineDrive
    {
    public:
        explicit Drive(EnginePhysicsNode& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        float getEffectiveInput(float side) override { return owner.getEffectiveInput(side); }
        float getGearFactor() override { return owner.getGearFactor(); }
        bool isReversing() override { return owner.reversing; }
        float getGearChangeTimer() override { return owner.gearChangeTimer; }
        float addLoadSample(const Vec3& impulse, const Vec3& forward) override
        {
            return owner.addLoadSample(impulse, forward);
        }
        float getRevolutions() override { return owner.engineLevel; }
        i32 getGear() override { return owner.currentGear; }

    private:
        EnginePhysicsNode& owner;
    };

    EngineTemplate* engineTemplate = nullptr;
    Drive drive{*this};
};

// The engine node of o, or null.
EnginePhysicsNode* engineNodeOf(IObject* o);
} // namespace vesk::tyr3::world::physics
