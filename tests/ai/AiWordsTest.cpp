/*
 * Checks the words that console commands accept for the AI's enumerations, the lists read from
 * streams, and the commands that take such words. A table of cases goes through the registered
 * console types: each text is read into a value of the matching C++ type, written back, and both
 * results are compared. The stream operators are then tried with numbers that have no name. The
 * last test drives AI commands and inspects the interpreters they changed. It replaces a globally
 * registered factory and hands the former one back at its end.
 */
#include "AiTestSupport.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/AILifecycle.h"
#include "ai/AIRegistry.h"
#include "ai/AISettings.h"
#include "AIInterfaces/AiWords.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "console/ConsoleTypes.h"
#include "game/classes/GameEnums.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Reads the text through the console type's reader and writes the value back through its
// writer: the two halves of every word case.
struct WordCase
{
    // Name under which the console type is registered, which may differ from the C++ name:
    // "StatusMap::Status" leads to StatusMapStatus. Several names may lead to one C++ type, as
    // with "KitType" and "kv::KitType".
    const char* type;
    const char* text;
    i32 value;
    const char* written; // null: not checked
};

// T must be the very type the console type describes, because read and write get only its address.
// The read is expected to succeed even for a word the table does not know; such a word shows in
// the value, not in the return. The value goes back as i32 so that all enumerations fit one table.
template <class T> i32 readAs(const io::ConsoleType& type, const std::string& text, std::string& written)
{
    T value{};
    EXPECT_TRUE(type.read(text, &value)) << text;
    type.write(&value, written);
    return i32(value);
}

i32 readThrough(const std::string& typeName, const std::string& text, std::string& written)
{
    const io::ConsoleType* type = io::findConsoleType(typeName);
    // An unregistered name gives -999 and a type missing from the chain below gives -998. Both
    // stay clear of -1, which several cases expect as a real result, so neither failure can pass
    // for an answer.
    if (!type) return -999;
    // The chain turns the runtime type into a template argument. A new enumeration in the case
    // table needs its own line here, or its cases end in -998.
    const std::type_info& t = *type->type;
    if (t == typeid(InformationType)) return readAs<InformationType>(*type, text, written);
    if (t == typeid(PlayerInputMap)) return readAs<PlayerInputMap>(*type, text, written);
    if (t == typeid(BotLodLevel)) return readAs<BotLodLevel>(*type, text, written);
    if (t == typeid(CombatStrengthType)) return readAs<CombatStrengthType>(*type, text, written);
    if (t == typeid(BAPStatementType)) return readAs<BAPStatementType>(*type, text, written);
    if (t == typeid(kv::game::RadioMessage)) return readAs<kv::game::RadioMessage>(*type, text, written);
    if (t == typeid(kv::KitType)) return readAs<kv::KitType>(*type, text, written);
    if (t == typeid(TemperatureTreeNode)) return readAs<TemperatureTreeNode>(*type, text, written);
    if (t == typeid(StrategicObjectType)) return readAs<StrategicObjectType>(*type, text, written);
    if (t == typeid(StatusMapStatus)) return readAs<StatusMapStatus>(*type, text, written);
    if (t == typeid(ConditionStrength)) return readAs<ConditionStrength>(*type, text, written);
    if (t == typeid(CompareType)) return readAs<CompareType>(*type, text, written);
    if (t == typeid(ConditionSide)) return readAs<ConditionSide>(*type, text, written);
    if (t == typeid(ConditionCompare)) return readAs<ConditionCompare>(*type, text, written);
    if (t == typeid(Conditional)) return readAs<Conditional>(*type, text, written);
    if (t == typeid(LandingZoneDirection)) return readAs<LandingZoneDirection>(*type, text, written);
    return -998;
}

using AiWords = aitest::AiFixture;

