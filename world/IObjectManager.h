// The object manager interface (singleton "ObjectManager"; 50010 for the program, 50011
// for the object classes, one object). It numbers and registers every world object,
// keeps the lists the object flag word asks for (update list, grid, name table), steps
// the objects each simulation step and each frame, queues and carries out removals,
// delivers delayed messages, keeps the per-kind lists game objects enter themselves in,
// holds the console's active object and lends out one camera object.
//
//   m->update(dt, 0, 3);          // objects with hasUpdate in ascending id, then removals,
//                                 // then the messages that have come due
//   m->postMessage(o, 20, 0.5f);  // o->handleMessage(20, 0) half a second of steps later
//
// Object classes call the list operations from setFlags, their constructor and their
// destructor; the rest of the program finds objects by name or id and steps them.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3
{
struct Frustum;
}

namespace vesk::tyr3::world
{
class IObject;
class ObjectFlagFilter;

class IObjectManager : public IBase
{
public:
    static constexpr u32 IID = 50010;
    static constexpr u32 ObjectSideIID = 50011;

    // Lays the grid out over a level; the last two arguments are not used.
    virtual void initGrid(const Vec2& min, const Vec2& max, i32 unused, const Vec3& unusedVector) = 0;
    // The named object (no case), or null.
    virtual IObject* findObjectByName(const std::string& name) = 0;
    // Simulation step: the objects of the group in ascending id, then removals, then the
    // messages that have come due.
    virtual void update(float dt, i32 updateGroup, u32 mode) = 0;
    // Per-frame step of the objects with hasFrameUpdate.
    virtual void frameUpdate(float frameTime) = 0;
    // Run right before update; nothing to do in the standard manager.
    virtual void preUpdate() = 0;
    // An object of the collision grid by id, or null.
    virtual IObject* findCollisionGridObject(u32 id) = 0;
    virtual IObject* findNoCollisionGridObject(u32 id) = 0;
    virtual std::map<u32, IObject*>* getCollisionGridObjects() = 0;
    virtual std::map<u32, IObject*>* getNoCollisionGridObjects() = 0;
    virtual IObject* getActiveObject() = 0;
    virtual IObject* setActiveObject(IObject* o) = 0;
    // Destroys the queued objects that carry destroyWhenRemoved.
    virtual void processRemovals() = 0;
    // A root whose place in the grid must be refreshed.
    virtual void markMoved(IObject* o) = 0;
    // The manager's camera object ("ObjectManagerCamera"), made on first request; null
    // when it cannot be made.
    virtual IObject* getCamera() = 0;
    // A scratch list, emptied, lent to the caller until its next call.
    virtual std::vector<IObject*>* getScratchObjects() = 0;
    // Per-kind lists of game objects.
    virtual i32 addControlPoint(IObject* o) = 0;
    virtual std::vector<IObject*>* getControlPoints() = 0;
    virtual void addFlagObject(IObject* o) = 0;
    virtual std::vector<IObject*>* getFlagObjects() = 0;
    virtual void addPlayerControlObject(IObject* o) = 0;
    virtual std::map<u32, IObject*>* getPlayerControlObjects() = 0;
    virtual void removePlayerControlObject(IObject* o) = 0;
    virtual i32 addObjectSpawner(IObject* o) = 0;
    virtual std::map<u32, IObject*>* getObjectSpawners() = 0;
    virtual void removeObjectSpawner(IObject* o) = 0;
    virtual i32 addSupplyDepot(IObject* o) = 0;
    virtual std::map<u32, IObject*>* getSupplyDepots() = 0;
    virtual IObject* findObjectSpawner(u32 id) = 0;
    virtual void removeSupplyDepot(IObject* o) = 0;
    // Every registered object by id.
    virtual const std::map<u32, IObject*>* getObjects() = 0;
    // Delivers message to target's handleMessage after delay seconds of steps.
    virtual void postMessage(IObject* target, u32 message, float delay) = 0;
    // Drops o's queued messages at the next update.
    virtual void cancelMessages(IObject* o) = 0;
    // Whether a message for o is queued; the message value is not looked at.
    virtual bool hasPendingMessage(IObject* o, u32 message) = 0;
    // The last id + 1, stored.
    virtual u32 newObjectId() = 0;
    virtual void registerObject(IObject* o) = 0;
    virtual void unregisterObject(IObject* o) = 0;
    // Destroys every object; ids start again at 1.
    virtual void removeAllObjects() = 0;
    virtual void addNamedObject(IObject* o) = 0;
    virtual void removeNamedObject(IObject* o) = 0;
    virtual void addUpdateObject(IObject* o) = 0;
    virtual void removeUpdateObject(IObject* o) = 0;
    virtual void addGridObject(IObject* o) = 0;
    // The object is being destroyed: its queued messages go.
    virtual void objectDestroyed(IObject* o) = 0;
    virtual void removeGridObject(IObject* o) = 0;
    virtual void queueRemoval(IObject* o) = 0;
    // Withdrawn; only logs.
    virtual void addDynamicObject(IObject* o) = 0;

    // A registered object by id, else one of the id index, or null.
    virtual IObject* getObjectById(u32 id) = 0;
    // The index of objects by id: an indexed object is found by id until it is unindexed,
    // also once it has left the world.
    virtual void indexObject(IObject* o) = 0;
    virtual void unindexObject(IObject* o) = 0;

    // ---- grid and spatial queries. The queries share scratch lists and the cullers keep
    // each query's state: they are not re-entrant, so a filter must never start a query.
    // Places the objects marked moved and the moving ones in their cullers.
    virtual void updateGrid() = 0;
    // Hands every still root's geometry its light from the terrain's light map.
    virtual void refreshTerrainSampling() = 0;
    // Visible objects with collision (then their descendants); the last value is not used.
    virtual void getVisibleObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                   ObjectFlagFilter* filter, bool exact, u32 unused) = 0;
    virtual void getVisibleNoCollisionObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                              ObjectFlagFilter* filter, bool exact, u32 unused) = 0;
    virtual void getObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                    ObjectFlagFilter* filter) = 0;
    virtual void getObjectsInSphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                        ObjectFlagFilter* filter) = 0;
    virtual void getObjectsOnSegment(const Vec3* start, const Vec3* delta, std::vector<IObject*>* out,
                                     ObjectFlagFilter* filter, bool exact) = 0;
    virtual bool findNearestHit(IObject** outObject, Vec3* outPoint, Vec3* outVector, void* unused,
                                const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter) = 0;
    virtual bool testSightOcclusion(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void* unused,
                                    const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                    ObjectFlagFilter* stopFilter, float passChance) = 0;
    virtual bool isSegmentBlocked(const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                                  ObjectFlagFilter* stopFilter, const u32* lodLevel) = 0;
    // Adds to out the objects without collision within the sphere (then their descendants):
    // the shadow casters that the sphere query, which sees only objects with collision, misses.
    virtual void addNoCollisionObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                               ObjectFlagFilter* filter) = 0;

protected:
    ~IObjectManager() override = default;
};

// The process-wide manager (null until the class registry made it).
IObjectManager* objectManager();
} // namespace vesk::tyr3::world
