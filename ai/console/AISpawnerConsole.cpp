// The "AI" methods of the bot spawner: placements per side and spawning from them.
#include "ai/BotSpawner.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

KV_CONSOLE_OBJECT(spawnerObject, aiConsoleMethods, "AI", ConsoleAccess::Full);

KV_CONSOLE_METHOD(spawnerObject, "addPlacement",
                  [](const std::string& name, const Pos3& position, const Vec3& rotation,
                     const std::string& text1, i32 side, const std::string& text2)
                  { return botSpawner().addPlacement(name, position, rotation, text1, side, text2); });
KV_CONSOLE_METHOD(spawnerObject, "spawnBot", [](i32 side) { return botSpawner().spawnBot(side); });
} // namespace
} // namespace vesk::tyr3::ai
