// The game object: the one object that runs a round. The game server and the game client
// derive from Game and exactly one of them is current at a time (createGameInstance). Game
// loads a level by running its console scripts in a fixed order (loadLevel), keeps the
// round's shared settings and tables, puts new objects into the world and steps the world.
//
//   IGame* game = createGameInstance(GameServerClassId);   // releases the previous game
//   game->init();
//   game->loadGameLevel();         // the server's: loadLevel(path, "GameTypes/x.con", "host")
//   game->update(ticks, 1.0f / 30.0f);
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "net/replication/GameStates.h"
#include "world/LevelFolders.h"
#include "world/LevelNetworkables.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}
namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;
class IArmor;
} // namespace vesk::tyr3::world

namespace kv
{
struct GameStatistics;
}

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::IPlayer;
using vesk::tyr3::Mat4;
using vesk::tyr3::Pos3;
using vesk::tyr3::u32;
using vesk::tyr3::u8;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IObjectTemplate;

// Game states.
namespace GameState = vesk::tyr3::net::GameState;

enum GamePlayMode : i32
{
    GPM_CTF = 1,
    GPM_CQ = 2,
    GPM_TDM = 3,
    GPM_COOP = 4,
};

// Class and interface ids of the game objects.
constexpr u32 GameIID = 120000;
constexpr u32 GameServerIID = 120001;
constexpr u32 GameClientIID = 120002;
constexpr u32 NetGameIID = 120003;
constexpr u32 GameServerClassId = 121002;
constexpr u32 GameClientClassId = 121003;

// A damage report of an armour or a projectile; its values belong to the game server.
struct DamageReport
{
    IObject* target = nullptr;
    f32 damage = 0.0f;
    i32 attackerId = -1;
    i32 attackerTeam = 0;
    i32 weaponTemplateId = -1;
    i32 material = 0;
    IObject* source = nullptr;
    i32 extra = 0;
    bool kickBack = false;
    f32 scale = 1.0f;
    bool noStatistics = false;
};

// The game-object interface (120000), its operations in their fixed order.
class IGame : public IBase
{
public:
    static constexpr u32 IID = GameIID;

