// The tests of ResponsePhysics: its object's collision-mesh vertices against another
// object's faces, soldiers against soldiers, and the vertices against the terrain and the
// water level.
#include "world/physics/ResponsePhysics.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::world::physics
{
namespace
{
std::string templateNameOf(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getName() : std::string();
}

geom::IGeometry* geometryOf(IObject* o)
{
    return o ? interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID))
             : nullptr;
}

// Soldiers are held apart horizontally as upright cylinders of radius 0.5.
void separateSoldiers(IObject* a, IObject* b)
{
    // Both positions are read before either soldier is moved, so the two pushes below come from
    // the same distance.
    const Vec3 pa = *a->getAbsolutePosition();
    const Vec3 pb = *b->getAbsolutePosition();
    geom::IGeometry* g = geometryOf(a);
    if (!g) return;
    const BoundingBox& box = g->getBoundingBox();
    // The box of a stands for both soldiers. With a box from 0 to 1.8 and a at height 0, b at
    // height 2 is clear of it, as 2 + 0 > 0 + 1.8.
    if (pb.y + box.max.y < pa.y + box.min.y || pb.y + box.min.y > pa.y + box.max.y) return;
    const Vec3 d = pb - pa;
    // 1 is the sum of the two radii. The distance includes height, though only the horizontal part
    // of the push is applied.
    if (d.lengthSquared() > 1.0f) return;
    const float len = d.length();
    // Nearly coincident soldiers give no usable direction, and dividing by a length near zero
    // would blow up, so they are parted along z.
    const Vec3 dir = len < 0.01f ? Vec3(0.0f, 0.0f, 1.0f) : d * (1.0f / len);
    // The push is the missing distance: soldiers 0.6 apart get 0.4 in all, 0.2 each when both are
    // free.
    const Vec3 push = dir * (1.0f - len);
    float shareA = 0.5f, shareB = 0.5f;
    // A soldier with a parent is not moved, and the free one takes the whole push. When both have
    // parents, neither moves.
    if (a->getParent())
    {
        shareA = 0.0f;
        shareB = b->getParent() ? 0.0f : 1.0f;
    }
    else if (b->getParent())
    {
        shareA = 1.0f;
        shareB = 0.0f;
    }
    if (IPhysicsNode* na = physicsNodeOf(a))
        na->setAbsolutePosition(na->getAbsolutePosition() - Vec3(push.x * shareA, 0.0f, push.z * shareA));
    if (IPhysicsNode* nb = physicsNodeOf(b))
        nb->setAbsolutePosition(nb->getAbsolutePosition() + Vec3(push.x * shareB, 0.0f, push.z * shareB));
}

// Vertex counts of 1 to 3 test the first vertex only.
u32 testedVertexCount(u32 n)
{
    return n >= 1 && n <= 3 ? 1 : n;
}
} // namespace

// Running total of the vertices collisionTest takes up, handed out by reference so a caller can
// also reset it. The terrain test does not add to it.
u32& collisionVertexCounter()
{
    static u32 counter = 0;
    return counter;
}

