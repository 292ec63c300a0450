// Score events, pick-ups, drops and kit changes on the game server, and what the ready
// clients and the server's own screen hear of them.
#include "session/server/GameServer.h"

#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/items/ItemInterfaces.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/KVFireArms.h"
#include "net/replication/Networkable.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "session/KillLine.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTemplateManager.h"

#include <vector>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::game::KVSoldier;
using kv::game::templateClassIdOf;
using vesk::tyr3::IPlayer;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// Kits lie in the world with this object flag.
constexpr u32 KitSearchFlags = world::ObjectFlags::DestroyWhenRemoved;
// Squared distance beyond which no kit is found, whatever the radius.
constexpr f32 KitSearchLimit = 100000.0f;
constexpr f32 KitPickupRadius = 10.0f;
constexpr f64 KitPickupInterval = 2.0;
// Announcement codes of the menu host.
constexpr i32 FlagTakenTeam1 = 0, FlagTakenOther = 1, FlagLostTeam1 = 7, FlagLostOther = 6;
constexpr i32 CaptureTeam1 = 2, CaptureOther = 3, DefenceTeam1 = 4, DefenceOther = 5;

// A null player gives an empty name, so a message can still be put together.
std::wstring wideNameOf(IPlayer* p)
{
    return toWideString(p ? p->getName() : std::string());
}

std::wstring lexicon(const char* key)
{
    return localeManager().lookupShownText(LocaleAll, key);
}

// This writes to the server's own screen; clients get the event as a KillMessage. The player must
// not be null, which reportScoreEvent checks before it calls. Kinds outside the switch show
// nothing.
void showScoreLine(IPlayer* p, i32 kind, IPlayer* other, u32 weaponTemplateId)
{
    ServerMenuHost& menu = serverMenuHost();
    const bool teamOne = p->getTeam() == 1;
    switch (kind)
    {
    case kv::game::ScoreEvent::Capture:
        menu.announce(teamOne ? CaptureTeam1 : CaptureOther, p);
        break;
    case kv::game::ScoreEvent::Defence:
        menu.announce(teamOne ? DefenceTeam1 : DefenceOther, p);
        break;
    case kv::game::ScoreEvent::Kill:
        // A kill is shown under the killer's team, while team kills and deaths are passed with 0
        // in its place. The victim may be missing, and his name is then left empty.
        menu.addGameMessage(
            killLine(p->getName(), weaponTemplateId, other ? other->getName() : std::string()), p->getTeam());
        break;
    case kv::game::ScoreEvent::TeamKill:
        menu.addGameMessage(wideNameOf(p) + L" " + lexicon("TEAM_KILL"), 0);
        break;
    case kv::game::ScoreEvent::Death:
        menu.addGameMessage(wideNameOf(p) + L" " + lexicon("DEATH"), 0);
        break;
    default:
        break;
    }
}

// A firearm's magazines refilled as far as its template allows.
void refillAmmo(IObject* weapon)
{
    // The amount asked for is the largest positive i32, so the template's limit decides how much
    // goes in. Weapons that are no firearm are skipped.
    if (auto* firearm = kv::game::KVFireArms::from(weapon)) firearm->refillAmmo(0x7fffffffu);
}
} // namespace

IObject* GameServer::objectById(u32 id)
{
    world::IObjectManager* m = world::objectManager();
    // The result is null without an object manager, so callers must check it.
    return m ? m->getObjectById(id) : nullptr;
}

void GameServer::postToReadyClients(const net::NetMessage& message)
{
    broadcastMessage(message, true);
}

// ---- score events

void GameServer::scoreEvent(IPlayer* player, i32 kind, IPlayer* other, i32 weaponTemplateId, i32 extra)
{
    // A weapon id of -1 becomes 0xFFFFFFFF here and turns back into -1 where reportScoreEvent
    // hands it to the AI hook.
    reportScoreEvent(player, kind, other, u32(weaponTemplateId), u32(extra));
}

