/*
 * Checks how LocaleManager keeps a lexicon for each text category and looks texts up in it. The
 * manager gets its lexicons from a ClassRegistry, where the fixture registers a fake class that
 * records its loads, counts its live objects and can refuse creation. Most tests set a language,
 * then inspect the recorded loads and look up "hello", the one key the fake knows. A lookup that
 * finds nothing answers with the key itself.
 */
#include "foundation/Locale.h"
#include "foundation/ClassRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace vesk::tyr3;

namespace
{
struct LoadCall
{
    std::string file, language;
};
// Loads of all fake lexicons in call order, including those that fail. Tests clear it to see only
// what the next call causes.
std::vector<LoadCall> loads;
int lexiconsAlive = 0;
int creationsLeft = 1000; // creations the fake class allows

// Holds texts for English and German; French files "cannot be read".
class FakeLexicon : public RefCounted<Lexicon>
{
public:
    FakeLexicon() { ++lexiconsAlive; }
    ~FakeLexicon() override { --lexiconsAlive; }
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == Lexicon::IID) ? this : nullptr;
    }
    bool load(const std::string& file, const std::string& language) override
    {
        // Recorded before the result is decided, so a French load fails but still appears in the
        // list.
        loads.push_back({file, language});
        this->language = language;
        return language == "English" || language == "German";
    }
    bool getString(const std::string& key, std::string& text) override
    {
        if (key != "hello") return false;
        text = language == "German" ? "Hallo" : "Hello";
        return true;
    }
    bool getWideString(const std::string& key, std::wstring& text) override
    {
        std::string narrow;
        if (!getString(key, narrow)) return false;
        // Widens each char on its own, which is enough for the plain ASCII texts above.
        text.assign(narrow.begin(), narrow.end());
        return true;
    }
    // Gives a string of length 1 that holds a null character, not an empty string.
    void getCharacterSet(std::wstring& characters) override { characters.assign(1, L'\0'); }
    std::string language;
};

IBase* createFake(u32 iid, IBase* outer)
{
    // Counts down on each call: with creationsLeft at 2, two objects are created and later calls
    // give null, while the class stays registered.
    if (creationsLeft-- <= 0) return nullptr;
    return createClass<FakeLexicon>(iid, outer);
}

ModuleClassList& lexiconClasses()
{
    static ModuleClassList list{{{Lexicon::ClassId, "vesk.tyr3.tool.Lexicon.Excel", &createFake}}, {}};
    return list;
}

class LocaleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loads.clear();
        creationsLeft = 1000;
        registry = new ClassRegistry;
        module = new StandardClassModule(lexiconClasses());
        registry->registerModule(module);
        // Created last, so that the lexicon class is already registered when the manager first
        // asks for it.
        manager = std::make_unique<LocaleManager>(registry);
    }
    void TearDown() override
    {
        // The manager goes first, while its registry still exists. It holds the lexicons, so none
        // may be alive right after.
        manager.reset();
        EXPECT_EQ(lexiconsAlive, 0);
        registry->release();
        // The test's own reference from new, held next to the one the registry took.
        module->release();
    }
    ClassRegistry* registry = nullptr;
    StandardClassModule* module = nullptr;
    std::unique_ptr<LocaleManager> manager;
};
} // namespace

TEST(Locale, Names)
{
    // Languages 0 to 8 have names; an index on either side of that range gives an empty one.
    EXPECT_EQ(getLanguageName(0), "English");
    EXPECT_EQ(getLanguageName(8), "Chinese");
    EXPECT_EQ(getLanguageName(9), "");
    EXPECT_EQ(getLanguageName(-1), "");
    EXPECT_STREQ(getLocaleCategoryName(5), "Sound");
}

TEST(Locale, Windows1252Table)
{
    // Windows-1252 differs from Latin-1 only between 0x80 and 0x9F. Five codes in that range have
    // no character, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, and map to themselves. From 0xA0 upwards code
    // and code point are equal again.
    EXPECT_EQ(windows1252ToUnicode(0x41), u'A');
    EXPECT_EQ(windows1252ToUnicode(0x80), 0x20AC);
    EXPECT_EQ(windows1252ToUnicode(0x81), 0x0081);
    EXPECT_EQ(windows1252ToUnicode(0x8D), 0x008D);
    EXPECT_EQ(windows1252ToUnicode(0x8F), 0x008F);
    EXPECT_EQ(windows1252ToUnicode(0x90), 0x0090);
    EXPECT_EQ(windows1252ToUnicode(0x9D), 0x009D);
    EXPECT_EQ(windows1252ToUnicode(0x9F), 0x0178);
    EXPECT_EQ(windows1252ToUnicode(0xE9), 0x00E9);
    EXPECT_EQ(windows1252ToUnicode(0xFF), 0x00FF);
}

