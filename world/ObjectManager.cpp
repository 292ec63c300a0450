/*
 * Runs the life of world objects from registration to destruction. update walks the id-ordered
 * list for one group, then drops cancelled messages, destroys what queueRemoval collected and
 * delivers the messages that have fallen due. Spatial questions go straight to the grid and to the
 * query helper built on it. Calls made from inside an object's own update may add, remove or
 * destroy objects, so removals are deferred and ids are looked up again at each step.
 * removeAllObjects brings the ids back to their start and therefore empties what is keyed by them.
 */
#include "world/ObjectManager.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/IPlayer.h"
#include "world/ObjectGrid.h"
#include "world/ObjectQueries.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObject.h"
#include "world/TerrainLightSampling.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
// The queries keep to the grid made just before them. The header declares grid ahead of queries,
// which fixes this order, so the two members must not be swapped there.
ObjectManager::ObjectManager()
    : objectsByName(std::make_unique<std::vector<NameNode>[]>(NameBucketCount)),
      grid(std::make_unique<ObjectGrid>(*this)), queries(std::make_unique<ObjectQueries>(*grid))
{
    pendingUpdateRemovals.reserve(64);
    messagePurgeList.reserve(128);
}

ObjectManager::~ObjectManager()
{
    // Has to run in the destructor body, while the grid, the lists and the message queue it works
    // on still exist.
    removeAllObjects();
}

IBase* ObjectManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IID || iid == ObjectSideIID ? this : nullptr;
}

void ObjectManager::initGrid(const Vec2& min, const Vec2& max, i32, const Vec3&)
{
    grid->initGrid(min, max);
}

void ObjectManager::getGridExtents(Vec2& min, Vec2& max) const
{
    grid->getGridExtents(min, max);
}

std::map<u32, IObject*>* ObjectManager::getCollisionGridObjects()
{
    return grid->getCollisionObjects();
}

std::map<u32, IObject*>* ObjectManager::getNoCollisionGridObjects()
{
    return grid->getNoCollisionObjects();
}

const std::vector<u32>& ObjectManager::getMovedObjects() const
{
    return grid->getMovedObjects();
}

void ObjectManager::updateGrid()
{
    grid->updateGrid();
}

void ObjectManager::refreshTerrainSampling()
{
    // The world:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    world::refreshTerrainSampling(objects);
}

void ObjectManager::getVisibleObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                      ObjectFlagFilter* filter, bool exact, u32)
{
    queries->getVisibleObjects(frustum, out, filter, exact);
}

void ObjectManager::getVisibleNoCollisionObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                                 ObjectFlagFilter* filter, bool exact, u32)
{
    queries->getVisibleNoCollisionObjects(frustum, out, filter, exact);
}

void ObjectManager::getObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                       ObjectFlagFilter* filter)
{
    queries->getObjectsInSphere(centre, radius, out, filter);
}

void ObjectManager::addNoCollisionObjectsInSphere(const Vec3* centre, float radius,
                                                  std::vector<IObject*>* out, ObjectFlagFilter* filter)
{
    queries->addNoCollisionObjectsInSphere(centre, radius, out, filter);
}

void ObjectManager::getObjectsInSphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                           ObjectFlagFilter* filter)
{
    queries->getObjectsInSphereMore(centre, radius, out, filter);
}

void ObjectManager::getObjectsOnSegment(const Vec3* start, const Vec3* delta, std::vector<IObject*>* out,
                                        ObjectFlagFilter* filter, bool exact)
{
    queries->getObjectsOnSegment(start, delta, out, filter, exact);
}

bool ObjectManager::findNearestHit(IObject** outObject, Vec3* outPoint, Vec3* outVector, void*,
                                   const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter)
{
    return queries->findNearestHit(outObject, outPoint, outVector, start, delta, filter);
}

bool ObjectManager::testSightOcclusion(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void*,
                                       const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                       ObjectFlagFilter* stopFilter, float passChance)
{
    return queries->testSightOcclusion(outObject, outPosition, outDirection, start, delta, filter, stopFilter,
                                       passChance);
}

bool ObjectManager::isSegmentBlocked(const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                     ObjectFlagFilter* stopFilter, const u32* lodLevel)
{
    return queries->isSegmentBlocked(start, delta, filter, stopFilter, lodLevel);
}

