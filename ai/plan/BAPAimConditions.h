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
//   auto* aimed = new BAPCConPrecision(target, aim, 1.5f, true);   // fire at the closest pass
//   auto* facing = new BAPCConLookDeviation(look, 10.0f * pi / 180.0f, true);
//   auto* steady = new BAPCConWithinAimLimits(target);
//
// The look and aim actions are not owned: they must outlive the condition.
#pragma once

#include "AIBotActionPlan/BAPAAimAt.h"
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

class BAPALook;

// True when the bot's controlled view points within angle (radians; negative acts as 0, above
// pi as pi) of the look action's direction; horizontal compares the directions in the plane.
// False when the bot's object, its controlled view or a valid direction is missing.
class BAPCConLookDeviation final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPCConLookDeviation, 10)

public:
    BAPCConLookDeviation(BAPALook* look, f32 angle, bool horizontal);
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 0; }

    f32 getCosAngle() const { return cosAngle; }

private:
    f32 cosAngle;
    BAPALook* look;
    bool horizontal;
};

// Whether a shot along the barrel now would meet the aimed-at point: the squared distance
// between the aim point and the projectile at the impact time. A weapon that uses the aimer
// only passes when the barrel lies exactly on the aim direction. False without a solution or
// a target; an error exactly on the radius fails.
class BAPCConPrecision final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPCConPrecision, 10)

public:
    BAPCConPrecision(AiHandle handle, BAPAAimAt* aim, f32 radius, bool trackMinimum)
        : handle(handle), aim(aim), judge(radius, trackMinimum, true)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 1; }
    const AimErrorJudge& getJudge() const { return judge; }

private:
    AiHandle handle;
    BAPAAimAt* aim;
    AimErrorJudge judge;
};

// The same for an aircraft's aim; an error exactly on the radius passes.
class BAPCConPrecision3d final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPCConPrecision3d, 10)

public:
    BAPCConPrecision3d(AiHandle handle, BAPAAimAt3d* aim, f32 radius, bool trackMinimum)
        : handle(handle), aim(aim), judge(radius, trackMinimum, false)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 2; }
    const AimErrorJudge& getJudge() const { return judge; }

private:
    AiHandle handle;
    BAPAAimAt3d* aim;
    AimErrorJudge judge;
};

// An aircraft's aim judged twice: the hit test of BAPCConPrecision3d, and when it does not
// pass, how close a shot along the barrel comes to the target's predicted position. Each test
// keeps its own best error.
class BAPCConPrecisionIntercept final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPCConPrecisionIntercept, 10)

public:
    BAPCConPrecisionIntercept(BAPAAimAt3d* aim, f32 radius, bool trackMinimum)
        : aim(aim), judge(radius, trackMinimum, false)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 3; }
    const AimErrorJudge& getJudge() const { return judge; }

private:
    bool interceptTest(IBot* bot);

    BAPAAimAt3d* aim;
    AimErrorJudge judge;
    f32 bestHit = FLT_MAX;
    f32 bestIntercept = FLT_MAX;
};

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
    AimSolution aim{Vec3()};
};
} // namespace vesk::tyr3::ai
