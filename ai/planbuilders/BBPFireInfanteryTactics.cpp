// The infantry fire builder's tactic progress, order preparation and hand-off, and the
// geometry its tactics use.
#include "ai/planbuilders/BBPFireInfantery.h"

#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
// Drawn once where a tactic needs a random value (the shared AI generator).
f32 draw()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

// Gives 0 without a body or weapon. startFiring stores one reading as a baseline, and shotCheck
// compares a later one with it.
i32 shotsFired(IBot* bot, AiWeapon* weapon)
{
    AiObjectHandle* body = bot->getBody();
    return body && weapon ? body->getBulletsFired(weapon->getObject()) : 0;
}

// Without a weapon template both range limits are 0. No distance lies strictly between them, so
// rangeCheck keeps waiting.
f32 minRangeOf(AiWeapon* w)
{
    return w->getWeaponTemplate() ? w->getWeaponTemplate()->minRange : 0.0f;
}

f32 maxRangeOf(AiWeapon* w)
{
    return w->getWeaponTemplate() ? w->getWeaponTemplate()->maxRange : 0.0f;
}

// Cover point k of the object in world coordinates: its position and its direction.
void worldCoverPoint(AiUnitEntry* object, i32 k, Vec3& position, Vec3& direction)
{
    const Mat4 m = object->getTransform();
    m.transformPoint(coverPointPosition(object, k), position);
    m.rotateVector(coverPointDirection(object, k), direction);
}


// The outcomes of a tactic's progress.
enum class Progress
{
    Keep,
    Advance,
    Drop,      // back to None, no new order asked
    DropReady, // back to None, a new order asked
    Finish,    // into the history, back to None, a new order asked
};
} // namespace

