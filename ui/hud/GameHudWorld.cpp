/*
 * Takes a snapshot of the running game for the HUD and hands it out as plain records. A refresh
 * empties the records, reads the players, then the vehicles, then the rule objects; the order
 * matters because the later steps use the local player's index found in the first. The list
 * getters return views into the vectors, good until the next refresh, while world size, game type,
 * object lookup and spawn groups are read from the game when asked for. The source of the rule
 * objects can be exchanged, and there is no HUD world without a current game.
 */
#include "ui/hud/GameHudWorld.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/Flag.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/SonarObject.h"
#include "game/rules/SupplyDepot.h"
#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "game/weapons/KVProjectile.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/PlayerManager.h"

#include <map>

namespace kv::ui::hud
{
namespace world = vesk::tyr3::world;

namespace
{
// Reads the place from the rows of the absolute matrix: row 3 is the position, row 2 the forward
// axis, row 1 the up axis, of which only x and z are kept. A null object or one without a matrix
// gives a default HudPlace, which a caller cannot tell from a real place by the record alone.
HudPlace placeOf(world::IObject* object)
{
    HudPlace place;
    const vesk::tyr3::Mat4* m = object ? object->getAbsoluteMatrix() : nullptr;
    if (!m) return place;
    place.x = (*m)[3].x;
    place.y = (*m)[3].y;
    place.z = (*m)[3].z;
    place.forwardX = (*m)[2].x;
    place.forwardY = (*m)[2].y;
    place.forwardZ = (*m)[2].z;
    place.upX = (*m)[1].x;
    place.upZ = (*m)[1].z;
    return place;
}

// The game rules' objects as the object manager lists them: flags, control points, supply
// depots and the contacts of the local vehicle's sonar; the artillery requests are the current
// game's projectile list. The game keeps no custom map bounds.
class GameRuleObjects final : public IHudRuleObjects
{
public:
    // The four outputs stay untouched, so a caller must test the result before using them.
    bool getMapBounds(f32&, f32&, f32&, f32&) override { return false; }
    void collect(const HudPlayer* local, std::vector<HudFlag>& flags, std::vector<HudControlPoint>& points,
                 std::vector<HudDepot>& depots, std::vector<HudArtilleryRequest>& artillery,
                 std::vector<HudSonarContact>& sonar) override
    {
        // Comes before the object manager is tested, because the requests are taken from the
        // current game. With no manager the artillery list is still filled and the other lists get
        // nothing.
        readArtilleryRequests(artillery);
        world::IObjectManager* objects = world::objectManager();
        if (!objects) return;
        if (const std::vector<world::IObject*>* list = objects->getFlagObjects())
            for (world::IObject* o : *list)
                if (o) flags.push_back(flagOf(o));
        // Entries that KVControlPoint::from does not accept are left out, so positions in the
        // result need not match those in the manager's list.
        if (const std::vector<world::IObject*>* list = objects->getControlPoints())
            for (world::IObject* o : *list)
                if (game::KVControlPoint* point = game::KVControlPoint::from(o))
                {
                    HudControlPoint record;
                    record.place = placeOf(o);
                    record.state = point->getTeam();
                    record.radius = point->getRadius();
                    record.team1Value = i32(point->getTeam1Value());
                    record.team2Value = i32(point->getTeam2Value());
                    points.push_back(record);
                }
        // The depots' questions and the sonar need the engine's player and not the HUD record, so
        // it is fetched here once for both.
        vesk::tyr3::IPlayer* player = localPlayer();
        // The map is keyed by object id, so the depots come out in ascending id order.
        if (const std::map<u32, world::IObject*>* list = objects->getSupplyDepots())
            for (const auto& [id, o] : *list)
                if (auto* depot = dynamic_cast<game::KVSupplyDepot*>(o))
                {
                    // The three answers hold for the local player only. Without one they are all
                    // false, but the depot is still listed. No place is filled in.
                    HudDepot record;
                    record.canRepair = player && depot->canRepairFor(player);
                    record.canResupply = player && depot->canSupplyAmmoFor(player);
                    record.canHeal = player && depot->canHealFor(player);
                    depots.push_back(record);
                }
        // The HUD record serves only as a condition here; the vehicle is found through the
        // engine's player.
        if (local) readSonar(player, sonar);
    }

private:
    // The projectiles of the current game's list, in its order.
    static void readArtilleryRequests(std::vector<HudArtilleryRequest>& out)
    {
        game::IGame* current = game::currentGameObject();
        if (!current) return;
        // The list may hold other kinds of object; those for which from gives null are skipped.
        for (world::IObject* o : current->getProjectiles())
            if (game::KVProjectile* p = game::KVProjectile::from(o))
            {
                HudArtilleryRequest record;
                record.id = i32(o->getObjectId());
                record.callerId = p->ownerPlayerId;
                record.team = p->ownerTeam;
                record.timeLeft = p->getRemainingTimeToLive();
                record.place = placeOf(o);
                out.push_back(record);
            }
    }

