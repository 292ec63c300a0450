// The fire plan builders of ground vehicles: the gunner's ("BBPFire2d") aims and fires the
// weapons of the vehicle or gun position the bot mans; the driver's ("BBPFire2dDriver") brings
// the vehicle into range of the target and keeps it pointed there while its gunner fights.
//
//   builder->setTarget(bot, enemy, preferredSlot, flagA, 0);    // enables the bot
//   gunner->setTargetWithOption(bot, enemy, slot, flagA, 0, 1); // aim at the target's position
//                                                              // while unsensed, wide precision
//   BAPStatement* plan = builder->build(bot);
//
// Each build chooses between an approach plan (drive toward the target) and an engage plan;
// a gunner whose object cannot move nor hit the target gives up: its record of the target is
// marked (second counter -100) and it gets no plan. Both builders keep the plan while it runs
// against the same target.
#pragma once

#include "ai/planbuilders/BBPFireBase.h"

namespace vesk::tyr3::ai
{
class AiUnitEntry;

// The precision radius of a gunner's shot: f x s with f = 0.1 at minRange rising to 5.0 at
// maxRange (not clamped; 2.55, the middle, when the two are equal), s from the target's largest
// extent e: max(0.8 e, 0.5) for an air target, else max(2.5 e, 10.0) with the option on and
// max(1.5 e, 5.0) with it off.
f32 gunnerPrecisionRadius(f32 distance, f32 minRange, f32 maxRange, f32 largestExtent, bool airTarget, bool option);
// The approach radius: min(0.75 x distance, 0.95 x maxRange).
f32 groundApproachRadius(f32 distance, f32 maxRange);

// The setters the two ground builders share: target, slot and flags per bot, and the
// gunner's option (cleared by setTarget).
class BBPFireGroundBase : public BBPFireBase
{
public:
    void setTarget(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB) override;
    void setTargetWithOption(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB, u8 option) override;
    // 0 for a bot without entries.
    u8 getOption(const IBot* bot) const;

protected:
    BBPFireGroundBase(i32 planId, const std::string& name, i32 botCount);

    // A disabled bot: its plan state is cleared and its plan deleted; its records stay.
    BAPStatement* exitDisabledKeepingRecords(IBot* bot);
    // The running plan when it wraps the target; otherwise the bot's plan and records are
    // dropped and null is answered.
    BAPStatement* reuseOrDrop(IBot* bot, AiHandle target);
    // The drive toward the target: along a searched path to the approach radius when the
    // target's spot is on the vehicle's search map, else to the first free point on the line
    // from..to (from itself when the line has none), ending within goalDistance.
    BAPStatement* driveMove(IBot* bot, AiHandle target, const Vec3& targetPosition, const Vec2& from, const Vec2& to,
                            f32 radius, f32 goalDistance, f32 speed, u64 mask, i32 vehicleNumber) const;

    std::unique_ptr<u8[]> perBotOption;
};

class BBPFire2d final : public BBPFireGroundBase
{
public:
    explicit BBPFire2d(i32 planId);
    BBPFire2d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return Fire2d; }
};

class BBPFire2dDriver final : public BBPFireGroundBase
{
public:
    explicit BBPFire2dDriver(i32 planId);
    BBPFire2dDriver(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return Fire2dDriver; }
};
} // namespace vesk::tyr3::ai
