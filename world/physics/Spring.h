// world::Spring, a vehicle's wheel suspension, and its physics node. The Spring object
// sits below the vehicle body and usually carries the wheel; its node measures each step
// how far the collision response pushed the wheel from its rest place below the body,
// pushes the body back there with a damped spring force and puts the wheel back. The
// object switches the ground effects of the material the wheel touches (its EffectBundle
// children), grips only while the vehicle is occupied when its template says so, and
// keeps a quarter of its strength once destroyed. Each update reports the wheel's place and
// ground contact to the skid marks.
#pragma once

#include "world/Bundle.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::world
{
class SpringTemplate;

// The materials an effect part works on, answered by the templates of effect bundles.
class IEffectMaterials : public IBase
{
public:
    static constexpr u32 IID = 50218;
    virtual bool worksOnMaterial(i32 material) = 0;

protected:
    ~IEffectMaterials() override = default;
};

class Spring final : public Bundle
{
public:
    explicit Spring(SpringTemplate* objectTemplate);

    // Fixes the rest place of the wheel and switches the effects off.
    void init() override;
    // The material effects of the frame.
    void update(float dt, u32 mode) override;
    // Remembers the material touched, then the simple object's handling.
    bool handleCollision(IObject* other, const Vec3* speed, const Vec3* normal, const Vec3* relativePosition,
                         i32 ownMaterial, i32 otherMaterial) override;
    void handleMessage(u32 message, u32 argument) override;
    void createNetworkable() override;

    bool isOccupied() const { return occupied; }
    i32 getCurrentMaterial() const { return currentMaterial; }
    i32 getPreviousMaterial() const { return previousMaterial; }

protected:
    ~Spring() override;

private:
    // The wheel's step for the skid marks.
    void reportToSkidMarks(float dt);

    bool materialChanged = false;
    // A collision since the last update: the wheel is on the ground.
    bool groundContact = false;
    bool occupied = false;
    i32 currentMaterial = -1;
    i32 previousMaterial = -1;
};

static_assert(sizeof(Spring) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world::physics
{
class SpringPhysicsNode final : public PhysicsNode
{
public:
    // What queryInterface answers with the node itself.
    static constexpr u32 NodeIID = 50217;

    static SpringPhysicsNode* create(SpringTemplate* springTemplate);
    // The spring node of a node, or null.
    static SpringPhysicsNode* of(IPhysicsNode* node);

    IBase* queryInterface(u32 iid) override;
    // The suspension step.
    void update(float dt) override;

    void setAttachPoint(const Vec3& p) { attachPoint = p; }
    const Vec3& getAttachPoint() const { return attachPoint; }
    const Vec3& getPreviousDisplacement() const { return previousDisplacement; }
    // A client's copy takes the displacement its server measured.
    void setPreviousDisplacement(const Vec3& d) { previousDisplacement = d; }
    float getStrength() const { return strength; }
    float getDamping() const { return damping; }
    // Destruction weakens the suspension.
    void weaken(float factor)
    {
        strength *= factor;
        damping *= factor;
    }
    // The last engine load of the wheel, written by the wheel's friction.
    float engineLoadSample = 0.0f;

private:
    explicit SpringPhysicsNode(SpringTemplate* t);
    ~SpringPhysicsNode() override = default;

    SpringTemplate* springTemplate;
    Vec3 attachPoint;
    Vec3 previousDisplacement;
    float damping;
    float strength;
};
} // namespace vesk::tyr3::world::physics
