/*
 * Pins the exact results of the text, path and byte-order helpers, largely through tables of input
 * and expected output. Case folding touches ASCII letters alone, and hashing, comparison and the
 * ordered containers are checked against that rule. Path helpers accept both slash directions, but
 * they differ in whether they rewrite the separators or leave them as found, so the expected
 * strings spell out each one.
 */
#include "foundation/StringHelpers.h"

#include "foundation/ByteOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using namespace vesk::tyr3;

TEST(HashStringNoCase, KnownValuesAndCaseInsensitivity)
{
    EXPECT_EQ(hashStringNoCase(""), 0u);
    EXPECT_EQ(hashStringNoCase("abc"), 5188u);
    EXPECT_EQ(hashStringNoCase("ABC"), 5188u);
    EXPECT_EQ(hashStringNoCase("aBc"), 5188u);
    EXPECT_EQ(hashStringNoCase("abc") % 3011, 2177u);
    EXPECT_EQ(hashStringNoCase("Vesk.Tyr3.IO"), hashStringNoCase("vesk.tyr3.io"));
    // Characters above 127 are not folded and are taken as signed.
    EXPECT_NE(hashStringNoCase("\xe4"), hashStringNoCase("\xc4"));
}

TEST(CompareNoCase, Comparisons)
{
    EXPECT_EQ(compareNoCase("Hello", "hELLO"), 0);
    EXPECT_LT(compareNoCase("apple", "Banana"), 0);
    EXPECT_GT(compareNoCase("b", "A"), 0);
    EXPECT_TRUE(equalsNoCase("Archives", "ARCHIVES"));
    EXPECT_FALSE(equalsNoCase("Archive", "Archives"));
    // Seven characters cover Levels/ and match; the eighth compares x with y. A count of 0
    // compares nothing, so different strings are equal.
    EXPECT_TRUE(equalsNoCaseN("Levels/x", "LEVELS/y", 7));
    EXPECT_FALSE(equalsNoCaseN("Levels/x", "LEVELS/y", 8));
    EXPECT_TRUE(equalsNoCaseN("abc", "xyz", 0));
    EXPECT_EQ(compareNoCaseN("abcX", "ABCy", 3), 0);
}

TEST(CompareNoCase, OrdersByLowerCaseBytesThenLength)
{
    // '_' (0x5F) lies between the upper-case (0x41..) and lower-case (0x61..) letters: the
    // ordering compares lower-cased letters, so "_x" sorts before "A" as before "a".
    EXPECT_LT(compareNoCase("_x", "A"), 0);
    EXPECT_LT(compareNoCase("_x", "a"), 0);
    EXPECT_LT(compareNoCase("ab", "ABC"), 0);
    EXPECT_GT(compareNoCase("abd", "ABC"), 0);
    // Bytes above 127 compare unsigned and are not folded.
    EXPECT_GT(compareNoCase("\xe4", "z"), 0);
    EXPECT_NE(compareNoCase("\xe4", "\xc4"), 0);
    // An embedded zero byte still counts.
    EXPECT_LT(compareNoCase(std::string("a"), std::string("a\0", 2)), 0);

    // Names that differ only in case are one key: ALPHA is dropped because alpha was inserted
    // first, and five names become four entries.
    std::set<std::string, NoCaseLess> names{"Zeta", "alpha", "_hidden", "Beta", "ALPHA"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"_hidden", "alpha", "Beta", "Zeta"}));
    std::map<std::string, int, NoCaseLess> table{{"Levels", 1}};
    EXPECT_EQ(table.count("LEVELS"), 1u);
    EXPECT_EQ(toLowerAscii('Q'), 'q');
    // The characters next to A and Z in ASCII must stay as they are; a range one too wide would
    // turn [ into {.
    EXPECT_EQ(toLowerAscii('@'), '@');
    EXPECT_EQ(toLowerAscii('['), '[');
}

// A .. removes the segment before it and stays only when none is left to remove, so a/../../b
// loses a and becomes ../b. A trailing slash survives after a remaining segment, a leading or
// doubled one doesn't, and backslashes become forward slashes.
TEST(NormalisePath, OneSpellingPerPath)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"a/b/../c", "a/c"}, Case{"b/../c", "c"}, Case{"/x//y", "x/y"}, Case{"../a", "../a"},
                   Case{"a/b/c/../../d", "a/d"}, Case{"Objects\\Bar\\..\\Foo.con", "Objects/Foo.con"},
                   Case{"a/../../b", "../b"}, Case{"../../a", "../../a"},
                   Case{"kv2031//levels/", "kv2031/levels/"}, Case{"a/b/../", "a/"}, Case{"b/../", ""},
                   Case{"x/..", ""}, Case{"a/./b", "a/b"}, Case{"./a/./b", "a/b"}, Case{"a\\b", "a/b"}, Case{"a/b/..", "a"}, Case{"", ""}, Case{"///", ""}})
        EXPECT_EQ(normalisePath(c.in), c.out) << c.in;
}