// The hash ignores case just as the comparison in the callers does, so two spellings of a name
// share a chain. A hash of 6025 falls in bucket 3 (6025 - 2 * 3011).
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

// The node holds its own copy of the name, taken now. A later rename of the object does not reach
// the table.
void ObjectManager::addNamedObject(IObject* o)
{
    if (!o) return;
    const std::string& name = o->getName();
    auto& chain = bucketOf(name);
    for (const NameNode& n : chain)
        if (equalsNoCase(n.name, name)) return; // the first one entered keeps the name
    chain.insert(chain.begin(), NameNode{name, o});
}

// Searches the bucket of the name o carries now, so call it before a rename: under a new name
// another chain is searched and the old entry stays. unregisterObject does not touch the name
// table.
void ObjectManager::removeNamedObject(IObject* o)
{
    if (!o) return;
    // Only o's own entry goes: a second object of the same name never unlinks the first.
    auto& chain = bucketOf(o->getName());
    auto it = std::find_if(chain.begin(), chain.end(), [o](const NameNode& n) { return n.object == o; });
    if (it != chain.end()) chain.erase(it);
}

template <class Step> void ObjectManager::walkUpdateList(Step step)
{
    // Entries are not erased while the list is walked (removals wait in
    // pendingUpdateRemovals; a destroyed object's entry is emptied). An object that joins
    // at the end leaves the others where they are; one that joins before the end, or
    // removeAllObjects inside a call, moves them, and the walk finds its place again by id.
    iteratingUpdateList = true;
    // Local copy of the shift counter; a difference after a step means that index i may no longer
    // point at the entry just called.
    u32 shifts = updateListShifts;
    for (std::size_t i = 0; i < updateList.size();)
    {
        // Copied out before the call, because the step may grow the vector and move its memory.
        const u32 id = updateList[i].id;
        IObject* o = updateList[i].object;
        // An object taken off the list earlier in this walk is not called either.
        if (o && (o->flags & ObjectFlags::HasUpdate) && !(o->flags & ObjectFlags::IsDisabled)) step(o);
        if (shifts == updateListShifts)
        {
            ++i;
            continue;
        }
        shifts = updateListShifts;
        // Goes on with the first id above the one just called. With entries 3, 7, 9, a step on 7
        // that adds 5 gives 3, 5, 7, 9: the search for 7 yields index 3, so 9 is next, 7 is not
        // called twice and 5 waits for the next walk. After removeAllObjects the list is empty and
        // the loop ends.
        i = std::size_t(std::upper_bound(updateList.begin(), updateList.end(), id,
                                         [](u32 key, const UpdateEntry& e) { return key < e.id; }) -
                        updateList.begin());
    }
    iteratingUpdateList = false;
    // Now that no index is in use the entries can really go. An id queued twice is simply not
    // found the second time.
    std::vector<u32> pending;
    pending.swap(pendingUpdateRemovals);
    for (u32 id : pending)
        if (auto it = findUpdateEntry(id); it != updateList.end()) updateList.erase(it);
}

// Binary search, valid only while updateList stays sorted by id; addUpdateObject is what keeps it
// so.
std::vector<ObjectManager::UpdateEntry>::iterator ObjectManager::firstUpdateEntryFrom(u32 id)
{
    return std::lower_bound(updateList.begin(), updateList.end(), id,
                            [](const UpdateEntry& e, u32 key) { return e.id < key; });
}

std::vector<ObjectManager::UpdateEntry>::iterator ObjectManager::findUpdateEntry(u32 id)
{
    auto it = firstUpdateEntryFrom(id);
    return it != updateList.end() && it->id == id ? it : updateList.end();
}

// The order after the walk matters. Cancelled messages go first so that they are not delivered
// below, and removals come before delivery so that a destroyed object gets no message. These three
// steps run on every call, whatever the group, and the message clock advances by dt each time.
void ObjectManager::update(float dt, i32 updateGroup, u32 mode)
{
    IObjectAiHook* const ai = objectAiHook();
    walkUpdateList(
        [&](IObject* o)
        {
            if (o->getUpdateGroup() != updateGroup) return;
            o->update(dt, mode);
            if (ai) ai->updateObject(o);
        });
    purgeMessages();
    processRemovals();
    deliverMessages(dt);
}

