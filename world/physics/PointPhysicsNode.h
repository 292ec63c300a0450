// The point physics node: moves objects treated as points (projectiles, grenades,
// particles) with a translation-only state, a sphere drag on the owner's radius and four
// sub-steps per physics step. Rotation, torque and friction do not exist for it; its
// collisions are reported by the point response component.
//
//   node->setVelocity(muzzleVelocity);
//   node->update(1.0f / 30.0f);
#pragma once

#include "world/InertPhysicsNode.h"

namespace vesk::tyr3::world::physics
{
class PointPhysicsNode final : public InertPhysicsNode
{
public:
    // A record from the point-node pool; null ("mem err") without one.
    static PointPhysicsNode* create();

    u32 addRef() override { return ++refCount; }
    u32 release() override;

    // Passed to the owner without a check.
    IPhysicsNode* getParentNode() override { return nullptr; }

    const Vec3& getVelocity() override { return velocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void addVelocity(const Vec3& v) override { velocity += v; }
    void setForce(const Vec3& f) override { force = f; }
    void setFrictionForce(const Vec3& f) override { frictionForce = f; }
    void addImpulse(const Vec3&, const Vec3& impulse) override { velocity += impulse; }
    void addRelativeImpulse(const Vec3&, const Vec3& impulse) override { velocity += impulse; }
    void addForce(const Vec3&, const Vec3& f) override { force += f; }
    void addRelativeForce(const Vec3&, const Vec3& f) override { force += f; }
    void getPointVelocity(Vec3& out, const Vec3&) override { out = velocity; }
    const Vec3& getForce() override { return force; }
    const Vec3& getFrictionForce() override { return frictionForce; }

    void update(float dt) override;
    void setDrag(float d) override { drag = d; }
    float getDrag() override { return drag; }
    void setMass(float m) override { mass = m; }
    float getMass() override { return mass; }
    void setGravityModifier(float m) override { gravityModifier = m; }
    void setDisabled(bool d) override { disabled = d; }
    bool isDisabled() override { return disabled; }
    void setSubmergedDepth(float d) override { submergedDepth = d; }
    float getSubmergedDepth() override { return submergedDepth; }
    void resetState() override
    {
        velocity = Vec3();
        force = Vec3();
    }

    bool isAtRest() override { return restCounter <= 0; }
    void putToRest() override { restCounter = 0; }
    void wakeUp() override { restCounter = 100; }
    void setRestCounter(i32 c) override { restCounter = c; }
    i32 getRestCounter() override { return restCounter; }
    bool isManaged() override { return true; }
    bool isPointNode() override { return true; }

private:
    PointPhysicsNode() = default;

    u32 refCount = 1;
    Vec3 velocity;
    Vec3 force;
    Vec3 frictionForce;
    float drag = 0.0f;
    float mass = 1.0f;
    float gravityModifier = 1.0f;
    float submergedDepth = 0.0f;
    bool disabled = false;
    i32 restCounter = 100;
};
} // namespace vesk::tyr3::world::physics
