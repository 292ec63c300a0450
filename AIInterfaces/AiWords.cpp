/*
 * Converts between enumeration values and their text words through constant tables, one per
 * enumeration. Each stream reader passes its table and a fallback to readWord, and each writer
 * passes its table to writeWord, so the operators differ only in table, fallback and, for the
 * status map, a range check. Both helpers scan from the top and stop at the first match, which
 * makes row order decide the written word where a value has several. The two list readers at the
 * end use no table: they parse separated numbers or points straight from the stream.
 */
#include "AIInterfaces/AiWords.h"

#include <istream>
#include <ostream>
#include <string>

namespace vesk::tyr3::ai
{
namespace
{
// One table row. Several rows may share a value, which gives it alternative spellings; a text
// should occur once per table, since the scan would never reach a second row with it.
struct Word
{
    i32 value;
    // A string literal with static lifetime, so nothing has to free it.
    const char* text;
};

// The array is taken by reference so that N is deduced from it: a row can be added to a table
// without updating a count.
template <size_t N> i32 readWord(std::istream& in, const Word (&table)[N], i32 fallback)
{
    // Extraction skips leading white space and stops at the next, so a word must stand alone:
    // "Full," with its comma does not match "Full". When nothing can be extracted the string stays
    // empty, matches no row and yields the fallback.
    std::string word;
    in >> word;
    for (const Word& w : table)
        if (word == w.text) return w.value;
    // The stream is not marked as failed for an unlisted word; only the stored fallback tells the
    // caller.
    return fallback;
}

// The first word of the value in the table (the written form); nothing when it has none.
template <size_t N> std::ostream& writeWord(std::ostream& out, i32 value, const Word (&table)[N])
{
    // With several rows for one value the topmost wins: value 0 of LandingZoneWords is written as
    // "LZXMin", not "XMin" or "0".
    for (const Word& w : table)
        if (w.value == value) return out << w.text;
    // No placeholder is written, so a value without a word leaves no trace in the output.
    return out;
}

// These numbers also serve as bit positions in AiUnitEntry::getInformationTypes: "ITSoldier" is 22
// and is tested as 1 << 22. New values must therefore stay below 32.
const Word InformationWords[] = {
    {0, "ITProduction"},
    {1, "ITAmmunition"},
    {2, "ITRepair"},
    {3, "ITUnit"},
    {4, "ITAir"},
    {5, "ITGround"},
    {6, "ITNaval"},
    {7, "ITControlpoint"},
    {8, "ITRadar"},
    {9, "ITAirfield"},
    {10, "ITTransportation"},
    {11, "ITArtillery"},
    {12, "ITFixed"},
    {13, "ITCover"},
    {14, "ITMobile"},
    {15, "ITEditors"},
    {16, "ITTopography"},
    {17, "ITUnmanned"},
    {18, "ITLowPriority"},
    {19, "ITStructure"},
    {20, "ITBiological"},
    {21, "ITVegetation"},
    {22, "ITSoldier"},
    {23, "ITObstructedView"},
    {24, "ITNoTemperature"},
    {25, "ITNoRender"},
    {26, "ITNoChildRender"},
    {27, "ITScaleRender"},
    {28, "ITSampling"},
};

// Ids 30 to 43 and 49 have no word.
const Word PlayerInputWords[] = {
    {0, "PIYaw"},           {1, "PIPitch"},          {2, "PIRoll"},
    {3, "PIThrottle"},      {4, "PIMouseLookX"},     {5, "PIMouseLookY"},
    {6, "PICameraX"},       {7, "PICameraY"},        {8, "PIFire"},
    {9, "PIAction"},        {10, "PIUse"},           {11, "PIMouseLook"},
    {12, "PIWalk"},         {13, "PIRun"},           {14, "PIMenuSelect1"},
    {15, "PIMenuSelect2"},  {16, "PIMenuSelect3"},   {17, "PIMenuSelect4"},
    {18, "PIMenuSelect5"},  {19, "PIMenuSelect6"},   {20, "PIMenuSelect7"},
    {21, "PIMenuSelect8"},  {22, "PIMenuSelect9"},   {23, "PIAltFire"},
    {24, "PIReload"},       {25, "PIDrop"},          {26, "PIToggleCameraMode"},
    {27, "PIToggleCamera"}, {28, "PILie"},           {29, "PICrouch"},
    {44, "PISayAll"},       {45, "PISayTeam"},       {46, "PINextItem"},
    {47, "PIPrevItem"},     {48, "PICommunication"}, {50, "PIMap"},
    {51, "PIZoomMap"},      {52, "PINone"},
};

// Long word, short word and digit for each value. The digit 3 has no row, but it still ends as
// BLLNone through the reader's fallback. No writer uses this table, so the order of rows is free.
const Word LodWords[] = {
    {0, "BLLFull"},  {0, "Full"},  {0, "0"}, {1, "BLLMedium"}, {1, "Medium"}, {1, "1"},
    {2, "BLLLight"}, {2, "Light"}, {2, "2"}, {3, "BLLNone"},   {3, "None"},
};

// Digits, prefixed words and short words are all accepted, with two spellings for infantry. The
// digit 6 has no row and gets the reader's fallback. The table is only read from, so row order
// does not matter.
const Word StrengthWords[] = {
    {0, "0"},
    {0, "CSTInfantry"},
    {0, "CSTInfantery"},
    {0, "Infantry"},
    {0, "Infantery"},
    {1, "1"},
    {1, "CSTLightArmour"},
    {1, "LightArmour"},
    {2, "2"},
    {2, "CSTHeavyArmour"},
    {2, "HeavyArmour"},
    {3, "3"},
    {3, "CSTNavalArmour"},
    {3, "NavalArmour"},
    {4, "4"},
    {4, "CSTSubmarine"},
    {4, "Submarine"},
    {5, "5"},
    {5, "CSTAir"},
    {5, "Air"},
    {6, "CSTNumberOfTypes"},
    {6, "All"},
};

// Full words first: the writer takes the first word of a value.
const Word StatementWords[] = {
    {0, "BAPSTParallel"},
    {1, "BAPSTSerial"},
    {2, "BAPSTIf"},
    {3, "BAPSTWait"},
    {4, "BAPSTWhile"},
    {5, "BAPSTAimAt"},
    {6, "BAPSTMoveTo"},
    {7, "BAPSTMoveToDirection"},
    {8, "BAPSTMoveToObject"},
    {9, "BAPSTTrigger"},
    {10, "BAPSTTriggerContinously"},
    {11, "BAPSTIdle"},
    {12, "BAPSTResetControls"},
    {13, "BAPSTInfoWrapper"},
    {14, "BAPSTFinishedWrapper"},
    {15, "BAPSTWeaponWrapper"},
    {16, "BAPSTSense"},
    {17, "BAPSTLookAt"},
    {18, "BAPSTRoll3d"},
    {19, "BAPSTSoldierPose"},
    {20, "BAPSTUpdateVehicle"},
    {21, "BAPSTChangeWeapon"},
    {22, "BAPSTICChangeVehicle"},
    {23, "BAPSTICScout"},
    {24, "BAPSTICTurnLock"},
    {25, "BAPSTEvaluate"},
    {26, "BAPSTNotifyBot"},
    {27, "BAPSTPhysicsEnable"},
    {0, "Parallel"},
    {1, "Serial"},
    {2, "If"},
    {3, "Wait"},
    {4, "While"},
    {5, "AImAt"},
    {6, "MoveTo"},
    {7, "MoveToDirection"},
    {8, "MoveToObject"},
    {9, "Trigger"},
    {10, "TriggerContinously"},
    {11, "Idle"},
    {12, "ResetControls"},
    {13, "InfoWrapper"},
    {14, "FinishedWrapper"},
    {15, "WeaponWrapper"},
    {16, "Sense"},
    {17, "LookAt"},
    {18, "Roll3d"},
    {19, "SoldierPose"},
    {20, "UpdateVehicle"},
    {21, "ChangeWeapon"},
    {22, "ChangeVehicle"},
    {23, "Scout"},
    {24, "TurnLock"},
    {25, "Evaluate"},
    {26, "NotifyBot"},
    {27, "PhysicsEnable"},
};

// Ids 3 to 7, 14, 33 to 35 and 55 to 58 have no word.
const Word RadioWords[] = {
    {1, "RMRoger"},
    {2, "RMNegative"},
    {8, "RMPickup"},
    {9, "RMReinforcement"},
    {10, "RMAntitankSupport"},
    {11, "RMNavalSupport"},
    {12, "RMAirSupport"},
    {13, "RMArtilleryReady"},
    {59, "RMArtillerySupport"},
    {15, "RMArmorSpotted"},
    {16, "RMInfantrySpotted"},
    {17, "RMUnitSpotted"},
    {18, "RMShipSpotted"},
    {19, "RMSubmarineSpotted"},
    {20, "RMAirplaneSpotted"},
    {21, "RMScoutSpotted"},
    {22, "RMControlPoint1"},
    {23, "RMControlPoint2"},
    {24, "RMControlPoint3"},
    {25, "RMControlPoint4"},
    {26, "RMControlPoint5"},
    {27, "RMControlPoint6"},
    {28, "RMControlPoint7"},
    {50, "RMControlPointAuto"},
    {29, "RMLocalDefending"},
    {30, "RMLocalAttacking"},
    {31, "RMLocalRoger"},
    {32, "RMLocalNegative"},
    {36, "RMLocalWait"},
    {37, "RMLocalFire"},
    {38, "RMLocalHoldFire"},
    {39, "RMLocalFireInHole"},
    {40, "RMLocalMedic"},
    {41, "RMLocalTakeCover"},
    {42, "RMLocalBailOut"},
    {43, "RMLocalCoverMe"},
    {44, "RMLocalHoldPosition"},
    {45, "RMLocalYouTakePoint"},
    {46, "RMLocalFallBack"},
    {47, "RMLocalStickTogether"},
    {48, "RMLocalFollowMe"},
    {49, "RMLocalGo"},
    {51, "RMLocalGetIn"},
    {52, "RMLocalCheckYourSix"},
    {53, "RMLocalAbandonShip"},
    {54, "RMLocalNeedRepairs"},
    {60, "RMNumberOfRadioMessages"},
};

// Values run from 0 to 40 without a gap, and only the full prefixed words are listed: "Radar"
// alone does not match "TTNRadar".
const Word TemperatureWords[] = {
    {0, "TTNTop"},
    {1, "TTNDynamic"},
    {2, "TTNStatic"},
    {3, "TTNFriendly"},
    {4, "TTNHostile"},
    {5, "TTNTactical"},
    {6, "TTNStrategic"},
    {7, "TTNFriendGroundAndNaval"},
    {8, "TTNHostileGroundAndNaval"},
    {9, "TTNFriendArtillery"},
    {10, "TTNHostileArtillery"},
    {11, "TTNFriendGround"},
    {12, "TTNFriendNaval"},
    {13, "TTNFriendAir"},
    {14, "TTNHostileGround"},
    {15, "TTNHostileAir"},
    {16, "TTNHostileNaval"},
    {17, "TTNFriendGroundFixed"},
    {18, "TTNFriendGroundMobile"},
    {19, "TTNFriendNavalFixed"},
    {20, "TTNFriendNavalMobile"},
    {21, "TTNFriendAirFixed"},
    {22, "TTNFriendAirMobile"},
    {23, "TTNHostileGroundFixed"},
    {24, "TTNHostileGroundMobile"},
    {25, "TTNHostileNavalFixed"},
    {26, "TTNHostileNavalMobile"},
    {27, "TTNHostileAirFixed"},
    {28, "TTNHostileAirMobile"},
    {29, "TTNDefensivePos"},
    {30, "TTNTopography"},
    {31, "TTNEditors"},
    {32, "TTNFixedWeapons"},
    {33, "TTNAirfield"},
    {34, "TTNProduction"},
    {35, "TTNRadar"},
    {36, "TTNTransportation"},
    {37, "TTNControlPoint"},
    {38, "TTNSupplies"},
    {39, "TTNSuppliesRepair"},
    {40, "TTNSuppliesAmmunition"},
};

// Values 0, 21 and 25 have no word.
const Word ObjectTypeWords[] = {
    {1, "Flank"},         {2, "Centre"},      {3, "Base"},         {4, "Close"},          {5, "Remote"},
    {6, "AirSpawner"},    {7, "LandSpawner"}, {8, "NavalSpawner"}, {9, "SoldierSpawner"}, {10, "StrongPoint"},
    {11, "ChokePoint"},   {12, "Bridge"},     {13, "AirField"},    {14, "SupplyPoint"},   {15, "Route"},
    {16, "ControlPoint"}, {17, "North"},      {18, "West"},        {19, "South"},         {20, "East"},
    {22, "Front"},        {23, "Safe"},       {24, "Enemy"},       {26, "Neutral"},
};

// The row "Unknown" is needed by the writer, which sends every value outside the first three to
// it.
const Word StatusWords[] = {{0, "Owned"}, {1, "Hostile"}, {2, "Neutral"}, {3, "Unknown"}};

// The second three repeat the order of the first, plain, positive, negative, so an advisory value
// is its required counterpart plus 3.
const Word StrengthConditionWords[] = {{0, "Required"}, {1, "RequiredPositive"}, {2, "RequiredNegative"},
                                       {3, "Advisory"}, {4, "AdvisoryPositive"}, {5, "AdvisoryNegative"}};

// Case counts here as in the other tables: "fuzzy" is unlisted and reads as CTUnknown.
const Word CompareTypeWords[] = {{0, "Crisp"}, {1, "Fuzzy"}, {2, "FuzzySqr"}};

// The side words are separate from the status words above: "Enemy" is listed here, "Hostile"
// there, and neither table accepts the other's.
const Word SideWords[] = {{0, "Friendly"}, {1, "Enemy"}, {2, "Both"}};

// Three groups of three: plain, greater, smaller. The value is group * 3 + variant, so
// "QuotientSmaller" and its symbol "</" are 1 * 3 + 2 = 5.
const Word CompareWords[] = {
    {0, "Equal"},      {0, "="}, {1, "EqualGreater"},      {1, ">="}, {2, "EqualSmaller"},      {2, "<="},
    {3, "Quotient"},   {3, "/"}, {4, "QuotientGreater"},   {4, ">/"}, {5, "QuotientSmaller"},   {5, "</"},
    {6, "Difference"}, {6, "-"}, {7, "DifferenceGreater"}, {7, ">-"}, {8, "DifferenceSmaller"}, {8, "<-"},
};

// Numbers hold for this table only, even where a word also occurs in ObjectTypeWords: "Front" is
// 43 here and 22 there, "Base" 27 here and 3 there. A value must not be carried from one
// enumeration to the other.
const Word ConditionalWords[] = {
    {0, "Carrier"},
    {1, "HeavyNaval"},
    {2, "LCVP"},
    {3, "Naval"},
    {4, "Bomber"},
    {5, "Fighter"},
    {6, "AntiAir"},
    {7, "Air"},
    {8, "Infantry"},
    {8, "Infantery"},
    {9, "Artillery"},
    {10, "AntiTank"},
    {11, "HeavyAttack"},
    {12, "FastAttack"},
    {13, "Security"},
    {14, "AverageStrategicStrength"},
    {15, "AttackStrategicStrength"},
    {16, "DefenceStrategicStrength"},
    {17, "Ticket"},
    {18, "ControlPoint"},
    {19, "Time"},
    {20, "StartTime"},
    {21, "Attacks"},
    {22, "Defences"},
    {23, "NumberOfFriendlyAreas"},
    {24, "NumberOfNeutralAreas"},
    {25, "NumberOfHostileAreas"},
    {26, "Flank"},
    {27, "Base"},
    {28, "Close"},
    {29, "Centre"},
    {30, "Remote"},
    {31, "Route"},
    {32, "Bridge"},
    {33, "North"},
    {34, "West"},
    {35, "South"},
    {36, "East"},
    {37, "FrontFlank"},
    {38, "FrontBase"},
    {39, "FrontClose"},
    {40, "FrontCentre"},
    {41, "FrontRemote"},
    {42, "FrontNeutral"},
    {43, "Front"},
    {44, "Safe"},
    {45, "EnemyObject"},
    {46, "UnReachable"},
    {47, "UnitConstant"},
};

// The written word first in each row.
const Word LandingZoneWords[] = {
    {0, "LZXMin"},      {0, "XMin"},      {0, "0"},  {1, "LZZMin"}, {1, "ZMin"}, {1, "1"},
    {2, "LZXMax"},      {2, "XMax"},      {2, "2"},  {3, "LZZMax"}, {3, "ZMax"}, {3, "3"},
    {4, "LZUndefined"}, {4, "Undefined"}, {4, "-1"}, {4, "4"},
};
} // namespace

// The value is assigned whatever was read, so the caller's earlier value never survives; an
// unlisted word leaves ITUnknown. The other table readers below work the same way with their own
// fallback.
std::istream& operator>>(std::istream& in, InformationType& value)
{
    value = InformationType(readWord(in, InformationWords, ITUnknown));
    return in;
}

// Ids written as digits are not accepted, because this table has no digit rows: "8" reads as
// PIUnknown, "PIFire" as 8.
std::istream& operator>>(std::istream& in, PlayerInputMap& value)
{
    value = PlayerInputMap(readWord(in, PlayerInputWords, PIUnknown));
    return in;
}

// An id in one of the table's gaps, such as 30, writes nothing.
std::ostream& operator<<(std::ostream& out, PlayerInputMap value)
{
    return writeWord(out, value, PlayerInputWords);
}

// The fallback is also a listed value, so the result does not show whether the input said "None"
// or something unlisted.
std::istream& operator>>(std::istream& in, BotLodLevel& value)
{
    value = BotLodLevel(readWord(in, LodWords, BLLNone));
    return in;
}

// An unlisted word has the same effect as CSTNumberOfTypes, so it cannot be told apart from that
// word in the input.
std::istream& operator>>(std::istream& in, CombatStrengthType& value)
{
    value = CombatStrengthType(readWord(in, StrengthWords, CSTNumberOfTypes));
    return in;
}

// Full and short words give the same value: "BAPSTWait" and "Wait" both store 3. The fallback is
// the count of types, so test against it before using the value as an index.
std::istream& operator>>(std::istream& in, BAPStatementType& value)
{
    value = BAPStatementType(readWord(in, StatementWords, BAPStatementTypeCount));
    return in;
}

// Short words do not survive a round trip: "ChangeVehicle" reads as 22 and is written as
// "BAPSTICChangeVehicle".
std::ostream& operator<<(std::ostream& out, BAPStatementType value)
{
    return writeWord(out, value, StatementWords);
}

// TTNUnknown marks an unlisted word; it has to be ruled out before the value is used to pick a
// node.
std::istream& operator>>(std::istream& in, TemperatureTreeNode& value)
{
    value = TemperatureTreeNode(readWord(in, TemperatureWords, TTNUnknown));
    return in;
}

std::istream& operator>>(std::istream& in, StrategicObjectType& value)
{
    value = StrategicObjectType(readWord(in, ObjectTypeWords, SOTUnknown));
    return in;
}

// Values 0, 21 and 25 write nothing, so text made from them cannot be read back.
std::ostream& operator<<(std::ostream& out, StrategicObjectType value)
{
    return writeWord(out, value, ObjectTypeWords);
}

std::istream& operator>>(std::istream& in, StatusMapStatus& value)
{
    value = StatusMapStatus(readWord(in, StatusWords, StatusUnknown));
    return in;
}

std::ostream& operator<<(std::ostream& out, StatusMapStatus value)
{
    // Values out of range are mapped first because writeWord would write nothing for them: 7
    // becomes StatusUnknown and gives "Unknown", while 1 passes unchanged and gives "Hostile".
    return writeWord(out, value >= StatusOwned && value <= StatusNeutral ? value : StatusUnknown,
                     StatusWords);
}

std::istream& operator>>(std::istream& in, ConditionStrength& value)
{
    value = ConditionStrength(readWord(in, StrengthConditionWords, CSUnknown));
    return in;
}

// Each value has exactly one row, so a written word reads back as the same value.
std::ostream& operator<<(std::ostream& out, ConditionStrength value)
{
    return writeWord(out, value, StrengthConditionWords);
}

std::istream& operator>>(std::istream& in, CompareType& value)
{
    value = CompareType(readWord(in, CompareTypeWords, CTUnknown));
    return in;
}

std::istream& operator>>(std::istream& in, ConditionSide& value)
{
    value = ConditionSide(readWord(in, SideWords, CSideUnknown));
    return in;
}

// A symbol needs white space after it: in ">= 5" the word is ">=" and matches 1, while ">=5" is
// taken as one word and gives CCUnknown.
std::istream& operator>>(std::istream& in, ConditionCompare& value)
{
    value = ConditionCompare(readWord(in, CompareWords, CCUnknown));
    return in;
}

std::istream& operator>>(std::istream& in, Conditional& value)
{
    value = Conditional(readWord(in, ConditionalWords, CondUnknown));
    return in;
}

// "-1", "4" and both undefined words store 4, and an unlisted word stores LZUndefined.
std::istream& operator>>(std::istream& in, LandingZoneDirection& value)
{
    value = LandingZoneDirection(readWord(in, LandingZoneWords, LZUndefined));
    return in;
}

// The prefixed word comes out whatever form was read: "2" is stored as 2 and written as "LZXMax".
std::ostream& operator<<(std::ostream& out, LandingZoneDirection value)
{
    return writeWord(out, value, LandingZoneWords);
}

// For "10,20 30" the loop files 10, drops the comma, files 20, sees the space and stops, leaving "
// 30" in the stream for the next reader. Judge the result by the list: reaching the end of input
// leaves the stream failed even after good numbers.
std::istream& readUintList(std::istream& in, std::vector<u32>& values)
{
    values.clear();
    for (;;)
    {
        u32 v = 0;
        // Leaving before the push keeps a failed or overflowing number out of the list; those read
        // earlier stay.
        if (!(in >> v)) break;
        values.push_back(v);
        // Peeking leaves the space unread. The result is kept as an int so that the end marker
        // stays distinct from every character.
        const int next = in.peek();
        if (next == std::char_traits<char>::eof() || next == ' ') break;
        char separator = 0;
        in >> separator;
    }
    return in;
}

// Works like readUintList with two numbers per item: "1/2,3/4 5" gives (1, 2) and (3, 4) and
// leaves " 5" unread. Earlier contents of the list are dropped even when nothing can be read.
std::istream& readPointList(std::istream& in, std::list<Vec2>& points)
{
    points.clear();
    for (;;)
    {
        f32 x = 0.0f;
        f32 y = 0.0f;
        char separator = 0;
        // The character between the coordinates is consumed but not compared, so "1/2" and "1:2"
        // read alike. A point cut short, as the second in "1/2,3", is not filed.
        if (!(in >> x >> separator >> y)) break;
        points.push_back(Vec2(x, y));
        const int next = in.peek();
        if (next == std::char_traits<char>::eof() || next == ' ') break;
        in >> separator;
    }
    return in;
}
} // namespace vesk::tyr3::ai

namespace kv::game
{
// Defined in kv::game, so the helper and table need their full names; their unnamed namespace is
// still reachable because this is the same translation unit. Row order has no effect on reading:
// "RMArtillerySupport" gives 59 although its row stands between 13 and 15.
std::istream& operator>>(std::istream& in, RadioMessage& value)
{
    value = RadioMessage(vesk::tyr3::ai::readWord(in, vesk::tyr3::ai::RadioWords, RMNone));
    return in;
}
} // namespace kv::game