// Casts a segment to each vertex of a and looks for a face of b in its way, then shares the
// correction between the two. The test is one-sided: the vertices of b against the faces of a need
// a call with the objects swapped.
void ResponsePhysics::collisionTest(IObject* a, IObject* b, float stepTime, float weight)
{
    if (!a || !b) return;
    const u32 classA = objectClassId(a), classB = objectClassId(b);
    if (classB == PhysicsClassId::KVSoldier && classA == PhysicsClassId::Spring) return;
    if (classA == PhysicsClassId::KVSoldier && classB == PhysicsClassId::KVSoldier)
        return separateSoldiers(a, b);

    IObject* rootA = a->getRootParent();
    // The size of the whole tree of a, not of a alone, picks which collision geometry of b is
    // tested: 1 below a radius of 4, otherwise 0.
    const bool small = rootA->getRadius() < 4.0f;
    IResponsePhysics* respA = responseOf(a);
    IResponsePhysics* respB = responseOf(b);
    geom::ICollisionMeshData* mesh = respA ? respA->getCollisionMesh(0) : nullptr;
    if (!mesh) return;
    geom::ICollisionMesh* faces = respB ? respB->getCollisionGeometry(small ? 1 : 0) : nullptr;
    if (!faces) return;

    // Velocity and mass are taken from the roots, while contacts go to a and b themselves; hence b
    // also needs a node of its own to take a share.
    IPhysicsNode* nodeA = physicsNodeOf(rootA);
    IPhysicsNode* nodeB = physicsNodeOf(b->getRootParent());
    IPhysicsNode* ownB = physicsNodeOf(b);
    Vec3 vA, vB;
    float shareA = 0.0f, shareB = 0.0f;
    if (nodeA && nodeB && ownB)
    {
        vA = nodeA->getVelocity();
        vB = nodeB->getVelocity();
        // The lighter side yields more. Masses of 1000 for a and 3000 for b give r = 0.75, so a
        // takes 0.75 and b -0.25; with 100 against 9900, r is 0.99 and a takes everything. The
        // share of b is negative because velocity, normal and depth are all expressed from the
        // side of a.
        const float r = nodeB->getMass() / (nodeA->getMass() + nodeB->getMass());
        if (r > 0.95f)
            shareA = 1.0f;
        else if (r < 0.05f)
            shareB = -1.0f;
        else
        {
            shareA = r;
            shareB = -(1.0f - r);
        }
    }
    else if (nodeA)
    {
        vA = nodeA->getVelocity();
        shareA = 1.0f;
    }
    else if (nodeB && ownB)
    {
        vB = nodeB->getVelocity();
        shareB = -1.0f;
    }
    else
    {
        // No body on either side: nothing could take a share of the correction.
        KV_LOG_ERROR << "Neither vertexObject nor faceObject physicsNode.";
        return;
    }
    shareA *= weight;
    shareB *= weight;
    if (!respA) KV_LOG_ERROR << "Not vertex response in collisionTest for:" << templateNameOf(a);
    if (!respB) KV_LOG_ERROR << "Not face response in collisionTest for:" << templateNameOf(b);

    // The start is the root's position moved back by the step's relative movement, so a fast
    // object still meets a face it crossed within the step. At a relative speed of 50 and a step
    // of 0.02 it lies 1 unit back. All segments fan out from this one point.
    const Vec3 relMove = (vA - vB) * stepTime;
    const Vec3 start = *rootA->getAbsolutePosition() - relMove;
    const Mat4 matrixA = *a->getAbsoluteMatrix();
    const Vec3 positionA = rowOf(matrixA, 3);
    const Mat4 matrixB = *b->getAbsoluteMatrix();
    const Vec3 positionB = rowOf(matrixB, 3);
    const u32 n = testedVertexCount(mesh->getVertexCount());
    if (n == 0) return;
    const geom::CollisionVertex* vertices = mesh->getVertices();
    collisionVertexCounter() += n;
    const bool projectile = classA == PhysicsClassId::Projectile;
    IPhysicsNode* ownA = physicsNodeOf(a);
    for (u32 i = 0; i < n; ++i)
    {
        Vec3 offset;
        matrixA.rotateVector(vertices[i].position(), offset);
        const Vec3 end = positionA + offset;
        Vec3 normal, hit;
        float facing = 0.0f, depth = 0.0f;
        u32 faceMaterial = 1; // any value but 0: faces of material 90 are reported too
        if (!faces->intersectSegment(false, matrixB, start, end - start, normal, hit, facing, depth,
                                     &faceMaterial))
            continue;
        const u32 vertexMaterial = vertices[i].material;
        // Only projectiles pass through this material; other objects go on to collide with it.
        if (faceMaterial == PassThroughMaterial && projectile) continue;
        auto relativeAt = [&](const Vec3& p)
        {
            Vec3 va, vb;
            if (nodeA) nodeA->getPointVelocity(va, p);
            if (nodeB) nodeB->getPointVelocity(vb, p);
            return va - vb;
        };
        Vec3 rel = relativeAt(hit);
        // Below a speed of about 0.32 (the root of 0.1) the handlers are not called, but the
        // contacts are still added, so resting objects stay supported.
        if (rel.lengthSquared() > 0.1f)
        {
            const Vec3 atA = hit - positionA;
            // Either handler can refuse the hit by answering false, and then neither side gets a
            // contact. The second handler sees the reversed velocity and swapped materials, but
            // the same normal.
            if (!a->handleCollision(b, &rel, &normal, &atA, i32(vertexMaterial), i32(faceMaterial))) continue;
            const Vec3 back = -rel;
            const Vec3 atB = hit - positionB;
            if (!b->handleCollision(a, &back, &normal, &atB, i32(faceMaterial), i32(vertexMaterial)))
                continue;
            // The handlers may have changed the bodies' motion, so the velocity is measured again
            // before it goes into the contacts.
            rel = relativeAt(hit);
        }
        if (respA && ownA && shareA != 0.0f)
            respA->addContact(hit - positionA, rel * shareA, normal, depth * shareA, vertexMaterial,
                              faceMaterial, 1);
        if (respB && ownB && shareB != 0.0f)
            respB->addContact(hit - positionB, rel * shareB, normal, depth * shareB, vertexMaterial,
                              faceMaterial, 1);
    }
}