// Judges the running tactic against the stored order and the current assessment. Phase 0 is chosen
// but not begun, 1 is the approach and 2 is firing or throwing. True asks for a new order and
// false does not. Phase 0 matches no branch below, so a tactic that has not begun is kept.
bool BBPFireInfantery::progressTactic(IBot* bot, i32 i, const Assessment& a)
{
    InfantryFireState& s = fireStates[i];
    const InfantryFireOrder& old = fireOrders[i];
    const bool mobile = a.mobile != nullptr;
    AiWeapon* w = a.orderWeapon;
    const f32 d = a.distance;
    const auto moved = [&](f32 radius) { return a.hasMoveDistance && a.moveDistance < radius; };

    const auto rangeCheck = [&] {
        return minRangeOf(w) < d && d < maxRangeOf(w) ? Progress::Advance : Progress::Keep;
    };
    const auto shotCheck = [&] {
        // A shot count of -1 sets no limit: the target's hit points must run out instead.
        // Otherwise shots count from the baseline, so 12 at the start and a count of 3 finish the
        // tactic at 15.
        if (old.shotCount != -1)
        {
            if (shotsFired(bot, w) - s.shotsAtStart >= old.shotCount) return Progress::Finish;
        }
        else if (auto* physical = dynamic_cast<AiPhysicalComponentBase*>(a.targetPhysical);
                 physical && physical->getHitPointFraction() <= 0.0f)
            return Progress::Finish;
        return w->getRounds() == 0 ? Progress::Finish : Progress::Keep;
    };
    // The order of the tests matters. A missing weapon is caught before rangeCheck reads it, and a
    // following order goes by range alone. With a fixed destination, a target more than 10 from
    // where the tactic started drops it, and an unseen target keeps the bot waiting even once it
    // has arrived.
    const auto arrivalCheck = [&] {
        if (!w) return Progress::Advance;
        if (old.followTarget) return rangeCheck();
        if (!old.hasMovePosition) return Progress::Keep;
        if ((a.targetPosition - s.tacticTargetPosition).length() > 10.0f) return Progress::DropReady;
        if (!a.visible) return Progress::Keep;
        if (moved(old.arrivalRadius)) return Progress::Advance;
        return rangeCheck();
    };
    const auto coverArrivalCheck = [&] {
        if (!w) return Progress::Advance;
        AiUnitEntry* cover = lookupAiHandle(s.coverObjectHandle);
        // A cover object that is gone ends the tactic.
        if (!cover) return Progress::DropReady;
        Vec3 cp, direction;
        worldCoverPoint(cover, s.coverPointIndex, cp, direction);
        const Vec3 c = unitVectorOrZero(cp - a.ownPosition);
        if (moved(old.arrivalRadius)) return Progress::Advance;
        // The throw may begin before arrival. The cover point must lie within about 20 degrees of
        // the planned approach (cosine 0.94), and the target distance must be between the minimum
        // range and the move position's distance from the cover point. With 10 and 30 for these, a
        // distance of 25 qualifies.
        if (c.dot(s.approachDirection) > 0.94f && minRangeOf(w) < d && (cp - old.movePosition).length() > d)
            return Progress::Advance;
        return Progress::Keep;
    };
    const auto firingCheck = [&] {
        if (!w) return Progress::DropReady;
        // Being too close ends firing just for a bot that cannot move; a mobile one holds the
        // tactic there. Reaching the maximum range ends it for both.
        if (!mobile && d <= minRangeOf(w)) return Progress::DropReady;
        if (d >= maxRangeOf(w)) return Progress::DropReady;
        if (!a.visible)
        {
            // The patience with an unseen target is drawn anew on each check. After 8 unseen, a
            // draw of 0.1 gives a limit of 6.5 and drops the tactic, while 0.5 gives 12.5 and goes
            // on to the shot check.
            const f32 limit = 5.0f + 15.0f * draw();
            if (a.now - a.sensed->unseenSince > limit) return Progress::DropReady;
        }
        return shotCheck();
    };

    const i32 t = s.tactic;
    Progress p = Progress::Keep;
    // A tactic whose kind of weapon is missing is given up before its phase is looked at. This
    // ending returns false, while the other endings return true.
    if ((t == IFTFireAtTarget && !a.rangeWeapon) ||
        ((t == IFTThrowAtTarget || t == IFTThrowAtCoverPoint || t == IFTThrowFromPosition) && !a.throwWeapon))
        p = Progress::Drop;
    else if (t == IFTNone)
        p = Progress::DropReady;
    else if (s.phase == 1)
    {
        switch (t)
        {
        case IFTFireAtTarget:
        case IFTThrowAtTarget:
            p = mobile ? arrivalCheck() : Progress::Keep;
            break;
        case IFTThrowAtCoverPoint:
            p = mobile ? coverArrivalCheck() : Progress::Keep;
            break;
        case IFTThrowFromPosition:
            p = mobile && moved(old.arrivalRadius) ? Progress::Advance : Progress::Keep;
            break;
        case IFTAdvanceOnTarget: {
            // An advance has no move position: it measures to the target's position when it
            // started.
            const f32 toTarget = vectorTo(horizontalOf(a.ownPosition), horizontalOf(s.tacticTargetPosition)).lengthSquared();
            // An unseen target doubles the finish radius: with an arrival radius of 3, the advance
            // ends within 3 of the stored position when the target is visible and within 6 when it
            // is not. Height is left out of the distance.
            const f32 radius = a.visible ? old.arrivalRadius : 2.0f * old.arrivalRadius;
            p = std::sqrt(toTarget) < radius ? Progress::Finish : Progress::Keep;
            break;
        }
        default:
            p = moved(old.arrivalRadius) ? Progress::Finish : Progress::Keep;
            break;
        }
    }
    else if (s.phase == 2)
    {
        switch (t)
        {
        case IFTFireAtTarget:
            p = firingCheck();
            break;
        case IFTThrowAtTarget:
            if (!w || (!mobile && (d <= minRangeOf(w) || d >= maxRangeOf(w))))
                p = Progress::DropReady;
            else
                p = shotCheck();
            break;
        case IFTThrowAtCoverPoint:
        case IFTThrowFromPosition:
            p = w ? shotCheck() : Progress::DropReady;
            break;
        default:
            break;
        }
    }

    switch (p)
    {
    case Progress::Keep:
        return false;
    case Progress::Advance:
        return true;
    case Progress::Finish:
        // The entry is made before the state is cleared, with the newest tactic in front. It is
        // all that sets a finished tactic apart from one dropped with a new order asked.
        s.tacticHistory.push_front(t);
        [[fallthrough]];
    case Progress::DropReady:
        s.tactic = IFTNone;
        s.phase = 0;
        return true;
    case Progress::Drop:
        s.tactic = IFTNone;
        s.phase = 0;
        return false;
    }
    return false;
}

