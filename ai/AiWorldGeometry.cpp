// The AI world's questions about geometry: lines and ballistic paths against the ground and
// the objects, random aim points on collision meshes and skeletons, what supports a bot, and
// the geometry that stands for an object.
#include "ai/AiWorld.h"

#include "ai/AiCoverInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/Skeleton.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/LodInterfaces.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTreeSearch.h"
#include "world/SimpleObject.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
// Hits on this material do not carry a vehicle.
constexpr u32 VehicleProbeIgnoredMaterial = 110;
// Covers more transparent than this can be seen through.
constexpr f32 TransparentCover = 0.1f;

enum class Walk
{
    Skip,    // not below this object
    Descend, // on below it
    Stop,    // the walk is over
};

// Depth first below root (root itself not visited), children in their order; a
// level-of-detail object's children are its levels.
template <class Visit> void walkObjectTree(world::IObject* root, Visit visit)
{
    // The objects still to visit sit on an explicit stack, and an object's children are read only
    // after its visit has answered Descend. Skip therefore drops just that branch, while the
    // siblings already on the stack still get their turn.
    std::vector<world::IObject*> stack;
    const auto pushChildren = [&stack](world::IObject* o)
    {
        std::vector<world::IObject*> children;
        if (auto* lod = queryInterfaceAs<world::ILodObject>(o))
            children = lod->getLevels();
        else
            for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
                children.push_back(c);
        // Pushed last to first, because the stack hands back the newest entry first. Children A,
        // B, C go on as C, B, A, so A and everything below it is visited before B. Null entries
        // are left out, so visit gets no null object.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) stack.push_back(*it);
    };
    pushChildren(root);
    while (!stack.empty())
    {
        world::IObject* o = stack.back();
        stack.pop_back();
        const Walk next = visit(o);
        if (next == Walk::Stop) return;
        if (next == Walk::Descend) pushChildren(o);
    }
}

