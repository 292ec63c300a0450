// The object manager interface (singleton "ObjectManager"; 50010 for the program, 50011
// for the object classes, one object). It numbers and registers every world object,
// keeps the lists the object flag word asks for (update list, grid, name table), queues
// and carries out removals and holds the console's active object.
//
// Object classes call the list operations from setFlags, their constructor and their
// destructor; the rest of the program finds objects by name or id and steps them.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <string>

namespace vesk::tyr3::world
{
class IObject;

class IObjectManager : public IBase
{
public:
    static constexpr u32 IID = 50010;
    static constexpr u32 ObjectSideIID = 50011;

    // Lays the grid out over a level; the last two arguments are not used.
    virtual void initGrid(const Vec2& min, const Vec2& max, i32 unused, const Vec3& unusedVector) = 0;
    // The named object (no case), or null.
    virtual IObject* findObjectByName(const std::string& name) = 0;
    // Steps the objects of the update list in the group, then removals.
    virtual void update(float dt, i32 updateGroup, u32 mode) = 0;
    // An object of the collision grid by id, or null.
    virtual IObject* findCollisionGridObject(u32 id) = 0;
    virtual IObject* findNoCollisionGridObject(u32 id) = 0;
    virtual IObject* getActiveObject() = 0;
    virtual IObject* setActiveObject(IObject* o) = 0;
    // Destroys the queued objects that carry destroyWhenRemoved.
    virtual void processRemovals() = 0;
    // A root whose place in the grid must be refreshed.
    virtual void markMoved(IObject* o) = 0;
    // Every registered object by id.
    virtual const std::map<u32, IObject*>* getObjects() = 0;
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
    // The object is gone (no effect in the standard manager).
    virtual void objectDestroyed(IObject* o) = 0;
    virtual void removeGridObject(IObject* o) = 0;
    virtual void queueRemoval(IObject* o) = 0;

    // A registered object by id, or null.
    virtual IObject* getObjectById(u32 id) = 0;

protected:
    ~IObjectManager() override = default;
};

// The process-wide manager (null until the class registry made it).
IObjectManager* objectManager();
} // namespace vesk::tyr3::world
