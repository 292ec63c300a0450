// The bot's potential obstacles: objects near its vehicle that the search maps do not hold.
#include "ai/AiBot.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiHelpers.h"
#include "foundation/Profiler.h"
#include "world/IObject.h"

namespace vesk::tyr3::ai
{
namespace
{

// The vehicle of a soldier as the side sees it; the handle itself for a vehicle.
AiHandle vehicleOfView(AiHandle handle, u32 side)
{
    AiUnitEntry* view = lookupAiHandle(handle);
    // A handle that no longer resolves is returned unchanged, so callers can still compare it.
    return view && !view->isVehicle() ? view->getOccupiedVehicleView(side) : handle;
}

// The reference point and shape radius of the bot's vehicle.
bool vehicleReference(AiHandle vehicle, AiUnitEntry*& view, AiShapePart*& shape, Vec3& P, f32& r0)
{
    view = lookupAiHandle(vehicle);
    shape = view ? view->getShapePart() : nullptr;
    if (!shape) return false;
    const Mat4 m = view->getTransform();
    const Vec3 o = shape->getLocalOffset();
    // The shape's local offset is carried along the vehicle's three axes and added to its
    // position, so P is the shape's centre and not the vehicle's origin.
    P = m[0].xyz() * o.x + m[1].xyz() * o.y + m[2].xyz() * o.z + view->getPosition();
    r0 = shape->getRadius();
    return true;
}
} // namespace

void AiBot::markObstaclesChanged()
{
    obstaclesChanged = true;
    // The flag is OR-ed in, so other flags already set on the three requests survive.
    for (u32 i = 0; i < 3; ++i)
        pathRequests[i]->flags |= BotPathRequest::ObstaclesChangedFlag;
}

void AiBot::clearPotentialObstacles()
{
    // The map holds raw owning pointers, so the records are deleted before the entries go.
    for (auto& [handle, record] : potentialObstacles)
        delete record;
    potentialObstacles.clear();
    obstacleCircles.clear();
}

const PotentialObstacle* AiBot::findPotentialObstacle(AiHandle handle) const
{
    const auto it = potentialObstacles.find(handle);
    return it == potentialObstacles.end() ? nullptr : it->second;
}

// Returns true when the object is held afterwards, whether it was new or already known, and false
// when it is rejected.
bool AiBot::addPotentialObstacle(AiHandle handle)
{
    profileMark("->addPotentialObstacle");
    const AiHandle ignore = vehicleOfView(followHandle, side);
    AiUnitEntry* o = lookupAiHandle(handle);
    if (!o) return false;
    if (o->hasLinkedControlObject() && o->getLinkedControlView(side) == vehicleHandle) return false;
    AiShapePart* shape = o->getShapePart();
    if (!shape) return false;
    if ((o->isVehicle() ? handle : o->getOccupiedVehicleView(side)) == ignore) return false;

    world::IObject* object = o->getWorldObject();
    if (!object) return false;
    world::IObject* root = object->getRootParent();
    AiUnitEntry* vehicle = nullptr;
    AiShapePart* vehicleShape = nullptr;
    Vec3 P;
    f32 r0 = 0.0f;
    if (!vehicleReference(vehicleHandle, vehicle, vehicleShape, P, r0)) return false;
    world::IObject* own = vehicle->getWorldObject();
    // Comparing root parents also rejects parts attached to the bot's own vehicle; an object
    // without a parent counts as its own root.
    if (!own || own == (root ? root : object)) return false;

    // A handle already present keeps its old time, centre and outline; adding it again does not
    // refresh them.
    const auto [it, inserted] = potentialObstacles.try_emplace(handle, nullptr);
    if (!inserted)
    {
        profileMark("<-addPotentialObstacle");
        return true;
    }
    auto* record = new PotentialObstacle;
    if (!checkAiAllocation(record))
    {
        // The empty slot must go, because updatePotentialObstacles dereferences every stored
        // record.
        potentialObstacles.erase(it);
        return false;
    }
    it->second = record;
    const Mat4 m = o->getTransform();
    record->time = aiClockTime();
    record->radius = shape->getRadius();
    record->centre = transformedPoint(m, shape->getLocalOffset());
    markObstaclesChanged();

    std::vector<Vec2> points;
    record->outlineRadius = shape->getOutline(points);
    for (const Vec2& local : points)
    {
        // Outline points are flat: their y is the local z axis, and height is taken as zero.
        const Vec3 world = transformedPoint(m, {local.x, 0.0f, local.y});
        record->outline.push_back({world.x, world.z});
        // The radius includes the bot's own, so its vehicle can be tested as a point: r0 3 and
        // outline radius 1 give 4.
        obstacleCircles.push_back({world.x, world.z, r0 + record->outlineRadius});
    }
    profileMark("<-addPotentialObstacle");
    return true;
}

void AiBot::getPotentialObstacles(AiHandleList& out)
{
    profileMark("->getPotentialObstacles");
    // Handles are appended; whatever the list already holds stays.
    for (const auto& [handle, record] : potentialObstacles)
        out.push_back(handle);
    profileMark("<-getPotentialObstacles");
}

void AiBot::updatePotentialObstacles()
{
    profileMark("->updatePotentialObstacles");
    if (potentialObstacles.empty())
    {
        obstacleCircles.clear();
        return;
    }
    AiUnitEntry* vehicle = nullptr;
    AiShapePart* shape = nullptr;
    Vec3 P;
    f32 r0 = 0.0f;
    if (!vehicleReference(vehicleHandle, vehicle, shape, P, r0)) return;
    AiMovementPart* movement = vehicle->getMovementPart();
    if (!movement) return;

    const AiHandle keep =
        vehicle->hasLinkedControlObject() ? vehicle->getLinkedControlView(side) : NoAiHandle;
    // The blocked state is worked out afresh on each pass, so it is cleared before the loop may
    // set it.
    if (order) order->setBlocked(false);
    const AiHandle drop = vehicleOfView(followHandle, side);
    ISearchMapConfig* settings = searchMapConfig();
    const f32 memoryTime = settings ? settings->getPotentialObstacleRange() : 10.0f;
    const f32 speedReference = settings ? settings->getPotentialObstacleFactor() : 1.0f;
    const f32 keepRange = 5.0f * movement->getMovementValue() + r0;
    const bool orderTest = !(movement->getMovementFlags() & AiMovementPart::NoOrderBlockFlag);
    const f32 now = aiClockTime();

    size_t written = 0;
    for (auto it = potentialObstacles.begin(); it != potentialObstacles.end();)
    {
        const AiHandle handle = it->first;
        PotentialObstacle* record = it->second;
        AiUnitEntry* o = lookupAiHandle(handle);
        AiMovementPart* motion = o ? o->getMovementPart() : nullptr;
        const f32 speed = motion ? motion->getVelocity().length() : 0.0f;
        bool kept = true;
        // The linked object skips the removal tests. The NoAiHandle check stops an unlinked
        // vehicle, whose keep is NoAiHandle, from exempting such an entry.
        if (handle == NoAiHandle || handle != keep)
        {
            if (!o || handle == drop || speed > 1.2f * speedReference)
                kept = false;
            else
                kept = now - record->time <= memoryTime ||
                       (record->centre - P).lengthSquared() <= keepRange * keepRange;
        }
        if (!kept)
        {
            if (handle == followHandle) markObstaclesChanged();
            delete record;
            it = potentialObstacles.erase(it);
            continue;
        }
        for (const Vec2& point : record->outline)
        {
            // Circles are rebuilt from the stored outline with the current r0, overwriting old
            // entries in place.
            const ObstacleCircle circle{point.x, point.y, r0 + record->outlineRadius};
            if (written < obstacleCircles.size())
                obstacleCircles[written] = circle;
            else
                obstacleCircles.push_back(circle);
            ++written;
            // Only the order test is skipped here; the circle has already been written and
            // counted.
            if (!orderTest || !order || order->isBlocked()) continue;
            Vec3 target;
            if (!order->getTarget(&target))
            {
                order->setBlocked(true);
                continue;
            }
            // The order is blocked when its whole target circle lies inside the obstacle circle.
            // With radii 6 and 2 the reach is 4, so a target 3 away blocks (9 < 16) and one 5 away
            // does not. The sign check matters because squaring would hide a negative reach.
            const f32 reach = circle.radius - order->getRadius();
            const f32 dx = target.x - circle.x;
            const f32 dz = target.z - circle.z;
            if (reach >= 0.0f && dx * dx + dz * dz < reach * reach) order->setBlocked(true);
        }
        ++it;
    }
    // Cuts off circles left over from removed records.
    obstacleCircles.resize(written);
    profileMark("<-updatePotentialObstacles");
}
} // namespace vesk::tyr3::ai
