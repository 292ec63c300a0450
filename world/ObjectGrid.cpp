/*
 * Registers objects by id in maps split by collision and movement, and separately places them in
 * four spatial cullers. Adding an object only fills the maps; updateGrid later works through the
 * ids collected by markMoved, then through the dynamic maps, inserting, refreshing or taking out
 * culler entries. The placements map remembers which culler and entry belong to each id. The first
 * updateGrid ends the static phase, after which new placements go to the quad trees.
 */
#include "world/ObjectGrid.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "world/BinTreeCuller.h"
#include "world/GeometryContracts.h"
#include "world/ICuller.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/QuadTreeCuller.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
// A failed creation is logged and leaves a null culler, which is why every later use checks for
// null.
ICuller* makeGridCuller(u32 classId, const char* failure)
{
    ICuller* culler = classRegistry().create<ICuller>(classId);
    if (!culler) KV_LOG_ERROR << failure;
    return culler;
}

Vec3 gridPosition(IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}

// Whether the object's geometry reports a scale other than exactly (1, 1, 1).
bool gridGeometryScaled(IObject* o)
{
    auto* scalable =
        interfaceCast<geom::IScalable>(o->getComponent(ComponentId::Geometry, geom::IScalable::IID));
    return scalable && !(scalable->getScale() == Vec3(1.0f, 1.0f, 1.0f));
}

// The pointer must match as well as the id: emplace keeps the first object stored under an id, and
// removing another object with that id must not evict it.
void eraseIfSame(std::map<u32, IObject*>& grid, u32 id, const IObject* o)
{
    auto it = grid.find(id);
    if (it != grid.end() && it->second == o) grid.erase(it);
}
} // namespace

ObjectGrid::ObjectGrid(IObjectManager& owner) : owner(owner)
{
    movedObjects.reserve(512);
    staticCuller = makeGridCuller(BinTreeCuller::ClassId, "can't create static culler");
    dynamicCuller = makeGridCuller(QuadTreeCuller::ClassId, "can't create dynamic culler");
    noCollisionCuller = makeGridCuller(BinTreeCuller::ClassId, "can't create noCollisionCuller culler");
    dynamicNoCollisionCuller = makeGridCuller(QuadTreeCuller::ClassId, "can't create dynamic culler");
}

ObjectGrid::~ObjectGrid()
{
    // The entries have to be given back while the cullers still exist, so clear comes before the
    // releases.
    clear();
    for (ICuller* c : {staticCuller, dynamicCuller, noCollisionCuller, dynamicNoCollisionCuller})
        if (c) c->release();
}

void ObjectGrid::initGrid(const Vec2& min, const Vec2& max)
{
    const Vec3 lo(min.x, 0.0f, min.y);
    const Vec3 hi(max.x, 0.0f, max.y);
    // The negated comparisons also catch NaN and reversed corners. A refusal leaves the earlier
    // extents and quad trees as they were.
    const Vec3 extent = hi - lo;
    // A script's corners decide the tree's size: refuse what cannot lay a tree out.
    if (!std::isfinite(extent.x) || !std::isfinite(extent.z) || !(extent.x > 0.0f) || !(extent.z > 0.0f))
    {
        KV_LOG_ERROR << "initGrid: refused corners (" << min.x << ", " << min.y << ") and (" << max.x << ", "
                     << max.y << ")";
        return;
    }
    gridMin = min;
    gridMax = max;
    const float halfDiagonal = extent.length() * 0.5f;
    const Vec3 centre = lo + extent * 0.5f;
    if (extent.x != extent.z) KV_LOG_ERROR << "grid not sqr";
    // For corners (0, 0) and (1024, 1024) the centre is (512, 0, 512), the half diagonal about 724
    // and the radius 512 + 724 = 1236; init also receives 1024 * 0.25 = 256. Above a width of 2000
    // the first term stays at 1000. A grid that is not square is logged but still laid out, using
    // its x extent.
    const float worldRadius = std::min(extent.x * 0.5f, 1000.0f) + halfDiagonal;
    for (ICuller* c : {dynamicCuller, dynamicNoCollisionCuller})
        if (c) c->init(&centre, extent.x * 0.25f, 32.0f, worldRadius);
}

void ObjectGrid::getGridExtents(Vec2& min, Vec2& max) const
{
    min = gridMin;
    max = gridMax;
}

