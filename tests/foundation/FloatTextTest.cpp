/*
 * Checks that numbers become text as printf writes them, except that a zero never carries a minus
 * sign, and that such text is read back correctly. Tables fix the edge cases by hand, and loops
 * then compare many random values with snprintf or a string stream as the reference. The random
 * generators have fixed seeds, so a failure can be repeated. The last test makes the same kind of
 * comparison for whole vectors.
 */
#include "foundation/FloatText.h"
#include "foundation/MathTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

using namespace vesk::tyr3;

namespace
{
// printf's text without the sign of a zero ("-0", "-0.000000"), as floatText writes it.
std::string unsignedZero(const char* printed)
{
    const std::string text = printed;
    // A minus followed by nothing but zeros and points is a negative zero: "-0.000000" loses its
    // sign, while "-0.01" and "-inf" keep it. The size check keeps a lone "-" from becoming an
    // empty text.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        return text.substr(1);
    return text;
}
} // namespace

TEST(FloatText, WritesThePrintfGeneralForm)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The general form keeps six significant digits, drops trailing zeros and uses an exponent
    // from 1e6 upwards and below 0.0001. The choice is made after rounding: 999999.5 becomes
    // 1000000 in six digits and is therefore written "1e+06".
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"}, // scripts and answers never show a negative zero
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {100.0, "100"},
        {123456.0, "123456"},
        {999999.0, "999999"},
        {-999999.0, "-999999"},
        {-7.0, "-7"},
        {-1e6, "-1e+06"},
        {1234567.0, "1.23457e+06"},
        {1e6, "1e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.0 / 3.0, "0.333333"},
        {2.0 / 3.0, "0.666667"},
        {1e100, "1e+100"},
        {1.5e-300, "1.5e-300"},
        {999999.5, "1e+06"},
        {0.1f, "0.1"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatText(c.value), c.text) << c.value;
    EXPECT_EQ(floatText(std::nan("")), "nan");
}

TEST(FloatText, MatchesPrintfOverManyValues)
{
    std::mt19937_64 random(17);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i)
    {
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 3 == 0) v = double(float(v)); // console floats arrive widened from float
        // Gives short decimals, where dropped trailing zeros matter, and turns tiny values into
        // zero. A tiny negative value becomes -0.0 here, which is why the expected text goes
        // through unsignedZero.
        if (i % 7 == 0) v = std::round(v * 1000.0) / 1000.0;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", v);
        ASSERT_EQ(floatText(v), unsignedZero(expected)) << i;
    }
}

TEST(FloatText, FixedFormIsPrintfFixed)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Without a third argument there are six decimals, so the rounding limit is half of 0.000001:
    // 0.0000004 falls to zero and 0.0000005001 rises to 0.000001. Large values get all their
    // digits and no exponent.
    const Case cases[] = {
        {0.0, "0.000000"},
        {-0.0, "0.000000"},
        {-0.0000004, "0.000000"}, // rounds to zero: no sign
        {-0.0000005001, "-0.000001"},
        {2.0, "2.000000"},
        {0.35f, "0.350000"},
        {0.01f, "0.010000"},
        {-1.5, "-1.500000"},
        {0.0000004, "0.000000"},
        {0.0000005001, "0.000001"},
        {1e20, "100000000000000000000.000000"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases)
    {
        // Starts with some text to show that the function appends and does not overwrite.
        std::string s = "v ";
        appendFixedFloatText(s, c.value);
        EXPECT_EQ(s, std::string("v ") + c.text) << c.value;
    }
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> exponent(-8, 38);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 5000; ++i)
    {
        const double v = double(float(mantissa(random) * std::pow(10.0, exponent(random))));
        // A finite float has at most 39 digits before the point. With sign, point, six decimals
        // and the closing null that makes 48 characters, so 64 are enough.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", v);
        std::string s;
        appendFixedFloatText(s, v);
        ASSERT_EQ(s, unsignedZero(expected)) << i;
    }
    // One sign, 309 digits, then the point with six decimals: 317 characters, far more than the 64
    // that do for floats.
    std::string largest;
    appendFixedFloatText(largest, -std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 1u + 309u + 7u) << "the longest double is written whole";
}