// Fills next for the current step of the tactic. Phase 0 sets the tactic up. In phase 1, ready
// starts the shot or throw, or resets a tactic that has none; in phase 2 it resets the phase. A
// later phase without ready leaves next as the caller passed it. False means that no order came
// out, and next may then be partly filled.
bool BBPFireInfantery::prepareOrder(IBot* bot, i32 i, const Assessment& a, InfantryFireOrder& next, bool ready)
{
    InfantryFireState& s = fireStates[i];
    const bool mobile = a.mobile != nullptr;
    const i32 vehicleNumber = partVehicleNumber(a.mobile);
    const Vec3& T = a.targetPosition;

    // The firing or throwing step of a tactic: phase 2.
    const auto startFiring = [&](i32 slot, AiWeapon* weapon) {
        next.weaponSlot = slot;
        s.tacticTargetPosition = T;
        s.phase = 2;
        // The baseline must be taken as the step starts, or earlier shots would count towards this
        // order in shotCheck.
        s.shotsAtStart = shotsFired(bot, weapon);
        s.preparedTime = a.now;
    };
    const auto fireSetup = [&] {
        const WeaponTemplate* t = a.rangeWeapon->getWeaponTemplate();
        if (t && t->burst)
        {
            // A burst length from 1 to 9 is used as it stands; any other counts as 10. The cast
            // cuts off the fraction: length 5 and a draw of 0.5 give 1 + 4 * 0.5 = 3 shots.
            // Without burst the same draw gives 3.5, so 3.
            const i32 n = t->burstLength >= 1 && t->burstLength < 10 ? t->burstLength : 10;
            next.shotCount = i32(1.0f + f32(n - 1) * draw());
        }
        else
            next.shotCount = i32(2.0f + 3.0f * draw());
        next.moveWhileAiming = a.canMoveAndAim;
        next.hasMovePosition = false;
        next.followTarget = mobile;
        next.hasAimPosition = false;
        next.needLineOfFire = true;
        next.poseFound = findVisiblePose(next.pose, a.own, a.target, a.aimPoint, a.targetIsBot);
        startFiring(a.rangeSlot, a.rangeWeapon);
    };
    // The throw itself; the callers set how the bot moves and aims meanwhile.
    const auto throwStep = [&](f32 interval) {
        next.shotCount = 1;
        next.needLineOfFire = false;
        startFiring(a.throwSlot, a.throwWeapon);
        s.lastThrowTime = a.now;
        s.throwInterval = interval;
    };
    const auto abortToStart = [&] {
        s.phase = 0;
        return false;
    };
    // Phases 1 and 2 of a tactic whose setup is setup.
    const auto laterPhase = [&](const auto& setup) {
        if (s.phase == 1) return ready ? setup() : true;
        return ready ? abortToStart() : true;
    };

    switch (s.tactic)
    {
    case IFTNone:
        next.hasMovePosition = false;
        next.needLineOfFire = false;
        next.weaponSlot = -1;
        return !ready;

    case IFTFireAtTarget: {
        const auto setup = [&] {
            fireSetup();
            return true;
        };
        if (s.phase != 0) return laterPhase(setup);
        if (mobile)
        {
            next.shotCount = 0;
            next.hasAimPosition = false;
            next.needLineOfFire = true;
            next.followTarget = true;
            next.hasMovePosition = false;
            next.mobileStart = true;
            next.moveWhileAiming = a.canMoveAndAim;
            s.tacticTargetPosition = T;
            s.phase = 1;
        }
        return setup();
    }

    case IFTThrowAtTarget: {
        const auto setup = [&] {
            next.followTarget = mobile;
            next.moveWhileAiming = a.canMoveAndAim;
            next.hasMovePosition = false;
            next.hasAimPosition = false;
            throwStep(5.0f + 5.0f * draw());
            return true;
        };
        if (s.phase != 0) return laterPhase(setup);
        if (mobile)
        {
            next.mobileStart = true;
            s.phase = 1;
            s.tacticTargetPosition = T;
        }
        return setup();
    }

    case IFTThrowAtCoverPoint: {
        const auto setup = [&] {
            // Looked up again by handle, because the object may have gone since the approach
            // began. Clearing the tactic as well as the phase keeps a later call from setting it
            // up again.
            AiUnitEntry* cover = lookupAiHandle(s.coverObjectHandle);
            if (!cover)
            {
                // A cover object that is gone ends the tactic.
                s.tactic = IFTNone;
                return abortToStart();
            }
            Vec3 direction;
            worldCoverPoint(cover, s.coverPointIndex, next.aimPosition, direction);
            next.hasMovePosition = true;
            next.hasAimPosition = true;
            next.followTarget = false;
            next.moveWhileAiming = false;
            throwStep(5.0f + 5.0f * draw());
            return true;
        };
        if (s.phase != 0) return laterPhase(setup);
        s.coverObjectHandle = a.targetCarrierHandle;
        s.coverPointIndex =
            chooseCoverPoint(a.ownPosition, a.throwWeapon, nullptr, a.target, a.targetCarrier, a.targetCoverPart);
        if (!mobile) return setup();
        next.weaponSlot = a.throwSlot;
        next.shotCount = 0;
        next.hasAimPosition = false;
        next.hasMovePosition = true;
        next.followTarget = false;
        next.moveWhileAiming = false;
        next.needLineOfFire = false;
        next.mobileStart = false;
        // The index test comes first because planCoverApproach does not check the index itself. A
        // failure leaves the phase at 0, so the tactic has not begun.
        if (s.coverPointIndex < 0 ||
            !planCoverApproach(next.movePosition, s.approachDirection, vehicleNumber, a.throwWeapon, a.targetCarrier,
                               s.coverPointIndex, globalRandomGenerator))
            return abortToStart();
        s.tacticTargetPosition = T;
        s.phase = 1;
        return true;
    }

    case IFTThrowFromPosition: {
        const auto setup = [&] {
            next.hasAimPosition = true;
            next.followTarget = false;
            next.moveWhileAiming = false;
            throwStep(nextInRange(globalRandomGenerator, 5.0f, 10.0f));
            return true;
        };
        if (s.phase != 0) return laterPhase(setup);
        if (!mobile) return setup();
        next.shotCount = 0;
        next.weaponSlot = a.throwSlot;
        next.hasAimPosition = false;
        next.followTarget = false;
        next.moveWhileAiming = false;
        next.needLineOfFire = false;
        next.mobileStart = false;
        // The aim position is set even when the result is false, which means that no walk is
        // planned. setup then follows at once and replaces phase 1 by phase 2. Otherwise the aim
        // position waits in next, with hasAimPosition off, until the walk is done.
        next.hasMovePosition = planThrowPosition(next.movePosition, next.aimPosition, a.ownPosition, vehicleNumber,
                                                 a.throwWeapon, T, a.knownPosition);
        s.tacticTargetPosition = T;
        s.phase = 1;
        return next.hasMovePosition ? true : setup();
    }

    case IFTAdvanceOnTarget:
        if (s.phase != 0) return ready ? abortToStart() : true;
        if (!mobile) return abortToStart();
        next.weaponSlot = a.rangeSlot >= 0 ? a.rangeSlot : a.throwSlot;
        next.shotCount = 0;
        next.hasAimPosition = false;
        next.hasMovePosition = false;
        next.followTarget = true;
        next.moveWhileAiming = a.canMoveAndAim;
        next.needLineOfFire = true;
        next.mobileStart = false;
        s.phase = 1;
        s.tacticTargetPosition = T;
        return true;

    case IFTMoveToTargetCover:
    case IFTUseOwnCover: {
        if (s.phase != 0) return ready ? abortToStart() : true;
        const bool own = s.tactic == IFTUseOwnCover;
        AiWeapon* weapon = a.rangeWeapon ? a.rangeWeapon : a.throwWeapon;
        // For the bot's own cover the target's carrier is passed as null, as chooseCoverPoint
        // requires on that path; it answers 0 if the own carrier has any points. A missing own
        // carrier gives -1 and no order.
        s.coverPointIndex = own ? chooseCoverPoint(a.ownPosition, weapon, a.ownCarrier, a.target, nullptr, nullptr)
                                : chooseCoverPoint(a.ownPosition, weapon, nullptr, a.target, a.targetCarrier,
                                                   a.targetCoverPart);
        if (!mobile || s.coverPointIndex < 0) return abortToStart();
        next.weaponSlot = a.throwSlot >= 0 ? a.throwSlot : a.rangeSlot;
        next.shotCount = 0;
        next.hasAimPosition = false;
        next.followTarget = false;
        next.moveWhileAiming = false;
        next.needLineOfFire = false;
        if (own)
            next.hasMovePosition = planOwnCoverPosition(next.movePosition, vehicleNumber, a.ownCarrier, s.coverPointIndex);
        else
        {
            next.hasMovePosition = true;
            if (!planCoverApproach(next.movePosition, s.approachDirection, vehicleNumber, weapon, a.targetCarrier,
                                   s.coverPointIndex, globalRandomGenerator))
                return abortToStart();
        }
        next.mobileStart = false;
        s.tacticTargetPosition = T;
        s.phase = 1;
        return true;
    }
    default:
        return abortToStart();
    }
}