// Uses the same walk, so HasUpdate is required as well as HasFrameUpdate, and disabled objects are
// skipped. The update group plays no part, and neither messages nor removals are handled here.
void ObjectManager::frameUpdate(float frameTime)
{
    walkUpdateList(
        [&](IObject* o)
        {
            if (o->flags & ObjectFlags::HasFrameUpdate) o->frameUpdate(frameTime);
        });
}

void ObjectManager::postMessage(IObject* target, u32 message, float delay)
{
    IObject* o = queryInterfaceAs<IObject>(target);
    if (!o)
    {
        KV_LOG_ERROR << "trying to postMessage to NULL object";
        return;
    }
    // An object already on its way out gets no new messages; the post is dropped without a log
    // line.
    if (o->isRemoved()) return;
    // Stored as an absolute time: at clock 10 a delay of 0.5 falls due at the first delivery with
    // the clock at 10.5 or more.
    messageQueue.post(o->getObjectId(), message, messageClock + delay);
}

// Only notes the id; the records go at the next purgeMessages. A message posted to the same id
// before then is dropped with the older ones.
void ObjectManager::markForPurge(u32 id)
{
    // With nothing queued there is nothing to purge, and ids noted earlier are stale too. Keeping
    // them would drop messages posted later.
    if (messageQueue.empty())
    {
        messagePurgeList.clear();
        return;
    }
    if (std::find(messagePurgeList.begin(), messagePurgeList.end(), id) == messagePurgeList.end())
        messagePurgeList.push_back(id);
}

void ObjectManager::cancelMessages(IObject* o)
{
    if (o) markForPurge(o->getObjectId());
}

// True for a waiting message of whatever kind. Messages cancelled but not yet purged still count.
bool ObjectManager::hasPendingMessage(IObject* o, u32)
{
    return o && messageQueue.hasTarget(o->getObjectId());
}

void ObjectManager::purgeMessages()
{
    if (messagePurgeList.empty()) return;
    if (!messageQueue.empty()) messageQueue.removeTargets(messagePurgeList);
    messagePurgeList.clear();
}

void ObjectManager::deliverMessages(float dt)
{
    // The clock moves before the queue is read, so a message posted with no delay during the walk
    // is delivered in the same update. One posted with no delay by a handler is delivered in this
    // same loop.
    messageClock += dt;
    u32 id = 0, message = 0;
    // The record is gone before the call, so a handler may post and purge freely.
    while (messageQueue.popDue(messageClock, id, message))
        if (IObject* o = getObjectById(id)) o->handleMessage(message, NoPlayerArgument);
}

// Removes the records at once instead of noting the id, so nothing is left for the next purge.
void ObjectManager::objectDestroyed(IObject* o)
{
    if (o) messageQueue.removeTarget(o->getObjectId());
}

void ObjectManager::addDynamicObject(IObject*)
{
    KV_LOG_ERROR << "addDynamicObject() is withdrawn and must not be used: objects enter the grid through "
                    "their isInGrid flag";
}

IObject* ObjectManager::getCamera()
{
    // The camera is remembered by id, so one destroyed meanwhile is not found and a new one is
    // made. Zero stands for no camera, as newObjectId starts at 1.
    if (IObject* camera = cameraId ? getObjectById(cameraId) : nullptr) return camera;
    cameraId = 0;
    ObjectTemplateManager* templates = objectTemplateManager();
    if (!templates) return nullptr;
    // Made once; a later camera (after removeAllObjects) reuses it. The console's active
    // template is left as it was.
    IObjectTemplate* active = templates->getActiveTemplate();
    IObjectTemplate* t = templates->findTemplate("ObjectManagerCamera");
    if (!t)
    {
        t = templates->createTemplateByTypeName("Camera", "ObjectManagerCamera");
        // The manager's own: no level's data, so the editor does not save it.
        if (t) t->setFlags(TemplateFlags::IsNotSaveable, 0);
    }
    // Put back before the failure check, so the error path restores it too.
    templates->setActiveTemplate(active);
    if (!t)
    {
        KV_LOG_ERROR << "can't create camera object template!";
        return nullptr;
    }
    IObject* camera = t->createObject();
    if (!camera)
    {
        KV_LOG_ERROR << "can't create camera object!";
        return nullptr;
    }
    cameraId = camera->getObjectId();
    camera->init();
    camera->setFlags(0, ObjectFlags::IsInGrid);
    camera->setName("Camera");
    return camera;
}

