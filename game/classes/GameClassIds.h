// Class ids of the game's object template classes, as the class registry and the
// template manager know them, and the interface ids the game objects answer.
#pragma once

#include "foundation/Types.h"

namespace kv::game::ClassIds
{
using vesk::tyr3::u32;

constexpr u32 Item = 38034;
constexpr u32 KVSoldier = 38035;
constexpr u32 FireArms = 38036;
constexpr u32 Projectile = 38037;
constexpr u32 Kit = 38038;
constexpr u32 HandFireArms = 38039;
constexpr u32 FireArmsBundle = 38041;
constexpr u32 Flag = 38042;
constexpr u32 AnimatedBundle = 38044;
constexpr u32 ObjectSpawner = 38049;
constexpr u32 FlagBase = 38050;
constexpr u32 KitPart = 38051;
constexpr u32 SupplyDepot = 38052;
constexpr u32 ControlPoint = 38053;
constexpr u32 Obstacle = 38063;
constexpr u32 AreaObject = 38067;
constexpr u32 PlayerControlObject = 50370;
constexpr u32 SeatObject = 50374;
constexpr u32 SonarObject = 50377;
// The engine object whose physics node drives track textures.
constexpr u32 Engine = 38006;
} // namespace kv::game::ClassIds

namespace kv::game::InterfaceIds
{
using vesk::tyr3::u32;

constexpr u32 ItemTemplate = 50330;
constexpr u32 SoldierTemplate = 50331;
constexpr u32 PlayerControlObjectTemplate = 50372;
constexpr u32 SeatObjectTemplate = 50375;
constexpr u32 AnimatedBundle = 50334;
// What the soldier asks of the firearm it holds (ISoldierFireArm).
constexpr u32 SoldierFireArm = 50335;
} // namespace kv::game::InterfaceIds
