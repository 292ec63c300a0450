// The console words of the AI's enumerations: stream readers that turn a word into a value
// and writers that turn a value into its word. Readers take one word, compare it exactly
// (case counts) and store the table's fallback for any other word; writers write nothing
// for a value without a word.
//
//   std::istringstream("AImAt") >> type;      // BAPSTAimAt
//   out << BAPSTICScout;                      // "BAPSTICScout"
//   std::istringstream("10,20 30") >> list;   // 10, 20
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/MathTypes.h"
#include "game/RadioMessages.h"

#include <iosfwd>
#include <list>
#include <vector>

namespace vesk::tyr3::ai
{
std::istream& operator>>(std::istream& in, InformationType& value);
std::istream& operator>>(std::istream& in, PlayerInputMap& value);
std::ostream& operator<<(std::ostream& out, PlayerInputMap value);
std::istream& operator>>(std::istream& in, BotLodLevel& value);
std::istream& operator>>(std::istream& in, CombatStrengthType& value);
std::istream& operator>>(std::istream& in, BAPStatementType& value);
std::ostream& operator<<(std::ostream& out, BAPStatementType value);

std::istream& operator>>(std::istream& in, TemperatureTreeNode& value);
std::istream& operator>>(std::istream& in, StrategicObjectType& value);
std::ostream& operator<<(std::ostream& out, StrategicObjectType value);
std::istream& operator>>(std::istream& in, StatusMapStatus& value);
// "Unknown" for every value but 0, 1 and 2.
std::ostream& operator<<(std::ostream& out, StatusMapStatus value);
std::istream& operator>>(std::istream& in, ConditionStrength& value);
std::ostream& operator<<(std::ostream& out, ConditionStrength value);
std::istream& operator>>(std::istream& in, CompareType& value);
std::istream& operator>>(std::istream& in, ConditionSide& value);
std::istream& operator>>(std::istream& in, ConditionCompare& value);
std::istream& operator>>(std::istream& in, Conditional& value);
std::istream& operator>>(std::istream& in, LandingZoneDirection& value);
std::ostream& operator<<(std::ostream& out, LandingZoneDirection value);

// Unsigned numbers, each followed by one separator character; a space or the end stops.
std::istream& readUintList(std::istream& in, std::vector<u32>& values);
// Points x?y, separated by one character each; a space or the end stops.
std::istream& readPointList(std::istream& in, std::list<Vec2>& points);

// Whether an AI enumeration value read from a script may index its table.
inline bool isInformationBit(i32 value)
{
    return value >= 0 && value < 32;
}
} // namespace vesk::tyr3::ai

namespace kv::game
{
// Radio message words of the AI's radio; any unlisted word reads as 0.
std::istream& operator>>(std::istream& in, RadioMessage& value);
} // namespace kv::game