TEST(FloatText, FixedFormWithFewerDecimalsDropsTheSignOfARoundedZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // The sign depends on the rounded result: -0.4 without decimals becomes "0", but -0.6 becomes
    // "-1". The value -0.005001 lies just past the halfway mark, so the result does not hang on
    // how a tie is rounded.
    const Case cases[] = {
        {-0.001, 2, "0.00"}, {-0.005001, 2, "-0.01"}, {-0.4, 0, "0"},
        {-0.6, 0, "-1"},     {-0.0, 3, "0.000"},      {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const Case& c : cases)
    {
        std::string s;
        appendFixedFloatText(s, c.value, c.decimals);
        EXPECT_EQ(s, c.text) << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(FloatText, AppendKeepsWhatIsThere)
{
    std::string s = "x=";
    appendFloatText(s, 0.5);
    EXPECT_EQ(s, "x=0.5");
}

TEST(FloatText, ReadsTheStreamNumberForm)
{
    struct Case
    {
        const char* text;
        double value;
        std::size_t length; // 0: no number
    };
    // Reading stops at the first character that cannot continue the number, so "1.5.2" gives 1.5
    // with length 3 and "0x10" gives the zero before the x. An exponent that has been started
    // needs digits: "1e" is no number at all, not 1. Leading spaces, "inf" and "nan" are refused.
    const Case cases[] = {
        {"1.5", 1.5, 3},    {"-2", -2.0, 2}, {"+.5", 0.5, 3},  {"3.", 3.0, 2},    {"1e3", 1000.0, 3},
        {"1E-2x", 0.01, 4}, {"7/8", 7.0, 1}, {"0x10", 0.0, 1}, {"1.5.2", 1.5, 3}, {"", 0, 0},
        {"-", 0, 0},        {".", 0, 0},     {"1e", 0, 0},     {"1e+", 0, 0},     {"inf", 0, 0},
        {"nan", 0, 0},      {" 1", 0, 0},
        // Whole numbers: up to seven digits read directly, longer ones as any number.
        {"0", 0.0, 1}, {"-0", -0.0, 2}, {"+7", 7.0, 2}, {"0012", 12.0, 4}, {"1234567", 1234567.0, 7},
        {"-9999999/1", -9999999.0, 8}, {"16777217", 16777217.0, 8}, {"-123456789", -123456789.0, 10},
        {"12.", 12.0, 3}, {"12e1", 120.0, 4}, {"12a", 12.0, 2},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text;
        // No entry in the table yields this value, so finding it afterwards proves that a refused
        // text leaves the output alone.
        double d = -99.0;
        // The result points just past the last character read, or is null when there is no number.
        const char* end = parseFloatText(text.data(), text.data() + text.size(), d);
        if (c.length == 0)
        {
            EXPECT_EQ(end, nullptr) << text;
            EXPECT_EQ(d, -99.0) << text;
            continue;
        }
        ASSERT_NE(end, nullptr) << text;
        EXPECT_EQ(std::size_t(end - text.data()), c.length) << text;
        EXPECT_EQ(d, c.value) << text;
        // -0.0 compares equal to 0.0, so only the sign bit shows whether "-0" kept its sign.
        EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << text;
        // The float form must give what a conversion from double gives: 16777217 does not fit a
        // float exactly and becomes 16777216.
        float f = 0.0f;
        ASSERT_NE(parseFloatText(text.data(), text.data() + text.size(), f), nullptr) << text;
        EXPECT_EQ(f, float(c.value)) << text;
        EXPECT_EQ(std::signbit(f), std::signbit(c.value)) << text;
    }
}

TEST(FloatText, FloatsTooLargeAreRefused)
{
    // Above the largest float, about 3.4e38, but well within the range of a double. The refused
    // read leaves f at 2.
    const std::string text = "1e39";
    float f = 2.0f;
    EXPECT_EQ(parseFloatText(text.data(), text.data() + text.size(), f), nullptr);
    EXPECT_EQ(f, 2.0f);
    double d = 0.0;
    EXPECT_NE(parseFloatText(text.data(), text.data() + text.size(), d), nullptr);
    EXPECT_EQ(d, 1e39);
}

// The vector text forms read and write what a classic-locale stream reads and writes.
TEST(FloatText, VectorFormsAgreeWithTheStreamForms)
{
    // Good and bad forms mixed. The expected results are not written here: the stream decides
    // them, and both readers must agree on acceptance and on value.
    const char* texts[] = {
        "1/2/3",  "1.5/-2.25/3e2", " 1 / 2 / 3 ", "1 2 3",      "1,2,3x",    "1/2", "1//2/3",  "a/b/c",
        "1e/2/3", "1e50/0/0",      "1e-50/0/0",   "+.5/-.5/.5", "1/2/3/4/5", "",    "0x1/2/3", "3.4e38/1/1"};
    for (const char* text : texts)
    {
        // Both start with the same values, so after a refused text the comparison below also shows
        // that fromString left its output unchanged.
        Math::Vec3 fast(9, 9, 9), slow(9, 9, 9);
        const bool fastOk = Math::fromString(text, fast);
        std::istringstream is(text);
        is.imbue(std::locale::classic());
        // A failed stream read may already have changed some components, so it goes into a
        // separate vector and reaches slow only on success.
        Math::Vec3 read;
        const bool slowOk = bool(is >> read);
        if (slowOk) slow = read;
        EXPECT_EQ(fastOk, slowOk) << text;
        EXPECT_EQ(fast, slow) << text;
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> component(-1e5f, 1e5f);
    for (int i = 0; i < 2000; ++i)
    {
        // The second component is at most 0.1 in size, so small values are mixed with large and
        // whole ones.
        Math::Vec4 v(component(random), component(random) * 1e-6f, component(random), float(i));
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << v;
        ASSERT_EQ(Math::toString(v), os.str());
        Math::Vec4 back;
        ASSERT_TRUE(Math::fromString(os.str(), back));
        Math::Vec4 streamBack;
        std::istringstream is(os.str());
        is.imbue(std::locale::classic());
        is >> streamBack;
        // Compared with the stream's result and not with v, because the text may hold fewer digits
        // than the float.
        ASSERT_EQ(back, streamBack);
    }
}
