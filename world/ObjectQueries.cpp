#include "world/ObjectQueries.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectGrid.h"
#include "world/ObjectTreeSearch.h"
#include "world/ObjectWalk.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::world
{
namespace
{
constexpr float QueryEpsilon = 1.1920929e-7f;
// A new render view's far distance and field of view, for a query made with none.
constexpr float DefaultFarDistance = 1000.0f;
constexpr float DefaultFieldOfView = std::numbers::pi_v<float> / 3.0f;

bool isRootFilter(ObjectFlagFilter* filter)
{
    return filter && (filter->getMask() & ObjectFlags::IsRoot);
}

Vec3 queryPosition(IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}

geom::IGeometry* queryGeometry(IObject* o)
{
    return interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
}

geom::ICollisionMesh* queryCollision(IBase* geometry)
{
    return geometry ? interfaceCast<geom::ICollisionMesh>(geometry->queryInterface(geom::ICollisionMesh::IID))
                    : nullptr;
}

// The collision interfaces of an object's geometry: those it keeps when it keeps them, else
// as its geometry component answers them.
struct CollisionParts
{
    geom::ICollisionMeshData* data = nullptr;
    geom::ICollisionMesh* mesh = nullptr;
};

CollisionParts collisionPartsOf(IObject* o)
{
    if (o->partsCached) return {o->cachedCollisionData, o->cachedCollisionMesh};
    auto* data =
        interfaceCast<geom::ICollisionMeshData>(o->getComponent(ComponentId::Geometry, geom::ICollisionMeshData::IID));
    return {data, queryCollision(data)};
}

// One segment test against a geometry placed by the object's matrix.
bool queryTestSegment(geom::ICollisionMesh* mesh, IObject* o, const Vec3& start, const Vec3& vector,
                      Vec3& hit, Vec3& second)
{
    float extra = 0.0f, depth = 0.0f;
    return mesh->intersectSegment(false, *o->getAbsoluteMatrix(), start, vector, second, hit, extra, depth,
                                  nullptr);
}

// The part of the segment start + dir * [0, length] inside the sphere (p, r).
bool clipToSphere(const Vec3& start, const Vec3& dir, float length, const Vec3& p, float r, Vec3& entry,
                  Vec3& exit)
{
    const Vec3 v = start - p;
    const float b = 2.0f * dir.dot(v);
    const float c = v.lengthSquared() - r * r;
    const float disc = b * b - 4.0f * c;
    if (!(disc > 0.0f)) return false;
    const float root = std::sqrt(disc);
    float t1 = (-b + root) * 0.5f;
    if (!(t1 > 0.0f)) return false;
    float t0 = (-b - root) * 0.5f;
    if (!(t0 < length)) return false;
    t0 = std::max(t0, 0.0f);
    t1 = std::min(t1, length);
    if (t0 == t1) return false;
    entry = t0 > 0.0f ? start + dir * t0 : start;
    exit = start + dir * t1;
    return true;
}

// Objects reached from o through its sibling and child links whose flags hold the mask;
// o itself is not included.
void collectMatching(IObject* o, u32 mask, std::vector<IObject*>& out)
{
    std::vector<IObject*> walk;
    if (IObject* s = o->getNextSibling()) walk.push_back(s);
    if (IObject* c = o->getFirstChild()) walk.push_back(c);
    while (!walk.empty())
    {
        IObject* n = walk.back();
        walk.pop_back();
        if ((n->flags & mask) == mask) out.push_back(n);
        if (IObject* s = n->getNextSibling()) walk.push_back(s);
        if (IObject* c = n->getFirstChild()) walk.push_back(c);
    }
}
} // namespace

ObjectQueries::ObjectQueries(ObjectGrid& grid) : grid(grid)
{
    segmentHits.reserve(128);
}

void ObjectQueries::collectDescendants(IObject* o, std::vector<IObject*>* out, ObjectFlagFilter* filter)
{
    walkDescendants(o,
                    [&](IObject* c)
                    {
                        if (c->flags & ObjectFlags::IsDisabled) return false; // with everything below it
                        if (!filter || filter->test(c)) out->push_back(c);
                        return true;
                    });
}

void ObjectQueries::addDescendants(std::vector<IObject*>* out, ObjectFlagFilter* filter)
{
    if (isRootFilter(filter)) return;
    const std::size_t found = out->size();
    for (std::size_t i = 0; i < found; ++i)
        if ((*out)[i]->flags & ObjectFlags::HasChildren) collectDescendants((*out)[i], out, filter);
}

void ObjectQueries::getVisibleObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                      ObjectFlagFilter* filter, bool exact)
{
    getVisible(grid.getStaticCuller(), grid.getDynamicCuller(), frustum, out, filter, exact);
}

