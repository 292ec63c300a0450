// The registry's lexicon over generated files: lookups without regard to case, the first of
// equal keys, reloads that replace or empty the table, narrow texts in the language's code
// page cut at 1023 bytes, the character set, and damaged files that leave an empty table
// and a log line.
#include "IoTestSupport.h"

#include "ui/LexiconFile.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Locale.h"
#include "io/FileManager.h"
#include "io/TableLexicon.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace iotest;
using uitest::LexiconRows;
using uitest::lexiconFile;

namespace
{
// The first row names the languages and the first column holds the keys. MENU_QUIT stands twice in
// different case, with different texts, so a lookup shows which of the two rows wins.
LexiconRows menuRows()
{
    return {{u"", u"English", u"German"},
            {u"MENU_QUIT", u"Quit", u"Beenden"},
            {u"menu_back", u"Back", u"Zur\u00fcck"},
            {u"Menu_Quit", u"second quit", u"zweites Beenden"},
            {u"euro", u"\u20ac 5", u"5 \u20ac"},
            {u"omega", u"\u03a9", u"\u03a9"}};
}

class TableLexiconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        installDiskFileManager(tmp.path());
        // The lexicon is created by its class id, so the modules must be registered before. A null
        // pointer ends the case here, before a lookup can use it.
        lexicon.reset(interfaceCast<Lexicon>(classRegistry().createInstance(Lexicon::ClassId, Lexicon::IID)));
        ASSERT_TRUE(lexicon);
    }
    void TearDown() override { setFileManager(nullptr); }

    void write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes the file at the end of the statement, so a load that follows
        // sees all of it. Binary mode keeps the generated bytes as they are.
        std::ofstream(tmp.path() + "/" + name, std::ios::binary) << bytes;
    }
    std::wstring wide(const std::string& key)
    {
        // A lookup that finds nothing leaves the text alone, so this marker comes back for a
        // missing key.
        std::wstring text = L"<none>";
        lexicon->getWideString(key, text);
        return text;
    }

    // Declared before the lexicon, so the directory is removed only after the lexicon is
    // destroyed.
    TempDir tmp;
    RefPtr<Lexicon> lexicon;
};
} // namespace

TEST_F(TableLexiconTest, ATwoLanguageFileAnswersLookups)
{
    write("LexiconMenu.dat", lexiconFile(menuRows()));
    // The language name is matched without regard to case as well: the column is headed "German".
    ASSERT_TRUE(lexicon->load("LexiconMenu.dat", "german"));
    struct Case
    {
        const char* key;
        const wchar_t* text;
    };
    // "Menu_Quit" is spelled exactly like the later row, yet it answers "Beenden" from the earlier
    // one: the first row wins even over an exact match in case.
    for (const Case& c : {Case{"menu_quit", L"Beenden"}, Case{"MENU_BACK", L"Zur\u00fcck"},
                          Case{"Menu_Quit", L"Beenden"}, Case{"missing", L"<none>"}})
        EXPECT_EQ(wide(c.key), c.text) << c.key;

    // The locale manager answers the key itself for a missing one.
    write("LexiconAll.dat", lexiconFile(menuRows()));
    LocaleManager manager;
    manager.setLanguage(LocaleAll, LanguageEnglish);
    EXPECT_EQ(manager.lookup(LocaleAll, "menu_back"), "Back");
    EXPECT_EQ(manager.lookup(LocaleAll, "NO_SUCH_KEY"), "NO_SUCH_KEY");
}

TEST_F(TableLexiconTest, ASecondLoadReplacesOrEmptiesTheTable)
{
    LexiconRows other = {{u"", u"English", u"French"}, {u"only_here", u"Here", u"Ici"}};
    write("LexiconMenu.dat", lexiconFile(menuRows()));
    write("Other.dat", lexiconFile(other));
    testsupport::LogCapture log;
    ASSERT_TRUE(lexicon->load("LexiconMenu.dat", "English"));
    ASSERT_EQ(wide("menu_quit"), L"Quit");
    ASSERT_TRUE(lexicon->load("Other.dat", "French"));
    EXPECT_EQ(wide("menu_quit"), L"<none>");
    EXPECT_EQ(wide("only_here"), L"Ici");
    EXPECT_FALSE(lexicon->load("Other.dat", "German")) << "no German column";
    // The failed load does not keep the French table that was there before; it leaves none.
    EXPECT_EQ(wide("only_here"), L"<none>");
    std::wstring set;
    lexicon->getCharacterSet(set);
    // An empty table still has a character set: the closing zero unit alone.
    EXPECT_EQ(set, std::wstring(1, L'\0'));
}

