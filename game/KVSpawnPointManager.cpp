/*
 * Sorts registered spawn points into numbered groups and serves the editing aids drawn from them.
 * selectGroup sets the current group, and addSpawnPoint files points there, so a group must be
 * selected first. Each added point sits as a bare pointer both in the manager's flat list and in
 * its group, and removeSpawnPoint clears both. Dummies and listings read the live object manager
 * or the flat list on every call, while the debug lines are cached as object ids and looked up
 * again when drawn.
 */
#include "game/KVSpawnPointManager.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "game/GameModule.h"
#include "game/KVSpawnPoint.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"

#include <algorithm>

namespace kv::game
{
namespace world = vesk::tyr3::world;
using vesk::tyr3::queryInterfaceAs;

namespace
{
KV_REGISTER_CLASS(gameClasses, KVSpawnPointManager, KVSpawnPointManager::ClassId,
                  "vesk.kv.KVSpawnPointManager");

constexpr u32 LineDrawerCapacity = 2000;
constexpr u32 VisibleFlag = 2;

std::string idLines(const std::vector<IObject*>& objects)
{
    std::string text;
    for (IObject* o : objects)
        text += "id" + std::to_string(o->getObjectId()) + "\n";
    return text;
}

// The object manager's objects of one template class, in its order.
std::vector<IObject*> objectsOfClass(u32 classId)
{
    // Stays empty when no object manager is installed; objects without a template are passed over.
    std::vector<IObject*> found;
    if (world::IObjectManager* m = world::objectManager())
        for (const auto& [id, o] : *m->getObjects())
            if (world::IObjectTemplate* t = o->getTemplate(); t && t->getClassId() == classId)
                found.push_back(o);
    return found;
}

void showDummy(IObject* o, bool show, const std::string& geometry)
{
    // Hiding only swaps the flag arguments: the dummy geometry stays assigned to the object.
    if (show)
    {
        world::setObjectGeometry(o, geometry);
        o->setFlags(VisibleFlag, 0);
    }
    else
        o->setFlags(0, VisibleFlag);
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// DebugLineDrawer, and a unique_ptr cannot destroy an incomplete type.
KVSpawnPointManager::KVSpawnPointManager() = default;
KVSpawnPointManager::~KVSpawnPointManager() = default;

// Hands out this without raising the reference count.
IBase* KVSpawnPointManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IID ? this : nullptr;
}

void KVSpawnPointManager::selectGroup(u32 n)
{
    if (n > MaxGroupNumber) KV_LOG_ERROR << "group nr out of range!";
    auto& group = groups[n];
    if (!group) group = std::make_unique<SpawnGroup>();
    currentGroupNumber = n;
    currentGroupSet = true;
}

// Looks the number up anew instead of keeping a pointer, so a current group that has been deleted
// gives null rather than a dangling pointer.
SpawnGroup* KVSpawnPointManager::getCurrentGroup()
{
    return currentGroupSet ? getGroup(currentGroupNumber) : nullptr;
}

SpawnGroup* KVSpawnPointManager::getGroup(u32 n)
{
    auto it = groups.find(n);
    return it == groups.end() ? nullptr : it->second.get();
}

// An unknown number is ignored; unlike selectGroup this creates nothing.
void KVSpawnPointManager::markGroupDirty(u32 n)
{
    if (SpawnGroup* g = getGroup(n)) g->positionDirty = true;
}

// The selection is left alone: deleting the current group makes addSpawnPoint fail until
// selectGroup creates or picks a group again.
void KVSpawnPointManager::deleteGroup(u32 n)
{
    groups.erase(n);
}

void KVSpawnPointManager::clearGroups()
{
    groups.clear();
}

bool KVSpawnPointManager::addSpawnPoint(ISpawnPoint* point)
{
    // Tested before anything is stored, so a refused point leaves both lists unchanged.
    if (!point || !queryInterfaceAs<IObject>(point)) return false;
    SpawnGroup* group = getCurrentGroup();
    if (!group) return false;
    spawnPoints.push_back(point);
    group->spawnPoints.push_back(point);
    group->positionDirty = true;
    return true;
}

ISpawnPoint* KVSpawnPointManager::removeSpawnPoint(ISpawnPoint* point)
{
    if (!point) return nullptr;
    // Every group that holds it: the template's group may have changed since it joined.
    for (auto& [n, group] : groups)
    {
        auto& members = group->spawnPoints;
        if (auto it = std::find(members.begin(), members.end(), point); it != members.end())
        {
            members.erase(it);
            group->positionDirty = true;
        }
    }
    auto it = std::find(spawnPoints.begin(), spawnPoints.end(), point);
    // The groups have been cleaned by now, even when the flat list does not know the point and the
    // answer is null.
    if (it == spawnPoints.end()) return nullptr;
    spawnPoints.erase(it);
    return point;
}

// The next call, for whichever team, rewrites the returned list, so copy it to keep it. With
// groups 1, 2 and 4 all of team 1 and group 2 without points, the result is 1, 4.
const std::vector<u32>& KVSpawnPointManager::getGroupsOfTeam(i32 team)
{
    resultList.clear();
    for (const auto& [n, group] : groups)
        if (group->team == team && !group->spawnPoints.empty()) resultList.push_back(n);
    return resultList;
}

// Null means that nothing was ever added under the id; a list whose entries were all removed is
// still found, but empty.
std::vector<IObject*>* KVSpawnPointManager::getObjectSpawners(u32 id)
{
    auto it = objectSpawners.find(id);
    return it == objectSpawners.end() ? nullptr : &it->second;
}

void KVSpawnPointManager::addObjectSpawner(u32 id, IObject* object)
{
    if (object) objectSpawners[id].push_back(object);
}

void KVSpawnPointManager::removeObjectSpawner(IObject* object)
{
    if (!object) return;
    const u32 objectId = object->getObjectId();
    for (auto& [id, list] : objectSpawners)
    {
        // Compares object ids, not pointers, and stops after one removal, so the same object under
        // a second spawner id stays there.
        auto it =
            std::find_if(list.begin(), list.end(), [&](IObject* o) { return o->getObjectId() == objectId; });
        if (it == list.end()) continue;
        list.erase(it);
        return;
    }
}

// Works once on the objects that exist now; later ones need another call. Spawners are found by
// template class, not through objectSpawners, while points come from the registered list.
void KVSpawnPointManager::setShowDummies(bool show)
{
    showDummies = show;
    for (IObject* o : objectsOfClass(ObjectSpawnerClassId))
        showDummy(o, show, vehicleDummyName);
    for (ISpawnPoint* point : spawnPoints)
        if (IObject* o = queryInterfaceAs<IObject>(point)) showDummy(o, show, soldierDummyName);
}

// The lines are a copy of the groups at this moment. drawLines calls this only while linesCreated
// is false, so later changes to groups or control points show up only after another direct call.
void KVSpawnPointManager::createLines()
{
    lines.clear();
    world::IObjectManager* m = world::objectManager();
    const std::vector<IObject*> controlPoints = m ? *m->getControlPoints() : std::vector<IObject*>{};
    for (IObject* cp : controlPoints)
    {
        // A control point without a template, or whose template does not offer the interface, gets
        // no lines.
        auto* source = dynamic_cast<IControlPointSpawnGroup*>(cp ? cp->getTemplate() : nullptr);
        SpawnGroup* group = source ? getGroup(u32(source->getSpawnGroupId())) : nullptr;
        if (!group) continue;
        for (ISpawnPoint* point : group->spawnPoints)
            if (IObject* o = queryInterfaceAs<IObject>(point))
                lines.push_back({cp->getObjectId(), o->getObjectId(), 0xff0000});
    }
    linesCreated = true;
}

void KVSpawnPointManager::drawLines()
{
    // Made on the first draw, so a game that never shows lines does not create a drawer.
    if (!lineDrawer)
        lineDrawer = std::make_unique<vesk::tyr3::rend::DebugLineDrawer>(LineDrawerCapacity, false);
    if (!linesCreated) createLines();
    world::IObjectManager* m = world::objectManager();
    if (!m) return;
    for (const SpawnLine& line : lines)
    {
        IObject* from = m->getObjectById(line.startObjectId);
        IObject* to = m->getObjectById(line.endObjectId);
        if (from && to)
            lineDrawer->drawLine(*from->getAbsolutePosition(), *to->getAbsolutePosition(), line.colour);
    }
}

std::string KVSpawnPointManager::listSpawnPoints()
{
    std::vector<IObject*> objects;
    for (ISpawnPoint* point : spawnPoints)
        if (IObject* o = queryInterfaceAs<IObject>(point)) objects.push_back(o);
    return idLines(objects);
}

std::string KVSpawnPointManager::listControlPoints()
{
    return idLines(objectsOfClass(ControlPointClassId));
}

std::string KVSpawnPointManager::listObjectSpawners()
{
    return idLines(objectsOfClass(ObjectSpawnerClassId));
}

// dynamic_cast passes null through, so a missing manager and one of another class look the same to
// the caller.
KVSpawnPointManager* getSpawnPointManager()
{
    return dynamic_cast<KVSpawnPointManager*>(world::spawnPointManager());
}
} // namespace kv::game
