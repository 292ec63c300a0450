/*
 * Builds a threatened aircraft's evasive plan on request and registers a factory for the builder.
 * build first settles whether the bot may have a plan and whether one is still running; past that
 * point it reads the unit, draws a side and sizes the steps from that one reading. The single draw
 * decides both the roll's side flag and the sign of the sideways offset, so roll and flight agree.
 */
#include "ai/planbuilders/BBPTakeCover3d.h"

#include "AIBotActionPlan/BAPAAimAt.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/AvoidCollisionGeometry.h"
#include "foundation/Random.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory takeCover3dFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPTakeCover3d", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPTakeCover3d(planId); });

constexpr f32 EvasionClearance = 100.0f;
constexpr f32 EvasionArrivalFactor = 0.25f;
} // namespace

BBPTakeCover3d::BBPTakeCover3d(i32 planId) : PlanBuilderBase(planId, "BBPTakeCover3d") {}

BBPTakeCover3d::BBPTakeCover3d(i32 planId, i32 botCount) : PlanBuilderBase(planId, "BBPTakeCover3d", botCount) {}

BAPStatement* BBPTakeCover3d::build(IBot* bot)
{
    if (!isEnabled(bot)) return exitDisabled(bot, DeletePlan);
    if (BAPStatement* running = runningPlan(bot)) return running;
    dropPlan(bot);
    resetPlanState(bot);

    avoid::Mover U;
    // The previous plan is already dropped here, so an aircraft that cannot be read ends this call
    // without one.
    if (!U.read(bot->getVehicleHandle(), true)) return nullptr;
    const f32 speed = U.maxSpeed;
    const Vec3 forward = U.entry->getTransform()[2].xyz();
    Vec2 f, s;
    vec2Perpendicular(vec3ToVec2(forward, f), s);
    const bool left = takesLeft(RandomGenerator::unitDraw(globalRandomGenerator.next()));
    if (left) s = s * -1.0f;
    Vec3 S = U.entry->getPosition();
    addVec2ToVec3(s * (2.0f * U.mobile->getTurnRadius()), S);

    auto* root = new BAPFlowCSerial(planId);
    if (!checkAiAllocation(root)) return nullptr;
    auto* release = new BAPAResetControls(false, true, true, planId);
    checkAiAllocation(release);
    root->addStatement(release);
    // Storage is obtained and checked before the step is constructed in it: when that fails, the
    // roll is left out, the serial goes straight on to the move, and no condition has been
    // allocated for nothing.
    if (void* place = BAPARoll3d::operator new(sizeof(BAPARoll3d)); checkAiAllocation(place))
    {
        // A condition that never holds cannot cut the roll short.
        auto* never = new BAPConFalse;
        checkAiAllocation(never);
        root->addStatement(new (place) BAPARoll3d(bot, left ? 1 : 0, RollAngle, speed, never, U.driveMask,
                                                  EvasionClearance, planId));
    }
    if (void* place = BAPAMoveTo3d::operator new(sizeof(BAPAMoveTo3d)); checkAiAllocation(place))
    {
        // At a maximum speed of 80 the move counts as arrived within 20 units of S.
        auto* arrived = new BAPConPosition(S, EvasionArrivalFactor * speed);
        checkAiAllocation(arrived);
        root->addStatement(
            new (place) BAPAMoveTo3d(bot, S, S, speed, speed, arrived, U.driveMask, EvasionClearance, planId));
    }
    return finish(root);
}
} // namespace vesk::tyr3::ai