    // Handles two kinds of object: a KVFlag supplies team and radius, and an object with an item
    // template supplies its team only. Anything else keeps the record's default team and radius.
    static HudFlag flagOf(world::IObject* o)
    {
        HudFlag record;
        record.place = placeOf(o);
        // A disabled object is still reported, marked as hidden, so the HUD decides what to do
        // with it.
        record.hidden = (o->flags & world::ObjectFlags::IsDisabled) != 0;
        world::IObjectTemplate* t = o->getTemplate();
        record.isItem = t && t->castTo(game::KVItemTemplate::ClassId) != nullptr;
        // The flag's own team comes first, even if its template also casts to an item template. In
        // the other branch isItem has already shown that t is not null and that the same cast
        // succeeds, so the result needs no second test.
        if (auto* flag = dynamic_cast<game::KVFlag*>(o))
        {
            record.team = flag->getFlagTeam();
            if (game::FlagTemplate* ft = flag->getFlagTemplate()) record.radius = ft->radius;
        }
        else if (record.isItem)
            record.team = static_cast<game::KVItemTemplate*>(t->castTo(game::KVItemTemplate::ClassId))->getTeam();
        return record;
    }

    // Null both when there is no player manager and when the manager has no local player; callers
    // must allow for that.
    static vesk::tyr3::IPlayer* localPlayer()
    {
        world::IPlayerManager* players = world::playerManager();
        return players ? players->getLocalPlayer() : nullptr;
    }

    // The contacts of the sonar below the local player's vehicle.
    static void readSonar(vesk::tyr3::IPlayer* player, std::vector<HudSonarContact>& out)
    {
        // Climbs from the object the player controls to the root of its tree and searches from
        // there, so a sonar is also found when the player sits in a part below the root. Each step
        // passes null on, and a dynamic_cast of null is null, so the one test of sonar covers
        // every failure.
        world::IObject* vehicle = player ? player->getVehicle() : nullptr;
        world::IObject* root = vehicle ? vehicle->getRootParent() : nullptr;
        auto* sonar = dynamic_cast<game::SonarObject*>(root ? game::findSonarChild(root) : nullptr);
        if (!sonar) return;
        // The buffer outlives the call, so it is emptied first or contacts of the previous refresh
        // could be reported again.
        contacts.clear();
        sonar->getContacts(contacts);
        // The strength is not passed on to the HUD.
        for (const auto& [o, strength] : contacts)
        {
            if (!o) continue;
            HudSonarContact record;
            record.objectId = i32(o->getObjectId());
            // A contact without a position is still listed, at x 0 and z 0.
            const vesk::tyr3::Vec3* at = o->getAbsolutePosition();
            record.x = at ? at->x : 0.0f;
            record.z = at ? at->z : 0.0f;
            record.hasParent = o->getParent() != nullptr;
            out.push_back(record);
        }
    }

