// The level-of-detail manager: for each counted player of the game a sphere around the
// player's position (its vehicle, its camera before it spawns) whose radius is the LOD
// distance plus its speed times the speed factor, times the zoom of his view; a remote player
// counts once his client has joined. Made once by "aiSettings.createLODManager";
// a sweep step handles at most three counted players and a sweep ends when it comes back to
// the first player of the list, dropping the records of players it did not handle.
//
//   LODManager* lod = LODManager::getInstance();
//   lod->removePlayer(leaving);   // the server, before the player goes
//   u32 level;
//   if (lod->detailAt(botPosition, level)) bot->setControlMode(level);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <map>
#include <set>

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::ai
{
struct LodRecord
{
    Vec3 position;
    f32 radius = 0.0f;
};

class LODManager
{
public:
    // Handles every player once; becomes the instance when there is none.
    LODManager(f32 lodDistance, f32 speedFactor);
    virtual ~LODManager();
    LODManager(const LODManager&) = delete;
    LODManager& operator=(const LODManager&) = delete;

    static LODManager* getInstance();

    // One step, then every record goes; enabled again.
    virtual bool reset();
    // Advances the sweep by up to three counted players.
    void step();
    // Brings the player's record up to date; whether the player counted.
    bool processPlayer(IPlayer* player);
    void removePlayer(IPlayer* player);

    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }
    f32 getLodDistance() const { return lodDistance; }
    void setBasicLODDistance(f32 distance) { lodDistance = distance; }
    f32 getBasicLodDistance() const { return basicLodDistance; }
    // Lowers the LOD distance to the view distance, or raises it at most to the creation value.
    void setViewDistance(f32 distance);

    // The level of detail of a bot at the position: full inside a player's sphere, medium
    // within twice its radius, light beyond. False, level untouched, while no player has one.
    bool detailAt(const Vec3& position, u32& level) const;

    const std::map<i32, LodRecord>& getRecords() const { return records; }
    const std::set<i32>& getSeen() const { return seen; }
    i32 getNextPlayerId() const { return nextPlayerId; }

private:
    void prune();

    std::map<i32, LodRecord> records;
    std::set<i32> seen;
    f32 lodDistance;
    f32 basicLodDistance;
    f32 speedFactor;
    bool enabled = true;
    i32 nextPlayerId = -1;
};
} // namespace vesk::tyr3::ai