geom::IGeometry* ownGeometry(world::IObject* o)
{
    return interfaceCast<geom::IGeometry>(
        o->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
}

geom::ICollisionMeshData* ownCollisionMesh(world::IObject* o)
{
    return interfaceCast<geom::ICollisionMeshData>(
        o->getComponent(world::ComponentId::Geometry, geom::ICollisionMeshData::IID));
}

// trunc(r (n - 1) + 0.5) of a fresh draw: an index below n (n >= 1).
u32 roundedDraw(u32 n)
{
    // With n = 4, r = 0.1 gives trunc(0.8) = 0 and r = 0.5 gives trunc(2.0) = 2. The first and
    // last index each take half the share of an inner one. An n of 0 would wrap in n - 1, so
    // callers check that their list is not empty first.
    const f32 r = RandomGenerator::unitDraw(globalRandomGenerator.next());
    return std::min(u32(r * f32(n - 1) + 0.5f), n - 1);
}

bool isTransparentCover(AiUnit* unit)
{
    // The cast relies on the Cover slot holding an AiCoverInstance. A unit without that plug-in
    // counts as opaque.
    auto* cover = static_cast<AiCoverInstance*>(unit->getInstance(AiPlugInType::Cover));
    return cover && cover->getTransparency() > TransparentCover;
}

// Which objects block a line: objects without a unit always; not those of the ignore list's
// units (the plain test) or of their primaries (the transparency test), nor anything inside such
// a unit's object (the crew seated in an ignored vehicle); not transparent covers when they are
// skipped.
class LineTestFilter final : public world::ObjectFlagFilter
{
public:
    LineTestFilter(const std::vector<AiUnit*>* ignore, bool byPrimary, bool skipTransparent)
        : ignore(ignore), byPrimary(byPrimary), skipTransparent(skipTransparent)
    {
    }
    bool test(world::IObject* o) override
    {
        if (!o) return false;
        // What a unit carries (a soldier's rifle, helmet, camera) goes with the unit; what sits
        // in a vehicle goes with the vehicle too.
        world::IObject* root = o->getRootParent();
        // Stays null when the object is its own root, since AiUnit::of(o) below already answers
        // for it.
        AiUnit* rootUnit = root && root != o ? AiUnit::of(root) : nullptr;
        AiUnit* unit = AiUnit::of(o);
        if (!unit) unit = rootUnit;
        // Neither the object nor its root has a unit, so no ignore list can name it and it blocks.
        if (!unit) return true;
        // Both units are asked because a soldier seated in a vehicle has a unit of his own: with
        // only the vehicle on the ignore list, the first test fails for him and the second lets
        // the line pass.
        if (ignored(unit) || (rootUnit && ignored(rootUnit))) return false;
        return !(skipTransparent && isTransparentCover(unit));
    }

private:
    bool ignored(AiUnit* unit) const
    {
        // Only the list's side goes through getPrimary; the unit met on the line is compared as it
        // is. Null entries in the list are passed over, and a null list ignores nothing.
        if (ignore)
            for (AiUnit* i : *ignore)
                if (i && (byPrimary ? i->getPrimary() : i) == unit) return true;
        return false;
    }

    const std::vector<AiUnit*>* ignore;
    bool byPrimary;
    bool skipTransparent;
};

// The skeleton of a soldier unit; null for anything else.
geom::Skeleton* soldierSkeleton(AiUnit* unit)
{
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    if (!o || !unit->hasInformationType(ITSoldier)) return nullptr;
    if (world::objectClassId(o) != world::SimpleObject::SoldierTemplateClassId) return nullptr;
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(o);
    geom::Skeleton* skeleton = soldier ? soldier->getSkeleton() : nullptr;
    // A skeleton without bones counts as none, which lets getRandomSkeletonPoint compute count - 1
    // without wrapping below zero.
    return skeleton && skeleton->getBoneCount() > 0 ? skeleton : nullptr;
}

// Does not check the bone index; both callers keep it below the bone count. The bone's position is
// taken as lying in the unit's frame, and the unit's transform carries it into the world.
bool bonePoint(AiUnit* unit, geom::Skeleton& skeleton, u32 bone, Vec3& out)
{
    const Vec3 local = skeleton.getBones()[bone].worldPosition();
    unit->getTransform().transformPoint(local, out);
    return true;
}
} // namespace

geom::IGeometry* findAiObjectGeometry(world::IObject* object)
{
    if (!object) return nullptr;
    // The object itself is asked here because the walk does not visit its root. For the same
    // reason a vehicle passed in directly is searched, while one found below another object is
    // skipped.
    if (geom::IGeometry* g = ownGeometry(object)) return g;
    geom::IGeometry* found = nullptr;
    walkObjectTree(object,
                   [&found](world::IObject* o)
                   {
                       // A vehicle below the object is a thing of its own.
                       if (world::objectClassId(o) == world::SimpleObject::PlayerControlTemplateClassId)
                           return Walk::Skip;
                       // Each visit overwrites found, but the walk stops at the first hit, so a
                       // walk that runs to its end leaves it null.
                       found = ownGeometry(o);
                       return found ? Walk::Stop : Walk::Descend;
                   });
    return found;
}

geom::IGeometry* AiWorld::getObjectGeometry(world::IObject* object)
{
    return findAiObjectGeometry(object);
}

bool AiWorld::isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AiUnit*>* ignore,
                            bool useTransparency, f32 threshold, bool skipTransparentCovers)
{
    // Both the ground and the object tests take a start and an extent, not two end points.
    Vec3 delta = to - from;
    if (auto* ground = queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain()))
    {
        Vec3 normal, point;
        f32 extra = 0.0f, depth = 0.0f;
        if (ground->intersectSegment(false, Mat4::identity(), from, delta, normal, point, extra, depth,
                                     nullptr))
            return true;
    }
    world::IObjectManager* objects = world::objectManager();
    // Without an object manager only the ground can block.
    if (!objects) return false;
    LineTestFilter filter(ignore, useTransparency, skipTransparentCovers);
    // The flag picks the test and also how the filter reads the ignore list: directly for the
    // plain test, by primary for the sight test. The threshold plays no part in the plain test.
    if (!useTransparency) return objects->isSegmentBlocked(&from, &delta, &filter, nullptr, nullptr);
    return objects->testSightOcclusion(nullptr, nullptr, nullptr, nullptr, &from, &delta, &filter, nullptr,
                                       threshold);
}

