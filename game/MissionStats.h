// The statistics record of a finished mission and of a campaign, as the debriefing and
// campaign pages show it. The console object "PlayerStats" fills it: the mission
// statistics file a player writes (KVPlayer::writeMissionStats) is a script of its calls.
//
//   playerStats.setKills 12
//   playerStats.setVehicleDestroyed tank_m1 2
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>

namespace kv::game
{
using vesk::tyr3::i32;

struct MissionStatsRecord
{
    // Name -> count; the first count entered for a name stays.
    using Table = std::map<std::string, i32>;

    i32 deaths = 0, kills = 0, captures = 0, defences = 0, attacks = 0, teamKills = 0, score = 0;
    Table vehiclesDestroyed, bulletsFired, bulletsGivingDamage;
    i32 victoryType = 0, winner = 0;
    i32 firstPlaces = 0, secondPlaces = 0, thirdPlaces = 0;
    i32 totDeaths = 0, totKills = 0, totCaptures = 0, totDefences = 0, totAttacks = 0, totTeamKills = 0,
        totScore = 0;
    Table totVehiclesDestroyed, totBulletsFired, totBulletsGivingDamage;
    // The mission the file belongs to.
    std::string currentLevel;
    i32 campaignScores = 0, missionNr = 0;
};

// The process-wide record.
MissionStatsRecord& missionStatsRecord();

// What a campaign's game server tells the statistics writer.
class ICampaignProgress
{
public:
    virtual i32 getCampaignScores() = 0;
    virtual i32 getMissionNr() = 0;

protected:
    ~ICampaignProgress() = default;
};
} // namespace kv::game
