// The scout plan builders: the plan that turns a bot's view along its scout direction, marks
// the bot as having scouted and senses until the view lies within 10 degrees of the direction.
// "BBPScout" serves bots in vehicles, "BBPScoutInfantery" soldiers, who also stand, crouch or
// lie down while they scout (a pose chosen by a threshold from the shared generator).
//
//   ScoutWrapper(dir)                              ScoutWrapper(dir)
//     Parallel | Serial (aim and drive share)        Serial
//       Reset(axes)                                    Reset(axes, buttons)
//       Parallel                                       Parallel
//         Scout                                          Scout
//         LookAtPosition(dir)                            LookAtPosition(dir)
//         Sense(within 10 degrees, horizontal)           Sense(within 10 degrees, horizontal)
//                                                        SoldierPose(1, 3, threshold, 2)
//
// setScoutDirection stores the direction as a unit vector (or the zero vector) and enables the
// bot. A running scout plan is kept while its direction's dot product with the stored one is
// above 0.95. The vehicle builder releases the bot's axes and buttons at every build that
// passes the disabled exit, also when it keeps the plan.
#pragma once

#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BAPFlowCParallel;

class BBPScout : public PlanBuilderBase, public IScoutPlanBuilder
{
public:
    explicit BBPScout(i32 planId);
    BBPScout(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    void setScoutDirection(IBot* bot, const Vec3& direction) override;

    // The bot's stored direction; (0, 0, 0) for a bot without entries or before the setter.
    Vec3 getScoutDirection(const IBot* bot) const;

    // The dot product above which a running plan's direction counts as the same.
    static constexpr f32 SameDirection = 0.95f;
    // The look is done within 10 degrees.
    static constexpr f32 LookDeviation = 10.0f * 0.017453292f;

protected:
    BBPScout(i32 planId, const std::string& name, i32 botCount);

    // The disabled exit, the running plan kept or the bot's plan and plan nodes dropped: true
    // with root set when the build is decided here (root the running plan or null).
    bool decidedBeforeTree(IBot* bot, BAPStatement*& root);
    // ScoutWrapper(dir, node); null (node deleted) when it cannot be made.
    BAPStatement* wrapDirection(const Vec3& dir, BAPStatement* node) const;
    // Parallel(Scout, Look, Sense) with the look under the mask.
    BAPFlowCParallel* makeScouting(const Vec3& dir, u64 lookMask) const;

    std::unique_ptr<Vec3[]> scoutDirection;
};

class BBPScoutInfantery final : public BBPScout
{
public:
    explicit BBPScoutInfantery(i32 planId);
    BBPScoutInfantery(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

    // The pose threshold of one draw r of the generator: 1 + 9 u truncated, u in (0, 1].
    static i32 poseThreshold(i32 r);
};
} // namespace vesk::tyr3::ai