// Works in the member aimer, the same one getAimer hands out, so with a weapon given, the call
// replaces whatever a caller had set up there, even when the answer is false.
bool AiWorld::isBallisticPathClear(AiWeapon* weapon, const Vec3& from, const Vec3& target,
                                   const std::vector<AiUnit*>* ignore)
{
    if (!weapon) return false;
    const WeaponTemplate* t = weapon->getWeaponTemplate();
    const f32 drag = t ? t->drag : 0.0f;
    const f32 speed = weapon->getExitVelocity();
    // A fresh aimer: a sample left by an earlier question at this time would be kept.
    aimer = Aimer();
    aimer.projectileSpeed = speed;
    aimer.drag = drag;
    // A drag of zero would divide by zero, so its inverse is given as 0 instead.
    aimer.inverseDrag = drag != 0.0f ? 1.0f / drag : 0.0f;
    aimer.gravity = getGravity() * weapon->getGravityModifier() * 0.9f;
    const f32 now = aiClockTime();
    const Vec3 offset = target - from;
    // The same offset goes in twice, 0.1 s apart, so the aimer sees a target that does not move
    // relative to from.
    aimer.addSample(offset, Vec3(), now - 0.1f);
    aimer.addSample(offset, Vec3(), now);
    Vec3 direction, point;
    f32 impact = now;
    if (!aimer.solve(now, 0.5f, false, &direction, &point, &impact)) return false;
    direction.normalize();
    const Vec3 launch = direction * speed;
    // The solver's impact is a moment on the same clock as now, so the difference is the flight
    // time in seconds.
    const f32 flight = impact - now;
    const Vec3 gravity(0.0f, getGravity(), 0.0f);
    const Vec3 peak = weapon->getAimPosition() + launch * flight + gravity * (0.5f * flight * flight);
    // The second leg is tested only when the first is clear. Sight by chance is off here, so the
    // 0.0f threshold has no effect, and covers above the transparency limit do not block.
    return !isLineBlocked(from, peak, ignore, false, 0.0f, true) &&
           !isLineBlocked(peak, target, ignore, false, 0.0f, true);
}

