/*
 * Plans how a soldier takes cover: it fixes a spot at build time, then assembles a tree that turns
 * to the threat, moves, takes a pose and watches. beginBuild supplies the index i under which the
 * request's threat and cover are read. The cover handle then splits the path: a resolved object
 * leads through coverSpot to coverTree, otherwise searchBox and lowestFreeGround feed noCoverTree.
 * The spot does not change afterwards, while lines of fire are conditions tested as the tree runs.
 */
#include "ai/planbuilders/BBPTakeCoverInfantry.h"

#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWorld.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory infantryCoverBuilderFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPTakeCoverInfantry",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPTakeCoverInfantry(planId); });

// The soldier's poses.
constexpr i32 CoverStanding = 1;
constexpr i32 CoverCrouching = 2;
constexpr i32 CoverLying = 3;
constexpr i32 LowGroundStep = 4;
// Beyond this the threat lies mostly along x (cos 45 degrees).
constexpr f32 ThreatAlongX = 0.70710677f;
// Farther out a coordinate does not fit the search's integers.
constexpr f32 LargestGroundCoordinate = 1.0e9f;

// World z lands in the y of the result, so a spot's y is a ground coordinate and not a height.
Vec2 horizontalPart(const Vec3& v)
{
    return Vec2(v.x, v.z);
}
} // namespace

BBPTakeCoverInfantry::BBPTakeCoverInfantry(i32 planId) : BBPTakeCoverBase(planId, "BBPTakeCoverInfantry") {}

BBPTakeCoverInfantry::BBPTakeCoverInfantry(i32 planId, i32 botCount)
    : BBPTakeCoverBase(planId, "BBPTakeCoverInfantry", botCount)
{
}

// For P at (500, 500) and T at (800, 500) in x and z the direction is (1, 0), so z runs from 450
// to 550 and x from 400 to 500, the side away from the threat.
BBPTakeCoverInfantry::GroundBox BBPTakeCoverInfantry::searchBox(const Vec3& P, const Vec3& T, f32 mapExtentX,
                                                                f32 mapExtentZ)
{
    // Four zeros make an empty box: the search loops run no step and the answer stays P. The test
    // below is negated so that a NaN coordinate, which fails the comparison, also ends here
    // instead of reaching the integer casts.
    GroundBox box{0, 0, 0, 0};
    // A position off every map has no ground to search.
    if (!(std::fabs(P.x) < LargestGroundCoordinate && std::fabs(P.z) < LargestGroundCoordinate)) return box;
    const Vec2 dir =
        cover::normalised(Vec2(T.x - P.x, T.z - P.z), cover::SquaredLengthLimit * cover::SquaredLengthLimit);
    const i32 ix = i32(P.x), iz = i32(P.z);
    if (std::fabs(dir.x) > ThreatAlongX)
    {
        box.z0 = iz - 50;
        box.z1 = iz + 50;
        box.x0 = dir.x >= 0.0f ? ix - 100 : ix;
        box.x1 = box.x0 + 100;
    }
    else
    {
        box.x0 = ix - 50;
        box.x1 = ix + 50;
        box.z0 = dir.y >= 0.0f ? iz - 100 : iz;
        box.z1 = box.z0 + 100;
    }
    // The upper edges are already derived from the lower ones, so clipping narrows the box without
    // shifting it: with P.x at 30 and the threat toward larger x, -70 to 30 becomes 0 to 30.
    if (box.x0 < 0) box.x0 = 0;
    if (box.z0 < 0) box.z0 = 0;
    if (mapExtentX < f32(box.x1)) box.x1 = i32(mapExtentX);
    if (mapExtentZ < f32(box.z1)) box.z1 = i32(mapExtentZ);
    return box;
}

Vec3 BBPTakeCoverInfantry::lowestFreeGround(ISearchMapQueries& maps, u32 vehicleNumber, IAiWorld& world,
                                            const Vec3& P, const GroundBox& box)
{
    Vec3 best = P;
    // P competes with its ground height but is not asked whether it is free. With 12 under P and
    // free points at 12, 9 and 9, the first 9 wins.
    f32 lowest = world.getGroundHeight(P.x, P.z);
    for (i32 z = box.z0; z < box.z1; z += LowGroundStep)
        for (i32 x = box.x0; x < box.x1; x += LowGroundStep)
        {
            if (!maps.isFree2D(vehicleNumber, Vec2(f32(x), f32(z)))) continue;
            const f32 height = world.getGroundHeight(f32(x), f32(z));
            if (height < lowest)
            {
                best = Vec3(f32(x), height, f32(z));
                lowest = height;
            }
        }
    return best;
}