TEST_F(TableLexiconTest, NarrowTextsUseTheLanguagesCodePageAndAreCut)
{
    // The rows are chosen for the code pages: the euro sign is the byte 0x80 in German, while
    // omega has no byte there. The long cells go past 1023 bytes in both languages, 1500 with one
    // byte per letter and 1200 with two.
    LexiconRows rows = {{u"", u"German", u"Japanese"},
                        {u"back", u"Zur\u00fcck", u"\u623b\u308b"},
                        {u"euro", u"5 \u20ac", u"5 \u20ac"},
                        {u"omega", u"\u03a9", u"\u03a9"},
                        {u"long", std::u16string(1500, u'a'), std::u16string(600, u'\u3042')}};
    write("LexiconMenu.dat", lexiconFile(rows));
    struct Case
    {
        const char* language;
        const char* key;
        bool found;
        std::string text;
    };
    const std::string hiragana = "\x82\xa0"; // CP932
    std::string japaneseLong;
    for (int i = 0; i < 511; ++i) japaneseLong += hiragana; // 1022 bytes: the next would pass 1023
    // The literal "Zur\xfc" "ck" is split because a hex escape takes in every hex digit that
    // follows, and c is one. A text that the code page cannot hold counts as not found, just like
    // a missing key.
    for (const Case& c : {Case{"German", "back", true, "Zur\xfc" "ck"}, Case{"German", "euro", true, "5 \x80"},
                          Case{"German", "omega", false, ""}, Case{"German", "long", true, std::string(1023, 'a')},
                          Case{"Japanese", "back", true, "\x96\xdf\x82\xe9"},
                          Case{"Japanese", "long", true, japaneseLong}, Case{"German", "missing", false, ""}})
    {
        // The code page follows from the language given to load, so the file is loaded again for
        // each case.
        ASSERT_TRUE(lexicon->load("LexiconMenu.dat", c.language));
        std::string text = "unchanged";
        EXPECT_EQ(lexicon->getString(c.key, text), c.found) << c.language << " " << c.key;
        EXPECT_EQ(text, c.found ? c.text : "unchanged") << c.language << " " << c.key;
    }
}

TEST_F(TableLexiconTest, TheCharacterSetListsEveryUnitOnce)
{
    write("LexiconMenu.dat", lexiconFile({{u"", u"English"}, {u"a", u"cab"}, {u"b", u"\u20acba"}}));
    ASSERT_TRUE(lexicon->load("LexiconMenu.dat", "English"));
    std::wstring set;
    lexicon->getCharacterSet(set);
    // The units come in ascending order with a zero at the end. The a, b and c that both texts
    // share appear once, and letters found only in the heading "English" are left out.
    EXPECT_EQ(set, (std::wstring{L'a', L'b', L'c', L'\u20ac', L'\0'}));
}

// Damaged files: each fails the load with a log line and leaves the table empty.
TEST_F(TableLexiconTest, DamagedFilesLeaveAnEmptyTable)
{
    using uitest::putU32;
    const std::string good = lexiconFile(menuRows());
    // Returns a copy of the good file with four bytes overwritten, so the file keeps its length
    // and only one field is wrong. The row count stands at offset 0 and the column count at offset
    // 4.
    auto withU32 = [&](std::size_t at, vesk::tyr3::u32 v)
    {
        std::string bytes = good;
        std::string field;
        putU32(field, v);
        bytes.replace(at, 4, field);
        return bytes;
    };
    // The file ends with one four-byte size for each of its three columns. The German column is
    // the third, so its size stands at trailer + 8; 20 is too small there, since "zweites Beenden"
    // alone takes 30 bytes.
    const std::size_t trailer = good.size() - 12;
    LexiconRows longCell = menuRows();
    // 8200 units of two bytes make 16400 bytes, just above the limit of 16384.
    longCell[2][2] = std::u16string(8200, u'x');
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"zero rows", withU32(0, 0), "do not fit"},
        {"negative rows", withU32(0, 0xFFFFFFFF), "do not fit"},
        {"negative columns", withU32(4, 0x80000000), "do not fit"},
        {"size table beyond the file", withU32(4, 1000), "do not fit"},
        {"column sizes smaller than the cells", lexiconFile(menuRows(), {10, 20, 20}), "Lexicon memory failure"},
        {"text column size smaller than the cells", withU32(trailer + 8, 20), "Lexicon memory failure"},
        {"negative column size", withU32(trailer + 8, 0xFFFFFFF0), "exceed the file"},
        {"oversized column size", withU32(trailer, 1u << 30), "exceed the file"},
        {"cell over 16 KiB", lexiconFile(longCell), "more than 16384 bytes"},
        {"cut short", good.substr(0, good.size() / 2), "Lexicon"},
    };
    for (const Case& c : cases)
    {
        write("LexiconMenu.dat", good);
        // A good table is loaded first, so the missing key afterwards shows that the failed load
        // emptied it, not that it was empty from the start.
        ASSERT_TRUE(lexicon->load("LexiconMenu.dat", "German"));
        write("LexiconMenu.dat", c.bytes);
        testsupport::LogCapture log;
        EXPECT_FALSE(lexicon->load("LexiconMenu.dat", "German")) << c.what;
        EXPECT_EQ(wide("menu_quit"), L"<none>") << c.what;
        bool logged = false;
        // One matching error line is enough: the check looks for a part of the text and allows
        // further lines.
        for (const std::string& line : log.texts(vesk::tyr3::LogError))
            logged = logged || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.what;
    }
}
