/*
 * Keeps a queue of placements per side and turns the oldest one into a script run that adds a bot.
 * Texts are checked when a placement is queued, so spawnBot can pass them on as arguments
 * unchecked. The script returns no bot: spawnBot forgets the last added bot, runs the script, then
 * asks the bot manager which bot was added and names its player.
 */
#include "ai/BotSpawner.h"

#include "AIInterfaces/IBotManager.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/BotManager.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "world/IPlayer.h"

#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// Must pass before a side is used as an index: side - 1 for side 0 would wrap to a huge size_t.
bool isSide(i32 side)
{
    return side == 1 || side == 2;
}

// Joins the components without blanks so that a vector stays one argument: (214, 20, 212) becomes
// 214/20/212.
std::string slashed(const Vec3& v)
{
    std::ostringstream out;
    out << v.x << '/' << v.y << '/' << v.z;
    return out.str();
}
} // namespace

bool isSingleArgumentText(const std::string& text)
{
    for (const char c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast. An empty text passes.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ' ' || c == '"' || c == '\'' || c == ';') return false;
    }
    return true;
}

bool BotSpawner::addPlacement(const std::string& name, const Vec3& position, const Vec3& rotation,
                              const std::string& text1, i32 side, const std::string& text2)
{
    if (!isSide(side))
    {
        KV_LOG_ERROR << "AI.addPlacement: side " << side << " refused (1 or 2)";
        return false;
    }
    if (!isSingleArgumentText(name) || !isSingleArgumentText(text1) || !isSingleArgumentText(text2))
    {
        KV_LOG_ERROR
            << "AI.addPlacement: a name or text with blanks, quotes, ';' or control characters is refused";
        return false;
    }
    placements[size_t(side - 1)].push_back({name, position, rotation, text1, text2});
    return true;
}

// The result refers to the live queue, so later calls of addPlacement, spawnBot or clear show in
// it; a refused side gets a shared empty list.
const std::deque<BotPlacement>& BotSpawner::getPlacements(i32 side) const
{
    static const std::deque<BotPlacement> none;
    return isSide(side) ? placements[size_t(side - 1)] : none;
}

void BotSpawner::clear()
{
    for (auto& list : placements)
        list.clear();
}

bool BotSpawner::spawnBot(i32 side)
{
    if (!isSide(side))
    {
        KV_LOG_ERROR << "AI.spawnBot: side " << side << " refused (1 or 2)";
        return false;
    }
    std::deque<BotPlacement>& list = placements[size_t(side - 1)];
    if (list.empty()) return false;
    kv::game::IGame* game = kv::game::currentGameObject();
    const std::string botName = game ? game->getRandomNameForTeam(side) : std::string();
    // A copy, because pop_front destroys the element, while the arguments and the log line still
    // need its values. Removing it before the run means a failing script does not meet the same
    // placement again.
    const BotPlacement placement = list.front();
    list.pop_front();

    IBotManager* bots = botManager();
    const u32 botCount = bots ? bots->getBotCount() : 0;
    // A script that adds no bot must rename nobody.
    if (auto* own = dynamic_cast<BotManager*>(bots)) own->clearLastAddedBot();
    // The script receives these by position, so their order is a contract with it. The bot count
    // is the one before the new bot is added.
    const io::ScriptArguments arguments{placement.name,
                                        slashed(placement.position),
                                        slashed(placement.rotation),
                                        placement.text1,
                                        std::to_string(side),
                                        std::to_string(botCount),
                                        placement.text2,
                                        std::string()};
    std::string result;
    // From the game's folder, whichever script asks: with relative paths a script's own
    // folder would come first.
    const bool fromRoot = io::mainConsole && io::mainConsole->getUseRelativePaths();
    const bool ran =
        io::mainConsole && io::mainConsole->run(fromRoot ? "/ai/spawnBot" : "ai/spawnBot", arguments, result);
    if (!ran)
        KV_LOG_AT(LogWarning) << "AI.spawnBot: the spawn script ai/spawnBot.con did not run for placement "
                              << placement.name << (result.empty() ? "" : ": " + result);

    IBot* bot = bots ? bots->getLastAddedBot() : nullptr;
    if (!bot) return false;
    if (IPlayer* player = bot->getBody() ? bot->getBody()->getPlayer() : nullptr) player->setName(botName);
    // A bot added by a script that then failed is still named, but the call reports false.
    return ran;
}

// Created on first use and not deleted here, so it stays usable while other static objects are
// destroyed at exit.
BotSpawner& botSpawner()
{
    static BotSpawner* spawner = new BotSpawner;
    return *spawner;
}
} // namespace vesk::tyr3::ai
