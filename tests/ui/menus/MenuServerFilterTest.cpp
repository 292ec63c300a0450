// The server filter's grammar: the expression of one field's text, and the ping filter.
#include "MenuHostFixture.h"

#include <gtest/gtest.h>

using kv::ui::KVMenu;

// Each part of the text becomes key, operator and value, and the key is repeated after every "and"
// or "or". The operator "~" turns into LIKE: "*" becomes "%", and a text value without one at its
// end gets it, so "war" and "war*" both give 'war%'.
TEST(ServerFilterClause, TextsBecomeTheServicesExpression)
{
    struct Case
    {
        const char* key;
        const char* text;
        // Used when the text names no operator of its own: "8" with ">" gives numplayers>8, while
        // ">=4" keeps its own.
        const char* defaultOperator;
        // Numbers stand in the clause without quotes and must be numerals to the end, so "8x" is
        // refused; other values are put in single quotes.
        bool number;
        const char* clause; // empty: invalid
    };
    const Case cases[] = {
        {"hostname", "war", "~", false, "hostname LIKE 'war%'"},
        {"hostname", "~=*war*", "~", false, "hostname LIKE '%war%'"},
        {"hostname", "~war*", "~", false, "hostname LIKE 'war%'"},
        {"hostname", "'My Server'", "~", false, "hostname LIKE 'My Server%'"},
        {"hostname", "abc or def", "~", false, "hostname LIKE 'abc%' or hostname LIKE 'def%'"},
        {"hostname", "a or b and c", "~", false,
         "hostname LIKE 'a%' or hostname LIKE 'b%' and hostname LIKE 'c%'"},
        {"hostname", "war  ", "~", false, "hostname LIKE 'war%'"},
        // Text after a value that is no connector would be left out of the filter: refused.
        {"hostname", "My Server", "~", false, ""},
        {"hostname", "Kursk Server", "~", false, ""},
        {"hostname", "'My Server' x", "~", false, ""},
        {"hostname", "war and", "~", false, ""},
        {"hostname", "a or b c", "~", false, ""},
        {"hostname", "war  and x", "~", false, ""},
        {"numplayers", "8 16", ">", true, ""},
        {"hostname", "=exact", "~", false, "hostname='exact'"},
        {"hostname", "!=x", "~", false, "hostname!='x'"},
        {"hostname", "war and ", "~", false, "hostname LIKE 'war%' and "},
        {"hostname", " war", "~", false, "hostname LIKE 'war%'"},
        {"numplayers", "8", ">", true, "numplayers>8"},
        {"numplayers", ">=4 and <=16", ">", true, "numplayers>=4 and numplayers<=16"},
        {"numplayers", "> 4", ">", true, "numplayers>4"},
        {"numplayers", "~4", ">", true, "numplayers LIKE 4"},
        {"numplayers", "8x", ">", true, ""},
        {"numplayers", "8 and x", ">", true, ""},
        {"hostname", "", "~", false, ""},
        {"hostname", " ", "~", false, ""},
        {"hostname", ">", "~", false, ""},
        {"hostname", "''", "~", false, ""},
        // Control characters would change the request: refused.
        {"hostname", "war\nzone", "~", false, ""},
        {"hostname", "war\x01", "~", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVMenu::buildFilterClause(c.key, c.text, c.defaultOperator, c.number), c.clause)
            << "\"" << c.text << "\"";
}

// The class adds nothing to the fixture; it gives these tests a suite name of their own.
class PingFilter : public menutest::MenuHostFixture
{
};

TEST_F(PingFilter, TextsGiveModeAndValue)
{
    struct Case
    {
        const char* text;
        int mode;
        int value;
    };
    // The modes are 1 for "<", 2 for ">", 3 for ">=", 4 for "<=" and 5 for "=". A bare number
    // counts as "<", so "150" and "<150" agree. Refused texts give mode 0 and value -1.
    const Case cases[] = {
        {"150", 1, 150},   {"<150", 1, 150}, {">150", 2, 150}, {">=150", 3, 150}, {"> =150", 3, 150},
        {"<=150", 4, 150}, {"=150", 5, 150}, {"==150", 0, -1}, {"5", 0, -1},      {"<0", 0, -1},
        {"abc", 0, -1},    {"<", 0, -1},     {"> ", 0, -1},    {">=", 0, -1},     {"=<5", 0, -1},
    };
    for (const Case& c : cases)
    {
        // 77 appears in no row, so a refused text must really write -1; a value left over from
        // before would show.
        menu->pingFilterValue = 77;
        EXPECT_EQ(menu->parsePingFilter(c.text), c.mode) << c.text;
        EXPECT_EQ(menu->pingFilterValue, c.value) << c.text;
    }
}