    // Kept between calls so that its memory is reused. All calls share it, so two must not run at
    // the same time, and what it holds after a call is stale by the next.
    static inline std::vector<game::SonarContact> contacts;
};

// The default source, used until setHudRuleObjects names another one and again when that is given
// null.
GameRuleObjects gameRuleObjects;
IHudRuleObjects* ruleObjects = &gameRuleObjects;

// Owns every record the HUD sees. The getters copy nothing, so a span or reference taken from them
// must not be kept across a refresh.
class GameWorld final : public IHudWorld
{
public:
    // Rebuilds the snapshot from nothing. Clearing a vector keeps its memory, so repeated
    // refreshes need few allocations. groupRecords is not touched, since spawnGroups fills it on
    // demand.
    void refresh() override
    {
        playerRecords.clear();
        vehicleRecords.clear();
        occupantIds.clear();
        flagRecords.clear();
        pointRecords.clear();
        depotRecords.clear();
        artilleryRecords.clear();
        sonarRecords.clear();
        // Resets the index too: it must not point into the emptied playerRecords when no local
        // player is found this time.
        localRecord = HudLocal();
        readPlayers();
        readVehicles();
        // The pointer into playerRecords is good for the whole call, because nothing is added to
        // that vector after readPlayers.
        if (ruleObjects)
            ruleObjects->collect(localRecord.index >= 0 ? &playerRecords[std::size_t(localRecord.index)]
                                                        : nullptr,
                                 flagRecords, pointRecords, depotRecords, artilleryRecords, sonarRecords);
    }
    // False when the source has no bounds, which is what the default source answers.
    bool getMapBounds(f32& minX, f32& minZ, f32& sizeX, f32& sizeZ) override
    {
        return ruleObjects && ruleObjects->getMapBounds(minX, minZ, sizeX, sizeZ);
    }
    // Zero stands for no setup, so a caller that divides by the size has to test it first.
    f32 getWorldSize() override
    {
        return theSetup ? f32(AppSettingsConsole(*theSetup).getWorldSize()) : 0.0f;
    }
    // Zero is also the answer without a current game, so it does not prove that a game is running.
    i32 getGameType() override
    {
        return game::currentGameObject() ? game::currentGameObject()->getGamePlayMode() : 0;
    }
    u8 getDesertionTimeLimit() override
    {
        return game::currentGameObject() ? game::currentGameObject()->getDesertionTime() : 0;
    }
    // The hook is called without a test, so it must be set before the HUD asks for the time.
    f64 getFrameTime() override { return game::playerHooks().gameClock(); }
    std::span<const HudPlayer> players() override { return playerRecords; }
    const HudLocal& local() override { return localRecord; }
    std::span<const HudVehicle> vehicles() override { return vehicleRecords; }
    std::span<const HudFlag> flags() override { return flagRecords; }
    std::span<const HudControlPoint> controlPoints() override { return pointRecords; }
    std::span<const HudDepot> depots() override { return depotRecords; }
    std::span<const HudArtilleryRequest> artilleryRequests() override { return artilleryRecords; }
    std::span<const HudSonarContact> sonarContacts() override { return sonarRecords; }
    // Searches the live object map and not the snapshot, so it also finds objects refresh leaves
    // out, such as children of a vehicle. The records hold ids converted to i32, and the
    // conversion back restores them: 4294967295 is stored as -1 and is looked up as 4294967295
    // again. When false is returned, out is unchanged.
    bool findObject(i32 objectId, HudPlace& out) override
    {
        world::IObjectManager* objects = world::objectManager();
        const auto* all = objects ? objects->getObjects() : nullptr;
        if (!all) return false;
        auto at = all->find(u32(objectId));
        if (at == all->end() || !at->second) return false;
        out = placeOf(at->second);
        return true;
    }
    // False means there is no spawn point manager, and out is then unchanged. A team without
    // groups gives true and an empty span. Each call refills groupRecords, so the span of one team
    // is lost when another team is asked for; copy it if both are needed.
    bool spawnGroups(i32 team, std::span<const HudSpawnGroup>& out) override
    {
        game::KVSpawnPointManager* manager = game::getSpawnPointManager();
        if (!manager) return false;
        groupRecords.clear();
        for (const auto& [number, group] : manager->getGroups())
        {
            if (!group || group->team != team) continue;
            HudSpawnGroup record;
            record.number = i32(number);
            record.exists = true;
            record.available = group->isAvailable(false);
            // A group without spawn points is listed all the same, and this field tells it apart.
            record.holdsSpawnPoints = !group->spawnPoints.empty();
            const vesk::tyr3::Vec3& p = group->getPosition();
            record.x = p.x;
            record.z = p.z;
            groupRecords.push_back(record);
        }
        out = groupRecords;
        return true;
    }
    // Takes back one of the player's two requests, the medic's or the repair one, and leaves the
    // other as it is. If no KVPlayer is found for the id, nothing happens.
    void clearRadioRequest(i32 playerId, bool medic) override
    {
        world::IPlayerManager* manager = world::playerManager();
        game::KVPlayer* player = manager ? game::KVPlayer::from(manager->getPlayer(playerId)) : nullptr;
        if (!player) return;
        if (medic)
            player->markMedicRequest(false);
        else
            player->markRepairRequest(false);
    }
    void setPlayerSpawnGroup(i32 group) override
    {
        // Without a game or a player manager the choice is dropped, and the caller is not told.
        if (game::currentGameObject() && world::playerManager())
            game::currentGameObject()->setPlayerSpawnGroup(world::playerManager()->getLocalPlayer(), group);
    }

private:
    // Fills playerRecords in the manager's order and completes localRecord when it meets the local
    // player. It must run before readVehicles, which reads both.
    void readPlayers()
    {
        world::IPlayerManager* manager = world::playerManager();
        if (!manager) return;
        vesk::tyr3::IPlayer* localPlayer = manager->getLocalPlayer();
        for (vesk::tyr3::IPlayer* engine : manager->getPlayers())
        {
            game::KVPlayer* p = game::KVPlayer::from(engine);
            if (!p) continue;
            HudPlayer record;
            record.id = p->getPlayerId();
            record.team = p->getTeam();
            record.alive = p->isAlive();
            world::IArmor* soldierArmour = game::armorOf(p->getSecondaryObject());
            // True only if there is armour and its hit points are exactly zero. A player whose
            // secondary object has no armour gets false, so this is not the opposite of alive.
            record.armourZero = soldierArmour && soldierArmour->getHitPoints() == 0.0f;
            world::IObject* control = p->getVehicle();
            record.hasControlObject = control != nullptr;
            // On foot means that the controlled object is the player's own secondary object. A
            // player who controls nothing is not on foot either, so hasControlObject is needed to
            // tell that case from sitting in a vehicle.
            record.onFoot = control && control == p->getSecondaryObject();
            // With no controlled object this is the default place, not the last known one.
            record.place = placeOf(control);
            record.carriesFlag = p->getHasFlag();
            record.medicRequest = p->hasMedicRequest();
            record.medicRequestTime = p->getMedicRequestTime();
            record.engineerRequest = p->hasRepairRequest();
            record.engineerRequestTime = p->getRepairRequestTime();
            record.outsideTime = p->getOutsideTime();
            record.name = p->getName();
            if (engine == localPlayer)
            {
                // The size before the push below is the index this record will get. It counts
                // records, not the manager's entries: if the second of three entries is skipped
                // and the third is the local player, the index is 1.
                localRecord.index = i32(playerRecords.size());
                localRecord.kit = p->getKit();
                world::IObject* own = p->getSecondaryObject();
                localRecord.ownObjectIsSoldier =
                    own && own->getTemplate() &&
                    own->getTemplate()->getClassId() == game::KVPlayer::SoldierClassId;
                // Without a render view the view range keeps the default set by refresh.
                if (auto* view = p->getRenderView()) localRecord.viewRange = view->getFarPlane();
                // On foot the vehicle fields stay at their defaults, so the soldier's own object
                // id never appears as a vehicle id.
                if (control && !record.onFoot)
                {
                    localRecord.vehicleId = i32(control->getObjectId());
                    auto* pco = vesk::tyr3::queryInterfaceAs<game::IPlayerControlObjectTemplate>(control->getTemplate());
                    localRecord.vehicleHasArtillerySpotting = pco && pco->isArtPos();
                    localRecord.vehicleHasSonar = pco && pco->isSonarPos();
                }
            }
            // The record is moved from here, so nothing may read it after this line.
            playerRecords.push_back(std::move(record));
        }
    }

