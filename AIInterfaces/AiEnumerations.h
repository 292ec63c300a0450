// Enumerations of the AI shared by the AI core and the plan libraries. Their console words
// (readers and writers) live beside them.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
// The kinds of plan statement. Idle and PhysicsEnable are names only: no statement has them.
enum BAPStatementType : i32
{
    BAPSTParallel = 0,
    BAPSTSerial = 1,
    BAPSTIf = 2,
    BAPSTWait = 3,
    BAPSTWhile = 4,
    BAPSTAimAt = 5,
    BAPSTMoveTo = 6,
    BAPSTMoveToDirection = 7,
    BAPSTMoveToObject = 8,
    BAPSTTrigger = 9,
    BAPSTTriggerContinously = 10,
    BAPSTIdle = 11,
    BAPSTResetControls = 12,
    BAPSTInfoWrapper = 13,
    BAPSTFinishedWrapper = 14,
    BAPSTWeaponWrapper = 15,
    BAPSTSense = 16,
    BAPSTLookAt = 17,
    BAPSTRoll3d = 18,
    BAPSTSoldierPose = 19,
    BAPSTUpdateVehicle = 20,
    BAPSTChangeWeapon = 21,
    BAPSTICChangeVehicle = 22,
    BAPSTICScout = 23,
    BAPSTICTurnLock = 24,
    BAPSTEvaluate = 25,
    BAPSTNotifyBot = 26,
    BAPSTPhysicsEnable = 27,
};
// Number of statement types; also what an unknown word reads as.
constexpr i32 BAPStatementTypeCount = 28;

// A bot's level of detail. Plans run at the first three; BLLNone runs none.
enum BotLodLevel : u32
{
    BLLFull = 0,
    BLLMedium = 1,
    BLLLight = 2,
    BLLNone = 3,
};
// Number of levels at which plans run.
constexpr u32 BotLodLevelCount = 3;

// Kinds of information an AI object carries: bit numbers of a 32-bit mask.
enum InformationType : i32
{
    ITUnknown = -1, // what an unknown word reads as: never a bit number
    ITProduction = 0,
    ITAmmunition,
    ITRepair,
    ITUnit,
    ITAir,
    ITGround,
    ITNaval,
    ITControlpoint,
    ITRadar,
    ITAirfield,
    ITTransportation,
    ITArtillery,
    ITFixed,
    ITCover,
    ITMobile,
    ITEditors,
    ITTopography,
    ITUnmanned,
    ITLowPriority,
    ITStructure,
    ITBiological,
    ITVegetation,
    ITSoldier,
    ITObstructedView,
    ITNoTemperature,
    ITNoRender,
    ITNoChildRender,
    ITScaleRender,
    ITSampling = 28,
};

// A slot of a player's input vector as the AI names it (the player-input ids); -1 for an
// unknown word, 52 for none.
enum PlayerInputMap : i32
{
    PIUnknown = -1,
    PINoInput = 52,
};

// The kinds of combat strength; CSTNumberOfTypes also stands for all of them.
enum CombatStrengthType : i32
{
    CSTInfantry = 0,
    CSTLightArmour = 1,
    CSTHeavyArmour = 2,
    CSTNavalArmour = 3,
    CSTSubmarine = 4,
    CSTAir = 5,
    CSTNumberOfTypes = 6,
};

// ---- the strategic AI's words
// The nodes of the strategic temperature tree, 0 to 40; -1 for an unknown word.
enum TemperatureTreeNode : i32
{
    TTNUnknown = -1,
    TTNTop = 0,
    TTNSuppliesAmmunition = 40,
};
// The type flags of strategic objects and areas (1 to 26; 0, 21 and 25 unused); 27 unknown.
enum StrategicObjectType : i32
{
    SOTUnknown = 27,
};
// Who holds a strategic object or area.
enum StatusMapStatus : i32
{
    StatusOwned = 0,
    StatusHostile = 1,
    StatusNeutral = 2,
    StatusUnknown = 3,
};
// How a strategy condition counts towards its prerequisite; 6 unknown.
enum ConditionStrength : i32
{
    CSRequired = 0,
    CSUnknown = 6,
};
// Crisp, Fuzzy, FuzzySqr; 3 unknown.
enum CompareType : i32
{
    CTCrisp = 0,
    CTUnknown = 3,
};
// Friendly, Enemy, Both; 3 unknown.
enum ConditionSide : i32
{
    CSideFriendly = 0,
    CSideUnknown = 3,
};
// Equal ... DifferenceSmaller (0 to 8); 9 unknown.
enum ConditionCompare : i32
{
    CCEqual = 0,
    CCUnknown = 9,
};
// The quantities strategy conditions measure (0 to 47); 48 unknown.
enum Conditional : i32
{
    CondCarrier = 0,
    CondUnknown = 48,
};
// The side of a landing zone facing the beach; 4 undefined.
enum LandingZoneDirection : i32
{
    LZXMin = 0,
    LZZMin = 1,
    LZXMax = 2,
    LZZMax = 3,
    LZUndefined = 4,
};
} // namespace vesk::tyr3::ai
