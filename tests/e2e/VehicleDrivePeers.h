// Loopback peers for a joined player who drives one of the level's vehicles: he spawns from
// the spawn screen, gets in with the use key, and at the end server and client agree on where
// the vehicle stands.
#pragma once

#include "LoopbackPeers.h"

#include <functional>
#include <optional>
#include <string>

namespace e2etest
{
class VehicleDrivePeers : public LoopbackPeers
{
protected:
    // The client's player (player 0 unless given) spawns in his soldier from the client's spawn
    // screen (see spawnFromTheSpawnScreen); under load the screen may come up late, so the
    // clicks are tried again from Spawn with `back`. The server's snapshot that shows him
    // spawned.
    std::optional<Snapshot> spawnInSoldier(const std::string& toPoint, const std::string& back,
                                           const std::string& toSpawn, int playerId = 0)
    {
        std::optional<Snapshot> spawned;
        for (int attempt = 0; attempt < 3 && !spawned; ++attempt)
        {
            spawnFromTheSpawnScreen(client, attempt == 0 ? toPoint : back, toSpawn);
            spawned = waitFor(server, 40,
                              [&](const Snapshot& s)
                              {
                                  const auto p = s.player(playerId);
                                  return p && p->controls != 0 && s.objects.count(p->controls) &&
                                         s.objects.at(p->controls).templateName == "kv_soldier";
                              });
        }
        return spawned;
    }

    // The use key until the server's snapshot satisfies `seated`: he may use something only a
    // while after spawning.
    std::optional<Snapshot> useUntil(const std::function<bool(const Snapshot&)>& seated)
    {
        return LoopbackPeers::useUntil(client, server, seated);
    }

    // Once the vehicle stands again, whether client and server put it at one place; the
    // server's last reply in serverReply.
    bool bothPutItAtOnePlace(int vehicle, std::string& serverReply)
    {
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            const Snapshot onServer = snapshot(server);
            serverReply = lastReply;
            if (!onServer.objects.count(vehicle)) continue;
            const Position at = onServer.objects.at(vehicle).at;
            if (waitFor(client, 1,
                        [&](const Snapshot& s)
                        { return s.objects.count(vehicle) && s.objects.at(vehicle).at.distance(at) < 1.0f; }))
                return true;
        }
        return false;
    }

    Peer server{"server", "Dedicated server"}, client{"a", "Joined as player 0 "};
};
} // namespace e2etest