i32 BBPTakeCoverInfantry::chooseCoverPoint(const AiUnitEntry* cover, const Vec3& threat)
{
    const i32 n = coverPointCount(cover);
    if (n <= 0) return -1;
    Mat4 toObject;
    // The threat is brought into the object's frame once, so points and directions can be used as
    // the template stores them. This inverse holds only for a transform without scale.
    toObject.setInverseOrthonormal(cover->getTransform());
    Vec3 local;
    toObject.transformPoint(threat, local);
    i32 chosen = 0;
    f32 bestScore = -FLT_MAX;
    for (i32 k = 0; k < n; ++k)
    {
        Vec3 toThreat = local - coverPointPosition(cover, k);
        toThreat.normalize();
        // The score grows as the point's direction turns toward the threat: directions (1, 0, 0)
        // and (0, 0, 1) with the threat along x score 1 and 0, and the first is chosen.
        const f32 score = toThreat.dot(coverPointDirection(cover, k));
        if (score > bestScore)
        {
            bestScore = score;
            chosen = k;
        }
    }
    return chosen;
}

Vec2 BBPTakeCoverInfantry::coverSpot(const CoverUnit& unit, AiUnitEntry* cover, const Vec3& threat,
                                     const Vec3& reference)
{
    const i32 b = chooseCoverPoint(cover, threat);
    Vec2 spot;
    if (b < 0)
    {
        // Without cover points the goal is a surface point of the object, or its own position when
        // there is no world, and the line toward it starts at the reference point.
        Vec3 atCover = cover->getPosition(), inFrame;
        if (IAiWorld* world = aiWorld()) world->getRandomSurfacePoint(atCover, inFrame, cover->getUnit());
        unit.maps->traceFreeLine(unit.vehicleNumber, horizontalPart(reference), horizontalPart(atCover),
                                 &spot);
        return spot;
    }
    const Mat4 W = cover->getTransform();
    Vec3 point, normal;
    W.transformPoint(coverPointPosition(cover, b), point);
    W.rotateVector(coverPointDirection(cover, b), normal);
    const Vec2 at = horizontalPart(point);
    // The search line leads from the cover point against its direction, and so away from the
    // threat the point was chosen to face.
    Vec2 start;
    // No free cell behind the cover point: the point itself.
    if (!unit.maps->findFreeOnLine(unit.vehicleNumber, at, at - horizontalPart(normal) * 2.0f, start))
        return at;
    // Level and at right angles to the direction: a normal of (0, 0, 1) gives (1, 0, 0). With the
    // threat on that side and a value A of 1.5, the destination lies 3 units along x.
    const Vec3 side(normal.z, 0.0f, -normal.x);
    auto* coverPart = entryComponent<AiPlugInComponent>(cover, AiPlugInType::Cover);
    const f32 extent =
        side.dot(threat - point) > 0.0f ? partCoverValueA(coverPart, b) : partCoverValueB(coverPart, b);
    const Vec3 destination = point + side * (2.0f * extent);
    unit.maps->traceFreeLine(unit.vehicleNumber, start, horizontalPart(destination), &spot);
    return spot;
}

BAPStatement* BBPTakeCoverInfantry::build(IBot* bot)
{
    BAPStatement* kept = nullptr;
    const i32 i = beginBuild(bot, kept);
    // A negative index means the decision is already made, and kept holds the answer.
    if (i < 0) return kept;

    CoverUnit unit;
    IAiWorld* world = aiWorld();
    if (!readUnit(bot, unit) || !world) return nullptr;
    // When the handle resolves to nothing, the request is treated as one without a cover object.
    AiUnitEntry* cover = lookupAiHandle(coverObject[i]);
    // An object lacking either part yields no plan at all; it does not fall back to the ground
    // search.
    if (cover && (!entryComponent<AiPhysicalComponentBase>(cover, AiPlugInType::Physical) ||
                  !entryComponent<AiPlugInComponent>(cover, AiPlugInType::Cover)))
        return nullptr;
    Vec3 threat;
    if (!threatPoint(i, threat)) return nullptr;

    if (cover)
        return finish(coverTree(bot, i, unit, threat, coverSpot(unit, cover, threat, coverReference[i])));
    IAISettings* settings = getAISettings();
    const Vec3 P = unit.entry->getPosition();
    // Without settings both extents are 0, which empties the box and makes the soldier's own
    // position the spot.
    const GroundBox box = searchBox(P, threat, settings ? settings->getWorldSizeX() : 0.0f,
                                    settings ? settings->getWorldSizeZ() : 0.0f);
    return finish(
        noCoverTree(bot, i, unit, threat, lowestFreeGround(*unit.maps, unit.vehicleNumber, *world, P, box)));
}

