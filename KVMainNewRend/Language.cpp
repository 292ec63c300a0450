/*
 * Turns the language name stored in the registry into a numeric code, and gives the sound scripts
 * a language folder name. The name is matched against a fixed table, and the locale turns the code
 * back into a name where one is needed, so unrecognised registry text has already become code 0 by
 * then. Nothing is cached, so each lookup reads the registry again.
 */
#include "KVMainNewRend/Language.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/SoundService.h"

#include "foundation/Locale.h"
#include "platform/win32/Registry.h"

namespace kv
{
namespace pw = platform::win32;

int languageCodeForName(const std::string& name)
{
    static const std::pair<const char*, int> table[] = {{"English", 0}, {"French", 2},  {"Italian", 3},
                                                        {"German", 1},  {"Spanish", 4}, {"Japanese", 6},
                                                        {"Korean", 7},  {"Chinese", 8}};
    for (const auto& [text, code] : table)
        if (name == text) return code;
    return 0;
}

int getInstalledLanguageCode()
{
    return getInstalledLanguageCode(pw::Registry::user());
}

int getInstalledLanguageCode(pw::Registry& registry)
{
    // Stays in force when the key cannot be opened or the value cannot be read, so both failures
    // end as code 0.
    std::string name = "English";
    pw::RegistryKey key;
    if (registry.openKey(pw::RegistryKey::localMachine(), "SOFTWARE\\VI VADOZ\\Korvath 2031", key) ==
        pw::RegistryResult::Success)
    {
        std::string value;
        if (registry.queryString(key, "LANGUAGE", value) == pw::RegistryResult::Success)
            name = value.substr(0, 39); // the installer's 40-byte buffer
    }
    return languageCodeForName(name);
}

std::string getInstalledLanguageName()
{
    return vesk::tyr3::getLanguageName(getInstalledLanguageCode());
}

void Setup::addLanguageRunTimeDirectory(const std::string& folder)
{
    std::string value = folder;
    if (menu && menu->isLocalizedDialog())
    {
        // The menu host's language folder.
        const std::string installed = getInstalledLanguageName();
        // An installed "French" therefore selects "UsEnglish", although it has a code of its own.
        value = installed == "Japanese" || installed == "German" ? installed : "UsEnglish";
    }
    soundSystem().setSoundScriptVariable("Language", value);
}
} // namespace kv
