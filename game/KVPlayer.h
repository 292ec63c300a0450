// The game's player ("vesk.kv.KVPlayer", class 50154): one participant of a game, human or
// bot, local or remote. Beyond the engine's player interface it keeps the team, kit, spawn
// group and alive flag, the object it drives and the camera it looks through, the objects
// it owns on the network, the radio-request markers and the round's counters.
//
//   IPlayer* p = playerManager()->createPlayer(KVPlayer::ClassId, "Viper", -1);
//   KVPlayer::from(p)->setTeam(2);          // a new team resets the spawn group
//   p->setVehicle(tank, -1);                // claims the tank's tree for the player
#pragma once

#include "game/ScoreCounters.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

#include <string>
#include <vector>

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::PlayerFlagPair;
using vesk::tyr3::PlayerRanking;
using vesk::tyr3::u32;

// The interface of a networkable through which the player takes and gives up ownership.
class INetworkableOwnership : public IBase
{
public:
    static constexpr u32 IID = 0x57f7b4d2;
    virtual i32 getOwningPlayerId() = 0;
    virtual void setOwningPlayerId(i32 id) = 0;

protected:
    ~INetworkableOwnership() override = default;
};

// The game's hooks a player calls: the menu host's team refresh and the game clock.
class IPlayerHooks
{
public:
    virtual ~IPlayerHooks() = default;
    // The local player's team changed.
    virtual void localTeamChanged() = 0;
    // The seconds of the running round.
    virtual f64 gameClock() = 0;
};
// The installed hooks (a stand-in that does nothing and answers 0 until the game installs
// its own; null puts the stand-in back).
IPlayerHooks& playerHooks();
void setPlayerHooks(IPlayerHooks* hooks);

class KVPlayer final : public vesk::tyr3::IPlayer
{
public:
    static constexpr u32 ClassId = 50154;
    // Template classes whose objects a player claims below its vehicle.
    static constexpr u32 SoldierClassId = 38035;
    static constexpr u32 FlagClassId = 38042;

    KVPlayer();
    KVPlayer(const KVPlayer&) = delete;
    KVPlayer& operator=(const KVPlayer&) = delete;

    // The game player behind an engine player, or null.
    static KVPlayer* from(vesk::tyr3::IPlayer* player);

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& name) override;
    const std::string& getName() override { return name; }
    void setFlags(const PlayerFlagPair& pair) override { flags = (flags | pair.set) & ~pair.clear; }
    bool testFlags(const PlayerFlagPair& pair) override;
    void notify(i32, i32) override {}
    u32 getUserValue() override { return userValue; }
    void setUserValue(u32 value) override { userValue = value; }
    void handleInput(const vesk::tyr3::io::PlayerInputSnapshot& inputs, f32 dt) override;
    vesk::tyr3::world::ICamera* getCamera() override { return camera; }
    vesk::tyr3::world::IObject* getVehicle() override { return vehicle; }
    bool setVehicle(vesk::tyr3::world::IObject* object, i32 inputId) override;
    i32 getInputId() override { return inputId; }
    i32 getPlayerId() override { return playerId; }
    void setPlayerId(i32 id) override
    {
        if (playerId == -1) playerId = id;
    }
    void setRemote(bool on) override { remote = on; }
    bool isRemote() override { return remote; }
    void setBot(bool on) override { bot = on; }
    bool isBot() override { return bot; }
    i32 getTeam() override { return team; }
    bool isSpawned() override { return alive; }
    vesk::tyr3::world::FreeCamera* getFreeCamera() override;
    // Score and kills greater, deaths fewer, then the earlier join ranks first.
    PlayerRanking getRanking() override;

    void setCamera(vesk::tyr3::world::ICamera* c) { camera = c; }
    // "KVPlayer.create KVPlayer <name>" and the flag lines; the console object "KVPlayer"
    // runs them back.
    bool printScript(vesk::tyr3::io::Stream* out);

    // ---- the game's fields
    void setTeam(i32 newTeam);
    i32 getKit() const { return kit; }
    void setKit(i32 k) { kit = k; }
    i32 getSpawnGroup() const { return spawnGroup; }
    void setSpawnGroup(i32 group) { spawnGroup = group; }
    bool isAlive() const { return alive; }
    void setAlive(bool on) { alive = on; }
    void setSecondaryObject(vesk::tyr3::world::IObject* object) { body = object; }
    vesk::tyr3::world::IObject* getSecondaryObject() const { return body; }
    void setEntryPointObject(vesk::tyr3::world::IObject* object);
    vesk::tyr3::world::IObject* getEntryPointObject() const { return entryPointObject; }
    const std::string& getSoldierTemplateName() const { return soldierTemplateName; }
    void setSoldierTemplateName(const std::string& templateName) { soldierTemplateName = templateName; }
    void setJoined(bool on);
    bool isJoined() const { return joined; }
    f64 getJoinedTime() const { return joinedTime; }
    void markMedicRequest(bool raise);
    void markRepairRequest(bool raise);
    bool hasMedicRequest() const { return medicRequest; }
    f64 getMedicRequestTime() const { return medicRequestTime; }
    bool hasRepairRequest() const { return repairRequest; }
    f64 getRepairRequestTime() const { return repairRequestTime; }
    // The vehicle's hit points; -1 without a vehicle or its armour.
    f32 getVehicleHp();
    void setVehicleHp(f32 value);
    const std::vector<vesk::tyr3::world::IObject*>& getClaimedObjects() const { return claimedObjects; }

    // The round's counters and their running totals.
    using Counters = ScoreCounters;
    Counters& roundCounters() { return round; }
    Counters& totalCounters() { return total; }

private:
    ~KVPlayer() override = default;

    void attach(vesk::tyr3::world::IObject* object);
    void claim(vesk::tyr3::world::IObject* object);
    void releaseClaims();
    // A marker for this player: raised only when the local player shares its team.
    void mark(bool raise, bool& flag, f64& time);

    class ScriptWriter final : public vesk::tyr3::world::IConScriptWriter
    {
    public:
        explicit ScriptWriter(KVPlayer& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool printScript(vesk::tyr3::io::Stream* out) override { return owner.printScript(out); }

    private:
        KVPlayer& owner;
    };

    u32 refCount = 1;
    ScriptWriter writer;
    u32 flags = 0;
    std::string name;
    vesk::tyr3::world::IObject* vehicle = nullptr;
    vesk::tyr3::world::ICamera* camera = nullptr;
    i32 inputId = -1;
    i32 playerId = -1;
    u32 userValue = 0;
    std::string soldierTemplateName;
    vesk::tyr3::world::IObject* body = nullptr;
    vesk::tyr3::world::IObject* entryPointObject = nullptr;
    bool bot = false;
    bool alive = false;
    i32 team = -1;
    i32 kit = 0;
    i32 spawnGroup = 0;
    Counters round;
    Counters total;
    std::vector<vesk::tyr3::world::IObject*> claimedObjects;
    bool remote = false;
    bool medicRequest = false;
    f64 medicRequestTime = -1.0;
    bool repairRequest = false;
    f64 repairRequestTime = -1.0;
    bool joined = false;
    f64 joinedTime = -1.0;
};
} // namespace kv::game
