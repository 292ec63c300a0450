/*
 * Converts the three game enums to and from text by way of one name table per enum. The stream
 * operators pass their table to readEnumWord or writeEnumWord, and the console conversions go
 * through those same operators on a string stream, so scripts and streams accept the same words.
 * registerGameEnumConsoleTypes makes the conversions known to the console under several spellings
 * of each type name. The tables must follow the enums: a row's position is the enum value.
 */
#include "game/classes/GameEnums.h"

#include "console/ConsoleTypes.h"

#include <array>
#include <istream>
#include <ostream>
#include <sstream>

namespace
{
using vesk::tyr3::i32;

// One row of a name table. Reading accepts each name the row has; writing gives longName, which
// reads back as the same value.
struct EnumName
{
    const char* longName;
    const char* shortName;
    const char* number; // also read as the value; null when the number is not a name
};

constexpr std::array<EnumName, 3> CategoryNames{
    {{"VCLand", "Land", nullptr}, {"VCSea", "Sea", nullptr}, {"VCAir", "Air", nullptr}}};
constexpr std::array<EnumName, 16> TypeNames{{{"VTHeavyTank", "HeavyTank", nullptr},
                                              {"VTLightTank", "LightTank", nullptr},
                                              {"VTArtillery", "Artillery", nullptr},
                                              {"VTApc", "Apc", nullptr},
                                              {"VTScoutCar", "ScoutCar", nullptr},
                                              {"VTFighter", "Fighter", nullptr},
                                              {"VTDiveBomber", "DiveBomber", nullptr},
                                              {"VTBomber", "Bomber", nullptr},
                                              {"VTAAGun", "AAGun", nullptr},
                                              {"VTStationaryMG", "StationaryMG", nullptr},
                                              {"VTDestroyer", "Destroyer", nullptr},
                                              {"VTBattleship", "Battleship", nullptr},
                                              {"VTCarrier", "Carrier", nullptr},
                                              {"VTSubmarine", "Submarine", nullptr},
                                              {"VTLcvp", "Lcvp", nullptr},
                                              {"VTDefGun", "DefGun", nullptr}}};
// The kit kinds also read as digits: "3" gives KTMedic, whereas "3" read as a vehicle type matches
// no row and gives VTNone.
constexpr std::array<EnumName, 5> KitNames{{{"KTScout", "Scout", "0"},
                                            {"KTAssault", "Assault", "1"},
                                            {"KTAT", "AT", "2"},
                                            {"KTMedic", "Medic", "3"},
                                            {"KTEngineer", "Engineer", "4"}}};

// Index of the first entry the word names exactly (case counts), else the entry count.
template <std::size_t N> i32 readEnumWord(std::istream& in, const std::array<EnumName, N>& names)
{
    // Stays empty when the stream has no word left; no row has an empty name, so that too ends at
    // the entry count.
    std::string word;
    in >> word;
    for (std::size_t i = 0; i < N; ++i)
    {
        const EnumName& n = names[i];
        if (word == n.longName || word == n.shortName || (n.number && word == n.number)) return i32(i);
    }
    // The entry count is also the none value of each enum: 3 is VCNone, 16 is VTNone and 5 is
    // KTNone. A value added to an enum before its none value needs its row here, or the two drift
    // apart.
    return i32(N);
}

template <std::size_t N>
std::ostream& writeEnumWord(std::ostream& out, i32 value, const std::array<EnumName, N>& names)
{
    // The range check keeps a none value, or a number cast to the enum, from indexing past the
    // table.
    if (value >= 0 && value < i32(N)) out << names[std::size_t(value)].longName;
    return out;
}

// Reports success for any text, so an unknown word arrives as the none value and not as a failed
// conversion. Just the first word counts: "Land Sea" gives VCLand.
template <class E> bool readConsoleEnum(const std::string& text, E& value)
{
    std::istringstream in(text);
    in >> value;
    return true;
}
// Replaces text as a whole; a none value leaves it empty.
template <class E> void writeConsoleEnum(const E& value, std::string& text)
{
    std::ostringstream out;
    out << value;
    text = out.str();
}
} // namespace

namespace vesk::tyr3::world
{
std::ostream& operator<<(std::ostream& out, VehicleCategory value)
{
    return writeEnumWord(out, value, CategoryNames);
}
std::istream& operator>>(std::istream& in, VehicleCategory& value)
{
    value = VehicleCategory(readEnumWord(in, CategoryNames));
    return in;
}
std::ostream& operator<<(std::ostream& out, VehicleType value)
{
    return writeEnumWord(out, value, TypeNames);
}
std::istream& operator>>(std::istream& in, VehicleType& value)
{
    value = VehicleType(readEnumWord(in, TypeNames));
    return in;
}
} // namespace vesk::tyr3::world

namespace kv
{
std::ostream& operator<<(std::ostream& out, KitType value)
{
    return writeEnumWord(out, value, KitNames);
}
std::istream& operator>>(std::istream& in, KitType& value)
{
    value = KitType(readEnumWord(in, KitNames));
    return in;
}
} // namespace kv

namespace kv::game
{
void registerGameEnumConsoleTypes()
{
    using namespace vesk::tyr3;
    // The static's initialiser runs on the first call, and later calls skip it, so the types are
    // not entered twice.
    static const bool done = []
    {
        // Console types are looked up by the name a member is declared with, so each spelling in
        // use needs its own entry with the same pair of conversions.
        for (const char* name :
             {"vesk::tyr3::world::VehicleCategory", "world::VehicleCategory", "VehicleCategory"})
            io::registerConsoleType<world::VehicleCategory, &readConsoleEnum<world::VehicleCategory>,
                                    &writeConsoleEnum<world::VehicleCategory>>(name);
        for (const char* name : {"vesk::tyr3::world::VehicleType", "world::VehicleType", "VehicleType"})
            io::registerConsoleType<world::VehicleType, &readConsoleEnum<world::VehicleType>,
                                    &writeConsoleEnum<world::VehicleType>>(name);
        for (const char* name : {"kv::KitType", "KitType"})
            io::registerConsoleType<KitType, &readConsoleEnum<KitType>, &writeConsoleEnum<KitType>>(name);
        return true;
    }();
    (void)done;
}
} // namespace kv::game
