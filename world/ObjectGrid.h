// The object manager's grid: the spatial index of root objects. Every root with isInGrid
// is entered in the grid maps (by collision, and by isDynamic) and, at the next
// updateGrid after it was marked moved, placed in one of four cullers:
//
//   still, with collision       staticCuller               (bin tree, filled while a
//   still, without collision    noCollisionCuller           level loads, then optimised)
//   every other, with collision dynamicCuller              (quad trees laid over the
//   every other, without        dynamicNoCollisionCuller    level by initGrid)
//
// The first updateGrid after a level's objects were made places the still ones in the
// bin trees and optimises the static one; later objects go to the quad trees. Moving
// objects are refreshed in place at every updateGrid while visible or flagged moved.
//
// The moved list holds object ids, looked up again at updateGrid; the culler entry of
// each placed object is kept here with the culler that holds it, so an entry never
// reaches another culler.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::world
{
class ICuller;
class IObject;
class IObjectManager;
struct CullerEntry;

class ObjectGrid
{
public:
    // Makes the four cullers through the class registry (errors logged when one cannot be).
    explicit ObjectGrid(IObjectManager& owner);
    ~ObjectGrid();
    ObjectGrid(const ObjectGrid&) = delete;
    ObjectGrid& operator=(const ObjectGrid&) = delete;

    // Lays the quad trees out over the square of the two corners (x and z).
    void initGrid(const Vec2& min, const Vec2& max);
    void addGridObject(IObject* o);
    void removeGridObject(IObject* o);
    void markMoved(IObject* o);
    void updateGrid();
    // An object being destroyed: out of its culler and every map.
    void forget(IObject* o);
    // Every culler and map emptied; the next level's still objects use the bin trees again.
    void clear();

    IObject* findCollisionObject(u32 id) const;
    IObject* findNoCollisionObject(u32 id) const;
    std::map<u32, IObject*>* getCollisionObjects() { return &collisionGrid; }
    std::map<u32, IObject*>* getNoCollisionObjects() { return &noCollisionGrid; }
    const std::vector<u32>& getMovedObjects() const { return movedObjects; }
    bool isInGrid(const IObject* o) const;

    ICuller* getStaticCuller() const { return staticCuller; }
    ICuller* getDynamicCuller() const { return dynamicCuller; }
    ICuller* getNoCollisionCuller() const { return noCollisionCuller; }
    ICuller* getDynamicNoCollisionCuller() const { return dynamicNoCollisionCuller; }
    bool isStaticCullerBuilt() const { return staticCullerBuilt; }
    // The culler that holds o (null when none) and o's entry there.
    ICuller* cullerOf(IObject* o) const;
    CullerEntry* entryOf(IObject* o) const;
    void getGridExtents(Vec2& min, Vec2& max) const;

private:
    struct Placement
    {
        ICuller* culler = nullptr;
        CullerEntry* entry = nullptr;
    };

    // Refreshes o in its culler, or inserts it when it has no entry.
    void place(IObject* o);
    void insert(IObject* o);
    void refresh(IObject* o, Placement& p);
    void takeOut(IObject* o);
    // Step of updateGrid for a map of moving objects.
    void placeMoving(std::map<u32, IObject*>& grid);

    IObjectManager& owner;
    ICuller* staticCuller = nullptr;
    ICuller* dynamicCuller = nullptr;
    ICuller* noCollisionCuller = nullptr;
    ICuller* dynamicNoCollisionCuller = nullptr;
    std::map<u32, IObject*> collisionGrid;
    std::map<u32, IObject*> collisionDynamicGrid;
    std::map<u32, IObject*> noCollisionGrid;
    std::map<u32, IObject*> noCollisionDynamicGrid;
    std::vector<u32> movedObjects;
    // Objects with an entry (a null entry: the culler refused the object).
    std::unordered_map<u32, Placement> placements;
    bool staticCullerBuilt = false;
    Vec2 gridMin, gridMax;
};
} // namespace vesk::tyr3::world
