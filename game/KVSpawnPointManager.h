// KVSpawnPointManager ("vesk.kv.KVSpawnPointManager", class 50312): the game's spawn point
// manager. It replaces the world's manager when the game module starts and keeps the spawn
// groups of the running level (created on first selection, kept from level to level until
// clearGroups), the registered spawn points, the object spawners by spawner id and the
// editing aids: dummy geometry on spawn points and spawners, debug lines from control
// points to the spawn points of their groups, and id listings. Level scripts fill it
// through the console object "SpawnPointManager".
//
//   spawnPointManager.group 3
//   spawnPointManager.groupTeam 2
//   spawnPointManager.groupIcon us_base
//
//   KVSpawnPointManager* m = getSpawnPointManager();
//   m->selectGroup(3);                         // the current group for the calls that follow
//   SpawnGroup* g = m->getCurrentGroup();
#pragma once

#include "game/SnapshotHistory.h"
#include "game/SpawnGroup.h"
#include "world/SpawnPointManager.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class DebugLineDrawer;
}

namespace kv::game
{
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::world::IObject;

// A debug line from a control point to a spawn point, by object id: an object that is
// gone drops its lines when they are drawn.
struct SpawnLine
{
    u32 startObjectId = 0;
    u32 endObjectId = 0;
    u32 colour = 0xff0000;
};

// The control point template's side of the debug lines: the spawn group it hands over.
// The control point template implements it; the manager finds it with dynamic_cast.
class IControlPointSpawnGroup
{
public:
    virtual i32 getSpawnGroupId() = 0;

protected:
    ~IControlPointSpawnGroup() = default;
};

// A group as its update carries it: team, availability and the position scaled to the
// terrain's extent (0..255 along x and z).
struct SpawnGroupSnapshot
{
    i32 team = 0;
    vesk::tyr3::u8 available = 0;
    vesk::tyr3::u8 x = 0;
    vesk::tyr3::u8 z = 0;
    friend bool operator==(const SpawnGroupSnapshot&, const SpawnGroupSnapshot&) = default;
};

class KVSpawnPointManager final : public vesk::tyr3::RefCounted<vesk::tyr3::world::ISpawnPointManager>
{
public:
    static constexpr u32 ClassId = 50312;
    static constexpr u32 MaxGroupNumber = 127;
    static constexpr u32 ObjectSpawnerClassId = 38049;
    static constexpr u32 ControlPointClassId = 38053;

    KVSpawnPointManager();
    KVSpawnPointManager(const KVSpawnPointManager&) = delete;
    KVSpawnPointManager& operator=(const KVSpawnPointManager&) = delete;

    IBase* queryInterface(u32 iid) override;
    // Into the current group; false for null, a point that is no object, or no current group.
    bool addSpawnPoint(ISpawnPoint* point) override;
    // Out of every group that holds it and out of the list; the point, or null when it was
    // not registered.
    ISpawnPoint* removeSpawnPoint(ISpawnPoint* point) override;
    void clear() override { clearGroups(); }

    // Creates group n when missing (logs numbers above 127) and makes it current.
    void selectGroup(u32 n);
    SpawnGroup* getCurrentGroup();
    SpawnGroup* getGroup(u32 n);
    bool hasCurrentGroup() const { return currentGroupSet; }
    u32 getCurrentGroupNumber() const { return currentGroupNumber; }
    void markGroupDirty(u32 n);
    void deleteGroup(u32 n);
    // Deletes every group; the spawn point list and the spawner lists stay.
    void clearGroups();
    // Groups of that team with at least one point, ascending; the manager's own list.
    const std::vector<u32>& getGroupsOfTeam(i32 team);
    const std::map<u32, std::unique_ptr<SpawnGroup>>& getGroups() const { return groups; }
    const std::vector<ISpawnPoint*>& getSpawnPoints() const { return spawnPoints; }

    std::vector<IObject*>* getObjectSpawners(u32 id);
    void addObjectSpawner(u32 id, IObject* object);
    // Takes the first entry with the object's id out of the list that holds it.
    void removeObjectSpawner(IObject* object);

    // Dummy geometry and visibility for spawn points and object spawners.
    void setShowDummies(bool show);
    bool getShowDummies() const { return showDummies; }
    const std::string& getSoldierDummyName() const { return soldierDummyName; }
    const std::string& getVehicleDummyName() const { return vehicleDummyName; }

    // Rebuilds the lines from every control point to the points of its group.
    void createLines();
    // Draws the lines whose two objects still exist (creating them on first use).
    void drawLines();
    const std::vector<SpawnLine>& getLines() const { return lines; }

    // "id<object id>\n" per registered spawn point, control point or object spawner.
    std::string listSpawnPoints();
    std::string listControlPoints();
    std::string listObjectSpawners();

    // ---- replication of the groups' team, availability and position (at most 32 groups,
    // in ascending number). An update is the server's group count (6 bits), a mask of one
    // bit per group, then per set bit the team (4 bits), availability (1) and x and z (8
    // each). A client whose group count differs logs it and applies nothing.
    static constexpr u32 MaxReplicatedGroups = 32;
    using SnapshotRow = std::array<SpawnGroupSnapshot, MaxReplicatedGroups>;
    bool initNetworkable();
    void updateStateMask(u32& mask);
    bool writeState(vesk::tyr3::net::BitStream& stream, u32 mask);
    void readState(vesk::tyr3::net::BitStream& stream, bool reset);
    SnapshotHistory<SnapshotRow>& getHistory() { return history; }

private:
    // The number of groups an update covers (more than 32 are logged and left out).
    u32 replicatedGroupCount();

    ~KVSpawnPointManager() override;

    std::vector<ISpawnPoint*> spawnPoints;
    std::map<u32, std::vector<IObject*>> objectSpawners;
    std::map<u32, std::unique_ptr<SpawnGroup>> groups;
    u32 currentGroupNumber = 0;
    bool currentGroupSet = false;
    std::vector<u32> resultList;
    bool showDummies = false;
    std::string soldierDummyName = "soldier_spawn";
    std::string vehicleDummyName = "vehicle_spawn";
    std::unique_ptr<vesk::tyr3::rend::DebugLineDrawer> lineDrawer;
    std::vector<SpawnLine> lines;
    bool linesCreated = false;
    SnapshotHistory<SnapshotRow> history;
    bool tooManyGroupsLogged = false;
};

// The installed manager when it is the game's, else null.
KVSpawnPointManager* getSpawnPointManager();
} // namespace kv::game