void ObjectGrid::addGridObject(IObject* o)
{
    if (!o) return;
    // A non-root object is logged yet still entered in the maps; updateGrid and placeMoving keep
    // it out of the cullers for as long as it lacks IsRoot.
    if (!(o->flags & ObjectFlags::IsRoot))
    {
        IObjectTemplate* t = o->getTemplate();
        KV_LOG_ERROR << "Tried to add a non root parent object to the grid: " << (t ? t->getName() : "");
    }
    const u32 id = o->getObjectId();
    const bool dynamic = o->flags & ObjectFlags::IsDynamic;
    if (o->flags & ObjectFlags::HasCollision)
    {
        collisionGrid.emplace(id, o);
        if (dynamic) collisionDynamicGrid.emplace(id, o);
    }
    else
    {
        noCollisionGrid.emplace(id, o);
        if (dynamic) noCollisionDynamicGrid.emplace(id, o);
    }
}

void ObjectGrid::removeGridObject(IObject* o)
{
    if (!o) return;
    takeOut(o);
    // Every map, whatever the flags say now: an entry left behind would outlive the object.
    const u32 id = o->getObjectId();
    for (auto* grid : {&collisionGrid, &collisionDynamicGrid, &noCollisionGrid, &noCollisionDynamicGrid})
        eraseIfSame(*grid, id, o);
}

void ObjectGrid::forget(IObject* o)
{
    if (!o) return;
    removeGridObject(o);
    // Removes every occurrence, since markMoved may have added the same id several times.
    std::erase(movedObjects, o->getObjectId());
}

void ObjectGrid::markMoved(IObject* o)
{
    // Ids are stored instead of pointers because the object may be destroyed before updateGrid
    // runs. Duplicates do little harm: once the first visit has placed the object and cleared its
    // flags, the next one skips it.
    if (o) movedObjects.push_back(o->getObjectId());
}

ICuller* ObjectGrid::cullerOf(IObject* o) const
{
    auto it = o ? placements.find(o->getObjectId()) : placements.end();
    return it == placements.end() ? nullptr : it->second.culler;
}

CullerEntry* ObjectGrid::entryOf(IObject* o) const
{
    auto it = o ? placements.find(o->getObjectId()) : placements.end();
    return it == placements.end() ? nullptr : it->second.entry;
}

void ObjectGrid::insert(IObject* o)
{
    const bool hasCollision = o->flags & ObjectFlags::HasCollision;
    ICuller* culler = nullptr;
    // Bin trees take non-dynamic objects during the static phase only. A non-dynamic object that
    // arrives later goes to a quad tree and gets InQuadTreeCuller like a moving one.
    if (!staticCullerBuilt && !(o->flags & ObjectFlags::IsDynamic))
    {
        o->setFlags(0, ObjectFlags::InQuadTreeCuller);
        culler = hasCollision ? staticCuller : noCollisionCuller;
        // The flag has to be raised before getRadius is read below.
        if (gridGeometryScaled(o)) o->setFlags(ObjectFlags::RadiusDirty, 0);
    }
    else
    {
        o->setFlags(ObjectFlags::InQuadTreeCuller, 0);
        culler = hasCollision ? dynamicCuller : dynamicNoCollisionCuller;
    }
    const Vec3 position = gridPosition(o);
    const float radius = o->getRadius();
    // Reuses a record left without an entry. If the culler is null the entry stays null too, so
    // place will try insert again next time.
    Placement& p = placements[o->getObjectId()];
    p.culler = culler;
    p.entry = culler ? culler->addObject(&position, radius, o) : nullptr;
}

void ObjectGrid::place(IObject* o)
{
    auto it = placements.find(o->getObjectId());
    if (it != placements.end() && it->second.entry && it->second.culler)
        refresh(o, it->second);
    else
        insert(o);
}

void ObjectGrid::refresh(IObject* o, Placement& p)
{
    const Vec3 position = gridPosition(o);
    // CullerEntryUnchanged is a marker, not an entry, and must not be stored. Any other answer
    // replaces the old entry; a null one makes the next place insert the object afresh. The object
    // stays in the culler it was first given, even if its flags have changed.
    CullerEntry* moved = p.culler->updateObject(p.entry, &position, o->getRadius());
    if (moved != CullerEntryUnchanged) p.entry = moved;
}