// Returns the running plan when it is this builder's and its order still matches; the stored order
// then stays the old one. Otherwise a blocked destination is moved to a free spot towards the bot,
// and the order is stored for progressTactic and the next comparison to read.
BAPStatement* BBPFireInfantery::handOver(IBot* bot, i32 i, const Assessment& a, InfantryFireOrder& next)
{
    BAPStatement* running = bot->getCurrentPlan();
    if (running && running->getId() == planId && ordersMatch(fireOrders[i], next)) return running;

    if (next.hasMovePosition)
        if (ISearchMapQueries* maps = searchMapQueries())
        {
            const i32 v = partVehicleNumber(a.mobile);
            const Vec2 at = horizontalOf(next.movePosition);
            Vec2 free;
            if (v >= 0 && !maps->isFree2D(u32(v), at) && maps->findFreeOnLine(u32(v), at, horizontalOf(a.ownPosition), free))
            {
                next.movePosition.x = free.x;
                next.movePosition.z = free.y;
            }
        }
    auto* physical = dynamic_cast<AiPhysicalComponentBase*>(a.physical);
    // A bounding radius of 2 and a vehicle radius of 3 make the bot count as arrived within 5 of
    // its destination. Without a physical part the first is 0.
    next.arrivalRadius = (physical ? physical->getBoundingRadius() : 0.0f) + bot->getVehicleRadius();
    fireOrders[i] = next;
    return assembleFirePlan(bot, a.targetIsBot);
}

