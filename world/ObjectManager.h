// The standard object manager (class 50012): object ids and registration, the name
// table, the update list, the grid membership of roots (by collision), the removal
// queues, the delayed messages, the per-kind lists, the camera object and the console's
// active object. The update walk, the removal queues and the messages hold object ids,
// never pointers: each is looked up again before it is called, so an object destroyed
// meanwhile is never reached; a destroyed object also leaves every per-kind list and
// takes its queued messages with it.
#pragma once

#include "world/IObjectManager.h"
#include "world/ObjectMessageQueue.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::world
{
class ObjectGrid;
class ObjectQueries;

class ObjectManager final : public RefCounted<IObjectManager>
{
public:
    static constexpr u32 ClassId = 50012;
    static constexpr u32 NameBucketCount = 3011;

    ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    IBase* queryInterface(u32 iid) override;

    void initGrid(const Vec2& min, const Vec2& max, i32 unused, const Vec3& unusedVector) override;
    IObject* findObjectByName(const std::string& name) override;
    void update(float dt, i32 updateGroup, u32 mode) override;
    void frameUpdate(float frameTime) override;
    void preUpdate() override {}
    IObject* findCollisionGridObject(u32 id) override;
    IObject* findNoCollisionGridObject(u32 id) override;
    std::map<u32, IObject*>* getCollisionGridObjects() override;
    std::map<u32, IObject*>* getNoCollisionGridObjects() override;
    IObject* getActiveObject() override { return activeObject; }
    IObject* setActiveObject(IObject* o) override { return activeObject = o; }
    void processRemovals() override;
    void markMoved(IObject* o) override;
    IObject* getCamera() override;
    std::vector<IObject*>* getScratchObjects() override;
    i32 addControlPoint(IObject* o) override;
    std::vector<IObject*>* getControlPoints() override { return &controlPoints; }
    void addFlagObject(IObject* o) override;
    std::vector<IObject*>* getFlagObjects() override { return &flagObjects; }
    void addPlayerControlObject(IObject* o) override;
    std::map<u32, IObject*>* getPlayerControlObjects() override { return &playerControlObjects; }
    void removePlayerControlObject(IObject* o) override;
    i32 addObjectSpawner(IObject* o) override;
    std::map<u32, IObject*>* getObjectSpawners() override { return &objectSpawners; }
    void removeObjectSpawner(IObject* o) override;
    i32 addSupplyDepot(IObject* o) override;
    std::map<u32, IObject*>* getSupplyDepots() override { return &supplyDepots; }
    IObject* findObjectSpawner(u32 id) override;
    void removeSupplyDepot(IObject* o) override;
    const std::map<u32, IObject*>* getObjects() override { return &objects; }
    void postMessage(IObject* target, u32 message, float delay) override;
    void cancelMessages(IObject* o) override;
    bool hasPendingMessage(IObject* o, u32 message) override;
    u32 newObjectId() override { return ++lastObjectId; }
    void registerObject(IObject* o) override;
    void unregisterObject(IObject* o) override;
    void removeAllObjects() override;
    void addNamedObject(IObject* o) override;
    void removeNamedObject(IObject* o) override;
    void addUpdateObject(IObject* o) override;
    void removeUpdateObject(IObject* o) override;
    void addGridObject(IObject* o) override;
    void objectDestroyed(IObject* o) override;
    void removeGridObject(IObject* o) override;
    void queueRemoval(IObject* o) override;
    void addDynamicObject(IObject* o) override;
    IObject* getObjectById(u32 id) override;
    void indexObject(IObject* o) override;
    void unindexObject(IObject* o) override;
    void updateGrid() override;
    void refreshTerrainSampling() override;
    void getVisibleObjects(const Frustum* frustum, std::vector<IObject*>* out, ObjectFlagFilter* filter,
                           bool exact, u32 unused) override;
    void getVisibleNoCollisionObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                      ObjectFlagFilter* filter, bool exact, u32 unused) override;
    void getObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                            ObjectFlagFilter* filter) override;
    void getObjectsInSphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                ObjectFlagFilter* filter) override;
    void addNoCollisionObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                       ObjectFlagFilter* filter) override;
    void getObjectsOnSegment(const Vec3* start, const Vec3* delta, std::vector<IObject*>* out,
                             ObjectFlagFilter* filter, bool exact) override;
    bool findNearestHit(IObject** outObject, Vec3* outPoint, Vec3* outVector, void* unused, const Vec3* start,
                        const Vec3* delta, ObjectFlagFilter* filter) override;
    bool testSightOcclusion(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void* unused,
                            const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                            ObjectFlagFilter* stopFilter, float passChance) override;
    bool isSegmentBlocked(const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                          ObjectFlagFilter* stopFilter, const u32* lodLevel) override;

    // The grid: its cullers and placements (what the tests and the drawer read).
    ObjectGrid& getGrid() { return *grid; }

    // What the tests and the grid read.
    bool isInUpdateList(const IObject* o) const;
    bool isInGrid(const IObject* o) const;
    std::size_t getRemovalQueueSize() const { return removalQueues[currentQueue].size(); }
    const std::vector<u32>& getMovedObjects() const;
    float getMessageClock() const { return messageClock; }
    u32 getQueuedMessageCount() const { return messageQueue.size(); }
    void getGridExtents(Vec2& min, Vec2& max) const;

private:
    ~ObjectManager() override;

    struct NameNode
    {
        std::string name;
        IObject* object;
    };
    std::vector<NameNode>& bucketOf(const std::string& name);
    // Walks the update list in ascending id, calling step on each object that passes.
    template <class Step> void walkUpdateList(Step step);
    void markForPurge(u32 id);
    void purgeMessages();
    void deliverMessages(float dt);

    IObject* activeObject = nullptr;
    std::unique_ptr<std::vector<NameNode>[]> objectsByName;
    bool iteratingUpdateList = false;
    std::vector<u32> pendingUpdateRemovals;
    // The update list, ordered by id: ids are handed out rising, so an object usually
    // joins at the end, and the walk reads the entries in one run of memory.
    struct UpdateEntry
    {
        u32 id;
        IObject* object;
    };
    std::vector<UpdateEntry> updateList;
    // The first entry whose id is not below id; the entry of id itself, or end.
    std::vector<UpdateEntry>::iterator firstUpdateEntryFrom(u32 id);
    std::vector<UpdateEntry>::iterator findUpdateEntry(u32 id);
    u32 updateListShifts = 0; // changes when entries move within the list (insert before the end, clear)
    std::map<u32, IObject*> objects;
    std::map<u32, IObject*> idIndex;
    std::vector<u32> removalQueues[2];
    u32 currentQueue = 0;
    std::vector<IObject*> scratchObjects;
    u32 lastObjectId = 0;
    u32 cameraId = 0;
    std::vector<IObject*> controlPoints;
    std::vector<IObject*> flagObjects;
    std::map<u32, IObject*> objectSpawners;
    std::map<u32, IObject*> supplyDepots;
    std::map<u32, IObject*> playerControlObjects;
    float messageClock = 0.0f;
    ObjectMessageQueue messageQueue;
    std::vector<u32> messagePurgeList;
    std::unique_ptr<ObjectGrid> grid;
    std::unique_ptr<ObjectQueries> queries;
};
} // namespace vesk::tyr3::world
