// The localisation table: one language of a file, keys found without regard to case, and
// files that are short, inconsistent or lack the language leaving the table empty without
// reading past their end.
#include "LexiconFile.h"

#include "AppTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Locale.h"
#include "io/LexiconTable.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

using namespace uitest;
using vesk::tyr3::io::LocaleStringTable;

namespace
{
// The bytes on the heap at their exact size, so the sanitizer sees any read past the end.
bool loadBytes(LocaleStringTable& table, const std::string& bytes, const std::string& language)
{
    // A std::string keeps a terminator after its last byte and may hold spare capacity, so a read
    // one byte too far could go unseen there. The vector is built from the range and ends where
    // the file ends.
    std::vector<vesk::tyr3::u8> exact(bytes.begin(), bytes.end());
    return table.loadFromBytes(exact.data(), exact.size(), language);
}

// Reads the number of continuation bytes from the lead byte and gathers six bits from each. The
// input must be well-formed UTF-8, as nothing here rejects a stray byte; a sequence cut off at the
// end of the text just stops early.
std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The mask drops the length bits of the lead byte. For the bytes C3 BC, extra is 1 and the
        // mask 0x1F, which leaves 3; the next byte adds 0x3C, and (3 << 6) | 0x3C is 0xFC, the
        // letter ü.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += std::size_t(extra) + 1;
        // Characters above the 16-bit range become a surrogate pair. U+1F6E1 less 0x10000 is
        // 0xF6E1, whose upper part 0x3D gives D83D and whose lower ten bits 0x2E1 give DEE1.
        if (c >= 0x10000)
        {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(char16_t(c));
    }
    return out;
}

// Turns a null result into a visible marker, so that a missing key shows up as a failed
// comparison; building a u16string from a null pointer would be undefined.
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
    // The heading cell is spelled "German", so this load also shows that the language is matched
    // without regard to case.
    ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "german"));
    EXPECT_EQ(table.getLanguage(), "german");
    // Eight rows less the heading row. The repeated "AB" is counted too, although a lookup finds
    // the earlier "ab" in its place.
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
    // The whole log is searched for a part of the text, so neither other messages nor anything
    // after the key matters. The level must be right on that same message.
    for (const auto& m : log.messages())
        logged |= m.text.find("found key:greeting") != std::string::npos && m.level == vesk::tyr3::LogDebug;
    EXPECT_TRUE(logged);

    // Loading again into a filled table replaces its language and texts; the German "HALLO" must
    // not survive.
    ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "English"));
    EXPECT_EQ(lookup(table, "greeting"), u"HELLO");
}

TEST(LexiconTable, BucketsSumLowerCasedBytesUnsigned)
{
    EXPECT_EQ(LocaleStringTable::bucketOf("A"), u32('a'));
    // Six bytes of 196 sum to 1176, which wraps to bucket 152. Five would stay below 1024 and
    // leave the wrap untested, and signed bytes of -60 would sum to -360 and land in another
    // bucket.
    EXPECT_EQ(LocaleStringTable::bucketOf("\xC4\xC4\xC4\xC4\xC4\xC4"), (6u * 0xC4u) % 1024u);
    EXPECT_EQ(LocaleStringTable::bucketOf(""), 0u);
    EXPECT_EQ(LocaleStringTable::bucketOf(nullptr), 0u);
}