    // Makes one record for each root object that can be controlled, and gathers the ids of the
    // players in its seats into one shared vector.
    void readVehicles()
    {
        world::IObjectManager* objects = world::objectManager();
        const auto* all = objects ? objects->getObjects() : nullptr;
        if (!all) return;
        world::IPlayerManager* players = world::playerManager();
        const HudPlayer* local =
            localRecord.index >= 0 ? &playerRecords[std::size_t(localRecord.index)] : nullptr;
        // The vehicle the local player's use key would get him into, by the server's own rule.
        world::IObject* enterable = nullptr;
        // Only a living local player on foot can get in, so otherwise the search is skipped and no
        // vehicle is marked as near.
        if (local && local->alive && local->onFoot)
        {
            const vesk::tyr3::Vec3 at{local->place.x, local->place.y, local->place.z};
            world::IObject* found =
                vesk::tyr3::queryInterfaceAs<world::IObject>(game::findVehicleForPlayer(at, local->team));
            // The search may return a part of a vehicle, while records exist for roots only.
            // Without the climb to the root such a find would match no record.
            enterable = found ? found->getRootParent() : nullptr;
        }
        for (const auto& [id, object] : *all)
        {
            // Parts with a parent are skipped, so a vehicle appears once and not again for each of
            // its positions.
            if (!object || object->getParent()) continue;
            world::IPlayerControlObject* part = world::findPlayerControlObject(object);
            auto* pco = vesk::tyr3::queryInterfaceAs<game::IPlayerControlObjectTemplate>(object->getTemplate());
            // Either sign is enough: a control part in the object or a template with the control
            // interface. Therefore part and pco can each be null below and are tested on their
            // own.
            if (!part && !pco) continue;
            HudVehicle record;
            record.objectId = i32(id);
            record.place = placeOf(object);
            record.hidden = (object->flags & world::ObjectFlags::IsDisabled) != 0;
            record.status = object->isRemoved();
            world::IArmor* armour = game::armorOf(object);
            // An object without armour counts as not alive.
            record.alive = armour && armour->getHitPoints() > 0.0f;
            if (pco)
            {
                record.type = i32(pco->getVehicleType());
                record.category = i32(pco->getVehicleCategory());
            }
            record.hasControlPart = part != nullptr;
            // The team is taken from the root object itself; if that is not a PlayerControlObject,
            // the record keeps its default team.
            if (auto* position = dynamic_cast<game::PlayerControlObject*>(object))
                record.team = position->getTeam();
            // A null enterable matches nothing, since object is not null here.
            record.entryPointNear = object == enterable;
            if (part)
            {
                // Marks where this vehicle's ids begin. If an earlier vehicle added two ids and
                // this one adds one, first is 2 and the span gets length 1. Empty seats add
                // nothing.
                const std::size_t first = occupantIds.size();
                for (const auto& [seat, position] : part->getSeats())
                    if (position && position->getPlayer() && players)
                        occupantIds.push_back(position->getPlayer()->getPlayerId());
                // Only the length can be relied on for now: a later push_back may move the
                // vector's memory and leave this pointer dangling.
                record.occupants = {occupantIds.data() + first, occupantIds.size() - first};
            }
            vehicleRecords.push_back(record);
        }
        // The spans above point into occupantIds, which no longer grows.
        std::size_t at = 0;
        // Sets every span again on the final memory. The ids were added in the order of the
        // records, so a running sum of the lengths gives each start: lengths 2, 0 and 1 start at
        // 0, 2 and 2. Sorting or removing records before this loop would hand vehicles the wrong
        // occupants.
        for (HudVehicle& v : vehicleRecords)
        {
            const std::size_t n = v.occupants.size();
            v.occupants = {occupantIds.data() + at, n};
            at += n;
        }
    }

    std::vector<HudPlayer> playerRecords;
    HudLocal localRecord;
    std::vector<HudVehicle> vehicleRecords;
    // Backs the occupants spans of vehicleRecords; the two must be cleared and rebuilt together.
    std::vector<i32> occupantIds;
    std::vector<HudFlag> flagRecords;
    std::vector<HudControlPoint> pointRecords;
    std::vector<HudDepot> depotRecords;
    std::vector<HudArtilleryRequest> artilleryRecords;
    std::vector<HudSonarContact> sonarRecords;
    // Backs the span returned by spawnGroups.
    std::vector<HudSpawnGroup> groupRecords;
};
} // namespace

// Only the pointer is kept, so the object must live until another one, or null, is set here. The
// change shows from the next refresh on; map bounds follow at once.
void setHudRuleObjects(IHudRuleObjects* objects)
{
    ruleObjects = objects ? objects : &gameRuleObjects;
}

IHudWorld* gameHudWorld()
{
    // Built on the first call and kept until the program ends, so every caller gets the same
    // object and its records last between calls. Callers should ask again each time and not keep
    // the pointer, because the null result is how they learn that no game is running.
    static GameWorld world;
    return game::currentGameObject() ? &world : nullptr;
}
} // namespace kv::ui::hud
