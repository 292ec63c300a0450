// The console's small expressions. Conditions of "if", "elseIf" and "while" lines are
// one value, a negation word and a value, or two values around an operator word, each
// operand already resolved to its text:
//
//   std::string error;
//   bool r = evaluateExpression("v_count", ">=", "3", error); // error non-empty: malformed
//
// The arithmetic helpers compute two operands of one type with "+", "-", "*", "/" (or
// "add", "sub", "mul", "div"); the vector forms add and subtract only.
#pragma once

#include "console/ConsoleTypes.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
bool evaluateExpression(const std::string& a, const std::string& op, const std::string& b,
                        std::string& error);

// An operand with what a reader took from its text (or null): an int whose digits the text
// is gives its number and truth without the text being read, and a text still pending is
// written only when the expression compares texts.
struct ExpressionOperand
{
    const std::string& text; // the operand's own text, not written yet while cache->textPending
    ConsoleValueCache* cache = nullptr;

    const std::string& upToDate() const
    {
        if (cache) cache->writePendingText(const_cast<std::string&>(text));
        return text;
    }
    bool empty() const { return text.empty() && !(cache && cache->textPending); }
};
bool evaluateExpression(const ExpressionOperand& a, const ExpressionOperand& op, const ExpressionOperand& b,
                        std::string& error);

// Wrapping 32-bit arithmetic, division truncated toward zero; division by 0 and the
// smallest int divided by -1 give 0; an unknown operator gives 0.
i32 mathInt(i32 a, const std::string& op, i32 b);
// Computed in double, answered as float; an unknown operator gives 0.
f32 mathFloat(f32 a, const std::string& op, f32 b);
// Component by component; an unknown operator gives the zero vector.
Vec2 mathVec2(const Vec2& a, const std::string& op, const Vec2& b);
Vec3 mathVec3(const Vec3& a, const std::string& op, const Vec3& b);
Vec4 mathVec4(const Vec4& a, const std::string& op, const Vec4& b);

// The numeric value (atof, as float) and the truth value (atoi not 0) of an operand text.
f32 expressionNumber(const std::string& text);
bool expressionTruth(const std::string& text);
} // namespace vesk::tyr3::io
