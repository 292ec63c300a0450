// The console objects "PlayerStats" (the statistics record of a mission and of a campaign)
// and the game's members of "Player" (the player manager's active player).
#include "console/ConsoleBinding.h"
#include "game/GameModule.h"
#include "game/KVPlayer.h"
#include "game/MissionStats.h"
#include "world/PlayerControl.h"

namespace kv::game
{
// The record is built on the first call and lives until the process ends, so the reference stays
// valid.
MissionStatsRecord& missionStatsRecord()
{
    static MissionStatsRecord record;
    return record;
}

namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
using Record = MissionStatsRecord;

KV_CONSOLE_OBJECT(statsFront, gameConsoleMethods, "PlayerStats", ConsoleAccess::Full);

// The field is a template argument, so each instantiation is a plain function without state whose
// address can be bound to a console method.
template <i32 Record::*Field> void storeValue(i32 value)
{
    missionStatsRecord().*Field = value;
}
template <Record::Table Record::*Field> void insertEntry(const std::string& name, i32 count)
{
    (missionStatsRecord().*Field).emplace(name, count);
}

// Each line binds one console name to one field. The name is what mission statistics files call,
// so renaming it breaks files already written, while a field can be renamed freely.
#define KV_STATS_VALUE(name, field) KV_CONSOLE_METHOD(statsFront, name, &storeValue<&Record::field>)
#define KV_STATS_TABLE(name, field) KV_CONSOLE_METHOD(statsFront, name, &insertEntry<&Record::field>)

// Values overwrite: running a second file replaces these, while its table entries are added only
// for names not yet present.
KV_STATS_VALUE("setDeaths", deaths);
KV_STATS_VALUE("setKills", kills);
KV_STATS_VALUE("setCaptures", captures);
KV_STATS_VALUE("setDefences", defences);
KV_STATS_VALUE("setAttacks", attacks);
KV_STATS_VALUE("setTKs", teamKills);
KV_STATS_VALUE("setScore", score);
KV_STATS_VALUE("setVictoryType", victoryType);
KV_STATS_VALUE("setWinner", winner);
// Takes a name and a count. After "tank_m1 2", a later "tank_m1 5" leaves 2, because emplace does
// not touch an existing key.
KV_STATS_TABLE("setVehicleDestroyed", vehiclesDestroyed);
KV_STATS_TABLE("setBulletsFired", bulletsFired);
KV_STATS_TABLE("setBulletsGivingDamage", bulletsGivingDamage);
KV_STATS_VALUE("setFirstPlace", firstPlaces);
KV_STATS_VALUE("setSecondPlace", secondPlaces);
KV_STATS_VALUE("setThirdPlace", thirdPlaces);
// Campaign totals are entered as they come; nothing here sums them from the mission values.
KV_STATS_VALUE("setTotDeaths", totDeaths);
KV_STATS_VALUE("setTotKills", totKills);
KV_STATS_VALUE("setTotCaptures", totCaptures);
KV_STATS_VALUE("setTotDefences", totDefences);
KV_STATS_VALUE("setTotAttacks", totAttacks);
KV_STATS_VALUE("setTotTKs", totTeamKills);
KV_STATS_VALUE("setTotScore", totScore);
KV_STATS_TABLE("setTotVehicleDestroyed", totVehiclesDestroyed);
KV_STATS_TABLE("setTotBulletsFired", totBulletsFired);
KV_STATS_TABLE("setTotBulletsGivingDamage", totBulletsGivingDamage);
// The header lines of a campaign's mission file.
KV_CONSOLE_METHOD(statsFront, "setCurrentLevel",
                  [](const std::string& level) { missionStatsRecord().currentLevel = level; });
KV_STATS_VALUE("setCampaignScores", campaignScores);
KV_STATS_VALUE("setMissionNr", missionNr);
#undef KV_STATS_VALUE
#undef KV_STATS_TABLE

// ---- Player
KVPlayer* activeGamePlayer()
{
    // Asked anew on every call, so a change of the active player takes effect at once and no
    // pointer is kept.
    vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
    return m ? KVPlayer::from(m->getActivePlayer()) : nullptr;
}
// Serves as the active condition of the Player members below.
bool hasActiveGamePlayer()
{
    return activeGamePlayer() != nullptr;
}

KV_CONSOLE_OBJECT(playerFront, gameConsoleMethods, "Player", ConsoleAccess::Full);

// The getter checks for a player itself, so it yields false instead of dereferencing null; the
// setter silently does nothing without one.
KV_CONSOLE_PROPERTY(
    playerFront, "isAlive", [] { return hasActiveGamePlayer() && activeGamePlayer()->isAlive(); },
    [](bool on)
    {
        if (KVPlayer* p = activeGamePlayer()) p->setAlive(on);
    },
    {.active = &hasActiveGamePlayer});
// Reads -1 without an active player, which sets that case apart from team 0.
KV_CONSOLE_PROPERTY(
    playerFront, "team", [] { return hasActiveGamePlayer() ? activeGamePlayer()->getTeam() : -1; },
    [](i32 team)
    {
        if (KVPlayer* p = activeGamePlayer()) p->setTeam(team);
    },
    {.active = &hasActiveGamePlayer});
// Without an active player this reads 0, as kit does, so 0 alone does not tell whether a player
// exists.
KV_CONSOLE_PROPERTY(
    playerFront, "spawnGroup", [] { return hasActiveGamePlayer() ? activeGamePlayer()->getSpawnGroup() : 0; },
    [](i32 group)
    {
        if (KVPlayer* p = activeGamePlayer()) p->setSpawnGroup(group);
    },
    {.active = &hasActiveGamePlayer});
KV_CONSOLE_PROPERTY(
    playerFront, "kit", [] { return hasActiveGamePlayer() ? activeGamePlayer()->getKit() : 0; },
    [](i32 kit)
    {
        if (KVPlayer* p = activeGamePlayer()) p->setKit(kit);
    },
    {.active = &hasActiveGamePlayer});
// The fallback is -1.0, so a missing player is not mistaken for a vehicle with no hit points left.
KV_CONSOLE_PROPERTY(
    playerFront, "vehicleHp",
    [] { return hasActiveGamePlayer() ? activeGamePlayer()->getVehicleHp() : -1.0f; },
    [](vesk::tyr3::f32 hp)
    {
        if (KVPlayer* p = activeGamePlayer()) p->setVehicleHp(hp);
    },
    {.active = &hasActiveGamePlayer});
// Has no value to read; without an active player the call does nothing.
KV_CONSOLE_METHOD(playerFront, "debugStats",
                  []
                  {
                      if (KVPlayer* p = activeGamePlayer()) p->debugStats();
                  },
                  {.active = &hasActiveGamePlayer});
} // namespace
} // namespace kv::game