// One event takes several ways from here: the log and the AI hook for kills, the score manager,
// the ready clients and the server's own screen. Outside hosting mode, or without a player,
// nothing happens.
void GameServer::reportScoreEvent(IPlayer* player, i32 kind, IPlayer* other, u32 weaponTemplateId, u32 extra)
{
    if (serverGameMode != HostingGameMode || !player) return;
    net::KillMessage message;
    message.kind = u32(kind);
    message.playerId = u8(player->getPlayerId());
    // Weapon and extra value are filled in for kills and team kills only; other kinds keep the
    // message's defaults. The extra value is cut to its low 8 bits, so 300 would arrive as 44.
    if (kind == kv::game::ScoreEvent::Kill || kind == kv::game::ScoreEvent::TeamKill)
    {
        message.weaponTemplateId = weaponTemplateId;
        message.extra = u8(extra);
    }
    // A defence names the other player too, though it carries no weapon.
    const bool namesOther = kind == kv::game::ScoreEvent::Kill || kind == kv::game::ScoreEvent::TeamKill ||
                            kind == kv::game::ScoreEvent::Defence;
    if (namesOther && other) message.otherPlayerId = u8(other->getPlayerId());
    if ((kind == kv::game::ScoreEvent::Kill || kind == kv::game::ScoreEvent::TeamKill) && other)
    {
        KV_LOG_AT(LogLog) << player->getName() << " killed " << other->getName();
        ServerRuleHooks& hooks = serverRuleHooks();
        if (hooks.aiActive()) hooks.playerKilled(other->getVehicle(), player->getPlayerId(), i32(weaponTemplateId));
    }

    if (kv::game::ScoreManager* scores = kv::game::scoreManager()) scores->addScoreEvent(player, kind);
    // An event a player causes on himself has been booked by now, but it is neither sent nor
    // shown.
    if (player == other) return;
    // A kind the message cannot carry would fail on the stream: it is not queued.
    if (kind < 0 || u32(kind) > net::KillMessage::MaxKind)
        KV_LOG_ERROR << "Score event kind " << kind << " of player " << player->getPlayerId() << " not sent";
    else
        postToReadyClients(message);
    // The server's screen does not depend on the message, so this runs even when the kind was
    // refused above.
    showScoreLine(player, kind, other, weaponTemplateId);
}

bool GameServer::suicide(i32 playerId)
{
    if (gameState != kv::game::GameState::Playing) return false;
    // -1 stands for the server's own player.
    IPlayer* p = playerId == -1 ? kv::game::getLocalPlayer() : getPlayer(playerId);
    // A dead player has no life to take: no team kill is booked for him.
    if (!p || !p->isSpawned()) return false;
    // The team kill is booked directly with the score manager and not through reportScoreEvent, so
    // no kill message and no score line come from here.
    if (kv::game::ScoreManager* scores = kv::game::scoreManager())
        scores->addScoreEvent(p, kv::game::ScoreEvent::TeamKill);
    despawnPlayer(p, false);
    return true;
}

// ---- pick-ups and drops

bool GameServer::pickUp(IObject* item, IPlayer* player, IObject* controlObject)
{
    if (!item || !player) return false;
    const u32 classId = templateClassIdOf(item);
    const u8 playerId = u8(player->getPlayerId());
    // Flags and kits are made known to the ready clients, flags on the server's screen as well.
    // Other item classes are picked up without a message from here.
    if (classId == ClassIds::Flag)
    {
        serverMenuHost().announce(player->getTeam() == 1 ? FlagTakenTeam1 : FlagTakenOther, player);
        net::FlagCarrierMessage taken;
        taken.pickedUp = true;
        taken.playerId = playerId;
        postToReadyClients(taken);
    }
    else if (classId == ClassIds::Kit)
    {
        net::PickupKitMessage kit;
        kit.playerId = playerId;
        kit.netId = networkIdOf(item);
        postToReadyClients(kit);
    }
    auto* pickup = queryInterfaceAs<world::IItem>(item);
    // An object without the item interface cannot be held. The caller learns this from the false
    // result.
    if (!pickup) return false;
    pickup->onPickedUp(player, controlObject);
    return true;
}

void GameServer::drop(IObject* item, IPlayer* player, IObject* holder)
{
    if (!item || !player) return;
    if (templateClassIdOf(item) == ClassIds::Flag)
    {
        // The same message type reports taking and losing a flag. pickUp sets pickedUp, and here
        // it is left at its default.
        net::FlagCarrierMessage lost;
        lost.playerId = u8(player->getPlayerId());
        postToReadyClients(lost);
        serverMenuHost().announce(player->getTeam() == 1 ? FlagLostTeam1 : FlagLostOther, player);
    }
    auto* pickup = queryInterfaceAs<world::IItem>(item);
    if (!pickup) return;
    pickup->onDropped(holder);
    // The holder is cleared after onDropped has run, and only on items that are networked.
    if (net::networkableOf(item)) pickup->setHolderPlayerId(-1);
}

// The last parameter is ignored, and so is the result of pickUp, so the caller does not learn of a
// failure.
void GameServer::pickUpItem(IObject* item, IPlayer* player, IObject* vehicle, bool)
{
    pickUp(item, player, vehicle);
}

void GameServer::dropItem(IObject* item, IPlayer* player, IObject* vehicle, bool)
{
    drop(item, player, vehicle);
}

