// The kill line both the hosting server and the game client show in the in-game message
// list: the killer's name, the weapon in brackets and the victim's name. The weapon is the
// lexicon text of its template's name ("DEFAULT_KILL_TEXT" for a template nobody knows), so a
// name without a lexicon entry shows as it is.
//
//   menu.addGameMessage(killLine("Viper", rifleTemplateId, "Hawk"), team);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace kv::session
{
std::wstring killLine(const std::string& killer, vesk::tyr3::u32 weaponTemplateId, const std::string& victim);
} // namespace kv::session
