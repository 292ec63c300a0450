/*
 * Keeps a language and a loaded lexicon for each locale category and answers text lookups from
 * them. setLanguage updates the entries and then runs reload, which creates, refills or releases
 * lexicons to match. Lookups use the lexicon that is present and otherwise fall back to the key,
 * so a file that did not load still leaves something to show.
 */
#include "foundation/Locale.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

namespace vesk::tyr3
{
namespace
{
const char* const languageNames[] = {"English", "German",   "French", "Italian", "Spanish",
                                     "Swedish", "Japanese", "Korean", "Chinese"};
const char* const categoryNames[] = {"All", "Character", "Numeric", "Time", "Monetary", "Sound"};

// 0x80..0x9F of Windows-1252; the five undefined codes map to themselves.
const char16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool validCategory(i32 c)
{
    return c >= 0 && c < LocaleCategoryCount;
}
} // namespace

std::string getLanguageName(i32 language)
{
    return (language >= 0 && language < LanguageNone) ? languageNames[language] : "";
}

const char* getLocaleCategoryName(i32 category)
{
    return validCategory(category) ? categoryNames[category] : "";
}

char16_t windows1252ToUnicode(u8 c)
{
    // 0x80 becomes 0x20AC, the euro sign; 0xE9 lies outside the table and keeps its value, because
    // Windows-1252 and Unicode agree there.
    return (c >= 0x80 && c <= 0x9F) ? highControls[c - 0x80] : char16_t(c);
}

LocaleManager::LocaleManager(ClassRegistry* registry) : registry(registry) {}

LocaleManager::~LocaleManager()
{
    for (auto& e : entries)
        if (e.lexicon) e.lexicon->release();
}

i32 LocaleManager::getLanguage(i32 category) const
{
    return validCategory(category) ? entries[category].language : LanguageNone;
}

Lexicon* LocaleManager::getLexicon(i32 category) const
{
    return validCategory(category) ? entries[category].lexicon : nullptr;
}

void LocaleManager::setLanguage(i32 category, i32 language)
{
    // LanguageNone passes this check although it has no name: it is the value that makes reload
    // drop a lexicon.
    if (!validCategory(category) || language < 0 || language > LanguageNone)
    {
        KV_LOG_ERROR << "LocaleManager::setLanguage: invalid category " << category << " or language "
                     << language;
        return;
    }
    // Only the stored language is compared, not whether its lexicon loaded.
    if (entries[category].language == language) return;
    if (category == LocaleAll)
        for (auto& e : entries)
            e.language = language;
    else
    {
        entries[category].language = language;
        // The categories may now differ, so no single language stands for all of them. reload then
        // releases the lexicon of LocaleAll, and lookups in that category answer the key.
        entries[LocaleAll].language = LanguageNone;
    }
    reload();
}

void LocaleManager::reload()
{
    ClassRegistry& r = registry ? *registry : classRegistry();
    for (i32 c = 0; c < LocaleCategoryCount; ++c)
    {
        Entry& e = entries[c];
        if (e.language == LanguageNone)
        {
            if (e.lexicon) e.lexicon->release();
            e.lexicon = nullptr;
            continue;
        }
        if (!e.lexicon)
        {
            e.lexicon = interfaceCast<Lexicon>(r.createInstance(Lexicon::ClassId, Lexicon::IID));
            if (!e.lexicon) return; // the remaining categories stay as they are
        }
        // Category 5 reads "LexiconSound.dat" whatever the language; the language name passed to
        // load picks the texts inside the file.
        std::string file = std::string("Lexicon") + categoryNames[c] + ".dat";
        if (!e.lexicon->load(file, languageNames[e.language]))
        {
            // The entry keeps its language but loses the lexicon, so lookups answer keys instead
            // of texts left from an earlier language.
            e.lexicon->release();
            e.lexicon = nullptr;
        }
    }
}

std::string LocaleManager::lookup(i32 category, const std::string& key) const
{
    std::string text;
    Lexicon* lexicon = getLexicon(category);
    if (lexicon && lexicon->getString(key, text)) return text;
    return key;
}

std::wstring LocaleManager::lookupWide(i32 category, const std::string& key) const
{
    std::wstring text;
    Lexicon* lexicon = getLexicon(category);
    if (lexicon && lexicon->getWideString(key, text)) return text;
    // Unlike getString, getWideString does not promise to leave the text alone on failure, so it
    // is emptied before the key is widened into it.
    text.clear();
    for (char ch : key)
        text.push_back(wchar_t(windows1252ToUnicode(u8(ch))));
    return text;
}

std::wstring LocaleManager::lookupShownText(i32 category, const std::string& key)
{
    std::wstring text;
    Lexicon* lexicon = getLexicon(category);
    if (lexicon && lexicon->getWideString(key, text)) return text;
    // insert reports true only for a key not yet in the set. The set is shared by the categories,
    // so a key missing from two of them is logged once; with no lexicon loaded nothing is logged.
    if (lexicon && missingKeysLogged.insert(key).second)
        KV_LOG_ERROR << "The lexicon has no text for \"" << key << "\": the key is shown";
    return lookupWide(category, key);
}

LocaleManager& localeManager()
{
    static LocaleManager manager;
    return manager;
}
} // namespace vesk::tyr3