void AiWorld::getRandomSurfacePoint(Vec3& worldPoint, Vec3& framePoint, AiUnit* unit)
{
    // Both outputs get their fallback first, so every early return below leaves the unit's
    // position and a zero frame point.
    worldPoint = unit ? unit->getPosition() : Vec3();
    framePoint = Vec3();
    world::IObject* root = unit ? unit->getWorldObject() : nullptr;
    // The list is a member that is reused between calls, so entries from an earlier use must go
    // before it is filled again.
    scratch.clear();
    if (!root) return;
    // The walk leaves out its root, so the unit's own object is added by hand.
    if (ownCollisionMesh(root)) scratch.push_back(root);
    walkObjectTree(root,
                   [this](world::IObject* o)
                   {
                       if (ownCollisionMesh(o)) scratch.push_back(o);
                       return Walk::Descend;
                   });
    if (scratch.empty()) return;
    world::IObject* chosen =
        scratch.size() == 1 ? scratch.front() : scratch[roundedDraw(u32(scratch.size()))];
    geom::ICollisionMeshData* mesh = ownCollisionMesh(chosen);
    // The collision level is state of the mesh itself, not of this call. The present level is
    // remembered here and put back below, before any return can leave the mesh switched.
    const i32 former = mesh->getCollisionLod();
    const i32 levels = mesh->getCollisionLodCount();
    if (levels > 0) mesh->setCollisionLod(levels - 1); // the coarsest
    // Counts and pointers are read after the switch because they belong to the selected level.
    const u32 vertexCount = mesh->getVertexCount();
    const geom::CollisionVertex* vertices = mesh->getVertices();
    const u32 faceCount = mesh->getFaceCount();
    const geom::CollisionFaceRecord* faces = mesh->getFaces();
    bool found = false;
    Vec3 local;
    if (faceCount > 0 && faces && vertices)
    {
        const geom::CollisionFaceRecord& face = faces[roundedDraw(faceCount)];
        f32 a = RandomGenerator::unitDraw(globalRandomGenerator.next());
        f32 b = RandomGenerator::unitDraw(globalRandomGenerator.next());
        // Folds the half of the unit square outside the triangle back into it: a = 0.75, b = 0.5
        // becomes a = 0.25, b = 0.5. The corners p, q and r then weigh 0.25, 0.5 and 0.25, and no
        // weight is negative.
        if (a + b > 1.0f)
        {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        // Checked before the vertices are read. A face that fails leaves found false, so the
        // caller gets the fallback point.
        if (std::max({face.vertices[0], face.vertices[1], face.vertices[2]}) < vertexCount)
        {
            const Vec3 p = vertices[face.vertices[0]].position();
            const Vec3 q = vertices[face.vertices[1]].position();
            const Vec3 r = vertices[face.vertices[2]].position();
            local = p + (q - p) * b + (r - p) * a;
            found = true;
        }
        else
            KV_LOG_ERROR << "AI world: a collision face of " << chosen->getName()
                         << " names a vertex beyond its " << vertexCount;
    }
    else if (vertexCount > 0 && vertices)
    {
        local = vertices[roundedDraw(vertexCount)].position();
        found = true;
    }
    // Comes only after local has been copied out, since the vertex and face pointers were taken
    // for the other level.
    if (levels > 0) mesh->setCollisionLod(former);
    if (!found) return;
    const Mat4* placed = chosen->getAbsoluteMatrix();
    (placed ? *placed : Mat4::identity()).transformPoint(local, worldPoint);
    Mat4 inverse;
    // The frame is the unit's even when the chosen mesh belongs to a child object, so the world
    // point goes back through the unit's transform. This inverse holds only for a transform of
    // rotation and translation without scale.
    inverse.setInverseOrthonormal(unit->getTransform());
    inverse.transformPoint(worldPoint, framePoint);
}

bool AiWorld::getRandomSkeletonPoint(Vec3& point, i32& bone, AiUnit* unit)
{
    geom::Skeleton* skeleton = soldierSkeleton(unit);
    if (!skeleton) return false;
    const u32 count = skeleton->getBoneCount();
    const f32 r = RandomGenerator::unitDraw(globalRandomGenerator.next());
    // Truncates where roundedDraw rounds: with 20 bones, r = 0.5 gives trunc(9.5) = 9, while
    // roundedDraw would give 10.
    const u32 index = std::min(u32(r * f32(count - 1)), count - 1);
    bone = i32(index);
    return bonePoint(unit, *skeleton, index, point);
}

bool AiWorld::getSkeletonPoint(Vec3& point, i32 bone, AiUnit* unit)
{
    geom::Skeleton* skeleton = soldierSkeleton(unit);
    // bonePoint indexes the bones unchecked, so the range is settled here; on failure point stays
    // untouched.
    if (!skeleton || bone < 0 || u32(bone) >= skeleton->getBoneCount()) return false;
    return bonePoint(unit, *skeleton, u32(bone), point);
}

namespace
{
class StandingObjectFilter final : public AiObjectFilter
{
public:
    bool accept(AiUnitEntry* entry) override { return !entry->getComponent(componentSlot(AiPlugInType::Mobile)); }
};
} // namespace

void AiWorld::collectStandingObjectsAround(AiUnitEntry* vehicle, i32 side, AiUnitList& out)
{
    if (!vehicle) return;
    auto* shape = entryComponent<AiPhysicalSideComponent>(vehicle, AiPlugInType::Physical);
    // Takes the larger of the two radii, so a shape without a measured one falls back on its
    // template's. Without a Physical component the radius is 0.
    const f32 radius = shape ? std::max(shape->getBoundingRadius(), shape->getTemplateBoundingRadius()) : 0.0f;
    const Vec2 centre(vehicle->getPosition().x, vehicle->getPosition().z);
    std::vector<AiHandle> found;
    StandingObjectFilter filter;
    // The order counts for probeSupportBelow, which takes the first hit: the side's unit grid, the
    // side's object grid, then the two common ones. For side 0 the common grids are read twice, so
    // an object can appear twice in out.
    for (i32 s : {side, 0})
        for (bool unitGrid : {true, false})
            if (AiObjectGrid* grid = getGrid(s, unitGrid)) grid->queryCircle(centre, radius, found, &filter);
    // Handles that no longer resolve are dropped. Entries are appended, so what out held before
    // stays.
    for (AiHandle h : found)
        if (AiUnitEntry* entry = lookupAiHandle(h)) out.push_back(entry);
}

bool AiWorld::probeSupportBelow(IBot* bot, f32 x, f32 z, f32& height, Vec3& normal, f32& radius)
{
    AiUnitEntry* own = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    if (!own) return false;
    auto* physical = entryComponent<AiPhysicalComponentBase>(own, AiPlugInType::Physical);
    const f32 r = physical ? physical->getBoundingRadius() : 0.0f;
    radius = r;
    const Vec3 position = own->getPosition();
    // The probe runs from one radius above the entry's position to one radius below it: at height
    // 10 with radius 2, from 12 down to 8. Without a Physical component it has no length.
    const Vec3 start(x, position.y + r, z);
    const Vec3 probe(0.0f, -2.0f * r, 0.0f);
    const bool soldier = own->hasInformationType(ITSoldier);
    bool supported = false;
    f32 hitHeight = 0.0f;
    Vec3 hitNormal;
    AiUnitList nearby;
    // Candidates are gathered around the bot's own position, not around (x, z), so an object
    // beyond the bot's radius is not probed even when it lies under the point asked about.
    collectStandingObjectsAround(own, i32(bot->getSide()), nearby);
    for (AiUnitEntry* entry : nearby)
    {
        AiUnit* unit = entry ? entry->getUnit() : nullptr;
        world::IObject* o = unit ? unit->getWorldObject() : nullptr;
        auto* mesh =
            o ? queryInterfaceAs<geom::ICollisionMesh>(world::findObjectGeometryInterfaceB(o)) : nullptr;
        if (!mesh) continue;
        Vec3 point, faceNormal;
        f32 extra = 0.0f, depth = 0.0f;
        // Goes in as the choice of faces and comes back as the material that was hit, so it has to
        // be set anew for each object.
        u32 material = 1; // every face
        const Mat4* placed = o->getAbsoluteMatrix();
        if (!mesh->intersectSegment(false, placed ? *placed : Mat4::identity(), start, probe, faceNormal,
                                    point, extra, depth, &material))
            continue;
        // Passes over the whole object for a vehicle bot, and the search goes on with the next
        // one. Soldiers are carried by such a surface.
        if (!soldier && material == VehicleProbeIgnoredMaterial) continue;
        supported = true;
        hitHeight = point.y;
        hitNormal = faceNormal;
        break;
    }
    Vec3 groundNormal;
    const f32 ground = getGroundHeightAndNormal(x, z, groundNormal);
    // An object's surface below the ground does not count: with ground at 5.0, a hit at 5.0
    // supports the bot, while one at 4.5 gives way to the ground.
    if (supported && ground <= hitHeight)
    {
        height = hitHeight;
        normal = hitNormal;
        return true;
    }
    height = ground;
    normal = groundNormal;
    return false;
}
} // namespace vesk::tyr3::ai