// One vector shared by all callers: each call empties it, so a result must be used up before
// anyone asks again.
std::vector<IObject*>* ObjectManager::getScratchObjects()
{
    scratchObjects.clear();
    return &scratchObjects;
}

// Returns the position of o in the list. Positions shift down when an earlier control point is
// unregistered, so the index is not a lasting handle.
i32 ObjectManager::addControlPoint(IObject* o)
{
    controlPoints.push_back(o);
    return i32(controlPoints.size()) - 1;
}

void ObjectManager::addFlagObject(IObject* o)
{
    flagObjects.push_back(o);
}

void ObjectManager::addPlayerControlObject(IObject* o)
{
    if (o) playerControlObjects.emplace(o->getObjectId(), o);
}

void ObjectManager::removePlayerControlObject(IObject* o)
{
    if (o) playerControlObjects.erase(o->getObjectId());
}

// The result is the map's size less one, not a position: the map is ordered by id, so adding 7
// after 9 returns 1 although 7 sorts first. An id already present keeps its first object.
i32 ObjectManager::addObjectSpawner(IObject* o)
{
    if (o) objectSpawners.emplace(o->getObjectId(), o);
    return i32(objectSpawners.size()) - 1;
}

void ObjectManager::removeObjectSpawner(IObject* o)
{
    if (o) objectSpawners.erase(o->getObjectId());
}

i32 ObjectManager::addSupplyDepot(IObject* o)
{
    if (o) supplyDepots.emplace(o->getObjectId(), o);
    return i32(supplyDepots.size()) - 1;
}

void ObjectManager::removeSupplyDepot(IObject* o)
{
    if (o) supplyDepots.erase(o->getObjectId());
}

IObject* ObjectManager::findObjectSpawner(u32 id)
{
    auto it = objectSpawners.find(id);
    return it == objectSpawners.end() ? nullptr : it->second;
}

IObject* ObjectManager::findCollisionGridObject(u32 id)
{
    return grid->findCollisionObject(id);
}

IObject* ObjectManager::findNoCollisionGridObject(u32 id)
{
    return grid->findNoCollisionObject(id);
}

