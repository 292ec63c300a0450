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

#include <utility>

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
    // The mission number goes one up: running the file continues with the next mission.
    const std::pair<const char*, i32> values[] = {
        {"game.setCampaignScores", campaignScore},
        {"game.setCampaignAiSkill", options.aiSkill},
        {"game.setCampaignBotRatio", options.botRatio},
        {"game.setCampaignNrOfLives", options.nrOfLives},
        {"game.setCampaignDifficulty", options.difficulty},
        {"game.setCampaignPercentageOfBots", options.percentageOfBots},
        {"game.setCampaignPercentageOfCpu", options.percentageOfCpu},
        {"game.setMissionNr", missionNr + 1},
        {"playerStats.setFirstPlace", local->getFirstPlaces()},
        {"playerStats.setSecondPlace", local->getSecondPlaces()},
        {"playerStats.setThirdPlace", local->getThirdPlaces()},
        {"playerStats.setTotAttacks", total.attacks},
        {"playerStats.setTotCaptures", total.captures},
        {"playerStats.setTotDeaths", total.deaths},
        {"playerStats.setTotDefences", total.defences},
        {"playerStats.setTotKills", total.kills},
        {"playerStats.setTotScore", total.score},
        {"playerStats.setTotTKs", total.teamKills},
    };
    for (const auto& [command, value] : values)
        text += formatString("%s %d\n", command, value);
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
