// The aircraft fire plan builder ("BBPFire3d"): the attack plan of a bot that flies an
// aircraft, or mans a weapon that does not move at all. The build picks a weapon for the
// target and an attack mode, and assembles a loop that keeps the aircraft inside the map,
// approaches the target and makes attack runs (activate the weapon, reload, aim, fire on a
// precise aim); against ground targets the aircraft turns away after each run, flies on past
// the target and comes back, holding its plan (turn lock) only while a run is under way.
//
//   builder->setTarget(bot, enemy, preferredSlot, flagA, 0);   // enables the bot
//   BAPStatement* plan = builder->build(bot);                  // kept while flagA is the same
#pragma once

#include "ai/planbuilders/BBPFireBase.h"

#include "foundation/BoundingVolumes.h"

namespace vesk::tyr3::ai
{
enum AircraftAttackMode : i32
{
    AAMNonGround = 0,
    AAMGroundDirect = 1,
    AAMGroundIndirect = 2,
    AAMFixed = 3,
};

// What one build decided, handed to the loop and the run.
struct AircraftAttackSetup
{
    i32 weaponSlot = -1;
    i32 attackMode = AAMFixed;
    // Twice the summed radii of the bot's object and (when it moves) the target.
    f32 approachRadius = 0.0f;
    // How close the predicted hit must come to fire.
    f32 aimTolerance = 0.5f;
};

// The attack mode for a bot object with or without a mobile part, a target that is or is not
// a ground target and a direct or indirect weapon; the tolerance from the target's box:
// 0.8 x its largest extent (at least 0.5) in the air, its mean extent (at least 5.0 direct,
// 10.0 indirect) on the ground, 0.5 for a fixed weapon.
AircraftAttackSetup aircraftAttackSetup(bool mobile, bool groundTarget, bool indirectWeapon, const BoundingBox& box);

class BBPFire3d final : public BBPFireBase
{
public:
    explicit BBPFire3d(i32 planId);
    BBPFire3d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    void setTarget(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB) override;
    i32 getVehicleKind() override { return Fire3d; }

    // The tree of the setup's attack mode; null for an unknown mode or missing parts.
    BAPStatement* buildAttackLoop(IBot* bot, const AircraftAttackSetup& setup);
    // One run: activate the weapon, reload when the magazine is empty, aim and fire.
    BAPStatement* buildAttackRun(IBot* bot, const AircraftAttackSetup& setup);
};
} // namespace vesk::tyr3::ai
