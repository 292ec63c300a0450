/*
 * Stores the conditions and parameters of a soldier's pose change and of the sense action. Both
 * classes own their conditions, and the pose choice itself is left to the BAPRandomizedParam base.
 */
#include "AIBotActionPlan/BAPASoldierPose.h"

#include "AIBotActionPlan/BAPCondition.h"

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 PoseInterval = 5.0f;
constexpr f32 FixedPoseScale = 2.0f;

// Returns the condition so that a member initialiser can set the parent and store the pointer in
// one step; null passes through.
BAPCondition* adoptedBy(BAPCondition* condition, void* owner)
{
    if (condition) condition->setParent(owner);
    return condition;
}
} // namespace

BAPASoldierPose::BAPASoldierPose(i32 pose, BAPCondition* applyCondition, i32 id)
    : BAPASoldierPose(pose, applyCondition, nullptr, id)
{
}

// low, high and lowAligned all receive the same pose, so the threat level cannot change the
// choice: pose 2 becomes 2, 2 and 2.
BAPASoldierPose::BAPASoldierPose(i32 pose, BAPCondition* applyCondition, BAPCondition* finishCondition,
                                 i32 id)
    : BAPStatement(id, PoseInputsMask),
      BAPRandomizedParam(pose, pose, FixedPoseScale, pose, 0.0f, PoseInterval),
      applyCondition(adoptedBy(applyCondition, this)), finishCondition(adoptedBy(finishCondition, this))
{
}

BAPASoldierPose::BAPASoldierPose(i32 low, i32 high, i32 thresholdScale, i32 lowAligned, f32 alignLimit,
                                 BAPCondition* applyCondition, BAPCondition* finishCondition, i32 id)
    : BAPStatement(id, PoseInputsMask),
      BAPRandomizedParam(low, high, f32(thresholdScale), lowAligned, alignLimit, PoseInterval),
      applyCondition(adoptedBy(applyCondition, this)), finishCondition(adoptedBy(finishCondition, this))
{
}

// Each condition is deleted separately, so the two must be different objects or null, and the
// caller must not delete them.
BAPASoldierPose::~BAPASoldierPose()
{
    delete applyCondition;
    delete finishCondition;
}

bool BAPASoldierPose::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPASoldierPose", 94);
    return failWithoutEntry(ok, finished);
}

// The zero mask means that sensing claims no inputs, unlike the pose action, which passes
// PoseInputsMask.
BAPASense::BAPASense(BAPCondition* senseCondition, BAPCondition* skipCondition, i32 id)
    : BAPStatement(id, 0), senseCondition(adoptedBy(senseCondition, this)),
      skipCondition(adoptedBy(skipCondition, this))
{
}

BAPASense::~BAPASense()
{
    delete senseCondition;
    delete skipCondition;
}

bool BAPASense::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPASense", 61);
    return failWithoutEntry(ok, finished);
}
} // namespace vesk::tyr3::ai
