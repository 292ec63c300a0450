/*
 * Turns a cover request into a plan that moves the bot to a point at the cover while he looks at
 * the threat. The setters fill parallel arrays under the bot's index and enable him; build then
 * runs beginBuild, which keeps a fitting plan or drops the old one, and reads unit, cover and
 * threat before it makes a node. The shared base supplies the move, the look and the wrapper; the
 * wrapper records the threat that keepsThreat compares at later builds. The bot's index from
 * beginBuild ties these steps together, since the helpers use it to read the request.
 */
#include "ai/planbuilders/BBPTakeCover.h"

#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWorld.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The name given here is the key under which the builder is registered; it is separate from the
// name passed to the base constructor, although both have the same text.
const PlanBuilderFactory takeCoverBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPTakeCover", [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPTakeCover(planId); });

// The info kind of the cover wrapper.
constexpr i32 CoverWrapperKind = 6;
} // namespace

BBPTakeCoverBase::BBPTakeCoverBase(i32 planId, const std::string& name) : PlanBuilderBase(planId, name)
{
    makeArrays();
}

BBPTakeCoverBase::BBPTakeCoverBase(i32 planId, const std::string& name, i32 botCount)
    : PlanBuilderBase(planId, name, botCount)
{
    makeArrays();
}

// The arrays are parallel: one bot index selects the entries that together form his request. Both
// constructors call this, because the setters and build index the arrays without testing that they
// exist.
void BBPTakeCoverBase::makeArrays()
{
    coverObject = arrays.make<AiHandle>(NoAiHandle);
    coverReference = arrays.make<Vec3>(Vec3());
    threatPosition = arrays.make<Vec3>(Vec3());
    threatObject = arrays.make<AiHandle>(NoAiHandle);
    threatIsObject = arrays.make<u8>(0);
}

// Passes the index back through i so that the setters can write their own entries; on false i is
// negative and nothing has been stored.
bool BBPTakeCoverBase::store(IBot* bot, const Vec3& reference, AiHandle cover, i32& i)
{
    i = indexOf(bot);
    if (i < 0) return false;
    coverObject[i] = cover;
    coverReference[i] = reference;
    return true;
}

void BBPTakeCoverBase::setCoverTargetPosition(IBot* bot, const Vec3& threat, const Vec3& reference,
                                              AiHandle cover)
{
    i32 i = -1;
    if (!store(bot, reference, cover, i)) return;
    threatPosition[i] = threat;
    // Clearing the flag makes later builds ignore a threatObject left over from an earlier object
    // request.
    threatIsObject[i] = 0;
    enable(bot);
}

void BBPTakeCoverBase::setCoverTargetObject(IBot* bot, AiHandle threat, const Vec3& reference, AiHandle cover)
{
    i32 i = -1;
    if (!store(bot, reference, cover, i)) return;
    threatObject[i] = threat;
    threatIsObject[i] = 1;
    // The handle and the flag are stored even when the lookup fails, but the bot is then disabled,
    // so the next build takes the disabled exit and does not use them. threatPosition changes only
    // when the object resolves.
    AiUnitEntry* object = lookupAiHandle(threat);
    if (!object)
    {
        disable(bot);
        return;
    }
    threatPosition[i] = object->getPosition();
    enable(bot);
}

bool BBPTakeCoverBase::keepsThreat(const BAPInfoWrapperCover& plan, bool threatIsObject,
                                   AiHandle threatObject, const Vec3& threatPosition)
{
    // A plan made for a position never serves an object request, nor the reverse, even when both
    // lie at the same place.
    if (plan.fromObject != threatIsObject) return false;
    // The limit is the square of 3: a threat moved by 2.9 gives 8.41 and keeps the plan, one moved
    // by exactly 3 gives 9 and replaces it.
    if (!threatIsObject) return (threatPosition - plan.position).lengthSquared() < 9.0f;
    AiUnitEntry* threat = lookupAiHandle(threatObject);
    AiUnitEntry* recorded = lookupAiHandle(plan.coverHandle);
    // Units are compared, not handles, so two handles that resolve to the same unit count as one
    // threat. If either no longer resolves, the plan is not kept.
    if (!threat || !recorded || threat->getUnit() != recorded->getUnit()) return false;
    // This measures how far the object has moved since the plan recorded it; the threatPosition
    // argument plays no part for objects. A move of 0.9 gives 0.81 and keeps the plan.
    return (recorded->getPosition() - plan.position).lengthSquared() < 1.0f;
}

// A return of -1 does not mean failure: the caller must return out, which is either the kept plan
// or null.
i32 BBPTakeCoverBase::beginBuild(IBot* bot, BAPStatement*& out)
{
    out = nullptr;
    if (!isEnabled(bot))
    {
        exitDisabled(bot, DeletePlan);
        return -1;
    }
    const i32 i = indexOf(bot);
    // The statement type is tested before the cast to the wrapper, and the info kind before the
    // cast to the cover wrapper. Both casts are static, so these tests alone make them valid.
    if (BAPStatement* running = runningPlan(bot); running && running->getType() == BAPSTInfoWrapper)
    {
        auto* wrapper = static_cast<BAPInfoWrapper*>(running);
        if (wrapper->getInfoKind() == CoverWrapperKind &&
            keepsThreat(*static_cast<BAPInfoWrapperCover*>(wrapper), threatIsObject[i] != 0, threatObject[i],
                        threatPosition[i]))
        {
            out = running;
            return -1;
        }
    }
    dropPlan(bot);
    resetPlanState(bot);
    return i;
}

