// The standard object manager (class 50012): object ids and registration, the name
// table, the update list, the grid membership of roots (by collision), the removal
// queues and the console's active object. The lists hold object ids, never owning
// pointers: a walk looks every object up again before it calls it, so an object
// destroyed during the walk is never reached.
#pragma once

#include "world/IObjectManager.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::world
{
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
    IObject* findCollisionGridObject(u32 id) override;
    IObject* findNoCollisionGridObject(u32 id) override;
    IObject* getActiveObject() override { return activeObject; }
    IObject* setActiveObject(IObject* o) override { return activeObject = o; }
    void processRemovals() override;
    void markMoved(IObject* o) override;
    const std::map<u32, IObject*>* getObjects() override { return &objects; }
    u32 newObjectId() override { return ++lastObjectId; }
    void registerObject(IObject* o) override;
    void unregisterObject(IObject* o) override;
    void removeAllObjects() override;
    void addNamedObject(IObject* o) override;
    void removeNamedObject(IObject* o) override;
    void addUpdateObject(IObject* o) override;
    void removeUpdateObject(IObject* o) override;
    void addGridObject(IObject* o) override;
    void objectDestroyed(IObject*) override {}
    void removeGridObject(IObject* o) override;
    void queueRemoval(IObject* o) override;
    IObject* getObjectById(u32 id) override;

    // What the tests and the grid read.
    bool isInUpdateList(const IObject* o) const;
    bool isInGrid(const IObject* o) const;
    std::size_t getRemovalQueueSize() const { return removalQueues[currentQueue].size(); }
    const std::vector<u32>& getMovedObjects() const { return movedObjects; }
    void getGridExtents(Vec2& min, Vec2& max) const;

private:
    ~ObjectManager() override;

    struct NameNode
    {
        std::string name;
        IObject* object;
    };
    std::vector<NameNode>& bucketOf(const std::string& name);

    IObject* activeObject = nullptr;
    std::unique_ptr<std::vector<NameNode>[]> objectsByName;
    bool iteratingUpdateList = false;
    std::vector<u32> pendingUpdateRemovals;
    std::map<u32, IObject*> updateList;
    std::map<u32, IObject*> collisionGrid;
    std::map<u32, IObject*> noCollisionGrid;
    std::vector<u32> movedObjects;
    std::map<u32, IObject*> objects;
    std::vector<u32> removalQueues[2];
    u32 currentQueue = 0;
    u32 lastObjectId = 0;
    Vec2 gridMin, gridMax;
};
} // namespace vesk::tyr3::world
