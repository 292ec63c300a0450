/*
 * Finds the vehicle a player can get into and rebuilds a vehicle's weapon list, both by walking
 * object trees. One search starts from a known object, goes up to its control object and down
 * again to an entry point; the other asks the object manager for what lies in a sphere and goes
 * from entry points to their owners. Both read the editor switch first and refuse a vehicle whose
 * armour, met on the way up, is destroyed. The downward walks stop at nested control objects, so
 * the weapons and entry points of an inner seat are not credited to the outer vehicle.
 */
#include "game/rules/VehicleEntry.h"

#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/vehicles/PlayerControlObject.h"
#include "world/EntryPoint.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectWalk.h"

#include <deque>
#include <limits>
#include <vector>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
bool objectEditorActive = false;

bool isWeaponClass(u32 classId)
{
    return classId == ClassIds::FireArms || classId == ClassIds::HandFireArms ||
           classId == ClassIds::FireArmsBundle;
}

bool isControlObject(IObject* o)
{
    return queryInterfaceAs<IPlayerControlObject>(o) != nullptr;
}

// No armour on the way up counts as not destroyed, so findEntryPointNear accepts an unarmoured
// vehicle that findVehicleToEnter refuses.
bool armorDestroyedOnWayUp(IObject* o)
{
    world::IArmor* armor = armorOnWayUp(o);
    return armor && armor->hasBeenDestroyed();
}

// The entry point's template when o is an entry point; null otherwise.
world::EntryPointTemplate* entryTemplateOf(IObject* o)
{
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    // The class id check is what makes the static_cast below valid.
    if (!t || t->getClassId() != world::EntryPointTemplate::ClassId) return nullptr;
    return static_cast<world::EntryPointTemplate*>(t);
}

// The object of a player control interface.
IObject* objectOf(IPlayerControlObject* v)
{
    return queryInterfaceAs<IObject>(v);
}

i32 teamOfRoot(IObject* root)
{
    auto* position = dynamic_cast<PlayerControlObject*>(root);
    return position ? position->getTeam() : -1;
}

// Mode 0 bounds by maxDistance, mode 1 by the entry radius; any other mode refuses.
bool withinModeLimit(u8 mode, float d, float maxDistance, world::EntryPointTemplate* t)
{
    // Both limits are strict: with a limit of 3.0 a distance of exactly 3.0 is refused.
    if (mode == EntryModeDistance) return d < maxDistance;
    if (mode == EntryModeEntryRadius) return d < t->getEntryRadius();
    return false;
}
} // namespace

bool isObjectEditorActive()
{
    return objectEditorActive;
}

void setObjectEditorActive(bool on)
{
    objectEditorActive = on;
}

world::IArmor* armorOnWayUp(IObject* o)
{
    for (; o; o = o->getParent())
        if (world::IArmor* armor = armorOf(o)) return armor;
    return nullptr;
}

void collectMountedWeapons(IPlayerControlObject* vehicle)
{
    if (!vehicle) return;
    // Emptied before the object is looked up, so a vehicle without an object ends with an empty
    // list rather than an old one.
    vehicle->clearWeapons();
    IObject* o = objectOf(vehicle);
    if (!o) return;
    for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
        addMountedWeaponsInTree(vehicle, c);
}

void addMountedWeaponsInTree(IPlayerControlObject* vehicle, IObject* o)
{
    if (!vehicle || !o) return;
    auto visit = [vehicle](IObject* c)
    {
        // The return value says whether to go on below c: a weapon is taken whole, and a nested
        // control object keeps its own weapons.
        if (isWeaponClass(templateClassIdOf(c)))
        {
            vehicle->addWeapon(c);
            return false;
        }
        return !isControlObject(c);
    };
    if (visit(o)) world::walkDescendants(o, visit);
}

IObject* findEntryPointInTree(IObject* vehicle)
{
    if (!vehicle) return nullptr;
    std::deque<IObject*> queue;
    // The queue starts with the children because the vehicle is itself a control object, which the
    // test in the loop would skip together with its whole tree.
    for (IObject* c = vehicle->getFirstChild(); c; c = c->getNextSibling())
        queue.push_back(c);
    while (!queue.empty())
    {
        IObject* o = queue.front();
        queue.pop_front();
        if (isControlObject(o)) continue;
        if (queryInterfaceAs<world::IEnterable>(o)) return o;
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            queue.push_back(c);
    }
    return nullptr;
}