// Decides whether the old order can stand for the new one. The test is one-sided: the old order
// may have an aim or move position that the new one lacks, but not the reverse. Going from shot
// count 0 to another count needs a new plan, while other changes of the count do not.
bool BBPFireInfantery::ordersMatch(const InfantryFireOrder& old, const InfantryFireOrder& next)
{
    // The limit is on the squared distance, so points up to 0.5 apart match: 0.4 gives 0.16 and
    // passes, 0.6 gives 0.36 and fails.
    const auto near = [](const Vec3& p, const Vec3& q) { return (p - q).lengthSquared() <= 0.25f; };
    return next.targetHandle == old.targetHandle && next.weaponSlot == old.weaponSlot &&
           next.moveWhileAiming == old.moveWhileAiming && !(old.shotCount == 0 && next.shotCount != 0) &&
           (old.hasAimPosition ? !next.hasAimPosition || near(old.aimPosition, next.aimPosition)
                               : !next.hasAimPosition) &&
           (old.hasMovePosition ? !next.hasMovePosition || near(old.movePosition, next.movePosition)
                                : !next.hasMovePosition);
}

// Tries poses 3, 2 and 1 in that order and takes the first with a free line from its eye point.
// The pose is written just on success. Something other than a soldier fails even with skipTest,
// because that check comes first.
bool BBPFireInfantery::findVisiblePose(i32& pose, AiUnitEntry* soldier, AiUnitEntry* other, const Vec3& point,
                                       bool skipTest)
{
    if (!soldier || !soldier->hasInformationType(ITSoldier)) return false;
    if (skipTest)
    {
        pose = 3;
        return true;
    }
    AiUnit* unit = soldier->getUnit();
    const std::vector<AiUnit*> ignore{unit, other ? other->getUnit() : nullptr};
    IAiWorld* world = aiWorld();
    const Mat4 m = soldier->getTransform();
    for (const i32 p : {3, 2, 1})
    {
        Vec3 eye;
        m.transformPoint(unit ? unit->getPoseOffset(p) : Vec3(), eye);
        if (!world || !world->isLineBlocked(eye, point, &ignore, false, 0.75f, true))
        {
            pose = p;
            return true;
        }
    }
    return false;
}