// Compares the owner's vertices with the ground height at their x and z, adds a contact for each
// one at or below it, then sets the node's submerged depth from the lowest vertex.
void ResponsePhysics::collisionTestVsTerrain(float)
{
    // This and the other early returns leave terrainTouched and the submerged depth as the last
    // full test set them.
    if (collisionGroups & 1u) return;
    IObject* o = owner;
    geom::ICollisionMeshData* mesh = getCollisionMesh(0);
    if (!o || !mesh) return;
    const Mat4 m = *o->getAbsoluteMatrix();
    const Vec3 pos = rowOf(m, 3);
    IPhysicsNode* node = physicsNodeOf(o);
    if (!node)
    {
        KV_LOG_ERROR << "Not physicsNode in collisionTest vs. terrain.";
        return;
    }
    // Point velocities are asked of the topmost node, as a child part is carried by the motion of
    // the whole tree.
    IPhysicsNode* topNode = node;
    while (IPhysicsNode* parent = topNode->getParentNode())
        topNode = parent;

    u32 n = testedVertexCount(mesh->getVertexCount());
    if (n == 0) return;
    const geom::CollisionVertex* vertices = mesh->getVertices();
    geom::ITerrain& ground = geom::currentTerrainInterface();
    bool testVertices = true;
    // With 11 or more vertices, a cheap test at the front and back ends of the box can spare the
    // ground lookups per vertex. The factor 1.43 is just over the root of 2, so the radius reaches
    // the corners of the cross-section: a largest extent of 2 gives 2.86. The cap of 30 takes over
    // from an extent of about 21.
    if (n >= 11)
        if (geom::IGeometry* g = geometryOf(o))
        {
            const BoundingBox& box = g->getBoundingBox();
            const float r = std::min(1.43f * std::max({std::fabs(box.min.x), std::fabs(box.max.x),
                                                       std::fabs(box.min.y), std::fabs(box.max.y)}),
                                     30.0f);
            const Vec3 forward = rowOf(m, 2);
            const Vec3 front = pos + forward * box.max.z;
            const Vec3 back = pos + forward * box.min.z;
            Vec3 unused;
            if (front.y - r - ground.getHeightAndNormal(front.x, front.z, unused) > 0.0f &&
                back.y - r - ground.getHeightAndNormal(back.x, back.z, unused) > 0.0f)
                testVertices = false;
        }
    // A soldier tests its feet: the first five vertices (fewer when its mesh has fewer).
    if (objectClassId(o) == PhysicsClassId::KVSoldier) n = std::min(n, 5u);

    float lowest = 9999.0f;
    terrainTouched = false;
    for (u32 i = 0; i < n; ++i)
    {
        Vec3 w;
        m.rotateVector(vertices[i].position(), w);
        w += pos;
        lowest = std::min(lowest, w.y);
        // The loop still runs when the ground test is ruled out, because the water check below
        // needs the lowest vertex.
        if (!testVertices) continue;
        Vec3 normal;
        const float h = ground.getHeightAndNormal(w.x, w.z, normal);
        // Zero or negative from here on: a vertex at 9.8 over ground at 10 gives -0.2, which is
        // passed on as the contact's depth.
        const float d = w.y - h;
        if (d > 0.0f) continue;
        const Vec3 contact(w.x, h, w.z);
        const Vec3 r = contact - pos;
        terrainTouched = true;
        Vec3 velocity;
        topNode->getPointVelocity(velocity, contact);
        // A null object tells the handler that no other object was hit. Its answer is not used, so
        // unlike in collisionTest it cannot refuse the contact.
        if (velocity.lengthSquared() > 0.1f)
            o->handleCollision(nullptr, &velocity, &normal, &r, i32(vertices[i].material),
                               i32(ground.getMaterial(w.x, w.z)));
        addContact(r, velocity, normal, d, vertices[i].material, ground.getMaterial(contact.x, contact.z), 1);
        // With several touching vertices the last one in mesh order is kept.
        terrainContact = contact;
    }

    const float waterLevel = ground.getWaterLevel(pos.x, pos.z);
    // The water level is taken once, at the owner's position. A level of 10 and a lowest vertex at
    // 8.5 give a submerged depth of 1.5. The handler is told of the water, but no contact is added
    // for it.
    if (lowest < waterLevel)
    {
        node->setSubmergedDepth(waterLevel - lowest);
        const Vec3 velocity = node->getVelocity();
        const Vec3 up(0.0f, 1.0f, 0.0f);
        const Vec3 at(0.0f, waterLevel - pos.y, 0.0f);
        o->handleCollision(nullptr, &velocity, &up, &at, i32(vertices[0].material), 1);
    }
    else
    {
        // Clears the depth left from an earlier step once the object is out of the water.
        node->setSubmergedDepth(0.0f);
    }
}
} // namespace vesk::tyr3::world::physics
