/*
 * Keeps a sphere per counted player and grades positions against those spheres. step advances a
 * sweep through the player list, processPlayer refreshes one record and notes its id in seen, and
 * prune drops the records whose id was not seen during the sweep. nextPlayerId carries the sweep
 * from one step to the next, while detailAt only reads what the steps have left in the records.
 */
#include "ai/LODManager.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "foundation/IBase.h"
#include "game/KVPlayer.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
LODManager* lodManagerInstance = nullptr;

// Where the player is: his vehicle, else his camera.
Vec3 playerPosition(IPlayer* player)
{
    if (world::IObject* vehicle = player->getVehicle())
        if (const Vec3* p = vehicle->getAbsolutePosition()) return *p;
    if (world::ICamera* camera = player->getCamera())
        if (auto* object = queryInterfaceAs<world::IObject>(static_cast<IBase*>(camera)))
            if (const Vec3* p = object->getAbsolutePosition()) return *p;
    return Vec3();
}

// The speed of the player's vehicle as its own side's AI sees it; 0 without one.
f32 playerSpeed(IPlayer* player)
{
    AiUnit* unit = AiUnit::of(player->getVehicle());
    AiUnitEntry* entry = unit ? lookupAiHandle(unit->getEntryHandle(unit->getSide())) : nullptr;
    AiMovementPart* movement = entry ? entry->getMovementPart() : nullptr;
    return movement ? movement->getVelocity().length() : 0.0f;
}

// A remote player counts once his client has joined; the server's own player always.
bool playerCounts(IPlayer* player)
{
    auto* p = kv::game::KVPlayer::from(player);
    return !p || !p->isRemote() || p->isJoined();
}

IPlayer* firstPlayer(world::IPlayerManager* players)
{
    const auto& all = players->getPlayers();
    return all.empty() ? nullptr : all.front();
}
} // namespace

LODManager::LODManager(f32 lodDistance, f32 speedFactor)
    : lodDistance(lodDistance), basicLodDistance(lodDistance), speedFactor(speedFactor)
{
    if (world::IPlayerManager* players = world::playerManager())
    {
        const std::vector<IPlayer*> all = players->getPlayers();
        for (IPlayer* p : all)
            processPlayer(p);
    }
    prune();
    seen.clear();
    if (!lodManagerInstance) lodManagerInstance = this;
}

LODManager::~LODManager()
{
    // A second manager never took over the instance, so destroying it must leave the pointer
    // alone.
    if (lodManagerInstance == this) lodManagerInstance = nullptr;
}

LODManager* LODManager::getInstance()
{
    return lodManagerInstance;
}

bool LODManager::reset()
{
    step();
    records.clear();
    enabled = true;
    return true;
}

bool LODManager::processPlayer(IPlayer* player)
{
    // While disabled a player counts but gets no record, so a full sweep in that state ends with
    // the old records pruned.
    if (!enabled) return true;
    // Bots need no sphere of their own: they are what the spheres are for.
    if (!player || player->isBot() || !playerCounts(player)) return false;
    LodRecord& record = records[player->getPlayerId()];
    // A fast player's sphere reaches further ahead; a zoomed view further still.
    record.position = playerPosition(player);
    // Speed 10 with factor 2 and LOD distance 100 gives 120; a projection scale of 1.5 makes it
    // 180.
    record.radius = (playerSpeed(player) * speedFactor + lodDistance) * AiObjectHandle(player).getProjectionScale();
    seen.insert(player->getPlayerId());
    return true;
}

void LODManager::removePlayer(IPlayer* player)
{
    if (!player) return;
    const i32 id = player->getPlayerId();
    // The sweep must not resume at a player who is gone; -1 restarts it at the head of the list.
    if (nextPlayerId == id) nextPlayerId = -1;
    records.erase(id);
    seen.erase(id);
}

void LODManager::step()
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* start = players && nextPlayerId != -1 ? players->getPlayer(nextPlayerId) : nullptr;
    if (!start && players) start = firstPlayer(players);
    if (!start)
    {
        seen.clear();
        return;
    }
    i32 count = 0;
    IPlayer* cur = start;
    // Bots and players not yet joined are passed over without using up the three, so in a list
    // that wraps the check against start is what ends the loop when too few players count.
    while (count < 3)
    {
        if (processPlayer(cur)) ++count;
        cur = players->getNextPlayer(cur->getPlayerId());
        if (!cur)
        {
            // Pruning must come before the clear: with seen empty it would drop all records.
            prune();
            seen.clear();
            nextPlayerId = -1;
            return;
        }
        if (cur == start) break;
    }
    nextPlayerId = cur->getPlayerId();
    IPlayer* first = firstPlayer(players);
    if (first && first->getPlayerId() == nextPlayerId)
    {
        prune();
        seen.clear();
    }
}

void LODManager::prune()
{
    // processPlayer and removePlayer change both containers together, so equal sizes mean there is
    // nothing to drop.
    if (seen.size() == records.size()) return;
    for (auto it = records.begin(); it != records.end();)
        it = seen.count(it->first) ? std::next(it) : records.erase(it);
}

bool LODManager::detailAt(const Vec3& position, u32& level) const
{
    if (records.empty()) return false;
    level = BLLLight;
    // A full match can return at once, but medium must wait for the remaining spheres. For a
    // radius of 100, distance 80 is full, 150 medium and exactly 200 light.
    for (const auto& [id, record] : records)
    {
        const f32 distance = (record.position - position).length();
        if (distance < record.radius)
        {
            level = BLLFull;
            return true;
        }
        if (distance < 2.0f * record.radius) level = BLLMedium;
    }
    return true;
}

// With a creation value of 100, a view distance of 60 lowers the LOD distance to 60, 80 then
// raises it to 80, and 300 stops at 100.
void LODManager::setViewDistance(f32 distance)
{
    if (lodDistance > distance)
        lodDistance = distance;
    else if (lodDistance < distance && lodDistance < basicLodDistance)
        lodDistance = std::min(distance, basicLodDistance);
}
} // namespace vesk::tyr3::ai
