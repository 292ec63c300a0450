// The response component of mobile objects ("vesk.tyr3.world.ResponsePhysics.Basic"):
// tests its object's collision-mesh vertices against other objects' faces and against
// the terrain, merges the frame's contacts, then once per frame moves and pushes the
// physics node out of what it hit and applies friction, rolling resistance and wheel
// grip. The manager calls, per frame: the tests, applyResponse, frictionUpdate.
//
//   r->addContact(point, velocity, normal, depth, ownMaterial, otherMaterial, 1);
//   r->applyResponse(node);
//   r->frictionUpdate(node, 0.45f, 0.9f, 0.45f, 2.0f, 0, 0);
#pragma once

#include "world/physics/ResponseComponent.h"

namespace vesk::tyr3::world::physics
{
// Statistic of the collision tests: vertices tested (read and cleared by the overlay).
u32& collisionVertexCounter();

class ResponsePhysics final : public ResponseComponent
{
public:
    static constexpr u8 StickingBit = 0x80;

    // A record from the response pool; null ("mem err") without one.
    static ResponsePhysics* create();
    u32 release() override;

    void resetContacts() override;
    void addContact(const Vec3& point, const Vec3& velocity, const Vec3& normal, float depth, u32 materialA,
                    u32 materialB, i32 flag) override;
    void applyResponse(IPhysicsNode* node) override;
    void frictionUpdate(IPhysicsNode* node, float a, float b, float c, float d, float e, float f) override;
    void collisionTestVsTerrain(float stepTime) override;
    void setCheckedFrame(u32 frame) override { checkedFrame = frame; }
    u32 getCheckedFrame() override { return checkedFrame; }
    void collisionTest(IObject* vertexObject, IObject* faceObject, float stepTime, float weight) override;
    u32 getResponseType() override { return ResponseType::Basic; }
    bool getTerrainContact(Vec3& point) override
    {
        point = terrainContact;
        return terrainTouched;
    }
    u8 getGripFlags() override { return gripFlags; }
    void setGripFlags(u8 flags) override { gripFlags = flags; }
    void setDriveVelocity(const Vec3& v) override { driveVelocity = v; }
    const Vec3& getDriveVelocity() override { return driveVelocity; }
    const Vec3& getPositionCorrection() override { return positionCorrection; }

    // Turns the owner's geometry about its axle by the distance rolled (wheels only).
    void rollWheel(float speed);

    // What the tests accumulated (for inspection).
    const Vec3& getVelocityCorrection() const { return velocityCorrection; }
    const Vec3& getMeanNormal() const { return meanNormal; }
    // The owner's collision handling may rewrite the stored contact normal of the step.
    void setMeanNormal(const Vec3& n) { meanNormal = n; }
    float getContactCount() const { return contactCount; }
    u8 getContactFlags() const { return contactFlags; }
    float getFriction() const { return friction; }
    float getWheelAngle() const { return wheelAngle; }

    // x unchanged when 0 → v; same sign keeps the larger magnitude; else the sum.
    static float mergeCorrection(float x, float v);

private:
    ResponsePhysics() = default;

    Vec3 positionCorrection;
    Vec3 rootCorrection;
    Vec3 velocityCorrection;
    Vec3 driveVelocity;
    Vec3 meanNormal;
    Vec3 meanVelocity;
    Vec3 meanPoint;
    float contactCount = 0.0f;
    float friction = 1.0f;
    float elasticity = 0.0f;
    float resistance = 0.0f;
    u8 contactFlags = 0;
    u8 gripFlags = 0;
    u32 checkedFrame = 0;
    float wheelAngle = 0.0f;
    Vec3 terrainContact;
    bool terrainTouched = false;
};
} // namespace vesk::tyr3::world::physics
