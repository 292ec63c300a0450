/*
 * Matches a typed code against a set of code strings, carries out the effect of the one that
 * matches and charges the local player's team tickets for it. The strings start as built-in
 * defaults, and values in the current user's registry replace them one by one. executeCheatCode
 * reads the set anew on each call and compares in a fixed order, so the first match wins. Its
 * branches only pick a message and a new ticket count; the shared end of the function sets the
 * tickets and books the loss.
 */
#include "ai/AIAccessCodes.h"

#include "AIInterfaces/IBotManager.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/LODManager.h"
#include "game/Game.h"
#include "game/ScoreManager.h"
#include "platform/win32/Registry.h"
#include "session/server/GameServer.h"
#include "session/server/IGameServer.h"
#include "world/IPlayer.h"

namespace vesk::tyr3::ai
{
namespace pw = platform::win32;

namespace
{
// A missing, unreadable or empty value leaves code as the caller filled it, so the default stays
// in force.
void readCode(pw::Registry& settings, pw::RegistryKey& key, const char* name, std::string& code)
{
    std::string text;
    if (settings.queryString(key, name, text) == pw::RegistryResult::Success && !text.empty()) code = text;
}

// Null when there is no current game server or when it is another implementation of the interface;
// callers must test it.
kv::session::GameServer* currentGameServer()
{
    return dynamic_cast<kv::session::GameServer*>(kv::session::gameServerOf(kv::game::currentGameObject()));
}

// Ticket count times the factor, truncated toward zero, in single precision.
i32 penalised(i32 tickets, f32 factor)
{
    // The factor is the share kept, not the share taken: 150 tickets at 0.25 give 37.5, so 37
    // remain and 113 are lost.
    return i32(f32(tickets) * factor);
}

const char* const NoGameServer = "Error, no game server active.";
} // namespace

const AIAccessCodes& defaultAIAccessCodes()
{
    // The strings are matched to the members by position, so their order must follow the
    // declaration of AIAccessCodes. The fourth holds a two-byte UTF-8 letter.
    static const AIAccessCodes codes{"Guard.Immortals",
                                     "Storm.OverTheValley",
                                     "Think.Longplanners",
                                     "Think.L\xC3\xB6ngplanners",
                                     "ButOnlyWizardsMayPeekInsideRobot",
                                     "UnitsMayFibAlso",
                                     "StridingMakesLegsSorely"};
    return codes;
}

// Works on a copy of the defaults, so the result is complete even when the key cannot be opened.
AIAccessCodes readAIAccessCodes(pw::Registry& settings)
{
    AIAccessCodes codes = defaultAIAccessCodes();
    pw::RegistryKey key;
    if (settings.openKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) !=
        pw::RegistryResult::Success)
        return codes;
    readCode(settings, key, "AICodeGodMode", codes.godMode);
    readCode(settings, key, "AICodeKillEnemyBots", codes.killEnemyBots);
    readCode(settings, key, "AICodeStrategicAI", codes.strategicAI);
    readCode(settings, key, "AICodeStrategicAIAlternate", codes.strategicAIAlternate);
    readCode(settings, key, "AICodeAIStatistics", codes.aiStatistics);
    readCode(settings, key, "AICodeBotsCheat", codes.botsCheat);
    readCode(settings, key, "AICodeSpawnAtCamera", codes.spawnAtCamera);
    return codes;
}

AIAccessCodes readAIAccessCodes()
{
    return readAIAccessCodes(pw::Registry::user());
}

// Lets executeCheatCode accept the alternate code in either encoding. Lead bytes C2 and C3 cover
// U+0080 to U+00FF: C3 B6 becomes (3 << 6) | 36 hex, which is F6. All other bytes pass through
// unchanged.
std::string toLatin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Zero after the last byte fails the continuation test, so a lone lead byte at the end is
        // copied as it is.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80)
        {
            out.push_back(char(((c & 0x03) << 6) | (next & 0x3F)));
            ++i;
        }
        else
            out.push_back(char(c));
    }
    return out;
}

