/*
 * Evaluates script conditions and does typed arithmetic on operands already resolved to text. The
 * string form of evaluateExpression wraps its arguments as operands without a cache and passes
 * them to the operand form. That form picks the case by which operands are empty, maps the
 * operator through comparisonOf and reads the operands as text, number or truth as the operator
 * asks. A malformed condition returns false and fills error, so a caller must look at error to
 * tell it from a false result.
 */
#include "console/ConsoleExpression.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace vesk::tyr3::io
{
namespace
{
enum class Arith
{
    Add,
    Sub,
    Mul,
    Div,
    Unknown,
};

Arith arithOf(const std::string& op)
{
    if (op == "+" || op == "add") return Arith::Add;
    if (op == "-" || op == "sub") return Arith::Sub;
    if (op == "*" || op == "mul") return Arith::Mul;
    if (op == "/" || op == "div") return Arith::Div;
    return Arith::Unknown;
}

// n must not exceed the component count of V, since a, b and r are indexed from 0 to n - 1; the
// mathVec functions pass 2, 3 and 4.
template <class V> V addOrSub(const V& a, const std::string& op, const V& b, int n)
{
    Arith kind = arithOf(op);
    V r;
    for (int i = 0; i < n; ++i)
    {
        if (kind == Arith::Add)
            r[i] = a[i] + b[i];
        else if (kind == Arith::Sub)
            r[i] = a[i] - b[i];
    }
    return r;
}

enum class Comparison
{
    Equal,
    NotEqual,
    Greater,
    GreaterOrEqual,
    Less,
    LessOrEqual,
    And,
    Or,
    Unknown,
};

// The comparison an operator word names, in its own case only.
Comparison comparisonOf(std::string_view op)
{
    struct Name
    {
        std::string_view text;
        Comparison kind;
    };
    static constexpr Name names[] = {
        {"=", Comparison::Equal},
        {"==", Comparison::Equal},
        {"equals", Comparison::Equal},
        {"!=", Comparison::NotEqual},
        {"notEquals", Comparison::NotEqual},
        {">", Comparison::Greater},
        {"greaterThan", Comparison::Greater},
        {">=", Comparison::GreaterOrEqual},
        {"greaterOrEqualThan", Comparison::GreaterOrEqual},
        {"<", Comparison::Less},
        {"lessThan", Comparison::Less},
        {"<=", Comparison::LessOrEqual},
        {"lessOrEqualThan", Comparison::LessOrEqual},
        {"&", Comparison::And},
        {"&&", Comparison::And},
        {"and", Comparison::And},
        {"|", Comparison::Or},
        {"||", Comparison::Or},
        {"or", Comparison::Or},
    };
    // The signs first, without a walk of the table.
    if (op.size() == 1) switch (op[0])
        {
        case '=':
            return Comparison::Equal;
        case '>':
            return Comparison::Greater;
        case '<':
            return Comparison::Less;
        case '&':
            return Comparison::And;
        case '|':
            return Comparison::Or;
        // The one-character names in the table all have a case above, so nothing else of that
        // length can match. A new one-character operator needs a case here, as a table row alone
        // would not be reached.
        default:
            return Comparison::Unknown;
        }
    for (const Name& n : names)
        if (n.text.size() == op.size() && n.text[0] == op[0] && n.text == op) return n.kind;
    return Comparison::Unknown;
}
} // namespace

// from_chars reads the usual texts (a digit, '-' or '.' first); the C library the rest
// (leading blanks, '+', hexadecimal), with the same results.
f32 expressionNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && ((*first >= '0' && *first <= '9') || *first == '-' || *first == '.'))
    {
        // Whole numbers of up to seven digits, the usual counters: exact in a float.
        const char* digits = first + (*first == '-' ? 1 : 0);
        // Seven digits give at most 9999999, below 2^24 (16777216), up to which a float holds
        // whole numbers exactly. A lone "-" has no digits and goes on to the readers below.
        if (digits != last && last - digits <= 7)
        {
            u32 v = 0;
            const char* p = digits;
            for (; p != last && *p >= '0' && *p <= '9'; ++p)
                v = v * 10 + u32(*p - '0');
            // The digits must reach the end of the text: "12.5" stops at the dot and is read again
            // from its start below.
            if (p == last) return digits != first ? -f32(v) : f32(v);
        }
        f64 v = 0.0;
        auto [next, ec] = std::from_chars(first, last, v);
        // An 'x' after the number may mean hexadecimal: for "0x10" from_chars stops after the 0,
        // and strtod then gives 16. Other trailing text is ignored, so "12abc" is 12. A value
        // outside the range of a double also goes on to strtod.
        if (ec == std::errc() && (next == last || (*next != 'x' && *next != 'X'))) return f32(v);
    }
    return f32(std::strtod(text.c_str(), nullptr));
}

