// The physics system (singleton "BasicPhysicsSystem"): the world-wide gravity, wind and
// the height at which air density reaches zero, read by the node step, the contact
// response and the vehicle parts.
//
//   IPhysicsSystem* s = physicsSystem();   // null until the registry made it
//   float g = s ? s->getGravity() : DefaultGravity;
#pragma once

#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::world::physics
{
inline constexpr float DefaultGravity = -14.73f;
inline constexpr float DefaultAirDensityZeroAtHeight = 1000.0f;

class PhysicsSystem final : public RefCounted<IPhysicsSystem>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IPhysicsSystem::IID ? this : nullptr;
    }
    void beginStep(float) override {}
    void setGravity(float g) override { gravity = g; }
    float getGravity() override { return gravity; }
    void setWind(Vec3 w) override { wind = w; }
    Vec3& getWind(Vec3& out) override { return out = wind; }
    void setAirDensityZeroAtHeight(float h) override { airDensityZeroAtHeight = h; }
    float getAirDensityZeroAtHeight() override { return airDensityZeroAtHeight; }
    std::string& listProperties(std::string& out) override;

private:
    float gravity = DefaultGravity;
    Vec3 wind;
    float airDensityZeroAtHeight = DefaultAirDensityZeroAtHeight;
};

// The process-wide singletons (null until the class registry made them).
IPhysicsSystem* physicsSystem();
IPhysicsNodeManager* physicsNodeManager();
IResponsePhysicsManager* responsePhysicsManager();
// Gravity and wind of the system, the defaults without one.
float physicsGravity();
Vec3 physicsWind();
} // namespace vesk::tyr3::world::physics
