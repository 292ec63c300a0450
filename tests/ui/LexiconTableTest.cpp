// The localisation table: one language of a file, keys found without regard to case, and
// files that are short, inconsistent or lack the language leaving the table empty without
// reading past their end.
#include "LexiconFile.h"

#include "AppTestSupport.h"

#include "io/LexiconTable.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace uitest;
using vesk::tyr3::io::LocaleStringTable;

namespace
{
// The bytes on the heap at their exact size, so the sanitizer sees any read past the end.
bool loadBytes(LocaleStringTable& table, const std::string& bytes, const std::string& language)
{
    std::vector<vesk::tyr3::u8> exact(bytes.begin(), bytes.end());
    return table.loadFromBytes(exact.data(), exact.size(), language);
}

std::u16string lookup(const LocaleStringTable& table, const char* key)
{
    const char16_t* text = table.lookup(key);
    return text ? text : u"<none>";
}
} // namespace

TEST(LexiconTable, LoadsTheChosenLanguageAndFindsKeysWithoutCase)
{
    LocaleStringTable table;
    testsupport::LogCapture log;
    ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "german"));
    EXPECT_EQ(table.getLanguage(), "german");
    EXPECT_EQ(table.size(), 7u);
    EXPECT_EQ(lookup(table, "greeting"), u"HALLO");
    EXPECT_EQ(lookup(table, "QUIT"), u"Spiel beenden");
    EXPECT_EQ(lookup(table, "missing"), u"<none>");
    // "ab" and "ba" share a bucket; "AB" repeats "ab" and loses to it.
    EXPECT_EQ(LocaleStringTable::bucketOf("ab"), LocaleStringTable::bucketOf("ba"));
    EXPECT_EQ(lookup(table, "BA"), u"erstes ba");
    EXPECT_EQ(lookup(table, "Ab"), u"erstes ab");
    EXPECT_EQ(lookup(table, nullptr), u"<none>");
    // Each key is logged at debug level.
    bool logged = false;
    for (const auto& m : log.messages())
        logged |= m.text.find("found key:greeting") != std::string::npos && m.level == vesk::tyr3::LogDebug;
    EXPECT_TRUE(logged);

    ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "English"));
    EXPECT_EQ(lookup(table, "greeting"), u"HELLO");
}

TEST(LexiconTable, BucketsSumLowerCasedBytesUnsigned)
{
    EXPECT_EQ(LocaleStringTable::bucketOf("A"), u32('a'));
    EXPECT_EQ(LocaleStringTable::bucketOf("\xC4\xC4\xC4\xC4\xC4\xC4"), (6u * 0xC4u) % 1024u);
    EXPECT_EQ(LocaleStringTable::bucketOf(""), 0u);
    EXPECT_EQ(LocaleStringTable::bucketOf(nullptr), 0u);
}

namespace
{
struct BadFile
{
    const char* what;
    std::string bytes;
};

std::vector<BadFile> badFiles()
{
    const std::string good = lexiconFile(twoLanguages());
    std::vector<BadFile> cases;
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(8), std::size_t(40), good.size() / 2,
                            good.size() - 13, good.size() - 1})
        cases.push_back({"truncated", good.substr(0, cut)});
    cases.push_back(
        {"oversized trailer", lexiconFile(twoLanguages(), {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})});
    cases.push_back({"small trailer", lexiconFile(twoLanguages(), {4, 4, 4})});
    cases.push_back({"no such language", lexiconFile({{u"", u"English", u"French"}, {u"k", u"v", u"w"}})});
    std::string huge = good;
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF'; // rows 0xFFFFFFFF
    cases.push_back({"huge row count", huge});
    std::string wide = good;
    wide[4] = wide[5] = wide[6] = '\xFF'; // columns near 2^24
    cases.push_back({"huge column count", wide});
    cases.push_back({"no rows", lexiconFile({})});
    return cases;
}
} // namespace

TEST(LexiconTable, BadFilesLeaveTheTableEmpty)
{
    testsupport::LogCapture log;
    for (const BadFile& bad : badFiles())
    {
        LocaleStringTable table;
        ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "German"));
        EXPECT_FALSE(loadBytes(table, bad.bytes, "German")) << bad.what;
        EXPECT_EQ(table.size(), 0u) << bad.what;
        EXPECT_EQ(table.getLanguage(), "") << bad.what;
        EXPECT_EQ(table.lookup("greeting"), nullptr) << bad.what;
    }
}

TEST(LexiconTable, CellsBeyondTheirLimitAreCut)
{
    testsupport::LogCapture log;
    LexiconRows rows = twoLanguages();
    rows[1][2] = std::u16string(9000, u'x'); // 18,002 bytes in memory
    LocaleStringTable table;
    ASSERT_TRUE(loadBytes(table, lexiconFile(rows), "German"));
    EXPECT_EQ(lookup(table, "greeting").size(), LocaleStringTable::MaxCellBytes / 2 - 1);
    EXPECT_EQ(lookup(table, "quit"), u"Spiel beenden");
    EXPECT_FALSE(log.texts(vesk::tyr3::LogWarning).empty());
}

TEST(LexiconTable, ReadsThroughTheFileManager)
{
    apptest::ProgramFolder folder;
    folder.write("Lexicon/LexiconAll.dat", lexiconFile(twoLanguages()));
    testsupport::LogCapture log;
    LocaleStringTable table;
    EXPECT_TRUE(table.load("Lexicon\\lexiconall.dat", "German"));
    EXPECT_EQ(lookup(table, "greeting"), u"HALLO");
    EXPECT_FALSE(table.load("Lexicon/Missing.dat", "German"));
    EXPECT_EQ(table.size(), 0u);
}
