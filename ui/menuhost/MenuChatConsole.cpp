// The "game" console members of the in-game chat and radio: say a line to all or to the
// team, and the radio flash time of the HUD markers.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

namespace kv::ui
{
namespace
{
KV_CONSOLE_METHOD_LIST(menuChatConsoleMethods)
KV_CONSOLE_OBJECT(menuChatObject, menuChatConsoleMethods, "Game", vesk::tyr3::io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(menuChatObject, "sayAll",
                  [](const std::string& text)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->sayAllText(text);
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuChatObject, "sayTeam",
                  [](const std::string& text)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->sayTeamText(text);
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuChatObject, "setRadioFlashTime",
                  [](vesk::tyr3::f32 blinks)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->radioFlashTime = blinks;
                  },
                  {.active = &hasProgramMenuHost});

const bool menuChatConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(menuChatConsoleMethods());
} // namespace
} // namespace kv::ui
