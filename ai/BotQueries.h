// The bot queries of the "AI" console object: read-only answers about the running bots and
// the local view point. Bots are named by their index in the bot manager; a missing bot
// manager, an index out of range or an empty entry answer as a missing bot ("NoBot",
// (0, 0, 0), 0, false). The AI's start-up makes the object once; shutdowns and resets leave
// it, and its existence is what the console members test.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::ai
{
class BotQueries
{
public:
    // "<index> <player name>\n" per bot.
    static std::string getAllBots();
    // The position of the object the bot controls.
    static Vec3 getBotPosition(u32 bot);
    // The target of the bot's order; (0, 0, 0) without an order or a target.
    static Vec3 getBotGoalPosition(u32 bot);
    static i32 getBotSide(u32 bot);
    // True while the bot is out of play (disabled, or its player is not alive).
    static bool getBotVitals(u32 bot);
    // "NoVehicle" on foot, else the name of the object the bot's player controls.
    static std::string getBotVehicle(u32 bot);
    // A kit type; 0 (scout) for a missing bot.
    static i32 getBotKit(u32 bot);
    // "<id> <behaviour name>\n" per behaviour id of the bots.
    static std::string getBotBehaviourList(i32 bot);
    // "<utility> <effective weight>\n" of the bot's behaviour; "0" for the utility of an id
    // without a behaviour. An id beyond the behaviour count answers as a missing bot.
    static std::string getBehaviourInfo(u32 bot, u32 behaviour);
    // The behaviour number of the bot's behaviour order (its modifier set's behaviour: Idle as
    // the bot manager adds it, what "AI.botGiveOrder" gave later, 255 after a reset); 0 for a
    // missing bot. The behaviour the bot runs shows in the AI's overlay and plan traces.
    static i32 getActiveBehaviour(u32 bot);
    // The position and the (yaw, pitch, roll) in degrees of what the first player controls
    // (the rotation relative to the parent of an attached object); (0, 0, 0) without one.
    static Vec3 getRendCameraPosition();
    static Vec3 getRendCameraRotation();
};

// Null until the AI's start-up made it.
BotQueries* botQueries();
} // namespace vesk::tyr3::ai
