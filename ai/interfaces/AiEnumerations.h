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
} // namespace vesk::tyr3::ai