    virtual bool init() = 0;
    virtual bool loadGameLevel() = 0;
    virtual bool detachAllPlayers() = 0;
    virtual bool shutdown() = 0;
    virtual i32 createPlayer(const std::string& name, i32 value, vesk::tyr3::rend::IRenderView* view,
                             const Vec3& vector, bool bot) = 0;
    virtual void removePlayer(i32 id) = 0;
    virtual IPlayer* getPlayer(i32 id) = 0;
    virtual void update(i32 tickCount, f32 tickTime) = 0;
    virtual void addPlayerInput(i32 playerId, const vesk::tyr3::io::PlayerInputSnapshot& snapshot) = 0;
    // A projectile hit other (null: the ground).
    virtual void handleCollision(IObject* projectile, IObject* other, const Vec3& speed, i32 a, i32 b, i32 c,
                                 i32 d) = 0;
    // An object that is no projectile hit one with armour.
    virtual void handleObjectCollision(IObject* other, IObject* colliding, const Vec3& speed, i32 a, i32 b,
                                       i32 c, i32 d) = 0;
    virtual void reportDamage(const Pos3& position, const DamageReport& report) = 0;
    virtual void reserved(i32 value) = 0;
    virtual void pickUpItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) = 0;
    virtual void dropItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) = 0;
    virtual IObject* createObjectAt(IObjectTemplate* objectTemplate, const Pos3& position,
                                    const Vec3& rotation) = 0;
    virtual bool spawnObjectAt(const std::string& templateName, const Pos3& position,
                               const Vec3& rotation) = 0;
    virtual void multiSpawnObjects(IObjectTemplate* objectTemplate, i32 count) = 0;
    virtual bool destroyObjects(IObject* object) = 0;
    virtual void setPlayerSpawnGroup(IPlayer* player, i32 group) = 0;
    virtual void setTeamSkin(i32 team, const std::string& skin) = 0;
    virtual const std::string& getTeamSkin(i32 team) = 0;
    virtual IObject* createOrientedObject(const Pos3& position, IObjectTemplate* objectTemplate,
                                          const Vec3& up) = 0;
    virtual void scoreEvent(IPlayer* player, i32 event, IPlayer* other, i32 a, i32 b) = 0;
    virtual bool enterVehicle(IPlayer* player, IObject* vehicle, i32 value) = 0;
    virtual bool exitVehicle(IPlayer* player) = 0;
    virtual i32 getGameState() = 0;
    virtual void setGameState(i32 state) = 0;
    // The current level's folder, ending in a separator.
    virtual std::string getGameLevelPath() = 0;
    virtual void setGamePlayMode(i32 mode) = 0;
    virtual i32 getGamePlayMode() = 0;
    virtual void addProjectile(IObject* projectile) = 0;
    virtual void removeProjectile(IObject* projectile) = 0;
    virtual const std::list<IObject*>& getProjectiles() = 0;
    virtual const std::map<i32, std::string>& getKitTemplates() = 0;
    virtual std::string listPlayers() = 0;
    virtual void followProjectile(i32 projectileId) = 0;
    virtual i32 getTickStamp() = 0;
    virtual void setDesertionTime(u8 seconds) = 0;
    virtual u8 getDesertionTime() = 0;
    virtual void setIsAiLevel(bool on) = 0;
    virtual bool isAiLevel() = 0;
    virtual bool killPlayerById(i32 playerId) = 0;
    virtual void setUseActiveCombatArea(bool on) = 0;
    virtual bool getUseActiveCombatArea() = 0;
    virtual void setActiveCombatArea(f32 a, f32 b, f32 c, f32 d) = 0;
    virtual void getActiveCombatArea(f32& a, f32& b, f32& c, f32& d) = 0;
    virtual f32 getMaxNameTagDistance1() = 0;
    virtual f32 getMaxNameTagDistance2() = 0;
    virtual bool enableRemoteAdmin(const std::string& password) = 0;
    virtual void disableRemoteAdmin() = 0;
    virtual std::string listMaps() = 0;
    virtual void requestKit(i32 a, i32 b) = 0;
    virtual bool computeFileCrc(const std::string& fileName, u32& crc) = 0;
    virtual void addFirstNameOnTeam(i32 team, const std::string& name) = 0;
    virtual void addSecondNameOnTeam(i32 team, const std::string& name) = 0;
    virtual std::string getRandomNameForTeam(i32 team) = 0;
    virtual void setRandomNames(bool on) = 0;
    virtual bool getRandomNames() = 0;
    virtual i32 getTeamStartTickets(i32 team) = 0;
    virtual i32 getMinNrOfPlayers() = 0;
    virtual bool isAiRound() = 0;
    virtual void setMaxNrOfPlayers(i32 count) = 0;
    virtual i32 getMaxNrOfPlayers() = 0;
    virtual bool changePlayerName(const std::string& name) = 0;
    virtual void setTimeLimit(u32 limit) = 0;
    virtual u32 getTimeLimit() = 0;
    // The terrain material that counts as outside the playable area (-1: none).
    virtual i32 getOutsideAreaValue() { return -1; }
    // The game's debug lines in the world's view, once a frame (the server's impact lines).
    virtual void drawDebugLines() {}

protected:
    ~IGame() override = default;
};

