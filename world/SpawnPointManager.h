// Spawn points and the spawn point manager. A spawn point (ISpawnPoint, 50300) places
// objects at itself with a fixed rotation and refuses to again until its prevention delay
// has passed; its spawn id names it for the managers. The manager (the singleton
// "SpawnPointManager", ISpawnPointManager 50310) keeps one point per spawn id; the world's
// standard class (50311) only keeps them, the game's larger manager replaces it at
// start-up (replaceSpawnPointManager) and also groups and chooses them.
//
//   ISpawnPointManager* m = spawnPointManager();
//   m->addSpawnPoint(point);         // a later point with the same id takes its place
//   m->removeSpawnPoint(point);      // null unless point is the one entered under its id
#pragma once

#include "foundation/IBase.h"

#include <map>

namespace vesk::tyr3::world
{
class IObject;

class ISpawnPoint : public IBase
{
public:
    static constexpr u32 IID = 50300;

    virtual u32 getSpawnId() = 0;
    // Places object at the point at the caller's game time; false within the delay.
    virtual bool spawnObject(IObject* object, float time) = 0;
    virtual bool isSpawnPrevented(float time) = 0;

protected:
    ~ISpawnPoint() override = default;
};

class ISpawnPointManager : public IBase
{
public:
    static constexpr u32 IID = 50310;

    // False for null or a point that is no world object; an entry of the same id is
    // replaced.
    virtual bool addSpawnPoint(ISpawnPoint* point) = 0;
    // point when it was the entry of its id (the entry goes), else null.
    virtual ISpawnPoint* removeSpawnPoint(ISpawnPoint* point) = 0;
    // Forgets every entry; the points are not told.
    virtual void clear() = 0;

protected:
    ~ISpawnPointManager() override = default;
};

// The world's standard manager: points by spawn id, no references taken.
class SpawnPointManager final : public RefCounted<ISpawnPointManager>
{
public:
    static constexpr u32 ClassId = 50311;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    bool addSpawnPoint(ISpawnPoint* point) override;
    ISpawnPoint* removeSpawnPoint(ISpawnPoint* point) override;
    void clear() override { spawnPoints.clear(); }

    // The entry of an id, or null.
    ISpawnPoint* findSpawnPoint(u32 spawnId) const;
    std::size_t size() const { return spawnPoints.size(); }

private:
    ~SpawnPointManager() override = default;

    std::map<u32, ISpawnPoint*> spawnPoints;
};

// The installed manager (the singleton), or null.
ISpawnPointManager* spawnPointManager();
} // namespace vesk::tyr3::world
