/*
 * Connects the shell to the current game object: an adapter made by linkShellGame passes the
 * shell's ticks, input, player look-ups and statistics requests on to an IGame. The adapter only
 * borrows the game, yet its destruction releases the game instance if that game is still the
 * current one. Players are fetched from the player manager on each look-up and handed out as
 * views, which the adapter stores by player id. The two free functions supply a vehicle's control
 * kind and the controlled object's statistics, and both accept a null object.
 */
#include "game/ShellGameLink.h"

#include "KVMainNewRend/services/GameService.h"
#include "foundation/IBase.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/AreaObject.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "net/replication/Networkable.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/TerrainContracts.h"
#include "world/physics/EngineDrive.h"

#include <map>

namespace kv::game
{
i32 controlKindOf(vesk::tyr3::world::IObject* vehicle)
{
    // The category is read at the root of the object tree, so a part mounted on an aircraft gets
    // the aircraft's control kind and not one of its own.
    if (vehicle && vehicle->getRootParent()) vehicle = vehicle->getRootParent();
    vesk::tyr3::world::IObjectTemplate* t = vehicle ? vehicle->getTemplate() : nullptr;
    auto* pco = t ? vesk::tyr3::queryInterfaceAs<IPlayerControlObjectTemplate>(t) : nullptr;
    // Besides a missing vehicle, this catches a root whose template is not a player control
    // object.
    if (!pco) return -1;
    return pco->getVehicleCategory() == vesk::tyr3::world::VCAir ? kv::ControlKindMouseLook : 0;
}

// Fills in only what it finds. The "has" flags are raised here but never lowered, and a null
// object leaves the record untouched, so the caller has to pass one that starts out cleared.
void describeControlledObject(vesk::tyr3::world::IObject* object, kv::GameStatistics& out)
{
    namespace world = vesk::tyr3::world;
    if (!object) return;
    out.hasControlledObject = true;
    out.position = *object->getAbsolutePosition();
    out.boundingRadius = object->getRadius();
    out.disabled = (object->flags & world::ObjectFlags::IsDisabled) != 0;
    if (auto* node = vesk::tyr3::interfaceCast<world::IPhysicsNode>(
            object->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)))
    {
        out.hasNode = true;
        out.nodeActive = !node->isAtRest();
        out.velocity = node->getVelocity();
        out.angularVelocity = node->getAngularVelocity();
    }
    // Revolutions and gear come from the physics node of the engine object, not from the node read
    // above. Both the engine and its drive interface have to be found before hasEngine is set.
    world::IObject* engine = findEngineObject(object);
    auto* drive = engine ? vesk::tyr3::queryInterfaceAs<world::physics::IEngineDrive>(engine->getComponent(
                               world::ComponentId::PhysicsNode, world::IPhysicsNode::IID))
                         : nullptr;
    if (drive)
    {
        out.hasEngine = true;
        out.revolutions = drive->getRevolutions();
        out.gear = drive->getGear();
    }
    if (auto* terrain =
            vesk::tyr3::queryInterfaceAs<vesk::tyr3::geom::ITerrain>(vesk::tyr3::geom::getCurrentTerrain()))
    {
        out.hasTerrain = true;
        // Looks up the ground below the object by x and z alone, whatever its height. It uses
        // out.position, so the position has to be filled in first.
        out.material = terrain->getMaterial(out.position.x, out.position.z);
    }
    if (vesk::tyr3::net::INetworkable* n = vesk::tyr3::net::networkableOf(object))
        out.ghostActive = n->getMark();
}

namespace
{
// A game player as the shell's player views see it. The view does not own the player: the
// link points it at the player manager's current player of the id on every look-up.
class ShellPlayerView final : public kv::IPlayer
{
public:
    // Has to run before the view is used, because the methods that ask the player do not test the
    // pointer. viewOf binds each view just before handing it out.
    void bind(KVPlayer* p) { player = p; }

    vesk::tyr3::rend::IRenderView* getRenderView() override { return player->getRenderView(); }
    // The blending of world objects between ticks does not see game objects yet.
    kv::ViewObject* getControlObject() override { return nullptr; }
    kv::ViewObject* getCameraObject() override { return nullptr; }
    // The player's camera, else the free camera he entered the game with.
    bool getCameraMatrix(f32 frameTime, vesk::tyr3::Mat4& out) override
    {
        vesk::tyr3::world::ICamera* camera = player->getCamera();
        if (!camera) camera = player->getFreeCamera();
        // With neither camera the answer is false and out keeps its contents.
        return camera && camera->computeViewMatrix(frameTime, out);
    }
    bool isAlive() override { return player->isAlive(); }
    i32 getControlKind() override { return controlKindOf(player->getVehicle()); }

private:
    KVPlayer* player = nullptr;
};

class ShellGameLink final : public kv::IGameService
{
public:
    explicit ShellGameLink(IGame& game) : game(game) {}
    // Only the address of the game is compared, so no call is made on a game that has already been
    // replaced.
    ~ShellGameLink() override
    {
        // The shell let go of the game: it ends here unless another one took its place.
        if (currentGameObject() == &game) releaseGameInstance();
    }

