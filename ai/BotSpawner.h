// The bot spawner: per side (1 and 2) a queue of bot placements that the level's AI scripts
// declare with "AI.addPlacement". Spawning a bot for a side takes the oldest placement of
// that side and runs the script "ai/spawnBot" with the placement's values as arguments; the
// script adds the bot through the AI console, and the new bot's player gets a generated name.
//
//   botSpawner().addPlacement("Rifleman", Vec3(214, 20, 212), Vec3(), "Assault", 1, "");
//   botSpawner().spawnBot(1); // runs ai/spawnBot.con
//
// Every name and text becomes one script argument: texts with control characters, quotes,
// blanks or ';' are refused. Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <deque>
#include <string>

namespace vesk::tyr3::ai
{
struct BotPlacement
{
    std::string name;
    Vec3 position;
    Vec3 rotation;
    std::string text1;
    std::string text2;
};

class BotSpawner
{
public:
    // False, with a log line, for a side other than 1 or 2 or a text that is no single word.
    bool addPlacement(const std::string& name, const Vec3& position, const Vec3& rotation,
                      const std::string& text1, i32 side, const std::string& text2);
    // Takes the side's oldest placement (used up whatever the script does) and runs the
    // spawn script; false for an empty list, a refused side, or when the script added no bot.
    bool spawnBot(i32 side);
    // The side's queued placements, oldest first (empty for a refused side).
    const std::deque<BotPlacement>& getPlacements(i32 side) const;
    // Empties both lists.
    void clear();

private:
    std::array<std::deque<BotPlacement>, 2> placements;
};

// The one spawner of the process.
BotSpawner& botSpawner();
// Whether the text can travel as one script argument.
bool isSingleArgumentText(const std::string& text);
} // namespace vesk::tyr3::ai
