// Value and number data: integers rounded half away from zero and shown as "%i", floats
// shown with truncated decimals, texts narrow and wide, flags, the operators over two data,
// the reference kinds over program fields, and the live System values.
#include "GuiFixture.h"
#include "MadeData.h"

#include "gui/classes/FocusNodes.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"

#include <cmath>
#include <limits>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// The data writes into a local buffer, and the return turns it into a string that outlives the
// buffer.
std::string textOf(Data& data, System* owner)
{
    char buffer[256];
    data.getString(owner, buffer, sizeof buffer);
    return buffer;
}

std::string fixed(float value, int decimals)
{
    char buffer[QuilFixedTextSize];
    quilFormatFixed(buffer, sizeof buffer, value, decimals);
    return buffer;
}

struct FixedCase
{
    float value;
    int decimals;
    const char* text;
};
} // namespace

class FixedText : public testing::TestWithParam<FixedCase>
{
};

TEST_P(FixedText, TruncatesEveryDecimal)
{
    EXPECT_EQ(fixed(GetParam().value, GetParam().decimals), GetParam().text);
}

// A value between -1 and 0 keeps its sign although its integer part is 0, as -0.4 shows.
// Infinities and NaN have no digits to cut and come out as words. The clamp for -1e38 is
// -2147483647, one above the lowest int.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedText,
    testing::Values(FixedCase{1.5f, 7, "1.5000000"}, FixedCase{-3.25f, 7, "-3.2500000"},
                    FixedCase{0.0f, 7, "0.0000000"}, FixedCase{0.25f, 9, "0.250000000"},
                    FixedCase{-0.25f, 9, "-0.250000000"}, FixedCase{3.0f, 9, "3.000000000"},
                    FixedCase{1.5f, 9, "1.500000000"},
                    // The float's own value, truncated: 0.7f lies just below 0.7.
                    FixedCase{0.7f, 7, "0.6999999"}, FixedCase{0.7f, 9, "0.699999988"},
                    FixedCase{-0.4f, 7, "-0.4000000"}, FixedCase{123456.75f, 9, "123456.750000000"},
                    // Beyond 32 bits the integer part is clamped, never converted out of range.
                    FixedCase{1e20f, 9, "2147483647.000000000"}, FixedCase{-1e38f, 7, "-2147483647.0000000"},
                    FixedCase{std::numeric_limits<float>::infinity(), 9, "inf"},
                    FixedCase{-std::numeric_limits<float>::infinity(), 9, "-inf"},
                    FixedCase{std::numeric_limits<float>::quiet_NaN(), 9, "nan"}));

TEST(QuilNumbers, RoundingAndFormattingHelpers)
{
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the int range
    // stop at its ends and NaN gives 0; a plain cast of these would be undefined behaviour.
    const std::pair<float, int> rounds[] = {{2.5f, 3},         {-2.5f, -3},         {-0.4f, 0},
                                            {2.6f, 3},         {2.4f, 2},           {0.5f, 1},
                                            {-0.5f, -1},       {1e20f, 2147483647}, {-1e20f, -2147483647 - 1},
                                            {std::nanf(""), 0}};
    for (auto [value, expected] : rounds)
        EXPECT_EQ(quilRoundToInt(value), expected) << value;
    // Truncation drops the fraction toward zero, so -2.9 gives -2 where rounding would give -3.
    const std::pair<float, int> truncations[] = {
        {2.9f, 2}, {-2.9f, -2}, {1e20f, 2147483647}, {std::nanf(""), 0}};
    for (auto [value, expected] : truncations)
        EXPECT_EQ(quilTruncateToInt(value), expected) << value;
    // Room for four characters and the terminator. The formatters return the number of characters
    // stored, not the length of the full text: "-12.500" has seven characters but the answer is 4.
    char small[5];
    EXPECT_EQ(quilFormatFixed(small, sizeof small, -12.5f, 3), 4);
    EXPECT_STREQ(small, "-12.");
    EXPECT_EQ(quilFormatInt(small, sizeof small, -2147483647 - 1), 4);
    EXPECT_STREQ(small, "-214");
    // Index 3 is the last letter of "true" and index 4 the last of "false". An index past the word
    // or below zero gives 0, which a reader can take as the end of the text.
    EXPECT_EQ(boolDataChar(true, 3), u'e');
    EXPECT_EQ(boolDataChar(true, 4), 0);
    EXPECT_EQ(boolDataChar(false, 4), u'e');
    EXPECT_EQ(boolDataChar(false, 5), 0);
    EXPECT_EQ(boolDataChar(false, -1), 0);
}