namespace
{
// One file that must fail to load; the label tells in a failure message which case it was.
struct BadFile
{
    const char* what;
    std::string bytes;
};

// Builds each case from the good two-language file or from the same writer, so that a case differs
// from a loadable file in the one respect its label names.
std::vector<BadFile> badFiles()
{
    const std::string good = lexiconFile(twoLanguages());
    std::vector<BadFile> cases;
    // The cuts fall at different parts of the layout: nothing at all, inside the row count, after
    // the 8-byte header, and at 40, just after the heading row (8 + 2 + 16 + 14). The trailer is
    // three 4-byte sizes, so 13 bytes less also takes the final byte of the last text, and 1 less
    // breaks the trailer alone.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(8), std::size_t(40), good.size() / 2,
                            good.size() - 13, good.size() - 1})
        cases.push_back({"truncated", good.substr(0, cut)});
    cases.push_back(
        {"oversized trailer", lexiconFile(twoLanguages(), {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})});
    // The sizes are too small for the rows: the seven keys with their terminators need 35 bytes,
    // and the trailer grants 4.
    cases.push_back({"small trailer", lexiconFile(twoLanguages(), {4, 4, 4})});
    cases.push_back({"no such language", lexiconFile({{u"", u"English", u"French"}, {u"k", u"v", u"w"}})});
    std::string huge = good;
    // The header is two little-endian 32-bit numbers, the row count in bytes 0 to 3 and the column
    // count in bytes 4 to 7.
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF'; // rows 0xFFFFFFFF
    cases.push_back({"huge row count", huge});
    std::string wide = good;
    // Byte 7 stays zero, so the count goes from 3 to 0x00FFFFFF, or 16,777,215.
    wide[4] = wide[5] = wide[6] = '\xFF'; // columns near 2^24
    cases.push_back({"huge column count", wide});
    // Without rows the writer also has no columns and no sizes, so this file is a header of two
    // zeros and nothing else.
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
        // A good load comes first, so the checks below prove that a failed load clears what the
        // table held and not merely that a new table is empty.
        ASSERT_TRUE(loadBytes(table, lexiconFile(twoLanguages()), "German"));
        EXPECT_FALSE(loadBytes(table, bad.bytes, "German")) << bad.what;
        EXPECT_EQ(table.size(), 0u) << bad.what;
        EXPECT_EQ(table.getLanguage(), "") << bad.what;
        EXPECT_EQ(table.lookup("greeting"), nullptr) << bad.what;
    }
}

TEST(LexiconTable, CellsBeyondTheirLimitFailTheLoad)
{
    testsupport::LogCapture log;
    // The trailer is computed from the changed rows, so it agrees with the long cell and the
    // cell's length is what fails the load.
    LexiconRows rows = twoLanguages();
    rows[1][2] = std::u16string(9000, u'x'); // 18,002 bytes in memory
    LocaleStringTable table;
    EXPECT_FALSE(loadBytes(table, lexiconFile(rows), "German"));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(log.texts(vesk::tyr3::LogError).empty());
    // The limit is in bytes and includes the terminator: two bytes for each unit, and one unit
    // kept back for the end.
    rows[1][2] = std::u16string(LocaleStringTable::MaxCellBytes / 2 - 1, u'x'); // exactly the limit
    ASSERT_TRUE(loadBytes(table, lexiconFile(rows), "German"));
    EXPECT_EQ(lookup(table, "greeting").size(), LocaleStringTable::MaxCellBytes / 2 - 1);
}

TEST(LexiconTable, ReadsThroughTheFileManager)
{
    apptest::ProgramFolder folder;
    folder.write("Lexicon/LexiconAll.dat", lexiconFile(twoLanguages()));
    testsupport::LogCapture log;
    LocaleStringTable table;
    // The name differs from the file on disk in its separator and in its case, and must still be
    // found.
    EXPECT_TRUE(table.load("Lexicon\\lexiconall.dat", "German"));
    EXPECT_EQ(lookup(table, "greeting"), u"HALLO");
    // A missing file counts as a failed load, so the German texts of the load above are gone
    // afterwards.
    EXPECT_FALSE(table.load("Lexicon/Missing.dat", "German"));
    EXPECT_EQ(table.size(), 0u);
}

