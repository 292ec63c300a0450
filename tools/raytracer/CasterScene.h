// The ray tracer's snapshot of the shadow casters: one TraceRecord per eligible world object,
// sorted into a quadtree over the x-z plane, queried with the frustum of a shadow camera.
//
//   CasterScene scene;
//   collectCasterObjects(*world::objectManager(), scene);   // records and tree from the world
//   std::vector<const TraceRecord*> casters;
//   scene.query(view->getFrustum(), casters);
//   keepNearestCasters(casters, samplePoint, 100);
//
// A record keeps the object's id beside its address: the world may delete the object while
// the snapshot lives, so a record is used only while isRecordLive says the object is still
// the one that id names.
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::tyr3::geom
{
class IGeometry;
}
namespace vesk::tyr3::world
{
class IObject;
class IObjectManager;
} // namespace vesk::tyr3::world
namespace vesk::tyr3::rend
{
struct ViewFrustum;
}

namespace vesk::tyr3::tool
{
// Records per leaf; a node with more is split unless it is this deep.
constexpr u32 CasterLeafRecords = 16;
constexpr u32 CasterTreeMaxDepth = 11;
// Objects farther than this from the origin are never casters nor traced.
constexpr f32 CasterMaxDistance = 10000.0f;
constexpr f32 CasterMaxRadius = 20000.0f;
// A template class whose objects never cast (the tracer only tests the value).
constexpr u32 NonCasterTemplateClassId = 38032;

struct TraceRecord
{
    // The object's address, compared only: read it through isRecordLive.
    world::IObject* object = nullptr;
    u32 objectId = 0;
    Vec3 position;
    Mat4 worldMatrix;
    // World centre and radius of the geometry's bounding box.
    Vec3 centre;
    f32 radius = 0.0f;
    BoxCorners worldBox;
    // The object's geometry when the record was made; no reference taken.
    geom::IGeometry* geometry = nullptr;
};

struct CasterQuadNode
{
    BoundingBox box;
    BoxCorners corners;
    Vec3 centre;
    f32 radius = 0.0f;
    std::unique_ptr<std::array<CasterQuadNode, 4>> children;
    std::vector<const TraceRecord*> records; // leaves only

    // Appends this node's records, then visits the children whose sphere and box meet the frustum.
    void collectInFrustum(const Frustum& frustum, std::vector<const TraceRecord*>& out) const;
};

// Whether the sphere's cube (centre +- radius) meets the box; touching counts.
bool sphereOverlapsBox(const Vec3& centre, f32 radius, const BoundingBox& box);
// Whether the sphere is inside or crosses every plane of the frustum.
bool sphereInFrustum(const Vec3& centre, f32 radius, const Frustum& frustum);
// Whether the record's sphere and box may meet the frustum (false only when they cannot).
bool recordInFrustum(const TraceRecord& record, const Frustum& frustum);
// As recordInFrustum, and also false when the frustum's corners all lie beyond one face of the
// record's box (a sample just off a face, looking away from it). The corners must be computed.
bool recordMeetsView(const TraceRecord& record, const rend::ViewFrustum& view);

class CasterScene
{
public:
    CasterScene() = default;
    CasterScene(const CasterScene&) = delete;
    CasterScene& operator=(const CasterScene&) = delete;

    // Records and tree gone.
    void clear();
    // The records to fill before build; pointers into them stay valid until the next clear.
    std::vector<TraceRecord>& getRecords() { return records; }
    const std::vector<TraceRecord>& getRecords() const { return records; }
    // Builds the pointer list and the quadtree over the current records.
    void build();
    bool hasTree() const { return tree != nullptr; }
    const CasterQuadNode* getTree() const { return tree.get(); }
    // Drops the tree (the records stay until the next clear).
    void discardTree();

    // The records inside the frustum, each once, in tree order; empty without a tree.
    void query(const Frustum& frustum, std::vector<const TraceRecord*>& out);

private:
    void subdivide(CasterQuadNode& node, const std::vector<const TraceRecord*>& list, u32 depth);

    std::vector<TraceRecord> records;
    std::vector<const TraceRecord*> recordPointers;
    std::unique_ptr<CasterQuadNode> tree;
    // Reused by every query: the tree's candidates, and per record the number of the last
    // query that listed it.
    std::vector<const TraceRecord*> candidates;
    std::vector<u32> listedInQuery;
    u32 queryNumber = 0;
};

// Orders the list by max(|position - point|^2 - radius^2, 0), equal keys keeping their order,
// and keeps the first maxCount.
void keepNearestCasters(std::vector<const TraceRecord*>& list, const Vec3& point, u32 maxCount);

// Fills the record from an object that may cast or be traced; false when it cannot.
bool buildTraceRecord(world::IObject* object, TraceRecord& record);
// Appends a record for an eligible caster.
void addCasterObject(world::IObject* object, std::vector<TraceRecord>& records);
// Rebuilds the scene from every object of the manager.
void collectCasterObjects(world::IObjectManager& manager, CasterScene& scene);
// Whether the record's object is still the one its id names, with the same geometry.
bool isRecordLive(world::IObjectManager& manager, const TraceRecord& record);
} // namespace vesk::tyr3::tool
