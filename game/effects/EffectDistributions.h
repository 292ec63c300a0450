// The value types of the effect templates and their text forms: RandomDistribution (a
// value drawn once, "CRD_UNIFORM/0.5/2/0"), OverTimeDistribution (a curve over an effect's
// life, "0/1|50/0.2|100/0") and OverTimeVec4Distribution (four curves set together,
// "0/1/1/1/1|100/1/0.5/0/0"). The console types of the same names convert them for the
// template members; the template script writers write the same forms.
//
//   RandomDistribution life;
//   readRandomDistribution("CRD_UNIFORM/2/4/0", life);
//   float seconds = drawDistribution(life);           // from the shared generator
//   float alpha = curveAt(alphaOverTime, age, seconds);
#pragma once

#include "geom/templates/ParticleSystem.h"

#include <string>

namespace vesk::tyr3::world
{
using RandomDistribution = geom::RandomDistribution;
using OverTimeDistribution = vesk::tyr3::OverTimeDistribution;
using OverTimeVec4Distribution = geom::OverTimeVec4Distribution;

// The longest type word before the first "/" of a distribution text.
constexpr std::size_t MaxDistributionTypeWord = 63;

// One value from the shared generator: the random sign's draw first, then the sample.
float drawDistribution(const RandomDistribution& d, RandomGenerator& generator = globalRandomGenerator);

// The value of a curve at age seconds of a life of lifeTime seconds. Past the end the
// last value holds; a position that is not a number (no life) counts as the start.
inline float curveAt(const OverTimeDistribution& curve, float age, float lifeTime)
{
    return curve.at(age / lifeTime * 100.0f);
}

// CRD_NONE with that value: the defaults of the templates.
inline RandomDistribution constantDistribution(float value)
{
    return RandomDistribution(CRD_NONE, value, 0.0f, false);
}

// Whole-value comparisons (the generator state is not part of the value).
bool sameDistribution(const RandomDistribution& a, const RandomDistribution& b);
// True when the curve has at least one set point.
bool hasSetPoints(const OverTimeDistribution& curve);
bool hasSetPoints(const OverTimeVec4Distribution& curve);

// "type/param1/param2/sign"; a type outside 0..3 is written as CRD_NONE.
std::string randomDistributionText(const RandomDistribution& d);
// Reads the text form into d, starting from CRD_NONE/1/0/0: the fields the text lacks keep
// those values. False when the type word is longer than 63 characters.
bool readRandomDistribution(const std::string& text, RandomDistribution& d);

// The set points as "index/value" joined by "|"; empty without set points.
std::string curveText(const OverTimeDistribution& curve);
std::string curveText(const OverTimeVec4Distribution& curve);
// Reads points separated by "|" into a curve reset to 1 everywhere. A point index outside
// 0..100 is left out with a log line; false when not even one point can be read.
bool readCurve(const std::string& text, OverTimeDistribution& curve);
bool readCurve(const std::string& text, OverTimeVec4Distribution& curve);

// Script lines: the command and the text form, only when the value differs from its
// default (the whole value compared) or the curve has set points.
void appendDistributionLine(std::string& text, const char* command, const RandomDistribution& value,
                            const RandomDistribution& byDefault);
void appendCurveLine(std::string& text, const char* command, const OverTimeDistribution& curve);
// The command followed by 1, only when the switch is on.
void appendSwitchLine(std::string& text, const char* command, bool on);

// Enters the console types "RandomDistribution", "OverTimeDistribution" and
// "OverTimeVec4Distribution" (once).
void registerDistributionConsoleTypes();
} // namespace vesk::tyr3::world