std::string AIRegistry::executeCheatCode(const std::string& code)
{
    IPlayer* local = kv::game::getLocalPlayer();
    if (!local) return "Error, could not find local player.";
    const i32 team = local->getTeam();
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    const i32 before = scores ? scores->getTeamScore(team).tickets : 0;
    const AIAccessCodes codes = readAIAccessCodes();
    AIMain* ai = getAIMain();
    kv::game::IGame* game = kv::game::currentGameObject();

    std::string message;
    i32 after = before;
    if (code == codes.godMode)
    {
        if (kv::session::GameServer* server = currentGameServer())
        {
            server->setGodMode(!server->getGodMode());
            message = std::string("Turning GOD MODE ") + (server->getGodMode() ? "1" : "0");
        }
        else
            message = NoGameServer;
        after = penalised(before, 0.25f);
    }
    else if (code == codes.killEnemyBots)
    {
        // The two returns here leave before the charge, so a refused command costs no tickets.
        if (!game || game->getGameState() != kv::game::GameState::Playing)
            return "Error, game must be running for this command.";
        IBotManager* bots = botManager();
        if (!bots) return "Error, no active BotManager found.";
        for (u32 i = 0, n = bots->getBotCount(); i < n; ++i)
        {
            IBot* bot = bots->getBot(i);
            // Bots without a body or a player are passed over.
            IPlayer* player = bot && bot->getBody() ? bot->getBody()->getPlayer() : nullptr;
            if (player && i32(bot->getSide()) != team) game->killPlayerById(player->getPlayerId());
        }
        message = "All ENEMY BOTS KILLED. Have a nice day.";
        after = penalised(before, 0.5f);
    }
    else if (code == codes.strategicAI || code == codes.strategicAIAlternate ||
             code == toLatin1(codes.strategicAIAlternate))
    {
        if (ai)
        {
            ai->setSAIEnabled(!ai->isSAIEnabled());
            message = std::string("Turning SAI ") + (ai->isSAIEnabled() ? "1" : "0");
        }
        else
            message = NoGameServer;
        after = penalised(before, 0.33f);
    }
    else if (code == codes.aiStatistics)
    {
        if (ai)
        {
            ai->showAll(false);
            ai->showBot(true);
            ai->showStrategicAreas = true;
            ai->showStrategies = true;
        }
        // The switch does not depend on AIMain, so it flips even when ai is null. Turning it off
        // costs tickets as well.
        kv::IAIStatsSwitch& stats = kv::aiStatsSwitch();
        stats.setShowAIStats(!stats.getShowAIStats());
        message = stats.getShowAIStats() ? "AI STATS are turned on. Behold the inner workings of the AI."
                                         : "AI STATS are turned off.";
        after = penalised(before, 0.5f);
    }
    else if (code == codes.botsCheat)
    {
        // Sets a value rather than toggling, yet every entry is charged: 100 tickets become 75,
        // then 56.
        if (LODManager* lod = LODManager::getInstance()) lod->setBasicLODDistance(0.5f);
        message = "The bots are now CHEATING, be aware.";
        after = penalised(before, 0.75f);
    }
    else if (code == codes.spawnAtCamera)
    {
        if (auto* own = dynamic_cast<kv::game::Game*>(game))
        {
            own->setSpawnAtCameraPosition(!own->getSpawnAtCameraPosition());
            message =
                own->getSpawnAtCameraPosition()
                    ? "SPAWNING AT CAMERA position is enabled. Let's have a nice gathering - right HERE!"
                    : "SPAWNING AT CAMERA position is disabled.";
        }
        else
            message = NoGameServer;
        after = penalised(before, 0.8f);
    }
    else
    {
        message = "Trying to cheat? \nShame on you! \n Feel my Wrath.";
        // An unknown code leaves one ticket; a count of 1 or less stays as it was.
        after = before > 1 ? 1 : before;
    }

    // Without a score manager the effect above stands and nothing is charged.
    if (!scores) return message;
    scores->getTeamScore(team).setTickets(after);
    // Every lost ticket is booked as a team kill of the local player.
    const i32 now = scores->getTeamScore(team).tickets;
    for (i32 lost = before - now; lost > 0; --lost)
        scores->addScoreEvent(local, kv::game::ScoreEvent::TeamKill);
    return message;
}
} // namespace vesk::tyr3::ai
