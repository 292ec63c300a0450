// The game's player ("vesk.kv.KVPlayer", class 50154): one participant of a game, human or
// bot, local or remote. Beyond the engine's player interface it keeps the team, kit, spawn
// group and alive flag, the object it drives and the camera it looks through, the objects
// it owns on the network, the radio-request markers and the round's counters.
//
//   IPlayer* p = playerManager()->createPlayer(KVPlayer::ClassId, "Viper", -1);
//   KVPlayer::from(p)->setTeam(2);          // a new team resets the spawn group
//   p->setVehicle(tank, -1);                // claims the tank's tree for the player
#pragma once

#include "game/PlayerActionQueue.h"
#include "game/ScoreCounters.h"
#include "game/SnapshotHistory.h"
#include "net/replication/NetworkableOwnership.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::PlayerFlagPair;
using vesk::tyr3::PlayerRanking;
using vesk::tyr3::u32;

using vesk::tyr3::net::INetworkableOwnership;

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
// The installed hooks (a stand-in that answers the current game's clock, 0 without a game,
// and ignores team changes; null puts the stand-in back).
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
    // Seconds a dead player waits before it may spawn again.
    f32 getRespawnDelay() const { return respawnDelay; }
    void setRespawnDelay(f32 seconds) { respawnDelay = seconds; }
    // -1: no spawn point selected.
    i32 getSelectedSpawnPoint() const { return selectedSpawnPoint; }
    void setSelectedSpawnPoint(i32 index) { selectedSpawnPoint = index; }
    // The view the player sees through; the player holds a reference to it.
    vesk::tyr3::rend::IRenderView* getRenderView() const { return renderView; }
    void setRenderView(vesk::tyr3::rend::IRenderView* view);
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

    // ---- statistics: places and the per-template tables of the round and in total
    // Template id -> count; counts stop at 65535.
    using TemplateCounts = std::map<u32, vesk::tyr3::u16>;
    i32 getFirstPlaces() const { return places[0]; }
    i32 getSecondPlaces() const { return places[1]; }
    i32 getThirdPlaces() const { return places[2]; }
    // Place 1, 2 or 3.
    i32& placeCount(i32 place) { return places[place < 1 ? 0 : place > 3 ? 2 : place - 1]; }
    void countVehicleDestroyed(u32 templateId);
    void countBulletFired(u32 templateId);
    void countBulletGivingDamage(u32 templateId);
    void setRoundVehicleDestroyed(u32 templateId, vesk::tyr3::u16 count)
    {
        roundVehicles[templateId] = count;
    }
    void setRoundBulletsFired(u32 templateId, vesk::tyr3::u16 count)
    {
        roundBulletsFired[templateId] = count;
    }
    void setRoundBulletsGivingDamage(u32 templateId, vesk::tyr3::u16 count)
    {
        roundBulletsHit[templateId] = count;
    }
    const TemplateCounts& getRoundVehiclesDestroyed() const { return roundVehicles; }
    const TemplateCounts& getRoundBulletsFired() const { return roundBulletsFired; }
    const TemplateCounts& getRoundBulletsGivingDamage() const { return roundBulletsHit; }
    const TemplateCounts& getTotalVehiclesDestroyed() const { return totalVehicles; }
    const TemplateCounts& getTotalBulletsFired() const { return totalBulletsFired; }
    const TemplateCounts& getTotalBulletsGivingDamage() const { return totalBulletsHit; }
    // The round table a received statistics message fills (48 vehicles destroyed, 49 bullets
    // fired, 50 bullets giving damage); null for another message type.
    TemplateCounts* roundStatisticOf(u32 messageType)
    {
        return messageType == 48   ? &roundVehicles
               : messageType == 49 ? &roundBulletsFired
               : messageType == 50 ? &roundBulletsHit
                                   : nullptr;
    }
    // The round counters and tables to 0 (totals and places stay) and the round's timers.
    void resetRoundStats();
    // Writes "save/<profile>/<campaign>/<mission>.con" of playerStats lines; names that
    // could leave that folder or break a script line are refused with a log line.
    bool writeMissionStats(const std::string& profile, i32 campaignId, const std::string& mission);
    // One line of the format (template name, count) per entry whose template is known, in
    // the table's order; names that would break a script line are left out with a log line.
    static void appendTemplateCounts(std::string& text, const char* format, const TemplateCounts& table);
    // Has no effect.
    void debugStats() {}

    // ---- round state the server keeps per player and sends to clients
    f64 getLastKitActionTime() const { return lastKitActionTime; }
    void setLastKitActionTime(f64 t) { lastKitActionTime = t; }
    f32 getStartCountdown() const { return startCountdown; }
    void setStartCountdown(f32 seconds) { startCountdown = seconds; }
    i32 getPing() const { return ping; }
    void setPing(i32 value) { ping = value; }
    f32 getLastVehicleChangeTime() const { return lastVehicleChangeTime; }
    void setLastVehicleChangeTime(f32 t) { lastVehicleChangeTime = t; }
    bool getHasFlag() const { return hasFlag; }
    void setHasFlag(bool on) { hasFlag = on; }
    bool getStateFlag() override { return stateFlag != 0; }
    void setStateFlag(bool on) { stateFlag = on ? 1 : 0; }
    bool isFiring() const { return firing; }
    void setFiring(bool on) { firing = on; }
    bool isAltFiring() const { return altFiring; }
    void setAltFiring(bool on) { altFiring = on; }
    f32 getOutsideTime() const { return outsideTime; }
    void setOutsideTime(f32 seconds) { outsideTime = seconds; }
    // The score-board input (49) was pressed in the last applied input.
    bool isScoreBoardHeld() const { return scoreBoardHeld; }
    void setScoreBoardHeld(bool on) { scoreBoardHeld = on; }
    // An input was applied to the player in this frame of the server.
    bool isInputApplied() const { return inputApplied; }
    void setInputApplied(bool on) { inputApplied = on; }
    i32 getMissedInputs() const { return missedInputs; }
    void setMissedInputs(i32 count) { missedInputs = count; }

    // ---- the name tags' timers (read and written by the name tags only)
    // 0 .. 1: 1 once aimed at long enough, then fading.
    f32 getTagVisibility() const { return tagVisibility; }
    void setTagVisibility(f32 v) { tagVisibility = v; }
    // 0 .. 1: how long the local player's aim has rested on this player.
    f32 getAimTime() const { return aimTime; }
    void setAimTime(f32 seconds) { aimTime = seconds; }

    // ---- replication (the server writes, a client reads; see KVPlayerReplication.cpp)
    struct StateSnapshot
    {
        u32 stamp = 0;
        i32 deaths = 0, kills = 0, captures = 0, defences = 0, attacks = 0, teamKills = 0, score = 0;
        i32 firstPlaces = 0, secondPlaces = 0, thirdPlaces = 0;
        i32 cameraMode = 0;
        i32 spawnGroup = 0;
        bool hasFlag = false, medicRequest = false, firing = false, altFiring = false;
        u32 startCountdown = 0;
        vesk::tyr3::u16 ping = 0;
        vesk::tyr3::u8 outsideTime = 0;
        vesk::tyr3::u8 kit = 0;
        bool cameraFlag = false;
    };
    static constexpr u32 StateMaskBits = 22;
    // Fills the current snapshot from the live fields; false without a history.
    bool initNetworkable();
    void updateStateMask(u32& mask);
    // Values outside their field are sent clamped; false when the update does not fit.
    bool writeState(vesk::tyr3::net::BitStream& stream, u32 mask);
    // Out-of-range values are dropped, and a short update applies nothing but the joined flag.
    void readState(vesk::tyr3::net::BitStream& stream, u32 stamp, bool reset);
    SnapshotHistory<StateSnapshot>& getHistory() { return history; }

    // The player's numbered actions; null when it could not be allocated.
    PlayerActionQueue* getActionBuffer() { return actionBuffer.get(); }

