// Conditions and the small arithmetic of the console.
#include "console/ConsoleExpression.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// One call by position: a lone value sits in a, a negation has its operator in a and its operand
// in op, and a comparison fills all three. An empty error means that the call must leave no error
// text.
struct ExpressionCase
{
    const char *a, *op, *b;
    bool value;
    const char* error;
};

// A lone value counts as a whole number, so 0.9 and abc are false and -1 is true. Equality
// compares the texts, case included, which makes 2 and 2.0 differ, while the ordering operators
// compare numbers and find 2 >= 2.0 true. As floats, 16777217 and 16777216 are the same number, so
// neither is greater.
const ExpressionCase expressionCases[] = {
    {"1", "", "", true, ""},
    {"0", "", "", false, ""},
    {"0.9", "", "", false, ""},
    {"-1", "", "", true, ""},
    {"abc", "", "", false, ""},
    {"!", "0", "", true, ""},
    {"not", "0", "", true, ""},
    {"not", "5", "", false, ""},
    {"NOT", "0", "", false, "Error: Syntax error in expression!"},
    {"", "", "", false, "Error: Syntax error in expression!"},
    {"1", ">", "", false, "Error: Syntax error in expression!"},
    {"2", "=", "2.0", false, ""},
    {"2", "==", "2", true, ""},
    {"a", "equals", "A", false, ""},
    {"a", "!=", "b", true, ""},
    {"a", "notEquals", "a", false, ""},
    {"2", ">=", "2.0", true, ""},
    {"3", ">", "2.5", true, ""},
    {"3", "greaterThan", "4", false, ""},
    {"3", "greaterOrEqualThan", "3", true, ""},
    {"abc", "<", "1", true, ""},
    {"-1", "lessThan", "0", true, ""},
    {"1", "<=", "1", true, ""},
    // Whole numbers compare as floats, whether read directly (up to seven digits) or not.
    {"1234567", "<", "1234568", true, ""},
    {"-5", "<", "-4", true, ""},
    {"-0", "<", "0", false, ""},
    {"0100", ">=", "100", true, ""},
    {"16777217", ">", "16777216", false, ""},
    {"9999999", "<", "10000000.5", true, ""},
    {"12x", ">", "11", true, ""},
    {"2", "lessOrEqualThan", "1", false, ""},
    {"1", "and", "0", false, ""},
    {"2", "&&", "3", true, ""},
    {"1", "&", "1", true, ""},
    {"1", "or", "0", true, ""},
    {"0", "||", "0", false, ""},
    {"0", "|", "7", true, ""},
    {"5", "gt", "3", false, "Error: Unknown operand in expression \"gt\"!"},
    {"5", "AND", "3", false, "Error: Unknown operand in expression \"AND\"!"},
};

TEST(ConsoleExpressionTest, EvaluatesByPosition)
{
    for (const auto& c : expressionCases)
    {
        // Starts with text in it, so a successful call that failed to clear the error would be
        // noticed.
        std::string error = "stale";
        EXPECT_EQ(evaluateExpression(c.a, c.op, c.b, error), c.value) << c.a << " " << c.op << " " << c.b;
        EXPECT_EQ(error, c.error) << c.a << " " << c.op << " " << c.b;
    }
}

TEST(ConsoleExpressionTest, IntegerArithmetic)
{
    // Division drops the fraction towards zero, so -7 / 2 is -3. Sums and products wrap round:
    // INT_MAX + 1 gives INT_MIN. Division by zero, INT_MIN / -1 and unknown operators give 0.
    struct Case
    {
        i32 a;
        const char* op;
        i32 b, result;
    } cases[] = {
        {7, "/", 2, 3},          {-7, "div", 2, -3},          {2, "+", 3, 5},  {2, "add", 3, 5},
        {2, "-", 3, -1},         {2, "sub", 3, -1},           {4, "*", 5, 20}, {4, "mul", 5, 20},
        {2, "pow", 3, 0}, // no such operator
        {1, "ADD", 2, 0}, // operator names are matched exactly
        {6, "mul", -7, -42},     {INT_MAX, "+", 1, INT_MIN},  {1, "/", 0, 0},  {INT_MIN, "/", -1, 0},
        {INT_MIN, "div", -1, 0}, {INT_MIN, "*", -1, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mathInt(c.a, c.op, c.b), c.result) << c.a << c.op << c.b;
}

TEST(ConsoleExpressionTest, FloatAndVectorArithmetic)
{
    EXPECT_EQ(mathFloat(7, "/", 2), 3.5f);
    EXPECT_EQ(mathFloat(1, "/", 4), 0.25f);
    EXPECT_EQ(mathFloat(1, "sub", 4), -3.0f);
    // An unknown operator gives 0 here as well.
    EXPECT_EQ(mathFloat(1, "mod", 4), 0.0f);
    // Unlike the integer form, which answers 0, a float divided by zero becomes infinite.
    EXPECT_TRUE(std::isinf(mathFloat(1, "/", 0)));
    EXPECT_EQ(mathVec3(Vec3(1, 2, 3), "+", Vec3(1, 1, 1)), Vec3(2, 3, 4));
    EXPECT_EQ(mathVec2(Vec2(1, 2), "sub", Vec2(1, 1)), Vec2(0, 1));
    // Vectors are added and subtracted by component, but * isn't an operator for them and gives
    // the zero vector.
    EXPECT_EQ(mathVec4(Vec4(1, 2, 3, 4), "*", Vec4(1, 1, 1, 1)), Vec4(0, 0, 0, 0));
}
} // namespace
