// Pieces of the console script lines that templates write back: each helper appends one
// line, the command text followed by the value and a line feed. Floats are written as
// printf "%g" writes them (foundation/FloatText.h), vectors as x/y/z.
//
//   std::string text;
//   appendFloatLine(text, "ObjectTemplate.mass ", 1200.0f);   // "ObjectTemplate.mass 1200\n"
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::world
{
void appendTextLine(std::string& text, const char* command, const std::string& value);
void appendIntLine(std::string& text, const char* command, i64 value);
void appendFloatLine(std::string& text, const char* command, float value);
// The float line only when the value differs from its default.
void appendFloatIfNot(std::string& text, const char* command, float value, float byDefault);
void appendVectorLine(std::string& text, const char* command, const Vec3& value);
// The command followed by 1.
void appendFlagLine(std::string& text, const char* command);
// The value brought to a multiple of 0.001, halves rounded away from zero.
float roundToThousandth(float value);
// True when a component lies outside [-0.0001, 0.0001].
bool isOutsideTolerance(const Vec3& value);
} // namespace vesk::tyr3::world
