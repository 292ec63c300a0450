// The game's console enum types and their text forms: the vehicle category and vehicle
// type of player control object templates, and the kit kind.
//
//   VehicleType t;  std::istringstream("DefGun") >> t;   // VTDefGun (15)
//   std::cout << VehicleCategory::VCSea;                   // "VCSea"
//
// A word that names nothing reads as the none value; a none value writes nothing.
#pragma once

#include "foundation/Types.h"

#include <iosfwd>
#include <string>

namespace vesk::tyr3::world
{
enum VehicleCategory : i32
{
    VCLand = 0,
    VCSea = 1,
    VCAir = 2,
    VCNone = 3,
};

enum VehicleType : i32
{
    VTHeavyTank = 0,
    VTLightTank,
    VTArtillery,
    VTApc,
    VTScoutCar,
    VTFighter,
    VTDiveBomber,
    VTBomber,
    VTAAGun,
    VTStationaryMG,
    VTDestroyer,
    VTBattleship,
    VTCarrier,
    VTSubmarine,
    VTLcvp,
    VTDefGun,
    VTNone,
};

std::ostream& operator<<(std::ostream& out, VehicleCategory value);
std::istream& operator>>(std::istream& in, VehicleCategory& value);
std::ostream& operator<<(std::ostream& out, VehicleType value);
std::istream& operator>>(std::istream& in, VehicleType& value);
} // namespace vesk::tyr3::world

namespace kv
{
enum KitType : vesk::tyr3::i32
{
    KTScout = 0,
    KTAssault,
    KTAT,
    KTMedic,
    KTEngineer,
    KTNone,
};

std::ostream& operator<<(std::ostream& out, KitType value);
// "KTScout", "Scout" or "0" .. "KTEngineer" or "Engineer" or "4"; anything else KTNone.
std::istream& operator>>(std::istream& in, KitType& value);
} // namespace kv

namespace kv::game
{
// Enters the console conversions of the three types (once).
void registerGameEnumConsoleTypes();
} // namespace kv::game