// The base of the game server and the game client. The reference count, reportDamage,
// getGameLevelPath, changePlayerName and setPlayerTeam belong to them.
class Game : public IGame
{
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool init() override;
    bool loadGameLevel() override { return true; }
    bool detachAllPlayers() override;
    // An object leaves the world: a player who keeps it as his body or still holds it as his
    // control object falls back to his own camera (none when the object is that camera).
    static void releaseFromPlayers(IObject* object);
    bool shutdown() override { return true; }
    i32 createPlayer(const std::string& name, i32 value, vesk::tyr3::rend::IRenderView* view,
                     const Vec3& vector, bool bot) override;
    void removePlayer(i32) override {}
    IPlayer* getPlayer(i32 id) override;
    void update(i32 tickCount, f32 tickTime) override;
    void addPlayerInput(i32 playerId, const vesk::tyr3::io::PlayerInputSnapshot& snapshot) override;
    void handleCollision(IObject*, IObject*, const Vec3&, i32, i32, i32, i32) override;
    void handleObjectCollision(IObject*, IObject*, const Vec3&, i32, i32, i32, i32) override;
    void reserved(i32) override {}
    void pickUpItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) override;
    void dropItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) override;
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Pos3& position,
                            const Vec3& rotation) override;
    bool spawnObjectAt(const std::string& templateName, const Pos3& position, const Vec3& rotation) override;
    void multiSpawnObjects(IObjectTemplate*, i32) override { multiSpawnedObjects.clear(); }
    bool destroyObjects(IObject*) override;
    void setPlayerSpawnGroup(IPlayer* player, i32 group) override;
    void setTeamSkin(i32 team, const std::string& skin) override { teamSkins.emplace(team, skin); }
    const std::string& getTeamSkin(i32 team) override;
    IObject* createOrientedObject(const Pos3& position, IObjectTemplate* objectTemplate,
                                  const Vec3& up) override;
    void scoreEvent(IPlayer*, i32, IPlayer*, i32, i32) override {}
    bool enterVehicle(IPlayer*, IObject*, i32) override { return false; }
    bool exitVehicle(IPlayer*) override { return false; }
    i32 getGameState() override { return gameState; }
    void setGameState(i32 state) override { gameState = state; }
    void setGamePlayMode(i32 mode) override { storedPlayMode = mode; }
    i32 getGamePlayMode() override { return storedPlayMode; }
    void addProjectile(IObject* projectile) override;
    void removeProjectile(IObject* projectile) override;
    const std::list<IObject*>& getProjectiles() override { return projectiles; }
    const std::map<i32, std::string>& getKitTemplates() override { return kitTemplates; }
    std::string listPlayers() override;
    void followProjectile(i32) override;
    // The local player's artillery view of the object of the id; an id that names no object
    // ends it. The game server and the game client carry it out; the base has no view.
    virtual void setArtilleryTarget(i32) {}
    i32 getTickStamp() override { return tickStamp; }
    void setDesertionTime(u8 seconds) override { desertionTime = seconds; }
    u8 getDesertionTime() override { return desertionTime; }
    void setIsAiLevel(bool on) override { aiLevel = on; }
    bool isAiLevel() override { return aiLevel; }
    bool killPlayerById(i32 playerId) override;
    void setUseActiveCombatArea(bool on) override { useActiveCombatArea = on; }
    bool getUseActiveCombatArea() override { return useActiveCombatArea; }
    void setActiveCombatArea(f32 a, f32 b, f32 c, f32 d) override;
    void getActiveCombatArea(f32& a, f32& b, f32& c, f32& d) override;
    f32 getMaxNameTagDistance1() override { return maxNameTagDistance1; }
    f32 getMaxNameTagDistance2() override { return maxNameTagDistance2; }
    bool enableRemoteAdmin(const std::string& password) override;
    void disableRemoteAdmin() override;
    // "Map:<index> <name>\n" for every level of the application's map list.
    std::string listMaps() override;
    void requestKit(i32, i32) override;
    // The CRC-32 (polynomial 0x04C11DB7, unreflected) of a file; false when it cannot be opened.
    bool computeFileCrc(const std::string& fileName, u32& crc) override;
    void addFirstNameOnTeam(i32 team, const std::string& name) override;
    void addSecondNameOnTeam(i32 team, const std::string& name) override;
    // A name from the team's word lists that no player has, else "Player", "Player2", ...
    std::string getRandomNameForTeam(i32 team) override;
    void setRandomNames(bool on) override { randomNames = on; }
    bool getRandomNames() override { return randomNames; }
    i32 getTeamStartTickets(i32 team) override;
    i32 getMinNrOfPlayers() override { return minNrOfPlayers; }
    bool isAiRound() override { return aiRound; }
    void setMaxNrOfPlayers(i32 count) override { maxNrOfPlayers = count; }
    i32 getMaxNrOfPlayers() override { return maxNrOfPlayers; }
    void setTimeLimit(u32 limit) override { timeLimit = limit; }
    u32 getTimeLimit() override { return timeLimit; }

    // ---- the game's own operations after the interface
    virtual void handleExplosion(const Vec3& centre, f32 radius, i32 material, f32 damage, i32 attackerId,
                                 vesk::tyr3::world::IArmor* excluded, i32 attackerTeam, i32 weaponTemplateId,
                                 f32 force, IObject* ignored, f32 verticalScale, bool noStatistics);
    virtual void createAIPlayer(const std::string& name, i32 value, i32 kit, const Pos3& position);
    virtual void createUnspawnedAIPlayer(const std::string& name, i32 value);
    virtual bool simulateFrame(f32 tickTime);
    virtual void setPlayerTeam(IPlayer* player, i32 team) = 0;
    // The spawn screen's choice: the spawn group the player spawns at (0: none) and his kit.
    virtual void setSpawnSelection(IPlayer* player, i32 group, i32 kit);
    virtual void killPlayer(IPlayer* player);
    virtual bool spawnPlayer(IPlayer* player);
    virtual bool spawnPlayerById(i32 playerId);
    virtual bool setSpawnTemplateName(i32 playerId, const std::string& templateName);
    virtual void setKit(i32 team, i32 kit, const std::string& templateName);
    virtual void giveDamage(IObject* object, f32 amount, i32 attackerId);
    // An object spawner played its spawn effect; the game server tells its clients.
    virtual void spawnerEvent(i32 spawnerId) { (void)spawnerId; }
    // A weapon tells its player of something (kind 0: an ammunition resupply); the game
    // server passes it on.
    virtual void weaponFeedback(i32 kind, IPlayer* player)
    {
        (void)kind;
        (void)player;
    }
    // Seconds of the running round; the server and the client advance their own.
    virtual f64 getGameClock() { return 0.0; }
    // The statistics page's network lines: the server's connections, the client's link.
    virtual void collectNetworkStatistics(kv::GameStatistics& out) { (void)out; }

    // Runs the level's scripts in their order (the folder ends in a separator); false when
    // the folder is refused or its "Init.con" is missing, damaged (not run) or cannot be run:
    // the level cannot be played.
    bool loadLevel(const std::string& levelPath, const std::string& gameTypeScript, const std::string& role);
    void setSpawnAtCameraPosition(bool on) { spawnAtCameraPosition = on; }
    bool getSpawnAtCameraPosition() const { return spawnAtCameraPosition; }
    // The free-camera switch of Debug.setDebugFreeCameraEnter.
    void setDebugFreeCameraEnter(bool on) { debugFreeCameraEnter = on; }
    bool getDebugFreeCameraEnter() const { return debugFreeCameraEnter; }
    // Whether a remote-admin password is set and equals the text (constant time).
    bool checkRemoteAdminPassword(const std::string& text) const;
    bool isRemoteAdminEnabled() const { return remoteAdminEnabled; }
    // The players' input queues; the derived classes register them.
    std::map<i32, std::list<vesk::tyr3::io::PlayerInputSnapshot>*>& getPlayerInputQueues()
    {
        return playerInputQueues;
    }
    i32 getNrOfPlayers() const { return nrOfPlayers; }
    const std::vector<std::string>& getFirstNames(i32 team) const;
    const std::vector<std::string>& getSecondNames(i32 team) const;
    f64 getLastUpdateTime() const { return lastUpdateTime; }
    // What the last multiSpawnObjects made.
    const std::vector<IObject*>& getMultiSpawnedObjects() const { return multiSpawnedObjects; }

