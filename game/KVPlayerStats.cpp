// The player's statistics: the per-template tables, the round reset and the mission
// statistics file.
#include "KVMainNewRend/SettingsPaths.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "game/MissionStats.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "io/FileHandle.h"
#include "world/LevelFolders.h"
#include "world/ObjectTemplateManager.h"

#include <limits>

namespace kv::game
{
namespace world = vesk::tyr3::world;
using vesk::tyr3::formatString;
using vesk::tyr3::u16;

namespace
{
// Stops at 65535, because one more would wrap the u16 to 0 and lose the count.
void raise(KVPlayer::TemplateCounts& table, u32 templateId)
{
    u16& count = table[templateId];
    if (count < std::numeric_limits<u16>::max()) ++count;
}

} // namespace

// format must take a string and then an int, for the template's name and its count. The text holds
// names, not ids, so an id whose template can't be found is skipped without a message.
void KVPlayer::appendTemplateCounts(std::string& text, const char* format, const TemplateCounts& table)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    for (const auto& [id, count] : table)
    {
        world::IObjectTemplate* t = templates ? templates->getTemplateById(id) : nullptr;
        if (!t) continue;
        // The name becomes an argument in a script line, so one that isScriptWord refuses loses
        // its line while the rest of the table is still written.
        if (!isScriptWord(t->getName()))
        {
            KV_LOG_ERROR << "Template name not written to the statistics: " << t->getName();
            continue;
        }
        text += formatString(format, t->getName().c_str(), i32(count));
    }
}

// Like the two methods below, this counts in a pair of tables: resetRoundStats clears the round
// table, and the total table runs on across rounds.
void KVPlayer::countVehicleDestroyed(u32 templateId)
{
    raise(roundVehicles, templateId);
    raise(totalVehicles, templateId);
}

void KVPlayer::countBulletFired(u32 templateId)
{
    raise(roundBulletsFired, templateId);
    raise(totalBulletsFired, templateId);
}

void KVPlayer::countBulletGivingDamage(u32 templateId)
{
    raise(roundBulletsHit, templateId);
    raise(totalBulletsHit, templateId);
}

// Clears the round's own tables and counters; the total tables and places keep their values.
void KVPlayer::resetRoundStats()
{
    round = Counters();
    roundVehicles.clear();
    roundBulletsFired.clear();
    roundBulletsHit.clear();
    lastKitActionTime = -99999.0;
    lastVehicleChangeTime = -99999.0f;
    outsideTime = 0.0f;
}

// Returns true only if the whole text was written. Both names become parts of the path, so they
// are checked before a folder or file is made: profile P, campaign 2 and mission M give
// save/P/2/M.con.
bool KVPlayer::writeMissionStats(const std::string& profile, i32 campaignId, const std::string& mission)
{
    if (!isSafeProfileName(profile) || !isScriptWord(profile) || !isSafeProfileName(mission) ||
        !isScriptWord(mission))
    {
        KV_LOG_ERROR << "Mission statistics not written: bad profile or mission name";
        return false;
    }
    const std::string folder = formatString("save/%s/%d", profile.c_str(), campaignId);
    createSettingsFolder(resolveWritePath(folder));
    vesk::tyr3::io::FileHandle file;
    if (!file.open(resolveWritePath(folder + "/" + mission + ".con"), vesk::tyr3::io::CreateAlways,
                   vesk::tyr3::io::Write, 0))
        return false;

    std::string text;
    IGame* game = currentGameObject();
    // Without a server game these lines are left out and the file starts with the round counters.
    if (game && isServerGame())
    {
        // Null when the game doesn't implement ICampaignProgress; the campaign lines are then
        // still written, with 0.
        auto* campaign = dynamic_cast<ICampaignProgress*>(game);
        const std::string level = world::levelNameOfFolder(game->getGameLevelPath());
        ScoreManager* scores = scoreManager();
        if (isScriptWord(level)) text += formatString("playerStats.setCurrentLevel %s\n", level.c_str());
        text +=
            formatString("playerStats.setCampaignScores %d\n", campaign ? campaign->getCampaignScores() : 0);
        text += formatString("playerStats.setMissionNr %d\n", campaign ? campaign->getMissionNr() : 0);
        text += formatString("playerStats.setVictoryType %d\n", scores ? scores->getVictoryType() : 0);
        text += formatString("playerStats.setWinner %d\n", scores ? scores->getWinner() : 0);
    }
    // The live counters are written without the snapshot's limits: 300 kills appear as 300, where
    // the snapshot holds 255.
    text += formatString("playerStats.setDeaths %d\n", round.deaths);
    text += formatString("playerStats.setKills %d\n", round.kills);
    text += formatString("playerStats.setCaptures %d\n", round.captures);
    text += formatString("playerStats.setDefences %d\n", round.defences);
    text += formatString("playerStats.setAttacks %d\n", round.attacks);
    text += formatString("playerStats.setTKs %d\n", round.teamKills);
    text += formatString("playerStats.setScore %d\n", round.score);
    appendTemplateCounts(text, "playerStats.setVehicleDestroyed %s %d\n", roundVehicles);
    appendTemplateCounts(text, "playerStats.setBulletsFired %s %d\n", roundBulletsFired);
    appendTemplateCounts(text, "playerStats.setBulletsGivingDamage %s %d\n", roundBulletsHit);
    // A short write gives a count below text.size() and so false; the file is closed either way.
    const bool written = file.write(text.data(), u32(text.size())) == text.size();
    file.close();
    return written;
}
} // namespace kv::game
