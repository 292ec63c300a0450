/*
 * Gives the console text readers and writers for the AI's enumeration words, number lists, point
 * lists and map positions, so that script arguments can be turned into typed values and some of
 * them printed back. A few small templates adapt stream operators and list readers to the one
 * reader and writer shape that registration expects. A single table then pairs each C++ type with
 * its console names. The name strings are the link to the console members, which ask for a type by
 * the same spelling. Registration has to have run before such a name can be resolved.
 */
#include "ai/console/AIWordTypes.h"

#include "AIInterfaces/AiWords.h"
#include "AIInterfaces/MapPos.h"
#include "console/ConsoleTypes.h"
#include "game/classes/GameEnums.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// A word always reads: an unknown one gives the table's fallback.
template <class T> bool readWordValue(const std::string& text, T& value)
{
    // The parsing belongs to T's own stream extraction operator, so a type without one cannot be
    // put in the table with this reader.
    std::istringstream in(text);
    in >> value;
    return true;
}

// Replaces the text with whatever T's stream insertion operator prints. It is instantiated only
// for the types that name it in the table, so the others need no such operator.
template <class T> void writeWordValue(const T& value, std::string& text)
{
    std::ostringstream out;
    out << value;
    text = out.str();
}

// Types without a writer print nothing.
template <class T> void writeNothing(const T&, std::string& text)
{
    // Clearing matters because the caller's string may still hold earlier text, which would
    // otherwise pass for this value.
    text.clear();
}

// Always reports success, so malformed text is not refused here; readUintList alone decides which
// numbers end up in the list.
bool readUints(const std::string& text, std::vector<u32>& values)
{
    std::istringstream in(text);
    readUintList(in, values);
    return true;
}

// Follows the same contract as readUints: the result says nothing about how many points were
// found.
bool readPoints(const std::string& text, std::list<Vec2>& points)
{
    std::istringstream in(text);
    readPointList(in, points);
    return true;
}

// "x/y/z" as three floats, each clamped into the int range before it is truncated toward
// zero; a text without three numbers, or with a NaN, does not read.
bool readMapPos(const std::string& text, MapPos& value)
{
    // For example, "12.9/-3.7/1e12" gives 12, -3 and 2147483647. Each slash must directly follow
    // its number, while spaces before a number are skipped and text after the third number is
    // ignored.
    f32 v[3] = {};
    if (std::sscanf(text.c_str(), "%f/%f/%f", &v[0], &v[1], &v[2]) != 3) return false;
    i32 out[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        // This must come before the clamp: fmax and fmin return the other operand when one is NaN,
        // so a NaN would quietly become -2147483648.
        if (std::isnan(v[i])) return false;
        // The clamp is done in f64 because f32 cannot hold 2147483647; it would round to
        // 2147483648, which no longer fits an i32. Infinities end at the limits too.
        const f64 clamped = std::fmin(std::fmax(f64(v[i]), f64(std::numeric_limits<i32>::min())),
                                      f64(std::numeric_limits<i32>::max()));
        out[i] = i32(clamped);
    }
    // Assigned only after all three parts have passed, so a failed read leaves the caller's value
    // as it was.
    value = {out[0], out[1], out[2]};
    return true;
}

void writeMapPos(const MapPos& value, std::string& text)
{
    // Uses the slash form that readMapPos accepts, so printed text can be given back as an
    // argument.
    text = std::to_string(value.x) + "/" + std::to_string(value.y) + "/" + std::to_string(value.z);
}

// The reader and writer are template arguments, so they are fixed at compile time and shared by
// every name in the list. One type can therefore answer to several spellings.
template <class T, bool (*Read)(const std::string&, T&), void (*Write)(const T&, std::string&)>
void registerNames(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        io::registerConsoleType<T, Read, Write>(name);
}
} // namespace

void registerAIWordTypes()
{
    // The kit template console reads kit kinds.
    kv::game::registerGameEnumConsoleTypes();
    // The initialiser of a function-local static runs once, so later calls skip the whole table.
    // The game enum registration above stands outside it and is called each time.
    static const bool done = []
    {
        registerNames<InformationType, &readWordValue<InformationType>, &writeNothing<InformationType>>(
            {"ai::InformationType"});
        // Both spellings lead to the same reader and writer, so a member may declare either one.
        registerNames<PlayerInputMap, &readWordValue<PlayerInputMap>, &writeWordValue<PlayerInputMap>>(
            {"io::PlayerInputMap", "tyr3::io::PlayerInputMap"});
        registerNames<BotLodLevel, &readWordValue<BotLodLevel>, &writeNothing<BotLodLevel>>({"BotLodLevel"});
        registerNames<CombatStrengthType, &readWordValue<CombatStrengthType>,
                      &writeNothing<CombatStrengthType>>({"CombatStrengthType"});
        registerNames<BAPStatementType, &readWordValue<BAPStatementType>, &writeWordValue<BAPStatementType>>(
            {"BAPStatementType"});
        registerNames<kv::game::RadioMessage, &readWordValue<kv::game::RadioMessage>,
                      &writeNothing<kv::game::RadioMessage>>({"RadioMessage"});
        registerNames<TemperatureTreeNode, &readWordValue<TemperatureTreeNode>,
                      &writeNothing<TemperatureTreeNode>>({"TemperatureTreeNode"});
        registerNames<StrategicObjectType, &readWordValue<StrategicObjectType>,
                      &writeWordValue<StrategicObjectType>>({"AIStrategicObject::StrategicObjectType"});
        registerNames<StatusMapStatus, &readWordValue<StatusMapStatus>, &writeWordValue<StatusMapStatus>>(
            {"StatusMap::Status"});
        registerNames<ConditionStrength, &readWordValue<ConditionStrength>,
                      &writeWordValue<ConditionStrength>>({"StrategyCondition::ConditionStrength"});
        registerNames<CompareType, &readWordValue<CompareType>, &writeNothing<CompareType>>(
            {"StrategyCondition::CompareType"});
        registerNames<ConditionSide, &readWordValue<ConditionSide>, &writeNothing<ConditionSide>>(
            {"StrategyCondition::ConditionSide"});
        registerNames<ConditionCompare, &readWordValue<ConditionCompare>, &writeNothing<ConditionCompare>>(
            {"StrategyCondition::Compare"});
        registerNames<Conditional, &readWordValue<Conditional>, &writeNothing<Conditional>>(
            {"StrategyCondition::Conditional"});
        registerNames<LandingZoneDirection, &readWordValue<LandingZoneDirection>,
                      &writeWordValue<LandingZoneDirection>>({"LandingZoneDirection"});
        // This name and the two below must match the type constants in SearchMapConsole.cpp
        // character for character; they are plain strings, so the compiler cannot notice a
        // mismatch.
        registerNames<std::vector<u32>, &readUints, &writeNothing<std::vector<u32>>>(
            {"std::vector<tyr3::uint>"});
        registerNames<std::list<Vec2>, &readPoints, &writeNothing<std::list<Vec2>>>({"std::list<Vec2>"});
        registerNames<MapPos, &readMapPos, &writeMapPos>({"ai::MapPos"});
        return true;
    }();
    (void)done;
}
} // namespace vesk::tyr3::ai
