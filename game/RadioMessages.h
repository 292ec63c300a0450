// The radio messages of the game: the ids the HUD's radio shows and sends and the AI's radio
// subscribes to, one numbering for both.
#pragma once

#include "foundation/Types.h"

namespace kv::game
{
// The radio messages by id (ids 3 to 7 carry none).
enum RadioMessage : vesk::tyr3::i32
{
    RMNone = 0,
    RMRoger = 1,
    RMNegative = 2,
    RMPickup = 8,
    RMReinforcement = 9,
    RMAntitankSupport = 10,
    RMNavalSupport = 11,
    RMAirSupport = 12,
    RMArtilleryReady = 13,
    RMApcSupport = 14,
    RMArmorSpotted = 15,
    RMInfantrySpotted = 16,
    RMUnitSpotted = 17,
    RMShipSpotted = 18,
    RMSubmarineSpotted = 19,
    RMAirplaneSpotted = 20,
    RMScoutSpotted = 21,
    RMControlPoint1 = 22,
    RMControlPoint7 = 28,
    RMLocalDefending = 29,
    RMLocalAttacking = 30,
    RMLocalRoger = 31,
    RMLocalNegative = 32,
    RMLocalWait = 36,
    RMLocalFire = 37,
    RMLocalHoldFire = 38,
    RMLocalFireInHole = 39,
    RMLocalMedic = 40,
    RMLocalTakeCover = 41,
    RMLocalBailOut = 42,
    RMLocalCoverMe = 43,
    RMLocalHoldPosition = 44,
    RMLocalYouTakePoint = 45,
    RMLocalFallBack = 46,
    RMLocalStickTogether = 47,
    RMLocalFollowMe = 48,
    RMLocalGo = 49,
    RMControlPointAuto = 50,
    RMLocalGetIn = 51,
    RMLocalCheckYourSix = 52,
    RMLocalAbandonShip = 53,
    RMLocalNeedRepairs = 54,
    RMGoForEnemyFlag = 55,
    RMProtectFlag = 56,
    RMGetFlagBack = 57,
    RMProtectFlagCarrier = 58,
    RMArtillerySupport = 59,
    RMNumberOfRadioMessages = 60,
};
} // namespace kv::game
