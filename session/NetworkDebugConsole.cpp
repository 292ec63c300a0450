// Debug.logNetworkObjects: writes the replicated objects (network id, template, position, and
// a control point's team), the players with the network id of the object each controls and
// the game state with the round's tickets, its winner and (on a server) its game clock to the
// log file, so that runs of a server and its clients can be compared line by line; the same
// lines, joined by "; ", are its result. Debug.logSoldiers does the same for every soldier in
// play: health, shots, the held firearm's rounds, stance and kit type.
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/KVFireArms.h"
#include "world/IArmor.h"
#include "game/rules/ControlPoint.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/SessionModule.h"
#include "session/server/GameServer.h"
#include "world/IObject.h"
#include "world/IPlayer.h"
#include "world/ObjectTemplate.h"
#include "world/PlayerControl.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
using namespace vesk::tyr3;

std::string positionText(world::IObject* o)
{
    const Vec3* p = o ? o->getAbsolutePosition() : nullptr;
    if (!p) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", p->x, p->y, p->z);
    return text;
}

u16 networkIdOf(world::IObject* o)
{
    net::INetworkable* n = o ? net::networkableOf(o) : nullptr;
    return n ? n->getNetworkId() : 0;
}

std::string logNetworkObjects()
{
    std::vector<std::string> lines = {"Network snapshot"};
    if (net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager())
        for (const auto& [id, descriptor] : descriptors->getDescriptorMap())
        {
            world::IObject* o = descriptor ? net::ownerObjectOf(descriptor->lead()) : nullptr;
            if (!o || o->isRemoved()) continue;
            world::IObjectTemplate* t = o->getTemplate();
            lines.push_back("Network object " + std::to_string(id) + " " +
                            (t ? t->getName() : std::string("-")) + " at " + positionText(o));
            if (const auto* point = kv::game::KVControlPoint::from(o))
                lines.back() += " team " + std::to_string(point->getTeam());
        }
    if (world::IPlayerManager* players = world::playerManager())
        for (IPlayer* p : players->getPlayers())
        {
            world::IObject* vehicle = p->getVehicle();
            lines.push_back("Network player " + std::to_string(p->getPlayerId()) + " " + p->getName() +
                            " team " + std::to_string(p->getTeam()) + " in " +
                            std::to_string(networkIdOf(vehicle)) + " at " + positionText(vehicle));
            if (kv::game::KVPlayer* k = kv::game::KVPlayer::from(p))
                lines.back() += " alive " + std::to_string(k->isAlive()) + " group " +
                                std::to_string(k->getSpawnGroup()) + " wait " +
                                std::to_string(k->getRespawnDelay());
            if (p->isBot()) lines.back() += " bot 1";
        }
    if (kv::game::IGame* game = kv::game::currentGameObject())
    {
        lines.push_back("Network game state " + std::to_string(game->getGameState()));
        // The round's tickets and, once it has one, its winner.
        if (kv::game::ScoreManager* scores = kv::game::scoreManager())
            lines.back() += " tickets " + std::to_string(scores->getTeamScore(1).tickets) + " " +
                            std::to_string(scores->getTeamScore(2).tickets) + " winner " +
                            std::to_string(scores->getWinner());
        // Game time, which runs faster than the wall clock when frames run back to back.
        if (const auto* server = dynamic_cast<GameServer*>(game))
        {
            char time[32];
            std::snprintf(time, sizeof time, " time %.2f", server->getGameTime());
            lines.back() += time;
        }
    }
    std::string all;
    for (const std::string& line : lines)
    {
        KV_LOG_AT(LogLog) << line;
        all += (all.empty() ? "" : "; ") + line;
    }
    return all;
}

std::string logSoldiers()
{
    std::vector<std::string> lines;
    if (world::IPlayerManager* players = world::playerManager())
        for (IPlayer* p : players->getPlayers())
        {
            kv::game::KVPlayer* k = kv::game::KVPlayer::from(p);
            auto* soldier = dynamic_cast<kv::game::KVSoldier*>(k ? k->getSecondaryObject() : nullptr);
            if (!soldier || soldier->isRemoved()) continue;
            world::IArmor* armour = kv::game::armorOf(soldier);
            const float most = armour ? armour->getMaxHitPoints() : 0.0f;
            char health[32];
            std::snprintf(health, sizeof health, "%.3f", most > 0.0f ? armour->getHitPoints() / most : 0.0f);
            int shots = 0;
            for (const auto& [templateId, count] : k->getRoundBulletsFired())
                shots += count;
            auto* held = dynamic_cast<kv::game::KVFireArms*>(
                soldier->getItemContainer()->getItem(soldier->getActiveItemIndex()));
            lines.push_back(
                "Soldier of player " + std::to_string(p->getPlayerId()) + " health " + health + " shots " +
                std::to_string(shots) + " rounds " + std::to_string(held ? held->currentRounds() : 0) +
                " magazines " + std::to_string(held ? held->getMagazines().size() : 0) + " reloading " +
                (held && held->getReloadTimer() > 0.0f ? "1" : "0") + " pose " +
                std::to_string(soldier->getPose()) + " kit " + std::to_string(soldier->getKitType()));
        }
    std::string all;
    for (const std::string& line : lines)
    {
        KV_LOG_AT(LogLog) << line;
        all += (all.empty() ? "" : "; ") + line;
    }
    return all;
}

KV_CONSOLE_OBJECT(networkDebugObject, sessionConsoleMethods, "Debug", ConsoleAccess::Full);
KV_CONSOLE_METHOD(networkDebugObject, "logNetworkObjects", [] { return logNetworkObjects(); });
KV_CONSOLE_METHOD(networkDebugObject, "logSoldiers", [] { return logSoldiers(); });
} // namespace
} // namespace kv::session
