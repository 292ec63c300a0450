/*
 * Finds what a point object struck during its last step and reports it once. The object and
 * terrain tests each trace the path that ends at the point's current position and compete through
 * pendingMeasure, the squared distance from that end back to the hit: the larger value is the
 * earlier contact and wins. applyResponse then hands the winner to the owner and clears it, so the
 * tests must run before it. Water counts as a surface of its own, and its depth is passed to the
 * physics node for the drag of the next update.
 */
#include "world/physics/PointResponsePhysics.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/ResponsePhysics.h"

namespace vesk::tyr3::world::physics
{
PointResponsePhysics* PointResponsePhysics::create()
{
    void* memory = allocatePhysicsRecord(PhysicsPool::PointResponses, u32(sizeof(PointResponsePhysics)));
    return memory ? new (memory) PointResponsePhysics : nullptr;
}

u32 PointResponsePhysics::release()
{
    const u32 count = --refCount;
    if (count != 0) return count;
    // Memory from the pool is not freed with delete: the object is destroyed in place, then its
    // record returned.
    this->~PointResponsePhysics();
    freePhysicsRecord(PhysicsPool::PointResponses, this);
    return 0;
}

void PointResponsePhysics::setNextToCheck(IResponsePhysics*)
{
    KV_LOG_ERROR << "PointResponsePhysics shouldn't use setNextToCheck";
}

void PointResponsePhysics::resetNextToCheck()
{
    KV_LOG_ERROR << "PointResponsePhysics shouldn't use resetNextToCheck";
}

geom::ICollisionMeshData* PointResponsePhysics::getCollisionMesh(i32)
{
    // A null result is cached too, so an owner without a suitable geometry is not asked again
    // until the flag is set.
    if (meshCacheInvalid)
    {
        cachedMesh = queryInterfaceAs<geom::ICollisionMeshData>(
            owner ? owner->getComponent(ComponentId::Geometry, geom::IGeometry::IID) : nullptr);
        meshCacheInvalid = false;
    }
    return cachedMesh;
}

geom::ICollisionMesh* PointResponsePhysics::getCollisionGeometry(i32)
{
    if (geometryCacheInvalid)
    {
        cachedGeometry = queryInterfaceAs<geom::ICollisionMesh>(
            owner ? owner->getComponent(ComponentId::Geometry, geom::IGeometry::IID) : nullptr);
        geometryCacheInvalid = false;
    }
    return cachedGeometry;
}

// Overwrites the pending hit without comparing; callers must first check that the new distance
// exceeds pendingMeasure. The idle value of -1 lets even a hit at distance 0 pass that check.
void PointResponsePhysics::recordHit(IObject* other, const Vec3& hit, const Vec3& position,
                                     const Vec3& velocity, const Vec3& normal, u32 material)
{
    pendingMeasure = (hit - position).lengthSquared();
    otherObject = other;
    hitPoint = hit;
    testPosition = position;
    relativeVelocity = velocity;
    hitNormal = normal;
    ownMaterial = 0;
    otherMaterial = material;
}

namespace
{
// A projectile never hits the vehicle (or the soldier) its firer controls.
bool hitsFirersOwnVehicle(IObject* point, IObject* other)
{
    if (objectClassId(point) != PhysicsClassId::Projectile) return false;
    auto* fired = dynamic_cast<SimpleObject*>(point);
    IPlayerManager* players = playerManager();
    IPlayer* firer = fired && players ? players->getPlayer(fired->getFiringPlayerId()) : nullptr;
    IObject* controlled = firer ? firer->getVehicle() : nullptr;
    // Comparing root parents covers every part of the controlled object, not just the one the
    // player is attached to.
    return controlled && controlled->getRootParent() == other->getRootParent();
}
} // namespace

void PointResponsePhysics::collisionTest(IObject* a, IObject* b, float stepTime, float)
{
    if (!a || !b) return;
    IPhysicsNode* nodeA = physicsNodeOf(a);
    if (!nodeA) KV_LOG_ERROR << "No physicsNodeComp!";
    IResponsePhysics* responseB = responseOf(b);
    geom::ICollisionMesh* faces = responseB ? responseB->getCollisionGeometry(1) : nullptr;
    if (!faces) return;
    // Movement is taken from the root's node, because the tested part may be a child carried along
    // by its root.
    IPhysicsNode* nodeB = physicsNodeOf(b->getRootParent());
    if (!nodeA || !responseOf(a) || !nodeB || !physicsNodeOf(b) || !responseB)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    const Vec3 vA = nodeA->getVelocity();
    const Vec3 relMove = (vA - nodeB->getVelocity()) * stepTime;
    const Vec3 position = *a->getAbsolutePosition();
    // The path is rebuilt backwards in the other object's frame: at speeds 30 and 10 along one
    // axis and a step of 0.1, the start lies 2 units behind the point. This way a moving target
    // can be tested at its present matrix.
    const Vec3 start = *a->getRootParent()->getAbsolutePosition() - relMove;
    Vec3 normal, hit;
    float facing = 0.0f, depth = 0.0f;
    u32 material = 1; // any value but 0: faces of material 90 are reported too
    collisionVertexCounter() += 1;
    if (!faces->intersectSegment(false, *b->getAbsoluteMatrix(), start, position - start, normal, hit, facing,
                                 depth, &material))
        return;
    if (hitsFirersOwnVehicle(a, b)) return;
    const float s = (hit - position).lengthSquared();
    // Pass-through faces are dropped here, after the intersection has reported their material. An
    // equal distance keeps the earlier recorded hit.
    if (s <= pendingMeasure || material == PassThroughMaterial) return;
    Vec3 vB;
    // The reported velocity is relative to the struck spot, which can differ from the root
    // velocity used for the path.
    nodeB->getPointVelocity(vB, hit);
    recordHit(b, hit, position, vA - vB, normal, material);
}

void PointResponsePhysics::collisionTestVsTerrain(float stepTime)
{
    if ((collisionGroups & 1u) || !owner) return;
    const Vec3 pos = *owner->getAbsolutePosition();
    IPhysicsNode* node = physicsNodeOf(owner);
    if (!node) return;
    // Clears the depth of the previous test, so drag counts as submerged only if a water hit is
    // recorded below.
    node->setSubmergedDepth(0.0f);
    geom::ITerrain& ground = geom::currentTerrainInterface();
    const float waterLevel = ground.getWaterLevel(pos.x, pos.z);
    const Vec3 v = node->getVelocity();
    const Vec3 displacement = v * stepTime;
    const Vec3 start = pos - displacement;

    if (auto* intersect = queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain()))
    {
        Vec3 normal, hit;
        float facing = 0.0f, depth = 0.0f;
        if (intersect->intersectSegment(false, Mat4::identity(), start, displacement, normal, hit, facing,
                                        depth, nullptr))
        {
            if ((hit - pos).lengthSquared() > pendingMeasure)
                recordHit(nullptr, hit, pos, v, normal, ground.getMaterial(hit.x, hit.z));
            // Ground above the water level was reached before any water, so the surface test is
            // skipped. A hit on the bed falls through, since the surface was crossed earlier and
            // can replace it.
            if (hit.y > waterLevel) return;
        }
    }
    // Only a downward crossing counts; the last condition keeps the division below from having a
    // zero divisor when both ends lie at water level.
    if (pos.y <= waterLevel && start.y >= waterLevel && pos.y != start.y)
    {
        // Fraction of the path covered at the surface: from y = 3 to y = -1 with water at 0, k = 1
        // - (-1 / -4) = 0.75, and 3 + 0.75 * -4 = 0.
        const float k = 1.0f - (pos.y - waterLevel) / (pos.y - start.y);
        const Vec3 crossing = start + displacement * k;
        if ((crossing - pos).lengthSquared() > pendingMeasure)
        {
            node->setSubmergedDepth(waterLevel - pos.y);
            recordHit(nullptr, crossing, pos, v, Vec3(0.0f, 1.0f, 0.0f), WaterMaterial);
        }
    }
}

void PointResponsePhysics::applyResponse(IPhysicsNode*)
{
    if (pendingMeasure < 0.0f) return;
    // Cleared before the callback, so a nested call finds nothing pending and the next step's
    // tests start afresh.
    pendingMeasure = -1.0f;
    if (!owner) return;
    // The contact is passed as an offset from the tested position, not as a world position.
    const Vec3 at = hitPoint - testPosition;
    owner->handleCollision(otherObject, &relativeVelocity, &hitNormal, &at, i32(ownMaterial),
                           i32(otherMaterial));
}
} // namespace vesk::tyr3::world::physics