bool BBPTakeCoverBase::readUnit(IBot* bot, CoverUnit& out)
{
    AiUnitEntry* unit = lookupAiHandle(bot->getVehicleHandle());
    AiMobileComponentBase* mobile = mobileOf(unit);
    auto* control = entryComponent<AiPlugInComponent>(unit, AiPlugInType::ControlInfo);
    if (!mobile || !control) return false;
    const i32 vehicleNumber = mobile->getVehicleNumber();
    ISearchMapQueries* maps = searchMapQueries();
    // The sign is tested before the conversion to u32, where -1 would become 4294967295. A vehicle
    // number that the search maps do not use ends the build as well, since build traces its path
    // on that map.
    if (!maps || vehicleNumber < 0 || !maps->isVehicleUsed(u32(vehicleNumber))) return false;
    out.entry = unit;
    out.maps = maps;
    out.vehicleNumber = u32(vehicleNumber);
    out.maxSpeed = mobile->getMaxSpeed();
    out.driveMask = widenedControlMask(partDriveMask(control));
    out.lookMask = widenedControlMask(partLookMask(control));
    return true;
}

bool BBPTakeCoverBase::threatPoint(i32 i, Vec3& out) const
{
    if (!threatIsObject[i])
    {
        out = threatPosition[i];
        return true;
    }
    // An object's position is read afresh here, so a new plan starts from where the threat is now
    // and not from where it was when the request was made.
    AiUnitEntry* threat = lookupAiHandle(threatObject[i]);
    if (!threat) return false;
    out = threat->getPosition();
    return true;
}

BAPALook* BBPTakeCoverBase::makeLook(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                                     f32 tolerance, BAPCondition* stop) const
{
    if (threatIsObject[i])
        return makePlanObject<BAPALookAtObject>(bot, threatObject[i], tolerance, stop, unit.lookMask, planId);
    // The vector is fixed when the tree is made. With the unit at (10, 0, 0) and the threat at
    // (30, 0, 40) it is (20, 0, 40), and it stays so while the unit drives on.
    return makePlanObject<BAPALookAtPosition>(threat - unit.entry->getPosition(), tolerance, stop,
                                              unit.lookMask, planId);
}

BAPStatement* BBPTakeCoverBase::wrapThreat(i32 i, const Vec3& threat, BAPStatement* body) const
{
    if (!body) return nullptr;
    if (threatIsObject[i]) return makePlanObject<BAPInfoWrapperCover>(threatObject[i], body, planId);
    return makePlanObject<BAPInfoWrapperCover>(threat, body, planId);
}

BAPStatement* BBPTakeCoverBase::makeMove(IBot* bot, const CoverUnit& unit, const Vec3& target,
                                         BAPCondition* finish) const
{
    return makePlanObject<BAPAMoveToFinding>(bot, target, unit.maxSpeed, unit.maxSpeed, finish,
                                             unit.driveMask, planId, false, 0.0f);
}

BAPCondition* BBPTakeCoverBase::arrivedAt(const Vec2& point, f32 radius)
{
    // The bot's path on its last waypoint stands for the bot's status record.
    return conditionAnd(makePlanObject<BAPConOnLastWaypoint>(),
                        makePlanObject<BAPConPosition>(point, radius));
}

BBPTakeCover::BBPTakeCover(i32 planId) : BBPTakeCoverBase(planId, "BBPTakeCover") {}

BBPTakeCover::BBPTakeCover(i32 planId, i32 botCount) : BBPTakeCoverBase(planId, "BBPTakeCover", botCount) {}

BAPStatement* BBPTakeCover::build(IBot* bot)
{
    BAPStatement* kept = nullptr;
    const i32 i = beginBuild(bot, kept);
    if (i < 0) return kept;

    CoverUnit unit;
    // This and the following exits come before the first node is made, so a null return leaves no
    // half-built tree behind.
    if (!readUnit(bot, unit)) return nullptr;
    AiUnitEntry* cover = lookupAiHandle(coverObject[i]);
    IAiWorld* world = aiWorld();
    if (!entryComponent<AiPhysicalComponentBase>(cover, AiPlugInType::Physical) || !world) return nullptr;
    Vec3 threat;
    if (!threatPoint(i, threat)) return nullptr;

    Vec3 atCover, inFrame;
    // The point is random, so two builds for the same cover can lead to different places. The
    // physical-part test above has already ruled out a null cover.
    world->getRandomSurfacePoint(atCover, inFrame, cover->getUnit());
    const Vec3& reference = coverReference[i];
    // The search map is horizontal: world x and z become the x and y of a Vec2, and the move below
    // turns w back into (w.x, 0, w.y).
    Vec2 w;
    unit.maps->traceFreeLine(unit.vehicleNumber, Vec2(reference.x, reference.z), Vec2(atCover.x, atCover.z),
                             &w);
    // A maximum speed of 20 gives a radius of 10, a speed of 6 gives 3, and a speed of 3 falls
    // back to 4.
    const f32 r = arrivalRadius(unit.maxSpeed);

    auto* serial = makePlanObject<BAPFlowCSerial>(planId);
    addToList(serial, makePlanObject<BAPAResetControls>(true, false, false, planId));
    // With false the parallel ends as soon as one child ends. The look's stop condition is
    // constantly false, so it is the arrival of the move that normally ends the pair.
    auto* both = makePlanObject<BAPFlowCParallel>(planId, false);
    addToList(both, makeMove(bot, unit, Vec3(w.x, 0.0f, w.y), arrivedAt(w, r)));
    addToList(both, makeLook(bot, i, unit, threat, LookTolerance, makePlanObject<BAPConFalse>()));
    addToList(serial, both);
    return finish(wrapThreat(i, threat, serial));
}
} // namespace vesk::tyr3::ai
