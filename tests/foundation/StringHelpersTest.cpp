#include "foundation/StringHelpers.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(equalsNoCaseN("Levels/x", "LEVELS/y", 7));
    EXPECT_FALSE(equalsNoCaseN("Levels/x", "LEVELS/y", 8));
    EXPECT_TRUE(equalsNoCaseN("abc", "xyz", 0));
    EXPECT_EQ(compareNoCaseN("abcX", "ABCy", 3), 0);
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
    std::string longText(400, 'q');
    EXPECT_EQ(formatString("%s", longText.c_str()), std::string(255, 'q'));
}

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
                    PathCase{"a/b\\c/d", "", "d", "a/b\\c\\", "d"},
                    PathCase{"", "", "", "", ""}));

TEST(PathHelpers, SeparatorConversions)
{
    EXPECT_EQ(stripFileExtension("a\\b/c.con"), "a/b/c");
    EXPECT_EQ(stripFileExtension("a\\b"), "a/b");
    EXPECT_EQ(convertPathSeparators("a\\b/c", '/'), "a/b/c");
    std::string p = "x/y\\z";
    replacePathSeparators(p, '\\');
    EXPECT_EQ(p, "x\\y\\z");
    EXPECT_EQ(toDirectoryPath("", '/'), "");
    EXPECT_EQ(toDirectoryPath("a\\b", '/'), "a/b/");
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
    for (int i = 0; i < StringHistory::Size; ++i) EXPECT_EQ(h[i], "");
    for (const char* s : {"one", "two", "three", "four", "five", "six"}) h.scrollStringList(s);
    const char* expected[] = {"two", "three", "four", "five", "six"};
    for (int i = 0; i < StringHistory::Size; ++i) EXPECT_EQ(h[i], expected[i]);
}