void ObjectQueries::getVisibleNoCollisionObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                                 ObjectFlagFilter* filter, bool exact)
{
    getVisible(grid.getNoCollisionCuller(), grid.getDynamicNoCollisionCuller(), frustum, out, filter, exact);
}

void ObjectQueries::getVisible(ICuller* a, ICuller* b, const Frustum* frustum, std::vector<IObject*>* out,
                               ObjectFlagFilter* filter, bool exact)
{
    if (!out) return;
    out->clear();
    if (!frustum) return;
    inside.clear();
    crossing.clear();
    for (ICuller* c : {a, b})
        if (c) c->queryFrustum(frustum, &inside, &crossing, filter);
    for (IObject* o : crossing)
    {
        if (exact)
        {
            const Vec3 c = queryPosition(o);
            const float r = o->getRadius();
            bool outside = false;
            for (const Plane& p : frustum->worldPlanes)
                outside = outside || p.distance(c) > r;
            if (outside) continue;
        }
        inside.push_back(o);
    }
    if (isRootFilter(filter))
    {
        out->assign(inside.begin(), inside.end());
        return;
    }
    rend::IRenderView* view = currentRenderView();
    const float far = view ? view->getFarPlane() : DefaultFarDistance;
    const float h =
        std::clamp((view ? view->getFieldOfView() : DefaultFieldOfView) * 0.5f, -1000.0f, 1000.0f);
    const float tanH = std::tan(h);
    // Objects whose projected size is large enough: dist^2 <= pi R^2 k.
    const float k = 160.0f / (tanH * tanH);
    const Vec3 eye = frustum->position;
    for (IObject* o : inside)
    {
        const float dist2 = (queryPosition(o) - eye).lengthSquared();
        IObjectTemplate* t = o->getTemplate();
        bool visible = false;
        auto* effect =
            t && t->getClassId() == IVisibleDistanceTemplate::ClassId
                ? interfaceCast<IVisibleDistanceTemplate>(t->queryInterface(IVisibleDistanceTemplate::IID))
                : nullptr;
        if (effect)
        {
            const float v = effect->getVisibleDistance();
            visible = dist2 <= v * v;
        }
        else
        {
            const float r = o->getRadius() * (t ? t->getCullRadiusScale() : 1.0f);
            const float reach = far + r;
            if (dist2 > reach * reach) continue;
            visible = dist2 <= std::numbers::pi_v<float> * r * r * k || dist2 <= 10000.0f;
        }
        if (!visible) continue;
        out->push_back(o);
        if (o->flags & ObjectFlags::HasChildren) collectDescendants(o, out, filter);
    }
}

void ObjectQueries::getObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                       ObjectFlagFilter* filter)
{
    if (!out) return;
    out->clear();
    if (!centre) return;
    for (ICuller* c : {grid.getStaticCuller(), grid.getDynamicCuller()})
        if (c) c->querySphere(centre, radius, out, filter);
    addDescendants(out, filter);
}

void ObjectQueries::addNoCollisionObjectsInSphere(const Vec3* centre, float radius,
                                                  std::vector<IObject*>* out, ObjectFlagFilter* filter)
{
    if (!out || !centre) return;
    std::vector<IObject*> found;
    for (ICuller* c : {grid.getNoCollisionCuller(), grid.getDynamicNoCollisionCuller()})
        if (c) c->querySphere(centre, radius, &found, filter);
    addDescendants(&found, filter);
    out->insert(out->end(), found.begin(), found.end());
}