// The sphere search gathers objects by flag, and the class test in the loop then picks out the
// kits. The result is null when no kit is in reach.
IObject* GameServer::findNearestKit(const Vec3& position, f32 radius)
{
    world::IObjectManager* m = world::objectManager();
    if (!m) return nullptr;
    std::vector<IObject*> found;
    world::ObjectFlagFilter filter(KitSearchFlags);
    m->getObjectsInSphere(&position, radius, &found, &filter);
    IObject* best = nullptr;
    f32 bestDistance = KitSearchLimit;
    for (IObject* o : found)
    {
        if (templateClassIdOf(o) != ClassIds::Kit) continue;
        // Squared distances are compared, which saves the root: kits 3 and 5 units away give 9 and
        // 25. On a tie the first one found stays.
        const f32 d = (*o->getAbsolutePosition() - position).lengthSquared();
        if (d >= bestDistance) continue;
        best = o;
        bestDistance = d;
    }
    return best;
}

bool GameServer::pickUpNearestKit(IPlayer* player)
{
    KVPlayer* p = KVPlayer::from(player);
    IObject* control = p ? p->getVehicle() : nullptr;
    // The player must be controlling a soldier; someone sitting in a vehicle cannot take a kit.
    if (templateClassIdOf(control) != ClassIds::KVSoldier) return false;
    auto* soldier = dynamic_cast<KVSoldier*>(control);
    if (soldier && soldier->isDead) return false;
    // The interval is measured on gameTime, which updateRound advances, so it does not run down
    // while the round stands still.
    if (gameTime - p->getLastKitActionTime() < KitPickupInterval) return false;
    auto* holder = queryInterfaceAs<world::IItemContainer>(control);
    if (!holder) return false;
    // Only the nearest kit is looked at. If it does not fit this soldier, one that fits but lies
    // farther off is not tried. With no kit in reach the item test below fails.
    IObject* kit = findNearestKit(*control->getAbsolutePosition(), KitPickupRadius);
    // The kit's type must match the soldier's value: a kit for his kind of soldier.
    auto* item = queryInterfaceAs<world::IItem>(kit);
    if (!item || u32(item->getItemType()) != holder->getContainerValue()) return false;
    pickUp(kit, p, control);
    // The time is noted on success only, so a failed try can be repeated at once.
    p->setLastKitActionTime(gameTime);
    return true;
}

// ---- kit change

void GameServer::requestKit(i32 playerId, i32 kit)
{
    KVPlayer* p = KVPlayer::from(getPlayer(playerId));
    // The kit must fit in 8 bits, as the cast below would turn 256 into 0.
    if (!p || kit < 0 || kit > 0xFF) return;
    // The choice is stored before changeKit runs, so it stays even if the player controls no
    // soldier now or the kit cannot be made.
    p->setKit(kit);
    changeKit(p, u8(kit));
}

void GameServer::changeKit(IPlayer* player, u8 kitIndex)
{
    KVPlayer* p = KVPlayer::from(player);
    IObject* control = p ? p->getVehicle() : nullptr;
    if (templateClassIdOf(control) != ClassIds::KVSoldier) return;
    // Team and kit share one key: team 2 with kit 3 gives 515. A kit index stays below 256, so the
    // keys of two teams cannot meet. A pair without an entry ends the change without an error.
    auto entry = kitTemplates.find(p->getTeam() * 256 + kitIndex);
    if (entry == kitTemplates.end()) return;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* kitTemplate = templates ? templates->findTemplate(entry->second) : nullptr;
    if (!kitTemplate)
    {
        KV_LOG_ERROR << "Unable to create the requested kit! " << entry->second;
        return;
    }
    // The kit is made at the default position and goes to the soldier through pickUp further down.
    // Until then the old kit is untouched, so a failure leaves the player as he was.
    IObject* kit = createObjectAt(kitTemplate, Pos3(), Vec3());
    if (!kit)
    {
        KV_LOG_ERROR << "Unable to create the requested kit!";
        return;
    }
    auto* soldier = dynamic_cast<KVSoldier*>(control);
    // The old kit is looked up before the pick-up, because the soldier's kit id may name the new
    // one afterwards. An id of -1 means he carries none.
    IObject* oldKit = soldier && soldier->getKitId() != -1 ? objectById(u32(soldier->getKitId())) : nullptr;
    pickUp(kit, p, control);
    p->setKit(kitIndex);
    // The old kit goes once the new one has been handed over. The weapons are read after that, so
    // the refill works on what the soldier holds now.
    if (oldKit) destroyObjects(oldKit);
    if (soldier)
        for (IObject* weapon : soldier->getWeapons())
            refillAmmo(weapon);
}
} // namespace kv::session