TEST_F(LocaleFixture, WithoutALanguageEveryLookupAnswersTheKey)
{
    EXPECT_EQ(manager->lookup(LocaleAll, "hello"), "hello");
    // The wide form converts the key from Windows-1252, so 0x80 becomes U+20AC. The literal is
    // split because a hex escape takes in all hex digits that follow, and the "b" would count as
    // one.
    EXPECT_EQ(manager->lookupWide(LocaleSound, "a\x80"
                                               "b\x81"),
              std::wstring(L"a\u20AC"
                           L"b\u0081"));
    EXPECT_TRUE(loads.empty());
}

TEST_F(LocaleFixture, AllLoadsEveryCategory)
{
    manager->setLanguage(LocaleAll, LanguageEnglish);
    // One file per category, in category order from 0 to 5, with the category's name between
    // "Lexicon" and ".dat".
    ASSERT_EQ(loads.size(), 6u);
    EXPECT_EQ(loads[0].file, "LexiconAll.dat");
    EXPECT_EQ(loads[1].file, "LexiconCharacter.dat");
    EXPECT_EQ(loads[5].file, "LexiconSound.dat");
    EXPECT_EQ(loads[0].language, "English");
    EXPECT_EQ(manager->lookup(LocaleAll, "hello"), "Hello");
    EXPECT_EQ(manager->lookupWide(LocaleTime, "hello"), L"Hello");
    EXPECT_EQ(manager->lookup(LocaleAll, "missing"), "missing");

    loads.clear();
    manager->setLanguage(LocaleAll, LanguageEnglish); // the same language: no reload
    EXPECT_TRUE(loads.empty());
}

TEST_F(LocaleFixture, OneCategoryClearsAllAndReloadsTheRest)
{
    manager->setLanguage(LocaleAll, LanguageEnglish);
    Lexicon* numeric = manager->getLexicon(LocaleNumeric);
    loads.clear();
    manager->setLanguage(LocaleCharacter, LanguageGerman);
    // The categories no longer share one language, so "All" has none and loses its lexicon.
    EXPECT_EQ(manager->getLanguage(LocaleAll), LanguageNone);
    EXPECT_EQ(manager->getLexicon(LocaleAll), nullptr);
    ASSERT_EQ(loads.size(), 5u); // categories 1..5, each loaded again
    EXPECT_EQ(loads[0].file, "LexiconCharacter.dat");
    EXPECT_EQ(loads[0].language, "German");
    // The categories that were not named keep the language they had.
    EXPECT_EQ(loads[1].language, "English");
    EXPECT_EQ(manager->getLexicon(LocaleNumeric), numeric); // the same object, loaded again
    EXPECT_EQ(manager->lookup(LocaleCharacter, "hello"), "Hallo");
    EXPECT_EQ(manager->lookup(LocaleNumeric, "hello"), "Hello");
    EXPECT_EQ(manager->lookup(LocaleAll, "hello"), "hello"); // no fallback to "All"
}

TEST_F(LocaleFixture, UnreadableFileLeavesTheCategoryWithoutLexicon)
{
    manager->setLanguage(LocaleAll, LanguageFrench);
    // An unreadable file does not stop the run: the other categories are still tried.
    EXPECT_EQ(loads.size(), 6u);
    for (i32 c = 0; c < LocaleCategoryCount; ++c)
        EXPECT_EQ(manager->getLexicon(c), nullptr);
    EXPECT_EQ(manager->lookup(LocaleAll, "hello"), "hello");
    // A lexicon whose load failed is released, not kept empty.
    EXPECT_EQ(lexiconsAlive, 0);
}

TEST_F(LocaleFixture, FailedCreationStopsTheReload)
{
    // Enough for "All" and "Character". The creation for the numeric category gives null, and no
    // further file is loaded.
    creationsLeft = 2;
    manager->setLanguage(LocaleAll, LanguageEnglish);
    EXPECT_NE(manager->getLexicon(LocaleAll), nullptr);
    EXPECT_NE(manager->getLexicon(LocaleCharacter), nullptr);
    EXPECT_EQ(manager->getLexicon(LocaleNumeric), nullptr);
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(LocaleFixture, NoneReleasesTheLexicons)
{
    manager->setLanguage(LocaleAll, LanguageGerman);
    EXPECT_EQ(lexiconsAlive, 6);
    manager->setLanguage(LocaleAll, LanguageNone);
    EXPECT_EQ(lexiconsAlive, 0);
    EXPECT_EQ(manager->lookup(LocaleAll, "hello"), "hello");
}

TEST_F(LocaleFixture, OutOfRangeIsRefused)
{
    // Categories run from 0 to 5. A bad category or a bad language is enough to refuse the call,
    // and nothing is loaded.
    manager->setLanguage(6, LanguageEnglish);
    manager->setLanguage(LocaleAll, 10);
    manager->setLanguage(-1, 0);
    EXPECT_TRUE(loads.empty());
    // Looking up in a category that does not exist is treated like a missing text.
    EXPECT_EQ(manager->lookup(17, "key"), "key");
    EXPECT_EQ(manager->lookupWide(-3, "key"), L"key");
}
