// Logical and list data: comparisons and connectives over two operands (which operands are
// asked, NaN, missing operands, the "true"/"false" text), the list data that forward to an
// element, pick one by index, count or join texts, and the typed linked list behind them.
#include "GuiFixture.h"
#include "LoadBack.h"
#include "MadeData.h"

#include "gui/classes/CompositeActions.h"
#include "gui/classes/LogicalData.h"
#include "gui/classes/ValueData.h"

#include <cmath>
#include <limits>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// A float that counts how often it is asked.
class AskCountData : public Data
{
    QUIL_CLASS(AskCountData)

    float getFloat(System*) override
    {
        // Only number reads are counted. Tests compare this counter to learn whether an operand
        // was evaluated at all, which the result alone would not tell.
        ++asked;
        return value;
    }
    float value = 0.0f;
    int asked = 0;
};
// Completes QUIL_CLASS in the class body by giving the class its name, base and creating function,
// so that Object::createInto can build it from classInfo() like the library's own data.
QUIL_IMPLEMENT_CLASS(AskCountData, "guitest::AskCountData", Data, quilCreate<AskCountData>)
} // namespace guitest

namespace
{
// Defined above the case table in this same source file, so it is initialised before the table
// copies it.
const float NaN = std::numeric_limits<float>::quiet_NaN();

AskCountData* asking(float value)
{
    AskCountData* data = nullptr;
    Object::createInto(&data, AskCountData::classInfo());
    data->value = value;
    return data;
}

// The text is set with a null system, so this helper can be used without a fixture.
StringData* madeText(const char* text)
{
    StringData* data = nullptr;
    Object::createInto(&data, StringData::classInfo());
    data->setString(nullptr, text);
    return data;
}

// The value goes in through setFloat and is therefore converted to float on the way. Small whole
// numbers such as 5 arrive exactly.
IntData* madeInt(int value)
{
    IntData* data = nullptr;
    Object::createInto(&data, IntData::classInfo());
    data->setFloat(nullptr, float(value));
    return data;
}

// Collects the data a test makes and releases them after it. A data must be reachable from one
// entry of made only, either as the entry itself or below it, because each entry is released as a
// tree.
class LogicalDataTest : public GuiFixture
{
protected:
    // A data of the class with the operands, released at the test's end.
    LogicalData* logical(ClassInfo* cls, Data* a, Data* b)
    {
        LogicalData* data = nullptr;
        Object::createInto(&data, cls);
        // The operands now belong to this data and go with it, so callers neither keep them nor
        // hand the same operand to a second data.
        data->data1 = a;
        data->data2 = b;
        made.push_back(data);
        return data;
    }
    // For data that were not made by logical(). The pointer is returned so that the call can wrap
    // the creating expression.
    template <class T> T* keep(T* data)
    {
        made.push_back(data);
        return data;
    }
    // Asks for one character at a time until a 0 comes back, so it relies on the data ending its
    // text with 0. Each character is cut to a char, which is enough for the plain ASCII texts used
    // here.
    std::string text(Data* data)
    {
        std::string out;
        for (int i = 0; char16_t c = data->getChar(&system, i); ++i)
            out += char(c);
        return out;
    }
    void TearDown() override
    {
        // Releasing needs the system, so it comes before the base TearDown. The loop variable is a
        // reference because releaseTree takes the address of the pointer.
        for (Data*& d : made)
            Object::releaseTree(&system, &d);
        GuiFixture::TearDown();
    }
    std::vector<Data*> made;
};

struct CompareCase
{
    const char* name;
    // Holds the classInfo function and not its result, so the class record is asked for when the
    // test runs and not while the static table is being built.
    ClassInfo* (*cls)();
    float a, b;
    float expected;
};

class LogicalCompare : public LogicalDataTest, public testing::WithParamInterface<CompareCase>
{
};

TEST_P(LogicalCompare, GivesOneOrZero)
{
    const CompareCase& c = GetParam();
    LogicalData* data = logical(c.cls(), madeFloat(c.a), madeFloat(c.b));
    EXPECT_EQ(data->getFloat(&system), c.expected);
    // The text must agree with the number: 1 reads as "true" and 0 as "false".
    EXPECT_EQ(text(data), c.expected != 0.0f ? "true" : "false");
}

// With NaN each ordering and equality is false, so only NotEqualData gives 1. For the connectives
// any value other than 0 counts as true, which is why OrSecond passes with -2. The plain
// LogicalData gives 0 even for 1 and 1. The lambda turns each name into the test's suffix, so
// names have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, LogicalCompare,
                         testing::Values(CompareCase{"LessTrue", &LessData::classInfo, 2, 3, 1},
                                         CompareCase{"LessEqualValues", &LessData::classInfo, 3, 3, 0},
                                         CompareCase{"LessNaN", &LessData::classInfo, NaN, 3, 0},
                                         CompareCase{"LessEqualEqualValues", &LessEqualData::classInfo, 3, 3,
                                                     1},
                                         CompareCase{"LessEqualGreater", &LessEqualData::classInfo, 4, 3, 0},
                                         CompareCase{"LessEqualNaN", &LessEqualData::classInfo, 3, NaN, 0},
                                         CompareCase{"Equal", &EqualData::classInfo, 1.5f, 1.5f, 1},
                                         CompareCase{"EqualDiffer", &EqualData::classInfo, 1.5f, 2, 0},
                                         CompareCase{"EqualNaN", &EqualData::classInfo, NaN, NaN, 0},
                                         CompareCase{"NotEqualSame", &NotEqualData::classInfo, 2, 2, 0},
                                         CompareCase{"NotEqualNaN", &NotEqualData::classInfo, NaN, NaN, 1},
                                         CompareCase{"OrFirst", &OrData::classInfo, 1, 0, 1},
                                         CompareCase{"OrSecond", &OrData::classInfo, 0, -2, 1},
                                         CompareCase{"OrNeither", &OrData::classInfo, 0, 0, 0},
                                         CompareCase{"AndBoth", &AndData::classInfo, 1, 5, 1},
                                         CompareCase{"AndOne", &AndData::classInfo, 1, 0, 0},
                                         CompareCase{"XorOne", &ExclusiveOrData::classInfo, 0, 3, 1},
                                         CompareCase{"XorBoth", &ExclusiveOrData::classInfo, 2, 3, 0},
                                         CompareCase{"XorNeither", &ExclusiveOrData::classInfo, 0, 0, 0},
                                         CompareCase{"BaseIsFalse", &LogicalData::classInfo, 1, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Or is settled by a true first operand and And by a false one, so the second is then asked 0
// times. Exclusive or depends on both operands, so it asks the second once whatever the first
// gives.
TEST_F(LogicalDataTest, ConnectivesAskTheSecondOperandOnlyWhenItDecides)
{
    struct Case
    {
        ClassInfo* cls;
        float first;
        int secondAsked;
    };
    for (Case c : {Case{OrData::classInfo(), 1.0f, 0}, Case{OrData::classInfo(), 0.0f, 1},
                   Case{AndData::classInfo(), 0.0f, 0}, Case{AndData::classInfo(), 1.0f, 1},
                   Case{ExclusiveOrData::classInfo(), 1.0f, 1}, Case{ExclusiveOrData::classInfo(), 0.0f, 1}})
    {
        AskCountData* second = asking(1.0f);
        LogicalData* data = logical(c.cls, madeFloat(c.first), second);
        data->getFloat(&system);
        EXPECT_EQ(second->asked, c.secondAsked) << c.cls->getName() << " with " << c.first;
    }
}

// Covers both sides for each class. The second operand is 1.0, so OrData without its first operand
// would give 1 if it looked at the one it has; the expected result is 0 with neither counter
// moved.
TEST_F(LogicalDataTest, AMissingOperandGivesFalseWithoutAskingTheOther)
{
    for (ClassInfo* cls :
         {EqualData::classInfo(), NotEqualData::classInfo(), LessEqualData::classInfo(),
          LessData::classInfo(), OrData::classInfo(), AndData::classInfo(), ExclusiveOrData::classInfo()})
    {
        AskCountData* first = asking(0.0f);
        AskCountData* second = asking(1.0f);
        EXPECT_EQ(logical(cls, first, nullptr)->getFloat(&system), 0.0f) << cls->getName();
        EXPECT_EQ(logical(cls, nullptr, second)->getFloat(&system), 0.0f) << cls->getName();
        EXPECT_EQ(first->asked + second->asked, 0) << cls->getName();
    }
}

// NotData uses data1 alone. 0.25 gives 0, so the operand is compared with zero and not cut to a
// whole number first, and NaN gives 0 because it is not equal to zero.
TEST_F(LogicalDataTest, NotDataNegatesItsOneOperand)
{
    EXPECT_EQ(logical(NotData::classInfo(), nullptr, nullptr)->getFloat(&system), 0.0f) << "no data is false";
    EXPECT_EQ(logical(NotData::classInfo(), madeFloat(0.0f), nullptr)->getFloat(&system), 1.0f);
    EXPECT_EQ(logical(NotData::classInfo(), madeFloat(0.25f), nullptr)->getFloat(&system), 0.0f);
    EXPECT_EQ(logical(NotData::classInfo(), madeFloat(NaN), nullptr)->getFloat(&system), 0.0f);

    // The same class after a save and a load. The negation hangs on the file's root and is not put
    // in made, as it belongs to that root.
    LoadBack file;
    auto* negation = new NotData;
    negation->data1 = madeFloat(0.0f);
    file.root->data = negation;
    ASSERT_TRUE(file.reload()) << file.target.logLines.text;
    auto* loaded = dynamic_cast<NotData*>(file.loadedRoot()->data);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->data1, nullptr) << "the one operand is stored as \"Data\"";
    EXPECT_EQ(loaded->data2, nullptr);
    EXPECT_EQ(loaded->getFloat(&file.target), 1.0f);
}

TEST_F(LogicalDataTest, TextOfTheValueEndsWithZero)
{
    LogicalData* equal = logical(EqualData::classInfo(), madeFloat(2.0f), madeFloat(2.0f));
    // Index 4 is the end of "true" and index 5 lies beyond it; both must give 0, so a reader may
    // ask past the end. For "false" the end moves to index 5.
    const char16_t expected[] = {u't', u'r', u'u', u'e', 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(equal->getChar(&system, i), expected[i]) << i;
    LogicalData* unequal = logical(EqualData::classInfo(), madeFloat(2.0f), madeFloat(3.0f));
    EXPECT_EQ(unequal->getChar(&system, 4), u'e');
    EXPECT_EQ(unequal->getChar(&system, 5), 0);
}

// EqualData compares getFloat results and not texts: "1.50" equals 1.5 although their characters
// differ, and "abc" equals 0.
TEST_F(LogicalDataTest, OperandsOfDifferentKindsCompareByTheirNumbers)
{
    EXPECT_EQ(logical(EqualData::classInfo(), madeText("1.50"), madeFloat(1.5f))->getFloat(&system), 1.0f);
    EXPECT_EQ(logical(EqualData::classInfo(), madeText("abc"), madeInt(0))->getFloat(&system), 1.0f)
        << "a text that is no number reads as 0.0";
}

// List data

class ListDataTest : public LogicalDataTest
{
protected:
    // A list data of the items, released at the test's end unless another data owns it.
    template <class T> T* listOf(std::initializer_list<Object*> items, bool released = true)
    {
        // T needs a classInfo() and a member named list. Pass false for released when the result
        // is put under another data that is released itself; otherwise the list would be released
        // twice.
        T* data = nullptr;
        Object::createInto(&data, T::classInfo());
        // EXPECT is used here because ASSERT returns without a value and so cannot stand in a
        // function that returns a pointer.
        for (Object* item : items)
            EXPECT_TRUE(data->list.append(&system, item));
        return released ? keep(data) : data;
    }
};

TEST_F(ListDataTest, DataListForwardsToTheFirstOrTheIndexedElement)
{
    IntData* five = madeInt(5);
    StringData* x = madeText("x");
    auto* list = listOf<DataListData>({five, x});
    // The calls without an index go to element 0, the IntData, and the ones ending in At take the
    // index first. Here element 1 gives the text "x" while the plain getChar gives "5".
    EXPECT_EQ(list->getFloat(&system), 5.0f);
    EXPECT_EQ(list->getCharAt(&system, 1, 0), u'x');
    EXPECT_EQ(list->getChar(&system, 0), u'5');
    EXPECT_EQ(list->getCount(&system), 2);
    // Reads outside the list, above or below, give 0 and do not fail. Writes there answer false
    // instead, as checked further down.
    EXPECT_EQ(list->getFloatAt(&system, 7), 0.0f);
    EXPECT_EQ(list->getFloatAt(&system, -1), 0.0f);
    EXPECT_EQ(list->getCharAt(&system, 2, 0), 0);
    EXPECT_EQ(list->getElement(1), x);
    EXPECT_EQ(list->getElement(2), nullptr);

    // Writing a number to a text element stores its decimal text, so 2.5 becomes "2.5000000".
    EXPECT_TRUE(list->setFloatAt(&system, 1, 2.5f));
    EXPECT_STREQ(x->getText(), "2.5000000");
    EXPECT_FALSE(list->setFloatAt(&system, 2, 1.0f)) << "no element there";
    EXPECT_TRUE(list->setStringAt(&system, 1, "yz"));
    EXPECT_STREQ(x->getText(), "yz");
    EXPECT_TRUE(list->setFloat(&system, 9.0f));
    EXPECT_EQ(five->getFloat(&system), 9.0f);
    EXPECT_FALSE(list->setStringAt(&system, 5, "a"));

    // Without elements there is no first one to forward to: the write is refused and the reads
    // give 0.
    auto* empty = listOf<DataListData>({});
    EXPECT_FALSE(empty->setFloat(&system, 1.0f));
    EXPECT_EQ(empty->getFloat(&system), 0.0f);
    EXPECT_EQ(empty->getChar(&system, 0), 0);
    EXPECT_EQ(empty->getCount(&system), 0);
}

TEST_F(ListDataTest, IndexDataTruncatesItsIndexTowardZero)
{
    // The list is made with released set to false because pick owns it from the next lines on.
    auto* list = listOf<DataListData>({madeFloat(10.0f), madeFloat(11.0f), madeText("two")}, false);
    IndexDataData* pick = keep(new IndexDataData);
    pick->data = list;
    // The index is created straight into pick's own field, so it is released with pick. The cast
    // below is valid because the class was just chosen here.
    Object::createInto(&pick->index, FloatData::classInfo());
    auto* index = static_cast<FloatData*>(pick->index);
    // 1.9 picks element 1, and -0.5 becomes 0 and picks the first element, where rounding down
    // would have given -1 and no element. 7 lies past the end and reads as 0.
    for (auto [at, value] : {std::pair{1.9f, 11.0f}, {-0.5f, 10.0f}, {0.0f, 10.0f}, {7.0f, 0.0f}})
    {
        index->value = at;
        EXPECT_EQ(pick->getFloat(&system), value) << at;
    }
    index->value = 2.0f;
    EXPECT_EQ(pick->getChar(&system, 1), u'w');
    // Writes go through the same index as reads: at 2.0 the text element is changed, and at 1.2
    // the index is cut to 1 and the second float is changed.
    EXPECT_TRUE(pick->setString(&system, "abc"));
    EXPECT_EQ(list->getCharAt(&system, 2, 2), u'c');
    index->value = 1.2f;
    EXPECT_TRUE(pick->setFloat(&system, 4.0f));
    EXPECT_EQ(list->getFloatAt(&system, 1), 4.0f);
    index->value = 9.0f;
    EXPECT_FALSE(pick->setFloat(&system, 4.0f)) << "the target's answer is passed on";
    EXPECT_TRUE(pick->setString(&system, "x")) << "a text write answers true whatever the target does";

    // With neither data nor index set, both writes still answer true and the reads give 0, so a
    // true answer does not prove that something was stored.
    IndexDataData* unset = keep(new IndexDataData);
    EXPECT_TRUE(unset->setFloat(&system, 1.0f));
    EXPECT_TRUE(unset->setString(&system, "a"));
    EXPECT_EQ(unset->getFloat(&system), 0.0f);
    EXPECT_EQ(unset->getChar(&system, 0), 0);
}

TEST_F(ListDataTest, CountReadsAsNumberAndText)
{
    // Twelve elements make the count two digits long, so the text is checked beyond its first
    // character.
    auto* list = listOf<DataListData>({});
    for (int i = 0; i < 12; ++i)
        list->list.append(&system, madeFloat(float(i)));
    IndexCountData* count = keep(new IndexCountData);
    count->data = list;
    EXPECT_EQ(count->getFloat(&system), 12.0f);
    EXPECT_EQ(text(count), "12");
    // The list is already in made through listOf, so count has to let go of it before the test
    // ends. The float put here afterwards is in no other place and is released with count.
    count->data = nullptr;
    EXPECT_EQ(count->getFloat(&system), 0.0f);
    EXPECT_EQ(count->getChar(&system, 0), 0);
    count->data = madeFloat(3.0f);
    EXPECT_EQ(text(count), "1") << "a plain data is one element";
}

// The character index runs across all parts: the empty first part is passed over, index 0 and 1
// fall in "ab", 2 and 3 in "cd", and 4 is past the end. As a number the joined text gives 0 even
// though it has characters.
TEST_F(ListDataTest, ConcatenationJoinsTheTextsInListOrder)
{
    auto* joined = listOf<ConcatenateListData>({madeText(""), madeText("ab"), madeText("cd")});
    EXPECT_EQ(text(joined), "abcd");
    EXPECT_EQ(joined->getChar(&system, 4), 0);
    EXPECT_EQ(joined->getFloat(&system), 0.0f);
    EXPECT_EQ(listOf<ConcatenateListData>({})->getChar(&system, 0), 0);
}

// The linked list

TEST_F(ListDataTest, LinkedListTakesOnlyItsElementClassAndKeepsItsLinks)
{
    // The list is declared before the objects it will hold and is therefore destroyed after them.
    // The test empties it at the end so that no entry points to a stack object by then.
    LinkedObjectList list{Data::classInfo()};
    EXPECT_EQ(list.getElementClass(), Data::classInfo());
    EXPECT_FALSE(list.append(&system, nullptr));
    // An action is an Object but no Data, so both append and insert have to refuse it, and neither
    // may leave an entry behind.
    RemoveEventAction notData;
    EXPECT_FALSE(list.append(&system, &notData));
    EXPECT_FALSE(list.insert(&system, &notData, nullptr));

    // The order grows as b, then a b, then a b d, and finally a b c d, since insert puts the
    // object before the given entry. This touches the front, the end and the middle of the list.
    FloatData a, b, c, d;
    ASSERT_TRUE(list.append(&system, &b));
    ASSERT_TRUE(list.insert(&system, &a, list.first())) << "before the first";
    ASSERT_TRUE(list.insert(&system, &d, nullptr)) << "a null place appends";
    ASSERT_TRUE(list.insert(&system, &c, list.last()));
    std::vector<Object*> order;
    for (auto e = list.first(); e; e = list.next(e))
        order.push_back(list.objectOf(e));
    EXPECT_EQ(order, (std::vector<Object*>{&a, &b, &c, &d}));
    order.clear();
    // Walking backwards checks the previous links, which a forward walk would not notice if an
    // insert set them wrongly.
    for (auto e = list.last(); e; e = list.previous(e))
        order.push_back(list.objectOf(e));
    EXPECT_EQ(order, (std::vector<Object*>{&d, &c, &b, &a}));

    // Entry 1 held b. It stays in the list with a null object, so code that walks the list must
    // expect objectOf to give null.
    EXPECT_TRUE(list.setObjectOf(list.elementAt(1), nullptr));
    EXPECT_FALSE(list.setObjectOf(nullptr, &a));
    EXPECT_EQ(list.count(), 4) << "an entry without object counts";
    list.remove(&system, list.first());
    list.remove(&system, list.last());
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.objectOf(list.last()), &c);
    EXPECT_EQ(list.previous(list.first()), nullptr);
    // After the two ends went, the emptied entry and c are left. Removing the last entry must
    // reset both first and last to null.
    list.remove(&system, list.first());
    list.remove(&system, list.first());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.next(nullptr), nullptr);
}

TEST_F(ListDataTest, ListsAreSavedLoadedAndReleasedWithTheirOwner)
{
    LoadBack file;
    auto* list = new ConcatenateListData;
    // The empty middle part must survive saving as an element of its own; otherwise the count
    // after loading would be 2.
    for (const char* part : {"ab", "", "cd"})
        list->list.append(&file.source, madeText(part));
    file.root->data = list;
    ASSERT_TRUE(file.reload()) << file.target.logLines.text;
    auto* loaded = dynamic_cast<ConcatenateListData*>(file.loadedRoot()->data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->list.count(), 3);
    EXPECT_EQ(loaded->list.restart(), loaded->list.first());
    EXPECT_EQ(text(loaded), "abcd");

    // Counts the StringData instances while the loaded list is alive. Releasing the list must
    // lower the number by 3, the empty part included.
    const int before = StringData::classInfo()->getInstanceCount();
    Object* held = loaded;
    // The root lets go of the list first, so that it is not released again together with the
    // loaded root.
    file.loadedRoot()->data = nullptr;
    EXPECT_TRUE(Object::releaseTree(&file.target, &held));
    EXPECT_EQ(StringData::classInfo()->getInstanceCount(), before - 3) << "the list's elements are released";
}
} // namespace
