/*
 * Builds the text of a kill message from two player names and a weapon template id, which is
 * resolved to a template name and then to its localized text.
 */
#include "session/KillLine.h"

#include "foundation/Locale.h"
#include "foundation/StringHelpers.h"
#include "world/ObjectTemplateManager.h"

namespace kv::session
{
std::wstring killLine(const std::string& killer, vesk::tyr3::u32 weaponTemplateId, const std::string& victim)
{
    using namespace vesk::tyr3;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* weapon = templates ? templates->getTemplateById(weaponTemplateId) : nullptr;
    // The default key also serves when no template manager exists yet.
    const std::string key = weapon ? weapon->getName() : std::string("DEFAULT_KILL_TEXT");
    return toWideString(killer) + L" [" + localeManager().lookupShownText(LocaleAll, key) + L"] " +
           toWideString(victim);
}
} // namespace kv::session
