// Localised texts: six locale categories, each with a lexicon loaded for one language
// from "Lexicon<Category>.dat". Lookups answer the localised text, or the key itself.
// Lexicon objects come from the class registry (class 850003, interface 850002; the tool
// classes implement them).
//
//   localeManager().setLanguage(LocaleAll, LanguageGerman);
//   std::string text = localeManager().lookup(LocaleAll, "menu.quit");
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"

#include <set>
#include <string>

namespace vesk::tyr3
{
class ClassRegistry;

// A table of localised texts for one language.
class Lexicon : public IBase
{
public:
    static constexpr u32 IID = 850002;
    static constexpr u32 ClassId = 850003; // "vesk.tyr3.tool.Lexicon.Excel"

    // Reads the file's texts for the language; true when it holds texts for it.
    virtual bool load(const std::string& fileName, const std::string& languageName) = 0;
    // The text of the key in the language's 8-bit code page, true when present and
    // convertible; the text is left as it was otherwise.
    virtual bool getString(const std::string& key, std::string& text) = 0;
    // The text of the key, true when present.
    virtual bool getWideString(const std::string& key, std::wstring& text) = 0;
    // Every distinct UTF-16 unit of the texts in ascending order, then one 0 unit.
    virtual void getCharacterSet(std::wstring& characters) = 0;
};

enum LocaleCategory : i32
{
    LocaleAll = 0,
    LocaleCharacter = 1,
    LocaleNumeric = 2,
    LocaleTime = 3,
    LocaleMonetary = 4,
    LocaleSound = 5,
};
constexpr i32 LocaleCategoryCount = 6;

enum Language : i32
{
    LanguageEnglish = 0,
    LanguageGerman = 1,
    LanguageFrench = 2,
    LanguageItalian = 3,
    LanguageSpanish = 4,
    LanguageSwedish = 5,
    LanguageJapanese = 6,
    LanguageKorean = 7,
    LanguageChinese = 8,
    LanguageNone = 9,
};

// The language's name ("English" ... "Chinese"); "" outside 0..8.
std::string getLanguageName(i32 language);
// "All", "Character", "Numeric", "Time", "Monetary", "Sound"; "" outside 0..5.
const char* getLocaleCategoryName(i32 category);
// The Windows-1252 code of an 8-bit character (undefined codes map to themselves).
char16_t windows1252ToUnicode(u8 c);

class LocaleManager
{
public:
    // Lexicons come from the given registry, or classRegistry() when null.
    explicit LocaleManager(ClassRegistry* registry = nullptr);
    ~LocaleManager();
    LocaleManager(const LocaleManager&) = delete;
    LocaleManager& operator=(const LocaleManager&) = delete;

    // Category 0 sets all six; another category sets itself and clears category 0.
    // Reloads every category's lexicon unless nothing changed. Out-of-range values are
    // refused with a log line.
    void setLanguage(i32 category, i32 language);
    std::string lookup(i32 category, const std::string& key) const;
    std::wstring lookupWide(i32 category, const std::string& key) const;
    // As lookupWide, for a text a player reads: a key the loaded lexicon lacks is a fault of
    // the data, logged once a key.
    std::wstring lookupShownText(i32 category, const std::string& key);

    i32 getLanguage(i32 category) const;
    Lexicon* getLexicon(i32 category) const;

private:
    void reload();

    struct Entry
    {
        Lexicon* lexicon = nullptr;
        i32 language = LanguageNone;
    };
    ClassRegistry* registry;
    Entry entries[LocaleCategoryCount];
    std::set<std::string> missingKeysLogged;
};

// The program's locale manager; releases its lexicons at exit.
LocaleManager& localeManager();
} // namespace vesk::tyr3