private:
    ~KVPlayer() override;

    // Takes the object with the input id; the old object hears the leave messages first.
    void attach(vesk::tyr3::world::IObject* object, i32 newInputId);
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
    f32 respawnDelay = 0.0f;
    i32 selectedSpawnPoint = -1;
    vesk::tyr3::rend::IRenderView* renderView = nullptr;
    bool bot = false;
    bool alive = false;
    i32 team = -1;
    i32 kit = 0;
    i32 spawnGroup = 0;
    Counters round;
    Counters total;
    i32 places[3] = {};
    TemplateCounts roundVehicles, roundBulletsFired, roundBulletsHit;
    TemplateCounts totalVehicles, totalBulletsFired, totalBulletsHit;
    f64 lastKitActionTime = -99999.0;
    f32 startCountdown = -1.0f;
    i32 ping = 0;
    f32 lastVehicleChangeTime = -99999.0f;
    bool hasFlag = false;
    u8 stateFlag = 0;
    bool firing = false;
    bool altFiring = false;
    f32 outsideTime = 0.0f;
    bool scoreBoardHeld = false;
    bool inputApplied = false;
    i32 missedInputs = 0;
    f32 tagVisibility = 0.0f;
    f32 aimTime = 0.0f;
    SnapshotHistory<StateSnapshot> history;
    // The live fields into the snapshot (its stamp kept).
    void fillSnapshot(StateSnapshot& s);
    std::unique_ptr<PlayerActionQueue> actionBuffer;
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