void ObjectQueries::getObjectsInSphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                           ObjectFlagFilter* filter)
{
    KV_LOG_ERROR << "getObjectsInSphereMore: the static culler does not support this; do not use it";
    if (!out || !centre) return;
    for (ICuller* c : {grid.getStaticCuller(), grid.getDynamicCuller()})
        if (c) c->querySphereMore(centre, radius, out, filter);
    addDescendants(out, filter);
}

void ObjectQueries::collectSegmentHits(const Vec3* start, const Vec3* delta)
{
    segmentHits.clear();
    for (ICuller* c : {grid.getStaticCuller(), grid.getDynamicCuller()})
        if (c) c->querySegment(start, delta, &segmentHits);
}

void ObjectQueries::getObjectsOnSegment(const Vec3* start, const Vec3* delta, std::vector<IObject*>* out,
                                        ObjectFlagFilter* filter, bool exact)
{
    if (!out) return;
    out->clear();
    if (!start || !delta) return;
    collectSegmentHits(start, delta);
    std::stable_sort(segmentHits.begin(), segmentHits.end(),
                     [](const SegmentHit& a, const SegmentHit& b) { return a.t < b.t; });
    out->reserve(segmentHits.size());
    for (const SegmentHit& hit : segmentHits)
    {
        IObject* o = hit.object;
        if (filter && !filter->test(o)) continue;
        geom::IGeometry* g = queryGeometry(o);
        if (!g) continue;
        if (!exact)
        {
            out->push_back(o);
            continue;
        }
        Vec3 point, second;
        geom::ICollisionMesh* mesh = queryCollision(g);
        if (mesh && queryTestSegment(mesh, o, *start, *delta, point, second))
        {
            out->push_back(o);
            break;
        }
    }
    segmentHits.clear();
}

bool ObjectQueries::findNearestHit(IObject** outObject, Vec3* outPoint, Vec3* outVector, const Vec3* start,
                                   const Vec3* delta, ObjectFlagFilter* filter)
{
    if (!filter || !start || !delta) return false;
    const float length = delta->length();
    if (length == 0.0f) return false;
    const Vec3 dir = *delta * (1.0f / length);
    collectSegmentHits(start, delta);
    if (segmentHits.empty()) return false;
    std::stable_sort(segmentHits.begin(), segmentHits.end(),
                     [](const SegmentHit& a, const SegmentHit& b) { return a.t < b.t; });
    if (outObject) *outObject = nullptr;

    candidates.clear();
    for (const SegmentHit& hit : segmentHits)
    {
        candidates.push_back(hit.object);
        if (!isRootFilter(filter)) collectMatching(hit.object, filter->getMask(), candidates);
    }
    segmentHits.clear();

    IObject* best = nullptr;
    float bestD2 = 0.0f;
    Vec3 bestPoint, bestVector;
    for (IObject* o : candidates)
    {
        if (!filter->test(o)) continue;
        geom::ICollisionMesh* mesh = queryCollision(queryGeometry(o));
        if (!mesh) continue;
        const Vec3 p = queryPosition(o);
        const float r = o->getRadius();
        // Only a sphere whose nearest point could beat the best hit is tested.
        if (best)
        {
            const float gap = (p - *start).length() - r;
            if (gap > 0.0f && gap * gap > bestD2) continue;
        }
        Vec3 entry, exit;
        if (!clipToSphere(*start, dir, length, p, r, entry, exit)) continue;
        // Long chords in pieces of about two units: a hit near the entry ends early.
        const Vec3 chord = exit - entry;
        const int pieces = int(std::floor(chord.length())) / 2 + 1;
        const Vec3 step = chord * (1.0f / float(pieces));
        for (int i = 0; i < pieces; ++i)
        {
            Vec3 point, second;
            if (!queryTestSegment(mesh, o, entry + step * float(i), step, point, second)) continue;
            const float d2 = (point - *start).lengthSquared();
            if (!best || d2 < bestD2)
            {
                best = o;
                bestD2 = d2;
                bestPoint = point;
                bestVector = second;
            }
            break;
        }
    }
    candidates.clear();
    if (!best) return false;
    if (outObject) *outObject = best;
    if (outPoint) *outPoint = bestPoint;
    if (outVector) *outVector = bestVector;
    return true;
}

