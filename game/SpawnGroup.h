// SpawnGroup: one numbered group of spawn points, owned by the spawn point manager. A group
// belongs to one side (its team); the server's spawning asks whether it is available, then
// takes one of its usable points at random. On a game client the group's team, active flag
// and position come from the server's updates instead.
//
//   SpawnGroup* g = spawnPointManager()->getGroup(3);
//   if (g && g->isAvailable(false) && g->team == player->getTeam())
//       if (ISpawnPoint* p = g->getRandomSpawnPoint(false)) p->spawnObject(soldier, now);
#pragma once

#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class ISpawnPoint;
}

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::ISpawnPoint;

class SpawnGroup
{
public:
    // On the server: the group is active, open to this kind of player and one of its
    // points is usable. On a client: the replicated active flag.
    bool isAvailable(bool forAI);
    // On the server a dirty position is recomputed first.
    const Vec3& getPosition();
    // The mean of the points' world positions; (0, 0, 0) without points.
    void updatePosition();
    // One of the usable points, chosen with the program's rand; null when none is usable.
    // Neither the active flag nor the only-for flags apply here.
    ISpawnPoint* getRandomSpawnPoint(bool forAI);
    // Stores the team only while the team may change.
    void setTeam(i32 newTeam)
    {
        if (teamChangeable) team = newTeam;
    }

    i32 team = -1;
    Vec3 position;
    std::string icon;
    bool active = true;
    bool teamChangeable = true;
    // In the order they joined; not owned.
    std::vector<ISpawnPoint*> spawnPoints;
    bool positionDirty = true;
    bool onlyForAI = false;
    bool onlyForHuman = false;
};

// Whether the current game object is a game server.
bool isServerGame();
// A point as the spawn choice sees it: the game's spawn point by its own rule, any other
// spawn point object always.
bool isSpawnPointUsable(ISpawnPoint* point, bool forAI, i32 team);
} // namespace kv::game