TEST_F(GuiFixture, IntDataRoundsAndShowsItsDigits)
{
    IntData data;
    const std::pair<float, int> sets[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}};
    for (auto [value, expected] : sets)
    {
        EXPECT_TRUE(data.setFloat(&system, value));
        EXPECT_EQ(data.value, expected) << value;
    }
    // The text is read with its decimals and then rounded, so "7.9" becomes 8; reading it as an
    // integer would give 7.
    data.setString(&system, "7.9");
    EXPECT_EQ(data.value, 8);
    EXPECT_EQ(textOf(data, &system), "8");
    data.setFloat(&system, -1234.0f);
    EXPECT_EQ(textOf(data, &system), "-1234");
    // "-1234" has five characters, so index 5 is the first one past the text.
    EXPECT_EQ(data.getChar(&system, 5), 0);
    EXPECT_EQ(data.getChar(&system, 40), 0); // past the cache: nothing read out of bounds
    // A null text sets the value to 0 and doesn't keep the -1234 from before.
    data.setString(&system, nullptr);
    EXPECT_EQ(data.getFloat(&system), 0.0f);
}

TEST_F(GuiFixture, IntRefDataWritesTheProgramsField)
{
    int volume = 41;
    IntRefData data(&volume, "MasterVolume");
    EXPECT_STREQ(data.getName(), "MasterVolume");
    EXPECT_EQ(data.getClassInfo(), Data::classInfo()); // saved as a plain data
    EXPECT_EQ(textOf(data, &system), "41");
    // The program changes its variable without telling the data, so a text kept from the earlier
    // read would still say 41.
    volume = 9;
    EXPECT_EQ(textOf(data, &system), "9");
    data.setString(&system, "2.6");
    EXPECT_EQ(volume, 3);
    // Without a program field the data keeps the number in storage of its own.
    IntRefData own(nullptr, "Own");
    own.setFloat(&system, 12.0f);
    EXPECT_EQ(own.getFloat(&system), 12.0f);
}

TEST_F(GuiFixture, StringKindsHoldTextsAndNumbers)
{
    StringData data("seed", "Name");
    EXPECT_EQ(textOf(data, &system), "seed");
    // Numbers turned into string data get seven decimals, while the float data and the operators
    // below show nine.
    data.setFloat(&system, -3.25f);
    EXPECT_EQ(textOf(data, &system), "-3.2500000");
    data.setFloat(&system, 0.0f);
    EXPECT_EQ(textOf(data, &system), "0.0000000");
    // Text that doesn't begin with a number reads as 0.
    data.setString(&system, "abc");
    EXPECT_EQ(data.getFloat(&system), 0.0f);
    EXPECT_EQ(data.getChar(&system, 3), 0);
    EXPECT_EQ(data.getChar(&system, 9), 0);
    data.setString(&system, nullptr);
    EXPECT_EQ(data.getChar(&system, 0), 0);

    // The ref gets the address of the field and replaces the text behind it, so the field starts
    // with a string from quilCopyString and not with a literal. The test frees whatever text is
    // there at the end.
    char* field = quilCopyString("old");
    StringRefData ref(&field, "PlayerName");
    EXPECT_EQ(textOf(ref, &system), "old");
    ref.setString(&system, "2.5");
    EXPECT_STREQ(field, "2.5");
    EXPECT_EQ(ref.getFloat(&system), 2.5f);
    ref.setFloat(&system, 1.5f);
    EXPECT_STREQ(field, "1.5000000");
    // The ref still points at the field, which is null from here on; reading a character must then
    // give 0.
    quilFreeAndNull(&field);
    EXPECT_EQ(ref.getChar(&system, 0), 0);

    StringRefData own; // created by class: its own slot
    own.setString(&system, "x");
    EXPECT_EQ(textOf(own, &system), "x");
}