    void update(i32 ticks, f32 tickLength) override { game.update(ticks, tickLength); }
    i32 getState() override { return game.getGameState(); }
    void setState(i32 state) override { game.setGameState(state); }
    // Ending takes two calls: this one detaches the players, and afterEndGame shuts the game down.
    bool endGame() override { return game.detachAllPlayers(); }
    bool afterEndGame() override { return game.shutdown(); }
    // No flag is kept for this: a game counts as a server when it answers the server interface,
    // the same test that isServerGame makes for the spawn groups.
    bool isServer() override { return game.queryInterface(GameServerIID) != nullptr; }
    bool isAiLevel() override { return game.isAiLevel(); }
    u32 getPlayerCount() override
    {
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        return m ? u32(m->getNumberOfPlayers()) : 0u;
    }
    kv::IPlayer* getPlayer(u32 id) override
    {
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        return viewOf(m ? m->getPlayer(i32(id)) : nullptr);
    }
    kv::IPlayer* getLocalPlayer() override
    {
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        return viewOf(m ? m->getLocalPlayer() : nullptr);
    }
    bool getScoreResult(u8&) override { return false; }
    f32 getNameTagDistance() override { return game.getMaxNameTagDistance1(); }
    f32 getNameTagDistanceScope() override { return game.getMaxNameTagDistance2(); }
    // The game's lines, then the current area object's outline (while Object.renderLines is on).
    void drawDebugLines() override
    {
        game.drawDebugLines();
        if (KVAreaObject* area = currentAreaObject()) area->drawOutline();
    }
    // Works in stages, each with its own way out. The clocks are filled in even without a local
    // player, the controlled object needs that player, and the soldier fields need networkInfo as
    // well.
    void collectStatistics(u32 localPlayerId, bool networkInfo, kv::GameStatistics& out) override
    {
        out.isServer = isServer();
        out.matchClock = f32(game.getTimeLimit());
        out.secondTime = f32(game.getTimeLimit());
        out.networkInfo = networkInfo;
        // The game clock and the network figures are members of Game and not taken from IGame, so
        // with another implementation these fields keep what the caller put there.
        if (auto* rules = dynamic_cast<Game*>(&game))
        {
            out.gameClock = rules->getGameClock();
            if (networkInfo) rules->collectNetworkStatistics(out);
        }
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        KVPlayer* p = KVPlayer::from(m ? m->getPlayer(i32(localPlayerId)) : nullptr);
        if (!p) return;
        describeControlledObject(p->getVehicle(), out);
        if (!networkInfo) return;
        auto* soldier = dynamic_cast<KVSoldier*>(p->getVehicle());
        // The controlled object may itself be the soldier. When it is something else, such as a
        // tank, the player's secondary object is tried before giving up.
        if (!soldier) soldier = dynamic_cast<KVSoldier*>(p->getSecondaryObject());
        if (!soldier) return;
        out.hasSoldier = true;
        out.contactObject = soldier->platform ? soldier->platform->getName() : std::string();
        out.specialPrediction = soldier->specialPrediction != 0;
    }
    void setPlayerInput(u32 id, const vesk::tyr3::io::PlayerInputSnapshot& input) override
    {
        game.addPlayerInput(i32(id), input);
    }

private:
    // Turns a null engine player into a null view, so callers need no check of their own for a
    // missing manager or player.
    kv::IPlayer* viewOf(vesk::tyr3::IPlayer* engine)
    {
        KVPlayer* p = KVPlayer::from(engine);
        if (!p) return nullptr;
        // The first look-up of an id creates its view, and later ones reuse and rebind it. Map
        // entries do not move, so a view handed out for player 3 stays valid when player 4 is
        // added.
        ShellPlayerView& view = views[p->getPlayerId()];
        view.bind(p);
        return &view;
    }

    IGame& game;
    std::map<i32, ShellPlayerView> views;
};
} // namespace

void linkShellGame(IGame* game)
{
    // The link is not kept here. Its lifetime is the shell's business, and destroying it is what
    // lets the game go.
    kv::setCurrentGame(game ? new ShellGameLink(*game) : nullptr);
}
} // namespace kv::game
