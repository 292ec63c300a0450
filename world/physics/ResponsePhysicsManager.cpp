/*
 * Runs the collision pass over two intrusive lists whose links sit inside the response components
 * themselves. A pass first tests the points, then the bodies part by part along their chains, and
 * only afterwards lets the components respond. The tests share two pieces of process-wide state: a
 * frame number, stamped on a component when its turn comes so that a pair of bodies is not tested
 * twice, and one candidate list, gathered for a root and reused by the parts below it. Candidates
 * are roots near the object, and their parts are reached by walking each root's chain.
 */
#include "world/physics/ResponsePhysicsManager.h"

#include "foundation/Log.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/ResponseComponent.h"

namespace vesk::tyr3::world::physics
{
namespace
{
// Compared with the stamp collideObject leaves on a component, so nextFrame must run between whole
// passes; otherwise bodies still carry the current number and are skipped as partners.
u32 gPhysicsFrame = 0;

// Shared by gatherings and pair loops. Its contents stay valid for a root's parts only until the
// next gathering clears it.
std::vector<IObject*>& candidateList()
{
    static std::vector<IObject*> list;
    return list;
}

constexpr float CollisionFrictionArgs[6] = {0.45f, 0.9f, 0.45f, 2.0f, 0.0f, 0.0f};

bool isLive(IObject* o)
{
    return o && !(o->flags & ObjectFlags::IsDisabled);
}

bool takesPart(IObject* o)
{
    return isLive(o) && (o->flags & ObjectFlags::HasCollision);
}

void runFriction(IResponsePhysics* r, IPhysicsNode* node)
{
    const float* a = CollisionFrictionArgs;
    r->frictionUpdate(node, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ResponseComponent* componentOf(IntrusiveNode* n)
{
    return static_cast<ResponseComponent*>(n);
}

// The owner of the next part along c's chain, or null.
IObject* nextPartOf(IObject* c)
{
    IResponsePhysics* r = responseOf(c);
    IResponsePhysics* next = r ? r->updateNextToCheck() : nullptr;
    return next ? next->getOwner() : nullptr;
}

// Squared motion margin of a root's node over a step.
float motionMargin(IObject* root, float dt)
{
    IPhysicsNode* node = physicsNodeOf(root);
    return node ? node->getVelocity().lengthSquared() * dt * 0.25f : 0.0f;
}

// Zero stands for a missing component or mesh as well as an empty one, so a caller that needs the
// difference must ask for the mesh too.
u32 meshVertexCount(IResponsePhysics* r)
{
    geom::ICollisionMeshData* mesh = r ? r->getCollisionMesh(0) : nullptr;
    return mesh ? mesh->getVertexCount() : 0;
}
} // namespace

u32 physicsFrame()
{
    return gPhysicsFrame;
}

u32& candidateCounter()
{
    static u32 counter = 0;
    return counter;
}

// The loops end because removeFrom moves the head on. Unlinking here leaves no component linked
// into lists that are about to vanish.
ResponsePhysicsManager::~ResponsePhysicsManager()
{
    while (basics.head)
        basics.head->removeFrom(basics);
    while (points.head)
        points.head->removeFrom(points);
}

// Null for a null component and for types other than Basic and Point, which turns addObject and
// removeObject into no-ops for them.
IntrusiveList* ResponsePhysicsManager::listFor(IResponsePhysics* r)
{
    if (!r) return nullptr;
    if (r->getResponseType() == ResponseType::Basic) return &basics;
    if (r->getResponseType() == ResponseType::Point) return &points;
    return nullptr;
}

void ResponsePhysicsManager::addObject(IObject* o)
{
    IResponsePhysics* r = responseOf(o);
    // The list links live in the component; a component listed already stays where it is.
    if (IntrusiveList* list = listFor(r)) static_cast<ResponseComponent*>(r)->appendTo(*list);
}

void ResponsePhysicsManager::removeObject(IObject* o)
{
    IResponsePhysics* r = responseOf(o);
    if (IntrusiveList* list = listFor(r)) static_cast<ResponseComponent*>(r)->removeFrom(*list);
}

void ResponsePhysicsManager::nextFrame()
{
    ++gPhysicsFrame;
}

geom::ICollisionMesh* ResponsePhysicsManager::getTerrainIntersect()
{
    // Asked at every call: a level change replaces the terrain.
    return queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain());
}

template <class Visit> void ResponsePhysicsManager::forEachBodyPart(bool logMissingNode, Visit visit)
{
    for (IntrusiveNode* n = basics.head; n; n = n->getNext())
    {
        // A listed component that takes no part drops its whole chain, while the same test inside
        // the inner loop drops just the one part.
        if (!takesPart(componentOf(n)->getOwner())) continue;
        for (IResponsePhysics* r = componentOf(n); r; r = r->updateNextToCheck())
        {
            IObject* o = r->getOwner();
            if (!takesPart(o)) continue;
            IPhysicsNode* node = physicsNodeOf(o);
            if (!node)
            {
                if (logMissingNode) KV_LOG_ERROR << "no physicsNode!";
                continue;
            }
            if (!node->isDisabled()) visit(r, o, node);
        }
    }
}

void ResponsePhysicsManager::update(float dt, IObject* object)
{
    if (object)
    {
        IPhysicsNode* node = physicsNodeOf(object);
        if (!takesPart(object) || !node) return;
        IResponsePhysics* r = responseOf(object);
        if (!r) return collideObject(dt, object);
        // An old stamp lets other bodies pick this object as a partner again. If it is at rest the
        // stamp stays old; otherwise collideObject renews it at once.
        r->setCheckedFrame(gPhysicsFrame - 1);
        if (!node->isAtRest())
        {
            collideObject(dt, object);
            r->collisionTestVsTerrain(dt);
        }
        r->applyResponse(node);
        runFriction(r, node);
        return;
    }

    for (IntrusiveNode* n = points.head; n; n = n->getNext())
    {
        ResponseComponent* r = componentOf(n);
        IObject* o = r->getOwner();
        if (!takesPart(o)) continue;
        IPhysicsNode* node = physicsNodeOf(o);
        if (!node)
        {
            KV_LOG_ERROR << "no physicsNode!";
            continue;
        }
        if (node->isDisabled()) continue;
        collideObject(dt, o);
        r->collisionTestVsTerrain(dt);
    }
    // Bodies at rest start no tests, but they are not stamped either, so a moving body can still
    // test against them. All tests finish before the first response, so none of them meets a body
    // this pass has already pushed.
    forEachBodyPart(true,
                    [&](IResponsePhysics* r, IObject* o, IPhysicsNode* node)
                    {
                        if (node->isAtRest()) return;
                        collideObject(dt, o);
                        r->collisionTestVsTerrain(dt);
                    });
    for (IntrusiveNode* n = points.head; n; n = n->getNext())
    {
        ResponseComponent* r = componentOf(n);
        IObject* o = r->getOwner();
        if (takesPart(o)) r->applyResponse(physicsNodeOf(o));
    }
    // Rest is not checked here, because a moving body's test may have left contacts on a resting
    // one. Missing nodes were already logged by the first sweep.
    forEachBodyPart(false,
                    [&](IResponsePhysics* r, IObject*, IPhysicsNode* node)
                    {
                        r->applyResponse(node);
                        runFriction(r, node);
                    });
}

void ResponsePhysicsManager::gatherCandidates(IObject* o, float radius, float dt)
{
    std::vector<IObject*>& list = candidateList();
    // Cleared before the early returns, so a failed gathering leaves no candidates instead of
    // those of an earlier object.
    list.clear();
    IPhysicsNode* rootNode = physicsNodeOf(rootObjectOf(o));
    if (!rootNode)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    IObjectManager* m = objectManager();
    if (!m) return;
    // The root's velocity serves for its parts too; d is the distance covered in one step.
    const Vec3 d = rootNode->getVelocity() * dt;
    const Vec3 p = *o->getAbsolutePosition();
    ObjectFlagFilter filter(ObjectFlags::HasCollision | ObjectFlags::IsRoot);
    IResponsePhysics* r = responseOf(o);
    if (r && r->getResponseType() == ResponseType::Point)
    {
        // The segment runs from the previous place to the present one, so a fast point cannot skip
        // a thin object. At x = 10 with 300 units/s and dt = 1/30, it covers x = 0 to 10.
        const Vec3 start = p - d;
        m->getObjectsOnSegment(&start, &d, &list, &filter, false);
    }
    else
    {
        // The sphere sits half a step back to cover both ends of the motion. A radius of 2 and a
        // step of length 1 give 2 + 1 + 0.25 = 3.25.
        const Vec3 centre = p - d * 0.5f;
        m->getObjectsInSphere(&centre, radius + 1.0f + d.lengthSquared() * 0.25f, &list, &filter);
    }
    candidateCounter() += u32(list.size());
}

void ResponsePhysicsManager::collideObject(float dt, IObject* a)
{
    IResponsePhysics* r = responseOf(a);
    if (!r)
    {
        KV_LOG_ERROR << "No response component!";
        return;
    }
    const u32 groups = r->getCollisionGroups();
    // Stamped before the tests: when a partner's own turn comes later in the frame, collideBody
    // sees this stamp and leaves the pair alone.
    r->setCheckedFrame(gPhysicsFrame);
    if (r->getResponseType() == ResponseType::Point)
        collidePoint(dt, a, r, groups);
    else
        collideBody(dt, a, groups);
}

void ResponsePhysicsManager::collidePoint(float dt, IObject* a, IResponsePhysics* r, u32 groups)
{
    gatherCandidates(a, 0.0f, dt);
    // By index: the list stays the one place candidates live, even if a callback refills it.
    const std::vector<IObject*>& candidates = candidateList();
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (IObject* c = candidates[i]; c; c = nextPartOf(c))
        {
            if (c == a || rootObjectOf(c) == a) continue;
            IResponsePhysics* cr = responseOf(c);
            if (!cr)
            {
                KV_LOG_ERROR << "No response!";
                // Without a component there is no chain to follow, so the rest of this candidate's
                // parts are given up.
                break;
            }
            // A shared group bit means the two do not collide: 5 and 4 share bit 4 and are
            // skipped, while an object with no groups is never excluded here.
            if (cr->getCollisionGroups() & groups) continue;
            if (isLive(c)) r->collisionTest(a, c, dt, 1.0f);
        }
}

void ResponsePhysicsManager::collideBody(float dt, IObject* a, u32 groups)
{
    IObject* ra = rootObjectOf(a);
    const float rootRadiusA = ra->getRadius();
    const float radiusA = a->getRadius();
    // A part reuses the list gathered for its root, so it must follow that root with no other
    // gathering between. markCandidatesDirty forces a fresh one, made with the part's own radius.
    if (!a->getParent() || candidatesDirty)
    {
        candidatesDirty = false;
        gatherCandidates(a, radiusA, dt);
    }
    const std::vector<IObject*>& candidates = candidateList();
    const Vec3 positionA = *a->getAbsolutePosition();
    const float marginA = motionMargin(ra, dt);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (IObject* c = candidates[i]; c; c = nextPartOf(c))
        {
            IResponsePhysics* cr = responseOf(c);
            if (!cr) break;
            IObject* rc = rootObjectOf(c);
            if (c == a || rc == ra || !isLive(c) || cr->getCheckedFrame() == gPhysicsFrame) continue;
            if (cr->getCollisionGroups() & groups) continue;
            // A root is tested against roots and parts, but a part only against other roots, so
            // two child parts are never paired.
            if (a != ra && c != rc) continue;
            const float radiusC = c->getRadius();
            if (radiusA < 0.45f && radiusC < 0.45f) continue;
            const float d2 = (*c->getAbsolutePosition() - positionA).lengthSquared();
            // A cheap sphere test before the mesh work. Radii 2 and 3, speeds 10 and 0 and dt =
            // 1/30 give 5 + 0.83 = 5.83, so pairs more than 5.83 apart are dropped.
            const float reach = motionMargin(rc, dt) + marginA + radiusC + radiusA;
            if (d2 > reach * reach) continue;
            IResponsePhysics* ar = responseOf(a);
            const u32 va = meshVertexCount(ar), vc = meshVertexCount(cr);
            // Drops the pair only when both meshes exist and neither has more than three vertices;
            // a missing mesh also counts 0 but does not drop it.
            if (ar->getCollisionMesh(0) && cr->getCollisionMesh(0) && va <= 3 && vc <= 3) continue;

            // Whole trees are compared, not the parts at hand. Equal root radii make c the smaller
            // one.
            const bool aSmaller = rootRadiusA < rc->getRadius();
            IObject* s = aSmaller ? a : c;
            IObject* l = aSmaller ? c : a;
            IObject* rs = rootObjectOf(s);
            IObject* rl = rootObjectOf(l);
            IResponsePhysics* sr = responseOf(s);
            IResponsePhysics* lr = responseOf(l);
            // A much smaller root, or a soldier as the smaller one, tests only its own vertices
            // against the other's faces, at full weight. Otherwise both directions run at half
            // weight each. Root radii 1 and 4 give one test (1 <= 1), 1 and 3 give two (1 > 0.75).
            if (rs->getRadius() <= 0.25f * rl->getRadius() || objectClassId(rs) == PhysicsClassId::KVSoldier)
            {
                sr->collisionTest(s, l, dt, 1.0f);
            }
            else
            {
                sr->collisionTest(s, l, dt, 0.5f);
                lr->collisionTest(l, s, dt, 0.5f);
            }
        }
}
} // namespace vesk::tyr3::world::physics