// The registry's lexicon, as the locale manager makes it: wide texts whole (a surrogate pair
// is one character), narrow texts in Windows-1252 or not at all.
TEST(TableLexicon, TheRegistryLexiconAnswersWideAndNarrowTexts)
{
    using namespace vesk::tyr3;
    apptest::ProgramFolder folder;
    folder.write("LexiconAll.dat", lexiconFile({{u"", u"English", u"German"},
                                                {u"back", u"Back", u"Zur\u00fcck"},
                                                {u"euro", u"\u20ac 5", u"5 \u20ac"},
                                                {u"omega", u"\u03a9", u"\u03a9"},
                                                {u"tank", u"\U0001F6E1 tank", u"\U0001F6E1 Panzer"}}));
    // The lexicon is created by its class id and used through the interface, so the test depends
    // on the class being registered and not on its concrete type.
    RefPtr<Lexicon> lexicon(
        interfaceCast<Lexicon>(classRegistry().createInstance(Lexicon::ClassId, Lexicon::IID)));
    ASSERT_TRUE(lexicon);
    // The failed load comes first to show that the same object can still load a good file
    // afterwards.
    EXPECT_FALSE(lexicon->load("Missing.dat", "German"));
    ASSERT_TRUE(lexicon->load("LexiconAll.dat", "German"));

    std::wstring wide;
    ASSERT_TRUE(lexicon->getWideString("BACK", wide));
    EXPECT_EQ(wide, L"Zur\u00fcck");
    ASSERT_TRUE(lexicon->getWideString("tank", wide));
    // The file holds this sign as two 16-bit units. Where wchar_t has 32 bits they must be joined
    // into one character for the texts to be equal.
    EXPECT_EQ(wide, L"\U0001F6E1 Panzer");
    EXPECT_FALSE(lexicon->getWideString("missing", wide));
    EXPECT_EQ(wide, L"\U0001F6E1 Panzer") << "a missing key leaves the text as it was";

    struct Case
    {
        const char* key;
        bool found;
        std::string text;
    };
    // The literal for "back" is split because c is a hexadecimal digit and would otherwise be read
    // as part of the escape. Windows-1252 has the euro sign at 0x80 but neither omega nor the tank
    // sign, so those two texts are refused whole instead of being given with a gap.
    for (const Case& c : {Case{"back", true,
                               "Zur\xfc"
                               "ck"},
                          Case{"euro", true, "5 \x80"}, Case{"omega", false, ""}, Case{"tank", false, ""},
                          Case{"missing", false, ""}})
    {
        std::string text;
        EXPECT_EQ(lexicon->getString(c.key, text), c.found) << c.key;
        // The text is compared for found keys alone; what a refused call leaves in it is not fixed
        // by this test.
        if (c.found)
        {
            EXPECT_EQ(text, c.text) << c.key;
        }
    }
}

// The shipped lexicon holds every row of its text table in every language of the table
// (scripts/make-menu-data.py writes one from the other).
TEST(TableLexicon, TheShippedLexiconEqualsItsTextTable)
{
    namespace fs = std::filesystem;
    std::ifstream table(fs::path(KV_DATA_DIR) / "Menu/source/Lexicon.txt");
    ASSERT_TRUE(table) << "no lexicon table";
    std::ifstream file(fs::path(KV_DATA_DIR) / "LexiconAll.dat", std::ios::binary);
    // A file that can't be opened gives an empty string here, and the first load below then fails
    // the test.
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});

    std::vector<std::string> languages;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(table, line);)
    {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        // A line that ends in a tab yields no cell for the empty text after it, so such a row
        // comes out short and fails the count check below.
        for (std::string cell; std::getline(split, cell, '\t');)
            cells.push_back(cell);
        // The first line that is neither empty nor a remark is the heading. Its first cell stands
        // above the keys and is skipped.
        if (languages.empty())
            languages.assign(cells.begin() + 1, cells.end());
        else
            rows.push_back(cells);
    }
    ASSERT_GE(languages.size(), 2u);
    ASSERT_FALSE(rows.empty());
    for (std::size_t l = 0; l < languages.size(); ++l)
    {
        LocaleStringTable loaded;
        ASSERT_TRUE(loadBytes(loaded, bytes, languages[l])) << languages[l];
        // Equal counts rule out extra rows in the shipped file, which the search by the text
        // table's keys could not notice.
        EXPECT_EQ(loaded.size(), rows.size()) << languages[l];
        for (const auto& row : rows)
        {
            // This must stand before the use of row[l + 1], which would reach past the end of a
            // short row.
            ASSERT_EQ(row.size(), languages.size() + 1) << row[0];
            const char16_t* text = loaded.lookup(row[0].c_str());
            ASSERT_NE(text, nullptr) << row[0] << " in " << languages[l];
            EXPECT_EQ(std::u16string(text), utf8ToUtf16(row[l + 1])) << row[0] << " in " << languages[l];
        }
    }
}