bool expressionTruth(const std::string& text)
{
    // atoi without its undefined overflow: the value as int (glibc's atoi truncates a long).
    const char* first = text.data();
    const char* last = first + text.size();
    long long v = 0;
    if (first != last && ((*first >= '0' && *first <= '9') || *first == '-'))
    {
        auto [next, ec] = std::from_chars(first, last, v, 10);
        (void)next;
        // Only the low 32 bits count: "4294967296" is 2^32, which becomes 0 and so false. Reading
        // stops at the first non-digit, so "0.5" is false here although its number is 0.5.
        if (ec == std::errc()) return i32(u32(u64(v))) != 0;
    }
    v = std::strtoll(text.c_str(), nullptr, 10);
    return i32(u32(u64(v))) != 0;
}

bool evaluateExpression(const std::string& a, const std::string& op, const std::string& b, std::string& error)
{
    return evaluateExpression(ExpressionOperand{a}, ExpressionOperand{op}, ExpressionOperand{b}, error);
}

namespace
{
// The text's number and truth: an int's digits give them as the readers would.
f32 operandNumber(const ExpressionOperand& operand)
{
    if (const i32* value = operand.cache ? operand.cache->decimalInt() : nullptr) return f32(*value);
    return expressionNumber(operand.upToDate());
}
bool operandTruth(const ExpressionOperand& operand)
{
    if (const i32* value = operand.cache ? operand.cache->decimalInt() : nullptr) return *value != 0;
    return expressionTruth(operand.upToDate());
}
} // namespace

bool evaluateExpression(const ExpressionOperand& first, const ExpressionOperand& second,
                        const ExpressionOperand& third, std::string& error)
{
    error.clear();
    // empty() counts a pending text as present, so an int whose digits are not written yet is not
    // taken for a missing operand.
    if (first.empty())
    {
        error = "Error: Syntax error in expression!";
        return false;
    }
    // This test comes before the negation test, so a lone "!" or "not" is read as a value; it has
    // no digits and gives false.
    if (second.empty()) return operandTruth(first);
    // An int's digits are neither negation word nor an operator: their texts stay pending.
    const bool firstPending = first.cache && first.cache->textPending;
    const std::string& a = first.text;
    const bool negation = !firstPending && ((a.size() == 1 && a[0] == '!') || (a.size() == 3 && a == "not"));
    // With a third operand the word is an ordinary first operand: "not == not" compares two texts
    // and is true.
    if (negation && third.empty()) return !operandTruth(second);
    if (third.empty())
    {
        error = "Error: Syntax error in expression!";
        return false;
    }
    const std::string& opText = second.upToDate();
    switch (comparisonOf(opText))
    {
    case Comparison::Equal:
        // Equality compares characters, not numbers: "1" and "1.0" are unequal here, while ">="
        // and "<=" both hold for them.
        return first.upToDate() == third.upToDate();
    case Comparison::NotEqual:
        return first.upToDate() != third.upToDate();
    case Comparison::Greater:
        return operandNumber(first) > operandNumber(third);
    case Comparison::GreaterOrEqual:
        return operandNumber(first) >= operandNumber(third);
    case Comparison::Less:
        return operandNumber(first) < operandNumber(third);
    case Comparison::LessOrEqual:
        return operandNumber(first) <= operandNumber(third);
    case Comparison::And:
        return operandTruth(first) && operandTruth(third);
    case Comparison::Or:
        return operandTruth(first) || operandTruth(third);
    case Comparison::Unknown:
        break;
    }
    error = "Error: Unknown operand in expression \"" + opText + "\"!";
    return false;
}

i32 mathInt(i32 a, const std::string& op, i32 b)
{
    u32 ua = u32(a), ub = u32(b);
    switch (arithOf(op))
    {
    case Arith::Add:
        // Unsigned arithmetic wraps by definition, where signed overflow is undefined: 2147483647
        // + 1 gives -2147483648.
        return i32(ua + ub);
    case Arith::Sub:
        return i32(ua - ub);
    case Arith::Mul:
        return i32(ua * ub);
    case Arith::Div:
        // Both excluded divisions are undefined in C++ and can stop the process: -2147483648 / -1
        // would need 2147483648, one more than an i32 holds.
        if (b == 0 || (a == std::numeric_limits<i32>::min() && b == -1)) return 0;
        return a / b;
    case Arith::Unknown:
        break;
    }
    return 0;
}

f32 mathFloat(f32 a, const std::string& op, f32 b)
{
    f64 da = a, db = b;
    switch (arithOf(op))
    {
    case Arith::Add:
        return f32(da + db);
    case Arith::Sub:
        return f32(da - db);
    case Arith::Mul:
        return f32(da * db);
    case Arith::Div:
        // A zero divisor has no special case as in mathInt: under IEEE arithmetic 1 / 0 gives
        // infinity and 0 / 0 gives NaN.
        return f32(da / db);
    case Arith::Unknown:
        break;
    }
    return 0.0f;
}

Vec2 mathVec2(const Vec2& a, const std::string& op, const Vec2& b)
{
    return addOrSub(a, op, b, 2);
}
Vec3 mathVec3(const Vec3& a, const std::string& op, const Vec3& b)
{
    return addOrSub(a, op, b, 3);
}
Vec4 mathVec4(const Vec4& a, const std::string& op, const Vec4& b)
{
    return addOrSub(a, op, b, 4);
}
} // namespace vesk::tyr3::io
