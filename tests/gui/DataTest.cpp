/*
 * Checks what Data answers when it holds no value, and how text is copied out of and into a data
 * object through buffers of limited size. The base class tests call Data directly, while the text
 * tests use TextTestData, whose text member can be set and read from outside. Log lines collected
 * by TestSystem show when text was cut.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk::quil;
using namespace guitest;

TEST(DataBase, AnswersEmptyValuesAndIgnoresWrites)
{
    TestSystem system;
    Data data;
    // Writing succeeds although nothing is kept, as the zeros read back below show.
    EXPECT_TRUE(data.setFloat(&system, 3.0f));
    EXPECT_TRUE(data.setString(&system, "abc"));
    EXPECT_TRUE(data.setFloatAt(&system, 4, 1.0f));
    EXPECT_EQ(data.getFloat(&system), 0.0f);
    EXPECT_EQ(data.getFloatAt(&system, 3), 0.0f);
    EXPECT_EQ(data.getChar(&system, 0), 0);
    EXPECT_EQ(data.getStringLength(&system), 0);
    // A plain data object acts as a list of one, with itself at index 0 and null at other indices.
    EXPECT_EQ(data.getCount(&system), 1);
    EXPECT_EQ(data.getElement(0), &data);
    EXPECT_EQ(data.getElement(1), nullptr);
    EXPECT_EQ(data.getElement(-1), nullptr);
    EXPECT_EQ(data.getName(), nullptr);
    Data named("Score");
    EXPECT_STREQ(named.getName(), "Score");
    EXPECT_TRUE(named.setName("Other"));
    EXPECT_STREQ(named.getName(), "Other");
}

struct CopyCase
{
    const char* text;
    int size;
    // Equals the smaller of text length and buffer size, not the number of characters stored:
    // "abc" into 3 answers 3 but stores "ab", since the terminator takes the last place.
    int answer;
    const char* stored;
};

class DataGetString : public testing::TestWithParam<CopyCase>
{
};

TEST_P(DataGetString, CopiesAndAlwaysTerminates)
{
    const CopyCase& c = GetParam();
    TextTestData data;
    data.text = c.text;
    // One element more than the size passed on; its 'x' must survive the copy.
    std::vector<char> narrow(std::size_t(c.size) + 1, 'x');
    EXPECT_EQ(data.getString(nullptr, narrow.data(), c.size), c.answer);
    EXPECT_STREQ(narrow.data(), c.stored);
    EXPECT_EQ(narrow[std::size_t(c.size)], 'x') << "nothing written past the buffer";
    std::vector<char16_t> wide(std::size_t(c.size) + 1, u'x');
    EXPECT_EQ(data.getWideString(nullptr, wide.data(), c.size), c.answer);
    EXPECT_EQ(std::u16string(wide.data()), std::u16string(c.stored, c.stored + std::string(c.stored).size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataGetString,
                         testing::Values(CopyCase{"abc", 10, 3, "abc"}, CopyCase{"abc", 4, 3, "abc"},
                                         CopyCase{"abc", 3, 3, "ab"}, CopyCase{"abc", 1, 1, ""},
                                         CopyCase{"", 1, 0, ""}, CopyCase{"", 5, 0, ""}));

TEST(DataBase, WideTextIsNarrowedToItsLowByteAndCutAt511)
{
    TestSystem system;
    TextTestData data;
    // Of these 600 characters 511 are kept, with a single warning for the whole call.
    std::u16string wide(600, u'a');
    wide[0] = u'\u0141'; // high byte dropped: 0x41 'A'
    wide[1] = u'\u00e9'; // kept unsigned
    EXPECT_TRUE(data.setWideString(&system, wide.c_str()));
    ASSERT_EQ(data.text.size(), 511u);
    EXPECT_EQ(data.text[0], 'A');
    EXPECT_EQ(static_cast<unsigned char>(data.text[1]), 0xE9);
    EXPECT_EQ(data.getChar(&system, 1), u'\u00e9');
    EXPECT_EQ(data.getStringLength(&system), 511);
    EXPECT_EQ(system.logLines.count("Quil: Warning: Data::set, string is longer than buffer\r\n"), 1);
    EXPECT_EQ(system.logLines.lines().size(), 1u);

    system.logLines.text.clear();
    std::u16string exact(511, u'b');
    data.setWideStringAt(&system, 7, exact.c_str());
    EXPECT_EQ(data.text, std::string(511, 'b'));
    EXPECT_TRUE(system.logLines.text.empty()) << "511 characters fit";
    // A null string empties the text that the call before had stored.
    data.setWideString(&system, nullptr);
    EXPECT_EQ(data.text, "");
}