IPlayerControlObject* findVehicleToEnter(IObject* o, const Vec3& position, float maxDistance,
                                         bool useEntryRadius)
{
    if (objectEditorActive || !o) return nullptr;
    IPlayerControlObject* vehicle = world::findPlayerControlObject(o);
    if (!vehicle || vehicle->isOccupied()) return nullptr;
    world::IArmor* armor = armorOnWayUp(o);
    if (!armor || armor->hasBeenDestroyed()) return nullptr;
    world::EntryPointTemplate* entry = entryTemplateOf(findEntryPointInTree(objectOf(vehicle)));
    if (!entry) return nullptr;
    const float limit = useEntryRadius ? entry->getEntryRadius() : maxDistance;
    // Measured to o itself, not to the entry point, and compared squared to spare the root. The
    // limit is included: 3.0 away with a limit of 3.0 gives 9 <= 9 and passes.
    const float d2 = (*o->getAbsolutePosition() - position).lengthSquared();
    return d2 <= limit * limit ? vehicle : nullptr;
}

IPlayerControlObject* findEntryPointNear(const Vec3& position, i32 team, float maxDistance, u8 mode,
                                         IPlayerControlObject** occupiedOut)
{
    if (objectEditorActive) return nullptr;
    if (occupiedOut) *occupiedOut = nullptr;
    world::IObjectManager* m = world::objectManager();
    std::vector<IObject*>* scratch = m ? m->getScratchObjects() : nullptr;
    if (!scratch) return nullptr;
    world::ObjectFlagFilter filter(world::ObjectFlags::DestroyWhenRemoved);
    m->getObjectsInSphere(&position, maxDistance, scratch, &filter);
    // The queries share the scratch list: work on a copy.
    const std::vector<IObject*> found = *scratch;

    float bestDistance = 100000.0f;
    IPlayerControlObject* best = nullptr;
    bool bestPreferred = false;
    float occupiedDistance = std::numeric_limits<float>::max();
    for (IObject* o : found)
    {
        world::EntryPointTemplate* entryTemplate = entryTemplateOf(o);
        auto* entry = dynamic_cast<world::EntryPoint*>(o);
        if (!entryTemplate || !entry || !queryInterfaceAs<world::IEnterable>(o)) continue;
        IPlayerControlObject* v = entry->getOwner();
        IObject* vehicleObject = objectOf(v);
        if (!vehicleObject) continue;
        if (armorDestroyedOnWayUp(o)) continue;
        const float exact = (*o->getAbsolutePosition() - position).length();
        if (!v->isOccupied())
        {
            // Cutting makes near-equal distances tie: 1.231 and 1.239 both become 1.23, and the
            // preference below decides between them.
            const float d = float(wholePart(exact * 100.0f)) * 0.01f;
            if (!withinModeLimit(mode, d, maxDistance, entryTemplate) || d > maxDistance) continue;
            if (!(d < bestDistance || (d == bestDistance && !bestPreferred))) continue;
            // The outermost object decides the team, so a seat follows the vehicle it is mounted
            // on, and team 0 is open to everyone. A refusal here leaves best and bestDistance
            // alone, so a nearer enemy vehicle does not hide a usable one farther off.
            IObject* root = vehicleObject->getRootParent();
            if (!isControlObject(root)) continue;
            const i32 vehicleTeam = teamOfRoot(root);
            if (vehicleTeam != team && vehicleTeam != 0) continue;
            best = v;
            bestDistance = d;
            world::IObjectTemplate* vt = vehicleObject->getTemplate();
            bestPreferred = vt && (vt->getFlags() & world::TemplateFlags::SaveInSeparateFile);
            continue;
        }
        if (!occupiedOut) continue;
        // Occupied vehicles are compared by the uncut distance and without a team test; on a tie
        // the first one found stays.
        if (!withinModeLimit(mode, exact, maxDistance, entryTemplate) || exact > maxDistance) continue;
        if (exact < occupiedDistance)
        {
            occupiedDistance = exact;
            *occupiedOut = v;
        }
    }
    return best;
}

IPlayerControlObject* findVehicleForPlayer(const Vec3& position, i32 team, IPlayerControlObject** occupiedOut)
{
    // Both bounds hold: an entry radius of 5 is cut to the reach of 3, a radius of 2 stays 2.
    return findEntryPointNear(position, team, PlayerEntryReach, EntryModeEntryRadius, occupiedOut);
}
} // namespace kv::game