void ObjectQueries::candidatesOf(IObject* hit, ObjectFlagFilter* filter, ObjectFlagFilter* stopFilter)
{
    candidates.clear();
    if (isRootFilter(filter) && filter->test(hit))
        candidates.push_back(hit);
    else
        collectObjectTree(hit, candidates, stopFilter, filter);
}

bool ObjectQueries::isSegmentBlocked(const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                     ObjectFlagFilter* stopFilter, const u32* lodLevel)
{
    if (!start || !delta) return false;
    const float length = delta->length();
    if (length == 0.0f) return false;
    const Vec3 dir = *delta * (1.0f / length);
    collectSegmentHits(start, delta);
    bool blocked = false;
    for (std::size_t h = 0; h < segmentHits.size() && !blocked; ++h)
    {
        candidatesOf(segmentHits[h].object, filter, stopFilter);
        for (IObject* o : candidates)
        {
            const CollisionParts parts = collisionPartsOf(o);
            if (!parts.data || !parts.mesh) continue;
            Vec3 entry, exit;
            if (!clipToSphere(*start, dir, length, queryPosition(o), o->getRadius(), entry, exit)) continue;
            const i32 levels = lodLevel ? parts.data->getCollisionLodCount() : 0;
            if (levels > 0)
            {
                const i32 former = parts.data->getCollisionLod();
                parts.data->setCollisionLod(i32(std::min<u32>(*lodLevel, u32(levels - 1))));
                blocked = parts.mesh->meetsSegment(*o->getAbsoluteMatrix(), entry, exit - entry);
                parts.data->setCollisionLod(former);
            }
            else
            {
                blocked = parts.mesh->meetsSegment(*o->getAbsoluteMatrix(), entry, exit - entry);
            }
            if (blocked) break;
        }
    }
    candidates.clear();
    segmentHits.clear();
    return blocked;
}

bool ObjectQueries::testSightOcclusion(IObject** outObject, Vec3* outPosition, Vec3* outDirection,
                                       const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                       ObjectFlagFilter* stopFilter, float passChance)
{
    if (!start || !delta) return false;
    collectSegmentHits(start, delta);
    if (segmentHits.empty()) return false;
    if (outObject) *outObject = nullptr;
    Vec3 dir = *delta;
    const float length2 = dir.lengthSquared();
    if (length2 < QueryEpsilon)
        dir = Vec3();
    else if (std::fabs(length2 - 1.0f) > QueryEpsilon)
        dir = dir * (1.0f / std::sqrt(length2));
    const float length = std::sqrt(length2);

    bool hidden = false;
    for (std::size_t h = 0; h < segmentHits.size() && !hidden; ++h)
    {
        candidatesOf(segmentHits[h].object, filter, stopFilter);
        for (IObject* o : candidates)
        {
            geom::IGeometry* g = queryGeometry(o);
            if (!queryCollision(g)) continue;
            const float gr = g->getRadius();
            if (!(gr > 0.0f)) continue;
            // q: how far the line passes from the object's centre, in geometry radii.
            const Vec3 p = queryPosition(o);
            const float along = std::clamp((p - *start).dot(dir), 0.0f, length);
            const Vec3 nearest = *start + dir * along;
            const Vec3 toLine = nearest - p;
            const float q = toLine.length() / gr;
            if (!(q < 1.0f)) continue;
            const float pass = ((1.0f - q) * 0.75f + 0.25f) * passChance;
            const u32 n = u32(globalRandomGenerator.next());
            const float u = float(((n | 0x80u) >> 7) + 1) * 5.9604645e-8f;
            if (!(u > pass)) continue;
            Vec3 side = toLine;
            if (side.normalize() != 0) side = dir;
            if (outObject) *outObject = o;
            if (outPosition) *outPosition = p;
            if (outDirection) *outDirection = Vec3(-side.z, side.y, side.x);
            hidden = true;
            break;
        }
    }
    candidates.clear();
    segmentHits.clear();
    return hidden;
}
} // namespace vesk::tyr3::world
