// The end of a round on the debriefing screen: the winner (the score manager's, which the
// server decides and every client is told), and the level's own words for how the round went
// for the local player's side.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"

#include "game/Game.h"
#include "game/ScoreManager.h"
#include "world/LevelFolders.h"

#include <algorithm>

namespace kv::ui
{
namespace
{

// The level's debriefing text of the side (team 1 red, team 2 blue) for the outcome.
const std::string& outcomeText(const LevelMenuInfo& info, vesk::tyr3::i32 team, bool won, bool major)
{
    if (team == 1)
        return won ? (major ? info.redMajorVictory : info.redMinorVictory)
                   : (major ? info.redMajorDefeat : info.redMinorDefeat);
    return won ? (major ? info.blueMajorVictory : info.blueMinorVictory)
               : (major ? info.blueMajorDefeat : info.blueMinorDefeat);
}
} // namespace

void KVMenu::showRoundOutcome()
{
    const kv::game::ScoreManager* scores = kv::game::scoreManager();
    if (!scores) return;
    const vesk::tyr3::u8 winner = scores->getWinner();
    const std::u16string heading = lexiconText(winner == 1   ? "DEBRIEFING_RED_WINS"
                                               : winner == 2 ? "DEBRIEFING_BLUE_WINS"
                                                             : "DEBRIEFING_DRAW");
    if (heading != debriefingHeading)
    {
        debriefingHeading = heading;
        pushText(debriefingHeadingData, debriefingHeading);
    }

    std::u16string text;
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    kv::game::IGame* game = kv::game::currentGameObject();
    const LevelMenuInfo* info = game ? findLevelMenuInfo(vesk::tyr3::world::levelNameOfFolder(game->getGameLevelPath())) : nullptr;
    const vesk::tyr3::i32 team = local ? local->getTeam() : 0;
    if (info && winner != 0 && (team == 1 || team == 2))
    {
        std::string words = outcomeText(*info, team, winner == team,
                                        scores->getVictoryType() >= kv::game::VictoryType::Major);
        // The level script's quoted text came through the console with its blanks as '_'.
        std::replace(words.begin(), words.end(), '_', ' ');
        text = widenBytes(words);
    }
    if (text != debriefingText)
    {
        debriefingText = text;
        pushText(debriefingTextData, debriefingText);
    }
}
} // namespace kv::ui