BAPStatement* BBPTakeCoverInfantry::makeTurn(IBot* bot, i32 i, const CoverUnit& unit,
                                             const Vec3& threat) const
{
    BAPALook* look = makeLook(bot, i, unit, threat, TurnTolerance, makePlanObject<BAPConFalse>());
    // For a threat object the loop accepts 15 degrees while the look aims for 12.5, so a look
    // within its own tolerance also ends the loop; for a position both use 12.5.
    BAPCondition* onThreat = nullptr;
    if (look)
    {
        // Not through makePlanObject: the look belongs to the loop, not to the condition.
        onThreat =
            new BAPCConLookDeviation(look, threatIsObject[i] ? TurnObjectDeviation : TurnTolerance, true);
        checkAiAllocation(onThreat);
    }
    // The look never ends by itself: the loop tests its condition at every call.
    return makePlanObject<BAPFlowCWhile>(conditionNot(onThreat), static_cast<BAPStatement*>(look), false,
                                         planId);
}

BAPStatement* BBPTakeCoverInfantry::makeWatch(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                                              BAPCondition* cond) const
{
    BAPStatement* look = makeLook(bot, i, unit, threat, WatchTolerance, makePlanObject<BAPConFalse>());
    // As the turn: the never-ending look is left as soon as the condition fails.
    return makePlanObject<BAPFlowCWhile>(cond, look, false, planId);
}

BAPCondition* BBPTakeCoverInfantry::lineOfFire(i32 i, const Vec3& threat, i32 pose) const
{
    if (threatIsObject[i])
    {
        if (pose == 0) return makePlanObject<BAPConObjectLineOfFire>(threatObject[i], false);
        return makePlanObject<BAPConObjectLineOfFire>(threatObject[i], false, pose);
    }
    if (pose == 0) return makePlanObject<BAPConPointInSight>(threat, false);
    return makePlanObject<BAPConPointInSight>(threat, false, pose);
}

BAPStatement* BBPTakeCoverInfantry::noCoverTree(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                                                const Vec3& spot) const
{
    auto* serial = makePlanObject<BAPFlowCSerial>(planId);
    addToList(serial, makeTurn(bot, i, unit, threat));
    addToList(serial, makePlanObject<BAPASoldierPose>(CoverLying, makePlanObject<BAPConTrue>(), planId));
    // When the search kept P, the target is the place the soldier held at build time, so arrival
    // needs little or no movement.
    addToList(serial, makeMove(bot, unit, spot, makePlanObject<BAPConPosition>(spot, GroundArrivalRadius)));
    addToList(serial, makePlanObject<BAPAResetControls>(true, false, false, planId));
    addToList(serial, makePlanObject<BAPASoldierPose>(CoverLying, makePlanObject<BAPConTrue>(), planId));
    addToList(serial, makeWatch(bot, i, unit, threat, makePlanObject<BAPConTrue>()));
    return wrapThreat(i, threat, serial);
}

BAPStatement* BBPTakeCoverInfantry::coverTree(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat,
                                              const Vec2& spot) const
{
    auto* serial = makePlanObject<BAPFlowCSerial>(planId);
    addToList(serial, makeTurn(bot, i, unit, threat));
    addToList(serial, makePlanObject<BAPAResetControls>(true, false, true, planId));

    auto* approach = makePlanObject<BAPFlowCParallel>(planId, false);
    addToList(approach, makePlanObject<BAPASoldierPose>(CoverStanding, CoverLying, 5, CoverCrouching, 0.0f,
                                                        makePlanObject<BAPConTrue>(),
                                                        makePlanObject<BAPConFalse>(), planId));
    const f32 r = arrivalRadius(unit.maxSpeed);
    // The spot carries only x and z, so the height is filled with 0. The never-true half of the or
    // leaves arrivedAt as the deciding condition.
    addToList(approach, makeMove(bot, unit, Vec3(spot.x, 0.0f, spot.y),
                                 conditionOr(makePlanObject<BAPConFalse>(), arrivedAt(spot, r))));
    addToList(serial, approach);

    auto* stance = makePlanObject<BAPFlowCParallel>(planId, false);
    // Together with the standing test below, the tallest hidden pose wins: exposed standing but
    // hidden crouching gives a crouch. Lying is the fallback and is not tested itself.
    auto* crouchedOrLying = makePlanObject<BAPFlowCIf>(
        lineOfFire(i, threat, CoverCrouching),
        makePlanObject<BAPASoldierPose>(CoverLying, makePlanObject<BAPConTrue>(), planId),
        makePlanObject<BAPASoldierPose>(CoverCrouching, makePlanObject<BAPConTrue>(), planId), planId, false);
    addToList(stance, makePlanObject<BAPFlowCIf>(lineOfFire(i, threat, CoverStanding), crouchedOrLying,
                                                 makePlanObject<BAPASoldierPose>(
                                                     CoverStanding, makePlanObject<BAPConTrue>(), planId),
                                                 planId, false));
    addToList(serial, stance);

    // As the last step, this loop ends the serial once the threat has a line of fire to the
    // soldier's current place.
    addToList(serial, makeWatch(bot, i, unit, threat, conditionNot(lineOfFire(i, threat, 0))));
    return wrapThreat(i, threat, serial);
}
} // namespace vesk::tyr3::ai
