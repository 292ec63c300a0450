// Plan conditions on a bot's aim: is the aim solution precise enough to fire, and could the
// bot's turret bring its current weapon to bear on a target at all. A precision condition
// that says yes stamps the AI time into the bot (setLastPreciseAimTime).
//
// A squared aim error e is judged against the squared radius (at least 0.01) in one of two
// ways: at once (within the radius), or at its lowest point (trackMinimum): while e keeps
// shrinking the condition answers false and keeps the smallest value; at the first
// evaluation after the minimum it answers whether that minimum lay within the radius and
// starts a new search.
//
//   auto* steady = new BAPCConWithinAimLimits(target);
#pragma once

#include "AIBotActionPlan/Aimer.h"
#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"

#include <cfloat>

namespace vesk::tyr3::ai
{
// The error judgement the precision conditions share.
class AimErrorJudge
{
public:
    // radiusSquared = max(radius squared, 0.01). strictRadius: an error exactly on the radius
    // fails the immediate test.
    AimErrorJudge(f32 radius, bool trackMinimum, bool strictRadius);

    // Judges the squared error and stamps the bot's time on success (bot may be null).
    bool judge(f32 error, IBot* bot);
    // The minimum search alone: true when the error is still shrinking (best updated, the bot
    // stamped once best is within the radius).
    bool track(f32 error, f32& best, IBot* bot) const;
    bool within(f32 error) const { return strictRadius ? error < radiusSquared : error <= radiusSquared; }

    f32 getRadiusSquared() const { return radiusSquared; }
    bool tracksMinimum() const { return trackMinimum; }
    f32 getBest() const { return best; }

private:
    f32 radiusSquared;
    f32 best = FLT_MAX;
    bool trackMinimum;
    bool strictRadius;
};

// Stamps the AI time into the bot as its last precise aim.
void stampPreciseAim(IBot* bot);

// Whether the bot's turret could bring its current weapon to bear on the target: the weapon's
// ballistics solved for the target's point and motion relative to the bot, then the solution
// direction tested against the limits of the bot's ControlInfo part. False whenever a part,
// the weapon, the target or a solution is missing.
class BAPCConWithinAimLimits final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPCConWithinAimLimits, 10)

public:
    explicit BAPCConWithinAimLimits(AiHandle handle) : handle(handle) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 26; }

private:
    AiHandle handle;
    Aimer aimer;
};
} // namespace vesk::tyr3::ai