// Repeats until a pass queues nothing more, so removals requested by a destroy are finished in the
// same call.
void ObjectManager::processRemovals()
{
    while (!removalQueues[currentQueue].empty())
    {
        std::vector<u32>& left = removalQueues[currentQueue];
        // Switched before any destroy runs, so that queueRemoval calls made meanwhile land in the
        // other queue. If queue 0 holds 5 and 9 and destroying 5 queues 12, then 12 goes to queue
        // 1 and the next pass takes it.
        currentQueue = (currentQueue + 1) % 2;
        std::vector<u32> work;
        work.swap(left);
        for (u32 id : work)
        {
            // Null when an earlier destroy in this pass already took the object with it.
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
    grid->markMoved(o);
}

// Replaces an earlier object of the same id; unregisterObject compares pointers so that the
// replaced one cannot remove its successor.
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
    grid->forget(o);
    if (activeObject == o) activeObject = nullptr;
    // Emptied rather than erased, because this may be reached from inside the update walk, where
    // erasing would shift the entries after it.
    if (auto entry = findUpdateEntry(id); entry != updateList.end() && entry->object == o)
        entry->object = nullptr;
    // The per-kind lists hold pointers: a destroyed object must not stay in them.
    std::erase(controlPoints, o);
    std::erase(flagObjects, o);
    for (auto* kind : {&objectSpawners, &supplyDepots, &playerControlObjects})
    {
        auto entry = kind->find(id);
        if (entry != kind->end() && entry->second == o) kind->erase(entry);
    }
    // The id leaves the purge list too, since no record is left for it to cancel.
    messageQueue.removeTarget(id);
    std::erase(messagePurgeList, id);
}

// Registered objects come first; idIndex answers only for ids that are not in objects.
IObject* ObjectManager::getObjectById(u32 id)
{
    if (auto it = objects.find(id); it != objects.end()) return it->second;
    auto it = idIndex.find(id);
    return it == idIndex.end() ? nullptr : it->second;
}

void ObjectManager::indexObject(IObject* o)
{
    if (o) idIndex[o->getObjectId()] = o;
}

void ObjectManager::unindexObject(IObject* o)
{
    if (!o) return;
    auto it = idIndex.find(o->getObjectId());
    if (it != idIndex.end() && it->second == o) idIndex.erase(it);
}

void ObjectManager::removeAllObjects()
{
    flagObjects.clear();
    controlPoints.clear();
    // Removals already queued are carried out first, while their ids still mean the same objects.
    processRemovals();
    // The ids are copied because destroying objects changes the map that would otherwise be
    // iterated.
    std::vector<u32> ids;
    for (const auto& [id, o] : objects)
        ids.push_back(id);
    // Children are detached first, so that the next loop meets roots and destroys each object by
    // itself.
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
    grid->clear();
    updateList.clear();
    // Tells an update walk that is under way that its index is void.
    ++updateListShifts;
    pendingUpdateRemovals.clear();
    // Ids start again: a message left for an old id must not reach its successor.
    messageQueue.clear();
    messagePurgeList.clear();
    // The next object gets id 1 again, which is why the tables and queues keyed by id are emptied
    // above.
    lastObjectId = 0;
    cameraId = 0;
    activeObject = nullptr;
}

void ObjectManager::addUpdateObject(IObject* o)
{
    if (!o) return;
    const u32 id = o->getObjectId();
    // Taken off earlier in this walk and back now: its entry stays when the walk ends.
    std::erase(pendingUpdateRemovals, id);
    // An append leaves the indices of the other entries valid, so updateListShifts stays as it is.
    // A walk under way still reaches the new object in this pass.
    if (updateList.empty() || updateList.back().id < id)
    {
        updateList.push_back({id, o});
        return;
    }
    auto it = firstUpdateEntryFrom(id);
    if (it != updateList.end() && it->id == id) return; // an id already present keeps its entry
    updateList.insert(it, {id, o});
    ++updateListShifts;
}

void ObjectManager::removeUpdateObject(IObject* o)
{
    if (!o) return;
    if (iteratingUpdateList)
        pendingUpdateRemovals.push_back(o->getObjectId());
    else if (auto it = findUpdateEntry(o->getObjectId()); it != updateList.end())
        updateList.erase(it);
}

// Compares pointers, so an entry emptied by unregisterObject does not match. An object removed
// during a walk still counts as listed until the walk ends.
bool ObjectManager::isInUpdateList(const IObject* o) const
{
    for (const UpdateEntry& entry : updateList)
        if (entry.object == o) return true;
    return false;
}

void ObjectManager::addGridObject(IObject* o)
{
    grid->addGridObject(o);
}

void ObjectManager::removeGridObject(IObject* o)
{
    grid->removeGridObject(o);
}

bool ObjectManager::isInGrid(const IObject* o) const
{
    return grid->isInGrid(o);
}

// Nothing is destroyed here; the id waits for processRemovals, which skips it unless
// DestroyWhenRemoved is set by then.
void ObjectManager::queueRemoval(IObject* o)
{
    if (!o) return;
    removalQueues[currentQueue].push_back(o->getObjectId());
    // The object and everything below it lose their queued messages at the next update.
    markForPurge(o->getObjectId());
    // Walks the tree with its own stack instead of recursion. It starts at the first child, so the
    // siblings of o are left alone. If child 4 has child 5 and sibling 6, the order is 4, 5, 6.
    std::vector<IObject*> below;
    if (IObject* child = o->getFirstChild()) below.push_back(child);
    while (!below.empty())
    {
        IObject* c = below.back();
        below.pop_back();
        markForPurge(c->getObjectId());
        if (IObject* next = c->getNextSibling()) below.push_back(next);
        if (IObject* child = c->getFirstChild()) below.push_back(child);
    }
}

IObjectManager* objectManager()
{
    return interfaceCast<IObjectManager>(singletons::objectManager);
}
} // namespace vesk::tyr3::world