// The shipped texts name the teams as the score board does, Red (team 1) and Blue (team 2), in
// every language: the team chat's label, the join line, a capture and the round's end; no text
// names them by another army's name.
TEST(TableLexicon, TheShippedTextsNameTheTeamsRedAndBlue)
{
    namespace fs = std::filesystem;
    std::ifstream file(fs::path(KV_DATA_DIR) / "LexiconAll.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // Lowers the letters A to Z and leaves others as they are, so the ä in the list of army names
    // below matches a small ä alone.
    const auto lower = [](std::u16string text)
    {
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        return text;
    };
    const struct
    {
        const char* key;
        int team;
    } named[] = {{"TEAM_CHAT_AXIS", 1},      {"TEAM_CHAT_ALLIES", 2},    {"AXIS_TEAM", 1},
                 {"ALLIED_TEAM", 2},         {"AXIS_CAPTURED", 1},       {"ALLIES_CAPTURED", 2},
                 {"DEBRIEFING_RED_WINS", 1}, {"DEBRIEFING_BLUE_WINS", 2}};
    for (const char* language : {"English", "German"})
    {
        SCOPED_TRACE(language);
        LocaleStringTable lexicon;
        ASSERT_TRUE(loadBytes(lexicon, bytes, language));
        // The team names are taken from the same language's score board, so the test follows a
        // change of wording there as long as the other texts change with it.
        const char16_t* red = lexicon.lookup("SCOREBOARD_RED");
        const char16_t* blue = lexicon.lookup("SCOREBOARD_BLUE");
        ASSERT_TRUE(red && blue);
        const std::u16string teams[] = {lower(red), lower(blue)};
        for (const auto& n : named)
        {
            const char16_t* text = lexicon.lookup(n.key);
            ASSERT_NE(text, nullptr) << n.key;
            const std::u16string words = lower(text);
            // For team 1 the indices are 0 for its own name and 1 for the other's; for team 2 they
            // are 1 and 0.
            EXPECT_NE(words.find(teams[n.team - 1]), std::u16string::npos) << n.key;
            EXPECT_EQ(words.find(teams[2 - n.team]), std::u16string::npos) << n.key;
        }
        // The lookups here go unchecked because the loop above has already ended the test if a key
        // had no text.
        for (const char16_t* army : {u"axis", u"allies", u"allied", u"achsenmächte", u"alliierte"})
            for (const auto& n : named)
                EXPECT_EQ(lower(lexicon.lookup(n.key)).find(army), std::u16string::npos) << n.key;
    }
}

// The Options page's infantry controls are named for what their keys do as the players' guide
// (docs/playing.md, its keys on foot) says it: every word of a control's English label stands
// in the guide's line for its key.
TEST(TableLexicon, TheInfantryControlsAreNamedAsTheGuideSaysTheirKeysAct)
{
    namespace fs = std::filesystem;
    std::ifstream guide(fs::path(KV_DATA_DIR) / ".." / "docs" / "playing.md");
    ASSERT_TRUE(guide) << "no players' guide";
    const auto lower = [](std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return text;
    };
    // "| Key | What it does |" lines of the guide by their key.
    std::map<std::string, std::string> does;
    for (std::string line; std::getline(guide, line);)
    {
        if (line.rfind("| ", 0) != 0) continue;
        // In a line such as "| Space | Jump |" the bar is found at 7 and the end at 14, which
        // gives the key "Space" and the text "jump". Lines without a second cell leave end at npos
        // and are passed over.
        const std::size_t bar = line.find(" | ", 2);
        const std::size_t end = bar == std::string::npos ? bar : line.find(" |", bar + 3);
        // emplace keeps the first line of a key, so a later table of the guide that repeats the
        // key does not replace it.
        if (end != std::string::npos)
            does.emplace(line.substr(2, bar - 2), lower(line.substr(bar + 3, end - bar - 3)));
    }
    std::ifstream file(fs::path(KV_DATA_DIR) / "LexiconAll.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    LocaleStringTable lexicon;
    ASSERT_TRUE(loadBytes(lexicon, bytes, "English"));
    const struct
    {
        const char* label;
        const char* key;
    } controls[] = {{"CONTROL_ACTION", "Space"},     {"CONTROL_DROP", "G"}, {"CONTROL_RELOAD", "R"},
                    {"CONTROL_CROUCH", "Left Ctrl"}, {"CONTROL_LIE", "Z"},  {"CONTROL_FIRE", "Left button"}};
    for (const auto& control : controls)
    {
        SCOPED_TRACE(control.label);
        ASSERT_EQ(does.count(control.key), 1u) << "the guide has no line for " << control.key;
        const char16_t* text = lexicon.lookup(control.label);
        ASSERT_NE(text, nullptr);
        const std::u16string wide(text);
        // Each 16-bit unit is narrowed to one char, which keeps the text intact for plain ASCII
        // labels such as these are expected to be.
        std::stringstream words(lower(std::string(wide.begin(), wide.end())));
        // The search is for a part of the line, so "crouch" would also be found within
        // "crouching".
        for (std::string word; words >> word;)
            EXPECT_NE(does[control.key].find(word), std::string::npos)
                << "\"" << word << "\" for " << control.key
                << ", which the guide says does: " << does[control.key];
    }
}