TEST(ByteOrder, LittleEndianFieldsRoundTrip)
{
    const u8 bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    EXPECT_EQ(readLE16(bytes), 0x5678u);
    EXPECT_EQ(readLE32(bytes), 0x12345678u);
    EXPECT_EQ(readLE32(bytes + 4), 0x9ABCDEF0u);
    EXPECT_EQ(readLE(bytes, 8), 0x9ABCDEF012345678ull);
    // The width is given in bytes: the first three, 78 56 34, form 0x345678.
    EXPECT_EQ(readLE(bytes, 3), 0x345678u);

    u8 out[8] = {};
    writeLE32(out, 0x12345678u);
    writeLE16(out + 4, 0x1DEF0u); // only the low 16 bits are written
    writeLE(out + 6, 0xBC9Au, 2);
    EXPECT_EQ(readLE32(out), 0x12345678u);
    // 0x1DEF0 cut to 16 bits is 0xDEF0, stored low byte first.
    EXPECT_EQ(out[4], 0xF0);
    EXPECT_EQ(out[5], 0xDE);
    EXPECT_EQ(readLE16(out + 6), 0xBC9Au);
}

TEST(CaseConversion, UpperAndLower)
{
    std::string s = "MixEd1.con";
    EXPECT_STREQ(toUpperInPlace(s), "MIXED1.CON");
    EXPECT_EQ(s, "MIXED1.CON");
    EXPECT_EQ(toUpper("abc/Def"), "ABC/DEF");
    EXPECT_EQ(toLower("ABC/Def"), "abc/def");
}

TEST(FormatString, FormatsAndTruncates)
{
    EXPECT_EQ(formatString("Profile%02d.txt", 3), "Profile03.txt");
    EXPECT_EQ(formatString("%s-%d", "x", -5), "x--5");
    // The result is cut at 255 characters, so longer text loses its tail.
    std::string longText(400, 'q');
    EXPECT_EQ(formatString("%s", longText.c_str()), std::string(255, 'q'));
}

// One path with the parts expected from it. directoryBackslash is the directory with its last
// separator written as a backslash; separators before that stay as found.
struct PathCase
{
    const char* path;
    const char* extension;
    const char* fileName;
    const char* directoryBackslash;
    const char* baseName;
};

class PathHelpers : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathHelpers, SplitsPaths)
{
    const PathCase& c = GetParam();
    // The extension is whatever follows the last dot of the whole path, so my.dir/file yields
    // dir/file. The base name is cut from the file name alone and loses just its last extension:
    // archive.tar.gz yields archive.tar.
    EXPECT_EQ(getFileExtension(c.path), c.extension);
    EXPECT_EQ(getFileName(c.path), c.fileName);
    EXPECT_EQ(getDirectory(c.path, '\\'), c.directoryBackslash);
    EXPECT_EQ(getBaseName(c.path), c.baseName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathHelpers,
    testing::Values(PathCase{"Levels/Harbour/Init.con", "con", "Init.con", "Levels/Harbour\\", "Init"},
                    PathCase{"archive.tar.gz", "gz", "archive.tar.gz", "", "archive.tar"},
                    PathCase{"dir/noext", "", "noext", "dir\\", "noext"},
                    PathCase{"my.dir/file", "dir/file", "file", "my.dir\\", "file"},
                    PathCase{"a\\b/c\\d.x", "x", "d.x", "a\\b/c\\", "d"},
                    PathCase{"a/b\\c/d", "", "d", "a/b\\c\\", "d"}, PathCase{"", "", "", "", ""}));

TEST(PathHelpers, SeparatorConversions)
{
    // Separators are converted here as well, even when there is no extension to strip.
    EXPECT_EQ(stripFileExtension("a\\b/c.con"), "a/b/c");
    EXPECT_EQ(stripFileExtension("a\\b"), "a/b");
    EXPECT_EQ(convertPathSeparators("a\\b/c", '/'), "a/b/c");
    std::string p = "x/y\\z";
    replacePathSeparators(p, '\\');
    EXPECT_EQ(p, "x\\y\\z");
    EXPECT_EQ(toDirectoryPath("", '/'), "");
    EXPECT_EQ(toDirectoryPath("a\\b", '/'), "a/b/");
    // A path that already ends in a separator gets no second one.
    EXPECT_EQ(toDirectoryPath("a/b/", '/'), "a/b/");
    std::string d = "Levels\\x";
    makeDirectoryPath(d, '/');
    EXPECT_EQ(d, "Levels/x/");
}

TEST(WideStrings, RoundTripAscii)
{
    EXPECT_EQ(toWideString("Soldier 1"), L"Soldier 1");
    EXPECT_EQ(toNarrowString(L"Soldier 1"), "Soldier 1");
    EXPECT_EQ(toWideString(""), L"");
}

TEST(StringHistory, KeepsTheFiveNewest)
{
    StringHistory h;
    for (int i = 0; i < StringHistory::Size; ++i)
        EXPECT_EQ(h[i], "");
    // Index 0 is the oldest entry. The sixth string pushes out the first, and the others move down
    // a slot.
    for (const char* s : {"one", "two", "three", "four", "five", "six"})
        h.scrollStringList(s);
    const char* expected[] = {"two", "three", "four", "five", "six"};
    for (int i = 0; i < StringHistory::Size; ++i)
        EXPECT_EQ(h[i], expected[i]);
}
