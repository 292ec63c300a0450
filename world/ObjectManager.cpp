#include "world/ObjectManager.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "world/IObject.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
ObjectManager::ObjectManager() : objectsByName(std::make_unique<std::vector<NameNode>[]>(NameBucketCount))
{
    pendingUpdateRemovals.reserve(64);
    movedObjects.reserve(512);
}

ObjectManager::~ObjectManager()
{
    removeAllObjects();
}

IBase* ObjectManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IID || iid == ObjectSideIID ? this : nullptr;
}

void ObjectManager::initGrid(const Vec2& min, const Vec2& max, i32, const Vec3&)
{
    gridMin = min;
    gridMax = max;
}

void ObjectManager::getGridExtents(Vec2& min, Vec2& max) const
{
    min = gridMin;
    max = gridMax;
}

std::vector<ObjectManager::NameNode>& ObjectManager::bucketOf(const std::string& name)
{
    return objectsByName[hashStringNoCase(name) % NameBucketCount];
}

IObject* ObjectManager::findObjectByName(const std::string& name)
{
    for (const NameNode& n : bucketOf(name))
        if (equalsNoCase(n.name, name)) return n.object;
    return nullptr;
}

void ObjectManager::addNamedObject(IObject* o)
{
    if (!o) return;
    const std::string& name = o->getName();
    auto& chain = bucketOf(name);
    for (const NameNode& n : chain)
        if (equalsNoCase(n.name, name)) return; // the first one entered keeps the name
    chain.insert(chain.begin(), NameNode{name, o});
}

void ObjectManager::removeNamedObject(IObject* o)
{
    if (!o) return;
    // Only o's own entry goes: a second object of the same name never unlinks the first.
    auto& chain = bucketOf(o->getName());
    auto it = std::find_if(chain.begin(), chain.end(), [o](const NameNode& n) { return n.object == o; });
    if (it != chain.end()) chain.erase(it);
}

void ObjectManager::update(float dt, i32 updateGroup, u32 mode)
{
    iteratingUpdateList = true;
    for (auto it = updateList.begin(); it != updateList.end();)
    {
        const u32 id = it->first;
        IObject* o = getObjectById(id);
        if (o && (o->flags & ObjectFlags::HasUpdate) && !(o->flags & ObjectFlags::IsDisabled) &&
            o->getUpdateGroup() == updateGroup)
            o->update(dt, mode);
        it = updateList.upper_bound(id); // the call may have added or removed entries
    }
    iteratingUpdateList = false;
    std::vector<u32> pending;
    pending.swap(pendingUpdateRemovals);
    for (u32 id : pending)
        updateList.erase(id);
    processRemovals();
}

IObject* ObjectManager::findCollisionGridObject(u32 id)
{
    auto it = collisionGrid.find(id);
    return it == collisionGrid.end() ? nullptr : it->second;
}

IObject* ObjectManager::findNoCollisionGridObject(u32 id)
{
    auto it = noCollisionGrid.find(id);
    return it == noCollisionGrid.end() ? nullptr : it->second;
}

void ObjectManager::processRemovals()
{
    while (!removalQueues[currentQueue].empty())
    {
        std::vector<u32>& left = removalQueues[currentQueue];
        currentQueue = (currentQueue + 1) % 2;
        std::vector<u32> work;
        work.swap(left);
        for (u32 id : work)
        {
            IObject* o = getObjectById(id);
            // destroy clears destroyWhenRemoved, so an id queued twice is destroyed once.
            if (!o || !(o->flags & ObjectFlags::DestroyWhenRemoved)) continue;
            if (o == activeObject) activeObject = nullptr;
            o->destroy();
        }
    }
}

void ObjectManager::markMoved(IObject* o)
{
    if (o) movedObjects.push_back(o->getObjectId());
}

void ObjectManager::registerObject(IObject* o)
{
    if (o) objects[o->getObjectId()] = o;
}

void ObjectManager::unregisterObject(IObject* o)
{
    if (!o) return;
    const u32 id = o->getObjectId();
    auto it = objects.find(id);
    if (it != objects.end() && it->second == o) objects.erase(it);
    std::erase(movedObjects, id);
    if (activeObject == o) activeObject = nullptr;
}

IObject* ObjectManager::getObjectById(u32 id)
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
}

void ObjectManager::removeAllObjects()
{
    processRemovals();
    std::vector<u32> ids;
    for (const auto& [id, o] : objects)
        ids.push_back(id);
    for (u32 id : ids)
        if (IObject* o = getObjectById(id))
            if (IObject* parent = o->getParent()) parent->removeChild(o);
    for (u32 id : ids)
    {
        IObject* o = getObjectById(id);
        if (!o) continue;
        if (o->getParent()) KV_LOG_ERROR << "should not hold any non root parents here";
        o->destroy();
    }
    for (u32 b = 0; b < NameBucketCount; ++b)
        objectsByName[b].clear();
    collisionGrid.clear();
    noCollisionGrid.clear();
    updateList.clear();
    pendingUpdateRemovals.clear();
    movedObjects.clear();
    lastObjectId = 0;
    activeObject = nullptr;
}

void ObjectManager::addUpdateObject(IObject* o)
{
    if (o) updateList.emplace(o->getObjectId(), o);
}

void ObjectManager::removeUpdateObject(IObject* o)
{
    if (!o) return;
    if (iteratingUpdateList)
        pendingUpdateRemovals.push_back(o->getObjectId());
    else
        updateList.erase(o->getObjectId());
}

bool ObjectManager::isInUpdateList(const IObject* o) const
{
    for (const auto& [id, entry] : updateList)
        if (entry == o) return true;
    return false;
}

void ObjectManager::addGridObject(IObject* o)
{
    if (!o) return;
    auto& grid = (o->flags & ObjectFlags::HasCollision) ? collisionGrid : noCollisionGrid;
    grid[o->getObjectId()] = o;
}

void ObjectManager::removeGridObject(IObject* o)
{
    if (!o) return;
    for (auto* grid : {&collisionGrid, &noCollisionGrid})
    {
        auto it = grid->find(o->getObjectId());
        if (it != grid->end() && it->second == o) grid->erase(it);
    }
}

bool ObjectManager::isInGrid(const IObject* o) const
{
    for (const auto* grid : {&collisionGrid, &noCollisionGrid})
        for (const auto& [id, entry] : *grid)
            if (entry == o) return true;
    return false;
}

void ObjectManager::queueRemoval(IObject* o)
{
    if (o) removalQueues[currentQueue].push_back(o->getObjectId());
}

IObjectManager* objectManager()
{
    return interfaceCast<IObjectManager>(singletons::objectManager);
}
} // namespace vesk::tyr3::world