TEST_F(GuiFixture, WstringDataWidensAndNarrows)
{
    WstringData data;
    // The byte 0xE9 is negative where char is signed. It has to widen to 0x00E9, since sign
    // extension would make it 0xFFE9.
    data.setString(&system, "Ab\xE9");
    const char16_t* text = data.getText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), (std::u16string{u'A', u'b', char16_t(0xE9)}));
    data.setFloat(&system, 2.5f);
    EXPECT_EQ(std::u16string(data.getText()), u"2.5000000");

    // getFloat reads the first 63 units.
    std::u16string longText = std::u16string(61, u' ') + u"789";
    // 61 spaces put '7' and '8' at units 61 and 62, the last of the 63 that are read. The '9'
    // falls outside, so the result is 78 and not 789.
    data.setWideString(&system, longText.c_str());
    EXPECT_EQ(data.getFloat(&system), 78.0f);
    // A unit whose low byte is 0 ends the narrowed text.
    const char16_t stop[] = {u'4', char16_t(0x0100), u'5', 0};
    // The low byte of 0x0100 is 0, so the narrowed text is just "4". The wide text itself keeps
    // the unit, as getChar shows.
    data.setWideString(&system, stop);
    EXPECT_EQ(data.getFloat(&system), 4.0f);
    EXPECT_EQ(data.getChar(&system, 1), char16_t(0x0100));

    // An empty starting text is held as null, so a caller of getText() has to expect null and not
    // a pointer to a terminator.
    WstringData empty(u"", "Empty");
    EXPECT_EQ(empty.getText(), nullptr);
    EXPECT_EQ(empty.getFloat(&system), 0.0f);
}

TEST_F(GuiFixture, FocusLockedDataFollowsTheLockCount)
{
    FocusLockedData data;
    EXPECT_EQ(data.getFloat(&system), 0.0f);
    EXPECT_EQ(textOf(data, &system), "false");
    system.incLockCount();
    system.incLockCount();
    // The number is the lock count itself, while the text tells just zero from nonzero: two locks
    // read as 2 and as "true".
    EXPECT_EQ(data.getFloat(&system), 2.0f);
    EXPECT_EQ(textOf(data, &system), "true");
    EXPECT_EQ(data.getChar(&system, 4), 0);
    // Undoes both locks, so the fixture's System ends with the count it started with.
    system.decLockCount();
    system.decLockCount();
}

TEST_F(GuiFixture, PlayerInputIndexDataReadsTheOrder)
{
    // Puts a pointer of the class that has the index order in place of the present one; the cast
    // on the next line depends on it.
    ASSERT_TRUE(Object::createInto(system.getPointerField(), DynamicIndexPointer::classInfo()));
    auto* pointer = static_cast<DynamicIndexPointer*>(system.getPointer());
    const int order[4] = {100, 1, 100, 2};
    std::copy(order, order + 4, pointer->indexOrder);
    PlayerInputIndexData data;
    // The answers are positions in the order, not the entries there: index 0 finds the 1 in slot
    // 1, and index 1 finds the 2 in slot 3. An index without a match, past the order or below zero
    // gives 0.
    EXPECT_EQ(data.getFloatAt(&system, 0), 1.0f);
    EXPECT_EQ(data.getFloatAt(&system, 1), 3.0f);
    EXPECT_EQ(data.getFloatAt(&system, 2), 0.0f);
    EXPECT_EQ(data.getFloatAt(&system, 5), 0.0f);
    EXPECT_EQ(data.getFloatAt(&system, -1), 0.0f);
}

namespace
{
struct OperatorCase
{
    const ClassInfo* cls;
    float a, b;
    float result;
    const char* text;
};
} // namespace

class OperatorTable : public GuiFixture, public testing::WithParamInterface<OperatorCase>
{
};

