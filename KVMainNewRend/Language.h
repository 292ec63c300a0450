// The installed language: read from the machine-wide registry value
// HKEY_LOCAL_MACHINE\SOFTWARE\VI VADOZ\Korvath 2031\LANGUAGE ("English" when missing) and
// turned into the locale's language code by exact name.
//
//   localeManager().setLanguage(LocaleAll, getInstalledLanguageCode());
#pragma once

#include <string>

namespace platform::win32
{
class Registry;
}

namespace kv
{
// The code of a language name: exact, case-sensitive; unknown names (and "Swedish") give 0.
int languageCodeForName(const std::string& name);
int getInstalledLanguageCode();
// The same from a given registry.
int getInstalledLanguageCode(platform::win32::Registry& registry);
std::string getInstalledLanguageName();
} // namespace kv