protected:
    ~Game() override;

    i32 followedProjectileId = -1;
    i32 storedPlayMode = GPM_CTF;
    i32 nrOfPlayers = 0;
    i32 allPlayerCount = 0;
    i32 maxNrOfPlayers = 0;
    i32 createdPlayerCount = 0;
    f64 lastUpdateTime = 0.0;
    std::map<i32, std::list<vesk::tyr3::io::PlayerInputSnapshot>*> playerInputQueues;
    std::map<i32, std::string> teamSkins;
    std::map<i32, std::string> kitTemplates;
    i32 gameState = GameState::BeforeRound;
    std::list<IObject*> projectiles;
    bool aiLevel = false;
    // The level folder was handed to the mesh renderer (cleared when the game ends).
    bool namedLevelDirectory = false;
    bool spawnAtCameraPosition = false;
    bool debugFreeCameraEnter = false;
    i32 tickStamp = 0;
    u8 desertionTime = 0;
    bool useActiveCombatArea = false;
    f32 activeCombatArea[4] = {};
    f32 maxNameTagDistance1 = 50.0f;
    f32 maxNameTagDistance2 = 300.0f;
    std::string remoteAdminPassword;
    bool remoteAdminEnabled = false;
    std::vector<std::string> firstNames[2];
    std::vector<std::string> secondNames[2];
    bool randomNames = false;
    i32 teamStartTickets[2] = {};
    i32 minNrOfPlayers = 2;
    bool aiRound = false;
    std::vector<IObject*> multiSpawnedObjects;
    u32 timeLimit = 0;
};

// The per-frame world step of the server and the client: the objects' update, then the
// physics nodes and the contact response.
void updateWorldPhysics(f32 tickTime);

// createOrientedObject that also hands an effect bundle its two start values.
IObject* orientPlayerObject(const Pos3& position, IObjectTemplate* objectTemplate, const Vec3& up, f32 value1,
                            f32 value2);

// The player manager's local player, or null.
IPlayer* getLocalPlayer();

// The current game object (null while none runs).
IGame* currentGameObject();
// Releases the current game and makes one of classId through the class registry (null
// when it cannot be made).
IGame* createGameInstance(u32 classId);
// Releases the current game, leaving none.
void releaseGameInstance();

// The `game` console switch that has loadLevel run "Cache.con" (on at start).
bool getEnableConFileCache();
void setEnableConFileCache(bool on);

using vesk::tyr3::world::levelFolderForName;

// The network layer's descriptor registry as the level loader resets it.
using vesk::tyr3::world::ILevelNetworkables;
using vesk::tyr3::world::levelNetworkables;
using vesk::tyr3::world::setLevelNetworkables;
} // namespace kv::game
