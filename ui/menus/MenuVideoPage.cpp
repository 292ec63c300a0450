// The video options page: its settings script in the current profile.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "console/Console.h"
#include "foundation/Log.h"

namespace kv::ui
{
namespace io = vesk::tyr3::io;

bool KVMenu::LoadVideoOptions()
{
    std::string result;
    if (io::mainConsole &&
        !io::mainConsole->run(resolveReadPath("Settings/Video.con"), io::ScriptArguments{}, result))
        KV_LOG_AT(vesk::tyr3::LogLog) << "Could not run Settings/Video.con: " << result;
    return true;
}

void KVMenu::applyVideoSettings()
{
    standIn("applyVideoSettings");
}

void KVMenu::saveVideoOptionsNoStatus()
{
    standIn("saveVideoOptionsNoStatus");
    showConfirmText = 0;
}
} // namespace kv::ui