i32 BBPFireInfantery::chooseCoverPoint(const Vec3& ownPosition, AiWeapon* weapon, AiUnitEntry* ownCarrier,
                                       AiUnitEntry* target, AiUnitEntry* targetCarrier,
                                       AiPlugInComponent* targetCoverPart)
{
    if (ownCarrier) return !targetCarrier && coverPointCount(ownCarrier) > 0 ? 0 : -1;
    if (!targetCarrier || !target || !weapon) return -1;
    const f32 mid = (minRangeOf(weapon) + maxRangeOf(weapon)) * 0.5f;
    const Vec3 T = target->getPosition();
    i32 best = -1;
    f32 bestScore = 0.0f;
    for (i32 k = 0, n = coverPointCount(targetCarrier); k < n; ++k)
    {
        Vec3 a, b;
        worldCoverPoint(targetCarrier, k, a, b);
        const Vec3 spot = a + b * mid;
        const Vec3 back = a - b * 5.0f;
        // The lowest score wins. With the target 8 from the spot behind the cover point, cover
        // values of 1 and 2, and 20 between the bot and the spot at middle range, it is 8 + 1 + 2
        // + 0.3 * 20 = 17.
        const f32 score = (T - back).length() + partCoverValueA(targetCoverPart, k) +
                          partCoverValueB(targetCoverPart, k) + 0.3f * (spot - ownPosition).length();
        // The first point is accepted whatever its score, so the starting 0 is no limit. Equal
        // scores keep the lower index.
        if (best < 0 || score < bestScore)
        {
            best = k;
            bestScore = score;
        }
    }
    return best;
}