TEST_P(OperatorTable, ComputesFromBothOperands)
{
    const OperatorCase& c = GetParam();
    // The operator is created from its class, so one test body serves the four kinds and reaches
    // each through the base type.
    OperatorData* op = nullptr;
    ASSERT_TRUE(Object::createInto(&op, c.cls));
    op->data1 = madeFloat(c.a);
    op->data2 = madeFloat(c.b);
    EXPECT_EQ(op->getFloat(&system), c.result);
    EXPECT_EQ(textOf(*op, &system), c.text);
    // Adding 1 to the left operand changes the result in each row, for example 6 - 3 = 3 in place
    // of 2, so a text kept from the first read would be caught.
    static_cast<FloatData*>(op->data1)->value += 1.0f; // read afresh each time
    EXPECT_NE(textOf(*op, &system), c.text);
    // The operator was created on the heap, and the release through its own pointer takes the two
    // operands with it.
    Object::releaseTree(&system, &op);
}

// Operands and results are exact in binary, so plain equality holds. The rows 5 - 3 and 1 / 4 also
// fix data1 as the left operand.
INSTANTIATE_TEST_SUITE_P(
    Operators, OperatorTable,
    testing::Values(OperatorCase{SubData::classInfo(), 5.0f, 3.0f, 2.0f, "2.000000000"},
                    OperatorCase{DivData::classInfo(), 1.0f, 4.0f, 0.25f, "0.250000000"},
                    OperatorCase{AddData::classInfo(), 1.5f, 2.25f, 3.75f, "3.750000000"},
                    OperatorCase{MulData::classInfo(), -2.0f, 3.5f, -7.0f, "-7.000000000"}));

TEST_F(GuiFixture, OperatorsWithoutBothOperandsGiveZero)
{
    AddData add;
    add.data1 = madeFloat(4.0f);
    EXPECT_EQ(add.getFloat(&system), 0.0f);
    EXPECT_EQ(textOf(add, &system), "0.000000000");
    // The base operator computes nothing and gives 0 even with both operands set. Setting it still
    // answers true.
    OperatorData plain;
    plain.data1 = madeFloat(1.0f);
    plain.data2 = madeFloat(2.0f);
    EXPECT_EQ(plain.getFloat(&system), 0.0f);
    EXPECT_TRUE(plain.setFloat(&system, 5.0f));
    // Division by zero gets no special value: the float division gives infinity, and the text
    // follows with "inf".
    DivData div;
    div.data1 = madeFloat(1.0f);
    div.data2 = madeFloat(0.0f);
    EXPECT_TRUE(std::isinf(div.getFloat(&system)));
    EXPECT_EQ(textOf(div, &system), "inf");
    // These operators live on the stack, so their operands are released one by one and not through
    // the operator as in the table test.
    for (OperatorData* op : {static_cast<OperatorData*>(&add), &plain, static_cast<OperatorData*>(&div)})
    {
        Object::releaseTree(&system, &op->data1);
        Object::releaseTree(&system, &op->data2);
    }
}

TEST_F(GuiFixture, BoolKindsTakeOnlyExactTruths)
{
    BoolData data;
    bool field = true;
    BoolRefData ref(&field, "Navigate");
    for (Data* d : {static_cast<Data*>(&data), static_cast<Data*>(&ref)})
    {
        // Just "1" and "true" in any letter case count as true, and a leading space is enough to
        // spoil the match. False rows follow true ones, which shows that other texts set the value
        // to false and don't leave it as it was.
        const std::pair<const char*, bool> texts[] = {{"TRUE", true}, {"yes", false}, {" 1", false},
                                                      {"1", true},    {"tRuE", true}, {nullptr, false}};
        for (auto [text, expected] : texts)
        {
            d->setString(&system, text);
            EXPECT_EQ(d->getFloat(&system), expected ? 1.0f : 0.0f) << (text ? text : "null");
        }
        // Only exactly 1 is true, unlike the C++ rule that makes any nonzero number true. After
        // 1.0 has set it, 0.5 must clear it again.
        const std::pair<float, bool> floats[] = {{2.0f, false}, {1.0f, true}, {0.5f, false}};
        for (auto [value, expected] : floats)
        {
            d->setFloat(&system, value);
            EXPECT_EQ(d->getFloat(&system), expected ? 1.0f : 0.0f) << value;
        }
        d->setFloat(&system, 1.0f);
        EXPECT_EQ(textOf(*d, &system), "true");
        d->setFloat(&system, 0.0f);
        EXPECT_EQ(textOf(*d, &system), "false");
    }
    // The last value set through the ref was 0, and it must have reached the program's own
    // variable.
    EXPECT_FALSE(field);
}

