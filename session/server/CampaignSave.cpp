// The campaign save file "save/<profile>/<campaign>/campaign.con": a script that, run again,
// sets the campaign's options, the next level and the local player's statistics, moving the
// campaign one mission on. The player's own statistics file goes into the same folder first.
#include "session/server/GameServer.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "session/server/ServerServices.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

void GameServer::saveCampaign(const std::string& profile)
{
    if (!serverMenuHost().isPresent()) return;
    KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer());
    if (!local) return;
    // The profile becomes a folder name and a script word.
    if (!isSafeProfileName(profile) || !kv::game::isScriptWord(profile))
    {
        KV_LOG_ERROR << "Campaign not saved: bad profile name";
        return;
    }
    const std::string currentLevel = kv::theSetup ? kv::theSetup->getCurrentLevel() : std::string();
    local->writeMissionStats(profile, campaignId, currentLevel);

    const std::string folder = formatString("save/%s/%d", profile.c_str(), campaignId);
    createSettingsFolder(resolveWritePath(folder));
    // Map list names are plain level names: they sit between the quotes as they are.
    const std::string nextLevel = kv::theSetup ? kv::theSetup->getNextLevel(false) : std::string();
    const kv::CampaignOptions options = serverMenuHost().campaignOptions();
    const KVPlayer::Counters& total = local->totalCounters();

    std::string text = "game.setCurrentLevel \"" + nextLevel + "\"\n";
    text += formatString("game.setCampaignScores %d\n", campaignScore);
    text += formatString("game.setCampaignAiSkill %d\n", options.aiSkill);
    text += formatString("game.setCampaignBotRatio %d\n", options.botRatio);
    text += formatString("game.setCampaignNrOfLives %d\n", options.nrOfLives);
    text += formatString("game.setCampaignDifficulty %d\n", options.difficulty);
    text += formatString("game.setCampaignPercentageOfBots %d\n", options.percentageOfBots);
    text += formatString("game.setCampaignPercentageOfCpu %d\n", options.percentageOfCpu);
    text += formatString("game.setMissionNr %d\n", missionNr + 1);
    text += formatString("playerStats.setFirstPlace %d\n", local->getFirstPlaces());
    text += formatString("playerStats.setSecondPlace %d\n", local->getSecondPlaces());
    text += formatString("playerStats.setThirdPlace %d\n", local->getThirdPlaces());
    text += formatString("playerStats.setTotAttacks %d\n", total.attacks);
    text += formatString("playerStats.setTotCaptures %d\n", total.captures);
    text += formatString("playerStats.setTotDeaths %d\n", total.deaths);
    text += formatString("playerStats.setTotDefences %d\n", total.defences);
    text += formatString("playerStats.setTotKills %d\n", total.kills);
    text += formatString("playerStats.setTotScore %d\n", total.score);
    text += formatString("playerStats.setTotTKs %d\n", total.teamKills);
    KVPlayer::appendTemplateCounts(text, "playerStats.setTotVehicleDestroyed %s %d\n",
                                   local->getTotalVehiclesDestroyed());
    KVPlayer::appendTemplateCounts(text, "playerStats.setTotBulletsFired %s %d\n",
                                   local->getTotalBulletsFired());
    KVPlayer::appendTemplateCounts(text, "playerStats.setTotBulletsGivingDamage %s %d\n",
                                   local->getTotalBulletsGivingDamage());
    // A failed write leaves the old file whole.
    replaceSettingsFile(resolveWritePath(folder + "/campaign.con"), text);
}
} // namespace kv::session