// Picks a random spot on the free stretch of the line that leaves the cover point between the
// weapon's minimum and maximum range. A failure leaves both outputs untouched. The approach
// direction points from the spot back to the cover point, for coverArrivalCheck to compare with
// the bot's own line to it.
bool BBPFireInfantery::planCoverApproach(Vec3& movePosition, Vec3& approachDirection, i32 vehicleNumber,
                                         AiWeapon* weapon, AiUnitEntry* carrier, i32 index, RandomGenerator& generator)
{
    if (!weapon || !carrier) return false;
    Vec3 cp, direction;
    worldCoverPoint(carrier, index, cp, direction);
    const Vec3 p1 = cp + direction * minRangeOf(weapon);
    const Vec3 p2 = cp + direction * maxRangeOf(weapon);
    if (AiDebugDrawInterface* drawer = getAiDebugDraw()) drawer->addLine(p1, p2, 0xff0000u, 10.0f);
    ISearchMapQueries* maps = searchMapQueries();
    Vec2 start;
    if (!maps || vehicleNumber < 0 || !maps->findFreeOnLine(u32(vehicleNumber), horizontalOf(p1), horizontalOf(p2), start))
        return false;
    Vec2 end = start;
    maps->traceFreeLine(u32(vehicleNumber), start, horizontalOf(p2), &end);
    const Vec2 m = vec2Lerp(start, end, RandomGenerator::unitDraw(generator.next()));
    movePosition = Vec3(m.x, cp.y, m.y);
    approachDirection = unitVectorOrZero(cp - movePosition);
    return true;
}

// Searches from the cover point to 100 behind it, against its direction. Without maps or a vehicle
// number the cover point itself stays the destination. The height is set to 0.
bool BBPFireInfantery::planOwnCoverPosition(Vec3& movePosition, i32 vehicleNumber, AiUnitEntry* carrier, i32 index)
{
    Vec3 cp, direction;
    if (carrier) worldCoverPoint(carrier, index, cp, direction);
    Vec2 spot = horizontalOf(cp);
    if (ISearchMapQueries* maps = searchMapQueries(); maps && vehicleNumber >= 0)
        maps->findFreeOnLine(u32(vehicleNumber), horizontalOf(cp), horizontalOf(cp - direction * 100.0f), spot);
    movePosition = Vec3(spot.x, 0.0f, spot.y);
    return true;
}

// Plans a throw at a spot 10 short of the point on the line from the bot. True means that there is
// a move position to walk to; the aim position is set either way.
bool BBPFireInfantery::planThrowPosition(Vec3& movePosition, Vec3& aimPosition, const Vec3& ownPosition,
                                         i32 vehicleNumber, AiWeapon* weapon, const Vec3& targetPosition,
                                         const Vec3& point)
{
    const Vec3 v = point - ownPosition;
    const f32 d = v.length();
    if (d == 0.0f || !weapon)
    {
        // The bot stands at the point: it throws from where it is.
        aimPosition = point;
        return false;
    }
    const Vec3 direction = v * (1.0f / d);
    aimPosition = point - direction * 10.0f;
    const f32 e = d - 10.0f;
    const f32 minRange = minRangeOf(weapon), maxRange = maxRangeOf(weapon);
    Vec3 wanted;
    // The extra 3 carries the bot past the range limit, not just onto it. A point 60 away puts the
    // aim spot at 50: with a maximum of 40 the bot goes 13 forward and has 37 left. A point 20
    // away gives 10: with a minimum of 15 it goes 8 back and has 18.
    if (e < minRange)
        wanted = ownPosition - direction * ((minRange + 3.0f) - e);
    else if (e > maxRange)
        wanted = ownPosition + direction * ((e + 3.0f) - maxRange);
    else
        return false;
    Vec2 spot = horizontalOf(wanted);
    if (ISearchMapQueries* maps = searchMapQueries(); maps && vehicleNumber >= 0)
        maps->findFreeOnLine(u32(vehicleNumber), horizontalOf(wanted), horizontalOf(targetPosition), spot);
    movePosition = Vec3(spot.x, 0.0f, spot.y);
    return true;
}
} // namespace vesk::tyr3::ai