TEST_F(AiWords, ReadersAndWritersFollowTheirTables)
{
    // Comes before the table is run, since a name that findConsoleType does not know ends its case
    // as -999.
    kv::game::registerGameEnumConsoleTypes();
    // What an unknown word becomes depends on the type: "itair" gives -1, "parallel" gives 28, and
    // "anything" gives 3 for BotLodLevel, the same value as "None". Matching is by exact case, so
    // "AImAt" reads as 5 while "AimAt" reads as 28. The same word may differ between types:
    // "Front" is 22 as a StrategicObjectType and 43 as a Conditional. KitType also takes digits,
    // so "3" reads as 3 and is written as "KTMedic".
    const WordCase cases[] = {
        {"ai::InformationType", "ITSampling", 28, nullptr},
        {"ai::InformationType", "itair", -1, nullptr},
        {"ai::InformationType", "ITAir", 4, nullptr},
        {"io::PlayerInputMap", "PIFire", 8, "PIFire"},
        {"tyr3::io::PlayerInputMap", "PINone", 52, "PINone"},
        {"io::PlayerInputMap", "PICameraMode", -1, ""},
        {"KitType", "Medic", 3, "KTMedic"},
        {"kv::KitType", "KTMedic", 3, "KTMedic"},
        {"KitType", "3", 3, "KTMedic"},
        {"KitType", "5", 5, ""},
        {"KitType", "KTNoKit", 5, ""},
        {"BotLodLevel", "None", 3, nullptr},
        {"BotLodLevel", "BLLNone", 3, nullptr},
        {"BotLodLevel", "Medium", 1, nullptr},
        {"BotLodLevel", "anything", 3, nullptr},
        {"CombatStrengthType", "Infantery", 0, nullptr},
        {"CombatStrengthType", "Infantry", 0, nullptr},
        {"CombatStrengthType", "All", 6, nullptr},
        {"CombatStrengthType", "CSTAir", 5, nullptr},
        {"CombatStrengthType", "air", 6, nullptr},
        {"BAPStatementType", "Parallel", 0, "BAPSTParallel"},
        {"BAPStatementType", "BAPSTParallel", 0, "BAPSTParallel"},
        {"BAPStatementType", "parallel", 28, ""},
        {"BAPStatementType", "Scout", 23, "BAPSTICScout"},
        {"BAPStatementType", "AImAt", 5, "BAPSTAimAt"},
        {"BAPStatementType", "AimAt", 28, ""},
        {"BAPStatementType", "TriggerContinously", 10, "BAPSTTriggerContinously"},
        {"RadioMessage", "RMShipSpotted", 18, nullptr},
        {"RadioMessage", "RMUnitSpotted", 17, nullptr},
        {"RadioMessage", "RMControlPoint7", 28, nullptr},
        {"RadioMessage", "RMControlPointAuto", 50, nullptr},
        {"RadioMessage", "RMNumberOfRadioMessages", 60, nullptr},
        {"RadioMessage", "RMApcSupport", 0, nullptr},
        {"TemperatureTreeNode", "TTNSuppliesAmmunition", 40, nullptr},
        {"TemperatureTreeNode", "TTNNothing", -1, nullptr},
        {"AIStrategicObject::StrategicObjectType", "Front", 22, "Front"},
        {"AIStrategicObject::StrategicObjectType", "FrontBase", 27, ""},
        {"AIStrategicObject::StrategicObjectType", "Neutral", 26, "Neutral"},
        {"StatusMap::Status", "owned", 3, "Unknown"},
        {"StatusMap::Status", "Hostile", 1, "Hostile"},
        {"StrategyCondition::ConditionStrength", "AdvisoryNegative", 5, "AdvisoryNegative"},
        {"StrategyCondition::ConditionStrength", "Optional", 6, ""},
        {"StrategyCondition::CompareType", "FuzzySqr", 2, nullptr},
        {"StrategyCondition::ConditionSide", "Both", 2, nullptr},
        {"StrategyCondition::Compare", ">=", 1, nullptr},
        {"StrategyCondition::Compare", "EqualGreater", 1, nullptr},
        {"StrategyCondition::Compare", "=>", 9, nullptr},
        {"StrategyCondition::Conditional", "Front", 43, nullptr},
        {"StrategyCondition::Conditional", "FrontBase", 38, nullptr},
        {"StrategyCondition::Conditional", "Infantery", 8, nullptr},
        {"StrategyCondition::Conditional", "Infantry", 8, nullptr},
        {"StrategyCondition::Conditional", "LCVP", 2, nullptr},
        {"LandingZoneDirection", "-1", 4, "LZUndefined"},
        {"LandingZoneDirection", "ZMax", 3, "LZZMax"},
    };
    for (const WordCase& c : cases)
    {
        // Fresh for each case, so that an expected "" cannot be met or spoiled by text from the
        // case before.
        std::string written;
        EXPECT_EQ(readThrough(c.type, c.text, written), c.value) << c.type << " " << c.text;
        // Null and "" differ here: null skips the check, while "" demands that the writer produce
        // nothing, as for KitType 5. Comparing a string with a null pointer would also be
        // undefined.
        if (c.written)
        {
            EXPECT_EQ(written, c.written) << c.type << " " << c.text;
        }
    }

    // The casts reach numbers without going through the reader. These values have no name and must
    // leave the stream empty, whereas 52 has one and is written as "PINone".
    for (i32 silent : {30, 43, 49, 53, -1})
    {
        std::ostringstream out;
        out << PlayerInputMap(silent);
        EXPECT_EQ(out.str(), "") << silent;
    }
    for (i32 silent : {0, 21, 25, 27})
    {
        std::ostringstream out;
        out << StrategicObjectType(silent);
        EXPECT_EQ(out.str(), "") << silent;
    }
    // StatusMapStatus has a fallback word instead of silence: 7 prints "Unknown", just as the 3
    // that "owned" reads to does.
    std::ostringstream status;
    status << StatusMapStatus(7);
    EXPECT_EQ(status.str(), "Unknown");
}