void ObjectGrid::takeOut(IObject* o)
{
    auto it = placements.find(o->getObjectId());
    if (it == placements.end()) return;
    // Copied because erasing the record would leave a reference to it dangling.
    Placement p = it->second;
    placements.erase(it);
    if (p.entry && p.culler) p.culler->removeObject(p.entry);
    if (p.culler == dynamicCuller || p.culler == dynamicNoCollisionCuller)
        o->setFlags(0, ObjectFlags::InQuadTreeCuller);
}

void ObjectGrid::updateGrid()
{
    std::vector<u32> moved;
    // Swapping leaves markMoved a separate list to append to, so the loop's vector cannot be
    // reallocated under it.
    moved.swap(movedObjects);
    for (u32 id : moved)
    {
        IObject* o = owner.getObjectById(id);
        if (!o) continue; // destroyed since it was marked
        const u32 f = o->flags;
        if (!(f & ObjectFlags::IsInGrid) || (f & ObjectFlags::IsDisabled) || !(f & ObjectFlags::IsRoot))
        {
            takeOut(o);
            continue;
        }
        // An object without an entry goes on to place even when neither flag is set.
        if (entryOf(o) && !(f & (ObjectFlags::Moved | ObjectFlags::RadiusChanged))) continue;
        // Cleared before placing, so a flag raised during place survives to the next update.
        o->setFlags(0, ObjectFlags::Moved | ObjectFlags::RadiusChanged);
        place(o);
    }
    if (!staticCullerBuilt)
    {
        // Happens even when nothing was marked, so non-dynamic objects must be marked before the
        // first updateGrid to reach the bin trees.
        staticCullerBuilt = true;
        if (staticCuller) staticCuller->optimize();
    }
    // Whatever was marked during the walk waits for the next update.
    placeMoving(collisionDynamicGrid);
    placeMoving(noCollisionDynamicGrid);
}

void ObjectGrid::placeMoving(std::map<u32, IObject*>& grid)
{
    // Placing may change flags but never the maps; ids keep the walk safe all the same.
    std::vector<u32> ids;
    ids.reserve(grid.size());
    for (const auto& [id, o] : grid)
        ids.push_back(id);
    for (u32 id : ids)
    {
        auto g = grid.find(id);
        if (g == grid.end()) continue;
        IObject* o = g->second;
        // Visible objects are placed on every update; others need Moved or RadiusChanged.
        const u32 f = o->flags;
        if ((f & ObjectFlags::IsDisabled) || !(f & ObjectFlags::IsRoot))
            takeOut(o);
        else if (f & (ObjectFlags::Moved | ObjectFlags::RadiusChanged | ObjectFlags::IsVisible))
            place(o);
    }
}

void ObjectGrid::clear()
{
    for (ICuller* c : {staticCuller, dynamicCuller, noCollisionCuller, dynamicNoCollisionCuller})
        if (c) c->clear();
    // Entries the cullers did not free themselves (the quad trees keep theirs).
    for (auto& [id, p] : placements)
        if (p.entry && p.culler && (p.culler == dynamicCuller || p.culler == dynamicNoCollisionCuller))
            p.culler->removeObject(p.entry);
    placements.clear();
    collisionGrid.clear();
    collisionDynamicGrid.clear();
    noCollisionGrid.clear();
    noCollisionDynamicGrid.clear();
    movedObjects.clear();
    // Reopens the static phase, so a newly loaded set of objects can fill the bin trees again.
    staticCullerBuilt = false;
}

IObject* ObjectGrid::findCollisionObject(u32 id) const
{
    auto it = collisionGrid.find(id);
    return it == collisionGrid.end() ? nullptr : it->second;
}

IObject* ObjectGrid::findNoCollisionObject(u32 id) const
{
    auto it = noCollisionGrid.find(id);
    return it == noCollisionGrid.end() ? nullptr : it->second;
}

bool ObjectGrid::isInGrid(const IObject* o) const
{
    // Compares pointers without dereferencing o. The two main maps suffice because addGridObject
    // files dynamic objects there as well.
    for (const auto* grid : {&collisionGrid, &noCollisionGrid})
        for (const auto& [id, entry] : *grid)
            if (entry == o) return true;
    return false;
}
} // namespace vesk::tyr3::world
