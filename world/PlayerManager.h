// The engine's player manager ("vesk.tyr3.world.PlayerManager.Standard", class 50036),
// the "PlayerManager" singleton, and the engine's plain player
// ("vesk.tyr3.world.Player.Standard", class 50151).
//
// The manager holds plain pointers: it never adds or releases references on players.
//
//   IPlayer* p = playerManager()->createPlayerByClassName("play", "Viper", -1); // id 0
//   playerManager()->findPlayer("VIPER") == p;
#pragma once

#include "world/IObject.h"
#include "world/PlayerControl.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class PlayerManager : public RefCounted<IPlayerManager>
{
public:
    static constexpr u32 ClassId = 50036;
    static constexpr u32 NameBuckets = 3011;

    PlayerManager();

    IBase* queryInterface(u32 iid) override;
    void addPlayer(IPlayer* player) override;
    void removePlayer(IPlayer* player) override;
    IPlayer* findPlayer(const std::string& name) override;
    IPlayer* getPlayer(i32 id) override;
    IPlayer* getNextPlayer(i32 id) override;
    IPlayer* getLocalPlayer() override { return localPlayer; }
    void setLocalPlayerById(i32 id) override { localPlayer = getPlayer(id); }
    void setLocalPlayer(IPlayer* player) override { localPlayer = player; }
    const std::vector<IPlayer*>& getPlayers() override { return players; }
    const std::vector<IPlayer*>& getRankedPlayers() override;
    void forwardToGroup(i32 a, i32 group, i32 b) override;
    void setClassName(i32 classId, const std::string& name) override { classNames[classId] = name; }
    void getClassNames(std::vector<std::pair<i32, std::string>>& out) override;
    std::string getClassName(i32 classId) override;
    IPlayer* createPlayerByClassName(const std::string& className, const std::string& name, i32 id) override;
    IPlayer* createPlayer(i32 classId, const std::string& name, i32 id) override;
    bool saveScript(const std::string& fileName) override;
    IPlayer* getActivePlayer() override { return activePlayer; }
    void setActivePlayer(IPlayer* player) override { activePlayer = player; }
    i32 getNumberOfPlayers() override { return i32(players.size()); }
    i32 getNumberOfPlayersOnTeam(i32 team) override;
    i32 chooseTeam(f32 weight1, f32 weight2) override;
    bool suspendPlayer(i32 id) override;
    bool resumePlayer(i32 id) override;
    bool renamePlayer(IPlayer* player, const std::string& newName) override;

    // The players set aside by suspendPlayer, by id.
    const std::map<i32, IPlayer*>& getSuspendedPlayers() const { return suspendedPlayers; }
    // Empties every table (tests and shutdown); the players are not released.
    void clear();

protected:
    ~PlayerManager() override = default;

private:
    struct NameEntry
    {
        std::string name;
        IPlayer* player;
    };
    std::vector<NameEntry>& bucketOf(const std::string& name);
    bool removeNameEntry(const std::string& name);

    IPlayer* activePlayer = nullptr;
    std::vector<IPlayer*> players;
    std::vector<IPlayer*> rankedPlayers;
    std::vector<std::vector<NameEntry>> playersByName;
    std::map<i32, std::string> classNames;
    std::map<i32, IPlayer*> playersById;
    std::map<i32, IPlayer*> suspendedPlayers;
    IPlayer* localPlayer = nullptr;
};

// The engine's plain player: a name, a flag word, a group id, an id and the object it
// controls. Answers IPlayer (50150) and its script writer (0x3709a4ff).
class Player : public RefCounted<IPlayer>
{
public:
    static constexpr u32 ClassId = 50151;

    Player() : writer(*this) {}

    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& newName) override { name = newName; }
    const std::string& getName() override { return name; }
    void setFlags(const PlayerFlagPair& pair) override { flags = (flags | pair.set) & ~pair.clear; }
    bool testFlags(const PlayerFlagPair& pair) override;
    void notify(i32, i32) override {}
    u32 getUserValue() override { return groupId; }
    void setUserValue(u32 value) override { groupId = value; }
    void handleInput(const io::PlayerInputSnapshot& inputs, f32 dt) override;
    // The camera the last createObject found for the controlled object, or null.
    ICamera* getCamera() override { return camera; }
    IObject* getVehicle() override { return controlledObject; }
    // Messages 5 and 3 to the object left, 2 and 4 to the object taken.
    bool setVehicle(IObject* object, i32 inputId) override;
    i32 getInputId() override { return objectId; }
    i32 getPlayerId() override { return playerId; }
    void setPlayerId(i32 id) override
    {
        if (playerId == -1) playerId = id;
    }
    void setRemote(bool) override {}
    bool isRemote() override { return false; }
    void setBot(bool) override {}
    bool isBot() override { return false; }
    i32 getTeam() override { return -1; }
    bool isSpawned() override { return false; }
    FreeCamera* getFreeCamera() override { return nullptr; }
    PlayerRanking getRanking() override { return {}; }

    // "Player.create <class> <name>", then "Player.isAi 1" and "Player.isNetwork 1" for the
    // bot and remote bits.
    bool printScript(io::Stream* out);
    // Makes an object of the named template and gets in through its entry part of input id
    // arg: out of the old entry first (refused while it will not let go), the old object
    // told 5 and 3, the new one 2 and 4. False when there is no such entry or it refuses.
    bool createObject(const std::string& templateName, i32 arg);

protected:
    ~Player() override = default;

private:
    ScriptWriterPart<Player> writer;
    u32 flags = 0;
    std::string name;
    IEnterable* entry = nullptr;
    IObject* controlledObject = nullptr;
    ICamera* camera = nullptr;
    i32 objectId = -1;
    u32 groupId = 0;
    i32 playerId = -1;
};

// The installed player manager as the class, or null.
PlayerManager* standardPlayerManager();

// The name as it may stand in a script line: control characters and blanks left out (the
// console reads a player name as one word).
std::string scriptPlayerName(const std::string& name);

// Writes the script lines of a player: "<object>.create <class> <name>", then
// "<object>.isAi 1" and "<object>.isNetwork 1" for the flags that test true. True when the
// stream took every byte.
bool writePlayerScript(io::Stream* out, IPlayer& player, const char* objectName);
} // namespace vesk::tyr3::world