TEST(AiWordLists, ListsStopAtASpaceOrAFailedRead)
{
    struct Case
    {
        const char* text;
        std::vector<u32> values;
    };
    // Both ',' and ';' carry the list on, while a space ends it: "10 20" yields only 10. In "7,"
    // the read after the comma fails, and the 7 already taken stays.
    const Case cases[] = {
        {"10,20,30", {10, 20, 30}}, {"10;20", {10, 20}}, {"10 20", {10}}, {"7", {7}}, {"7,", {7}}, {"", {}}};
    for (const Case& c : cases)
    {
        // The 99 is a leftover that no expected list contains, so the reader has to drop old
        // content, even when the text is empty.
        std::vector<u32> values{99};
        std::istringstream in(c.text);
        readUintList(in, values);
        EXPECT_EQ(values, c.values) << c.text;
    }
    std::list<Vec2> points;
    // The slash joins x and y, the comma separates points, and the space ends the list, so 5/6 is
    // not taken and two points remain.
    std::istringstream in("100/200,300/400 5/6");
    readPointList(in, points);
    // Must stop the test on failure, because back() on an empty list is undefined.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.back().x, 300.0f);
    EXPECT_EQ(points.back().y, 400.0f);
}

int entriesMade = 0;

// An entry that does nothing but report BAPSTMoveTo, the statement type under which the
// interpreters are asked for it below.
struct TestMoveTo final : BAPInterpreterEntry
{
    TestMoveTo() { ++entriesMade; }
    bool execute(BAPStatement*, IBot*, bool*, bool*) override { return true; }
    BAPStatementType getStatementType() const override { return BAPSTMoveTo; }
};

using AiInterpreterConsoleTest = aitest::AiFixture;

TEST_F(AiInterpreterConsoleTest, EntryMethodsTakeLevelAndStatementWords)
{
    // Registering returns the factory that held the name before; it is kept so that the last line
    // can put it back for other tests.
    const InterpreterEntryFactory previous =
        registerInterpreterEntryFactory("TankMoveTo", [] { return (BAPInterpreterEntry*)new TestMoveTo; });
    line("AI.reset");
    // The vehicle numbers set here are the indexes used below: getInterpreter(0) is kv_soldier's
    // and getInterpreter(1) is Tank's.
    lines("aiSettings.setNVehiclesTypes 2\naiSettings.setVehicle 0 kv_soldier\naiSettings.setVehicle 1 Tank\n"
          "aiSettings.addInterpreterEntry Tank TankMoveTo Medium\n"
          "aiSettings.activateDefaultInterpreter kv_soldier Serial Full");
    {
        testsupport::LogCapture log;
        // Two commands that must fail, each on one word: "None" reads as level 3, which has no
        // interpreter, and "Whilst" reads as 28, which is no statement type.
        lines("aiSettings.activateDefaultInterpreter kv_soldier While None\n"
              "aiSettings.activateDefaultInterpreter kv_soldier Whilst Full");
        EXPECT_TRUE(log.contains("no plan interpreter level 3"));
        EXPECT_TRUE(log.contains("no statement type 28"));
    }
    AISettings& s = *aiSettingsObject();
    BAPInterpreterEntry* move = AIRegistry::getInstance()->getEntry("TankMoveTo");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(s.getInterpreter(1)->getEntry(BAPSTMoveTo, BLLFull), nullptr) << "from Medium on";
    // An entry added at Medium serves Medium and the lower detail of Light, but not Full. The same
    // pointer is expected at both levels, so one entry is shared rather than made per level.
    EXPECT_EQ(s.getInterpreter(1)->getEntry(BAPSTMoveTo, BLLMedium), move);
    EXPECT_EQ(s.getInterpreter(1)->getEntry(BAPSTMoveTo, BLLLight), move);
    // The allowed types form a bit mask with the statement type as the bit number; Parallel, being
    // 0, would be the lowest bit. While must stay clear because the command that named it was
    // refused.
    EXPECT_NE(s.getInterpreter(0)->getAllowedTypes(BLLFull) & (1u << BAPSTSerial), 0u);
    EXPECT_EQ(s.getInterpreter(0)->getAllowedTypes(BLLFull) & (1u << BAPSTWhile), 0u) << "level None";

    line("aiSettings.removeInterpreterEntry Tank TankMoveTo Medium");
    // Removal spreads like adding does: taking the entry away from Medium on clears Light too.
    EXPECT_EQ(s.getInterpreter(1)->getEntry(BAPSTMoveTo, BLLLight), nullptr);
    line("aiSettings.addInterpreterEntry Tank TankMoveTo");
    EXPECT_EQ(s.getInterpreter(1)->getEntry(BAPSTMoveTo, BLLFull), move) << "two arguments: from Full on";
    registerInterpreterEntryFactory("TankMoveTo", previous);
}
} // namespace