TEST_F(GuiFixture, FloatKindsShowNineDecimalsOfTheCurrentValue)
{
    FloatData data;
    // The number at the start of the text is used and the letters after it are ignored.
    data.setString(&system, "2.5abc");
    EXPECT_EQ(data.value, 2.5f);
    data.setFloat(&system, -0.25f);
    EXPECT_EQ(textOf(data, &system), "-0.250000000");
    data.setFloat(&system, 3.0f);
    EXPECT_EQ(textOf(data, &system), "3.000000000");

    // Created without a field, this ref starts at 0 and keeps what it is given in its own storage.
    FloatRefData byClass;
    EXPECT_EQ(textOf(byClass, &system), "0.000000000");
    byClass.setFloat(&system, 1.5f);
    EXPECT_EQ(textOf(byClass, &system), "1.500000000");

    float volume = 0.5f;
    FloatRefData ref(&volume, "MasterVolume");
    EXPECT_EQ(textOf(ref, &system), "0.500000000");
    // The variable keeps 1e30 while its text stops at the largest int, so the text can't be read
    // back as the value.
    volume = 1e30f;
    EXPECT_EQ(textOf(ref, &system), "2147483647.000000000");
    // The word "nan" is parsed as a number and lands in the program's variable, so code that uses
    // the field must cope with NaN.
    ref.setString(&system, "nan");
    EXPECT_TRUE(std::isnan(volume));
    EXPECT_EQ(textOf(ref, &system), "nan");
}

TEST_F(GuiFixture, PointerDataReadsAndSetsThePositionUnclamped)
{
    PointerXData x;
    PointerYData y;
    EXPECT_STREQ(x.getClassInfo()->getDescription(), "Returns x coordinate from pointer");
    EXPECT_STREQ(y.getClassInfo()->getDescription(), "Returns y coordinate from pointer");
    EXPECT_EQ(Data::classInfo()->getDescription(), nullptr);
    // Both values are stored as given, without being pulled back to the screen, and setting y
    // leaves the x set just before in place.
    x.setFloat(&system, 5000.0f);
    y.setString(&system, "-7.5");
    EXPECT_EQ(system.getPointerX(), 5000.0f);
    EXPECT_EQ(system.getPointerY(), -7.5f);
    EXPECT_EQ(x.getFloat(&system), 5000.0f);
    EXPECT_EQ(textOf(y, &system), "-7.500000000");
    // The position changes behind the data's back here, so the text must come from the pointer and
    // not from the earlier set.
    system.setPointerXY(1.0f, 2.0f);
    EXPECT_EQ(textOf(x, &system), "1.000000000");
}

TEST_F(GuiFixture, ValueClassesAreFoundByName)
{
    for (const char* name : {"vesk::quil::IntData", "vesk::quil::StringData", "vesk::quil::StringRefData",
                             "vesk::quil::WstringData", "vesk::quil::PlayerInputIndexData",
                             "vesk::quil::FocusLockedData", "vesk::quil::PointerXData", "vesk::quil::AddData",
                             "vesk::quil::BoolData", "vesk::quil::FloatData", "vesk::quil::FloatRefData"})
    {
        // The lookup takes the name with its namespace. An object made through create() belongs to
        // the caller, who ends it with destroy().
        ClassInfo* cls = ClassInfo::findClass(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_TRUE(cls->isKindOf(Data::classInfo())) << name;
        RuntimeObject* object = cls->create();
        ASSERT_NE(object, nullptr) << name;
        object->destroy();
    }
    EXPECT_EQ(ClassInfo::findClass("IntRefData"), nullptr);
    EXPECT_EQ(ClassInfo::findClass("BoolRefData"), nullptr);
}
