// The lines the game-rule templates write back: "ObjectTemplate.<member> <value>", each
// only when the value differs from the default it is given (floats compared exactly,
// booleans written as 1 or 0).
//
//   RuleScriptLines lines(text);
//   lines.number("radius", radius, 5.0f);        // "ObjectTemplate.radius 12\n"
//   lines.flag("holdObject", holdObject, false); // "ObjectTemplate.holdObject 1\n"
#pragma once

#include "foundation/FloatText.h"
#include "foundation/MathTypes.h"

#include <string>

namespace kv::game
{
class RuleScriptLines
{
public:
    explicit RuleScriptLines(std::string& text) : text(text) {}

    // Always.
    void line(const char* member, const std::string& value)
    {
        text += "ObjectTemplate.";
        text += member;
        text += ' ';
        text += value;
        text += '\n';
    }
    void number(const char* member, float value, float byDefault)
    {
        if (value != byDefault) line(member, vesk::tyr3::floatText(value));
    }
    template <class Int> void number(const char* member, Int value, Int byDefault)
    {
        if (value != byDefault) line(member, std::to_string(value));
    }
    void flag(const char* member, bool value, bool byDefault)
    {
        if (value != byDefault) line(member, value ? "1" : "0");
    }
    // Only a name that is given.
    void word(const char* member, const std::string& value)
    {
        if (!value.empty()) line(member, value);
    }
    // Only when a component is not 0.
    void vector(const char* member, const vesk::tyr3::Vec3& value)
    {
        if (value != vesk::tyr3::Vec3()) line(member, vesk::tyr3::Math::toString(value));
    }

private:
    std::string& text;
};
} // namespace kv::game
