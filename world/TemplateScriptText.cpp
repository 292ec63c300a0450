/*
 * Builds script lines by appending to the caller's string, with integers and vectors converted
 * first and passed on to appendTextLine. No separator is added, so each command must bring its own
 * trailing space.
 */
#include "world/TemplateScriptText.h"

#include "foundation/FloatText.h"

#include <cmath>

namespace vesk::tyr3::world
{
void appendTextLine(std::string& text, const char* command, const std::string& value)
{
    text += command;
    text += value;
    text += '\n';
}

void appendIntLine(std::string& text, const char* command, i64 value)
{
    appendTextLine(text, command, std::to_string(value));
}

void appendFloatLine(std::string& text, const char* command, float value)
{
    text += command;
    appendFloatText(text, value);
    text += '\n';
}

// The comparison is exact, with no tolerance: the smallest difference from the default produces a
// line.
void appendFloatIfNot(std::string& text, const char* command, float value, float byDefault)
{
    if (value != byDefault) appendFloatLine(text, command, value);
}

void appendVectorLine(std::string& text, const char* command, const Vec3& value)
{
    appendTextLine(text, command, Math::toString(value));
}

void appendFlagLine(std::string& text, const char* command)
{
    text += command;
    text += "1\n";
}

float roundToThousandth(float value)
{
    // For example -0.0126 becomes -12.6, rounds to -13 and returns as -0.013.
    return float(std::round(double(value * 1000.0f))) * 0.001f;
}

bool isOutsideTolerance(const Vec3& value)
{
    for (int i = 0; i < 3; ++i)
        if (value[i] < -0.0001f || value[i] > 0.0001f) return true;
    return false;
}
} // namespace vesk::tyr3::world
