/*
 * Scores how urgently a bot's vehicle has to dodge and tells the avoid builder what to dodge. A
 * full evaluation in think collects nearby primaries through the filter, runs predict on each
 * remaining pair of bounding spheres and adds up the dangers. The highest one is stored per bot
 * for getTarget and passed to the builder. Slow or already touching units also go through
 * registerObstacles. Between full evaluations think only keeps the running plan alive. The two
 * handle lists are members shared by all bots, so their contents hold for a single evaluation.
 */
#include "ai/behaviours/BBAvoid.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWorld.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "world/IObject.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
// The array is a template argument of the factory below, where a string literal is not allowed, so
// it has to be a named constant.
constexpr char avoidName[] = "BBAvoid";
const BehaviourFactory avoidFactory =
    BehaviourRegistry::registerFactory(avoidName, &makeListedBehaviour<BBAvoid, avoidName>);

class AvoidableFilter final : public AiObjectFilter
{
public:
    bool accept(AiUnitEntry* entry) override { return BBAvoid::isAvoidable(entry); }
};

AiPhysicalComponentBase* physicalOf(AiUnitEntry* e)
{
    return entryComponent<AiPhysicalComponentBase>(e, AiPlugInType::Physical);
}

// The physical centre in the world: turned by the entry's transform, plus its position.
Vec3 worldCentre(AiUnitEntry* e, AiPhysicalComponentBase* physical)
{
    Vec3 turned;
    e->getTransform().rotateVector(physical->getCenter(), turned);
    return turned + e->getPosition();
}

// The handle of the entry's primary for side s (h itself for a primary).
AiHandle primaryHandle(AiUnitEntry* e, AiHandle h, i32 s)
{
    return e->isPrimary() ? h : e->getPrimaryEntry(s);
}

bool spawnedOnCarrier(AiUnitEntry* e, i32 s, AiHandle carrier)
{
    return e->getSpawnFlag() && e->getSpawnerCarrierEntry(s) == carrier;
}

world::IObject* rootOf(world::IObject* object)
{
    // An object without a root parent is its own root, so attached and free objects can be
    // compared alike.
    if (!object) return nullptr;
    world::IObject* root = object->getRootParent();
    return root ? root : object;
}

f32 movingSpeedThreshold()
{
    ISearchMapQueries* maps = searchMapQueries();
    return maps ? maps->getMovingSpeedThreshold() : 1.0f;
}
} // namespace

BBAvoid::BBAvoid(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                 std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, avoidName),
      avoidBuilder(dynamic_cast<BBPAvoidCollisionBase*>(planBuilder))
{
    makePerBotValue();
}

BBAvoid::BBAvoid(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, avoidName, botCount),
      avoidBuilder(dynamic_cast<BBPAvoidCollisionBase*>(planBuilder))
{
    makePerBotValue();
}

bool BBAvoid::isAvoidable(AiUnitEntry* entry)
{
    if (!entry || entry->hasInformationType(ITSoldier) || !entry->isPrimary()) return false;
    return mobileOf(entry) != nullptr || entry->hasInformationType(ITNaval);
}

AiHandle BBAvoid::getTarget(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && perBotValue ? AiHandle(perBotValue[i]) : NoAiHandle;
}

// Finds the closest approach on the relative path, then steps back to where the distance equals R.
// With D = (10, 0, 0), u = (-2, 0, 0) and R = 4, t0 is 5 and the closest distance 0, so contact
// comes at 5 - 4 / 2 = 3, at offset (4, 0, 0). A look-ahead below 3 gives no hit.
BBAvoid::Collision BBAvoid::predict(const Vec3& D, const Vec3& u, f32 lookAhead, f32 R)
{
    Collision out;
    const f32 R2 = R * R;
    if (D.dot(D) < R2)
    {
        out.hit = true;
        out.time = 0.0f;
        out.offset = D;
        return out;
    }
    if (u.dot(u) < 0.000001f) return out;
    const f32 c = u.length();
    // A relative speed below 0.2 counts as no collision, which also keeps the divisions by c away
    // from zero.
    if (c < 0.2f) return out;
    const Vec3 n = u * (1.0f / c);
    const f32 t0 = n.dot(-D) / c;
    // The closest approach lies in the past: the two are moving apart.
    if (t0 < 0.0f) return out;
    const Vec3 M = D + u * t0;
    const f32 m2 = M.dot(M);
    if (m2 >= R2) return out;
    const f32 t = t0 - std::sqrt(R2 - m2) / c;
    out.time = t;
    if (t > lookAhead || t < 0.0f) return out;
    out.offset = D + u * t;
    out.hit = true;
    return out;
}

f32 BBAvoid::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0 || !perBotValue) return 0.0f;
    if (!evaluate) return keepWhilePlanRuns(bot);

    const i32 side = i32(bot->getSide());
    const AiHandle ownHandle = bot->getVehicleHandle();
    AiUnitEntry* E = lookupAiHandle(ownHandle);
    AiPhysicalComponentBase* ownPhysical = physicalOf(E);
    AiMobileComponentBase* ownMobile = mobileOf(E);
    IAiWorld* world = aiWorld();
    if (!avoidBuilder || !ownPhysical || !ownMobile || !world) return giveUp(bot);
    const AiHandle ownPrimary = primaryHandle(E, ownHandle, side);
    const OwnView own{side, ownHandle, E, ownMobile, world};

    const Vec3 C = worldCentre(E, ownPhysical);
    const f32 r = ownPhysical->getBoundingRadius();
    const Vec3 v = ownMobile->getVelocity();
    const f32 L = ownMobile->getAvoidLookAhead();
    const f32 queryRadius = L * v.length() + r;

    candidates.clear();
    AvoidableFilter filter;
    // The units the side knows of, and those every side knows of (a common-knowledge vehicle
    // has only the side-0 entry).
    world->queryUnitsInCircle(candidates, C, queryRadius, side, true, &filter);
    if (AiObjectGrid* objects = world->getGrid(0, false))
        objects->queryCircle(Vec2(C.x, C.z), queryRadius, candidates, &filter);

    AiHandle approach = bot->getApproachEntry();
    // Candidates are primaries only, so the handle of a crew place has to become its primary's
    // before the comparison in the loop can match.
    if (AiUnitEntry* A = lookupAiHandle(approach); A && !A->isPrimary()) approach = A->getPrimaryEntry(side);

    const f32 K = movingSpeedThreshold();
    const bool ownSoldier = E->hasInformationType(ITSoldier);
    f32 total = 0.0f, best = 0.0f;
    for (AiHandle h : candidates)
    {
        AiUnitEntry* T = lookupAiHandle(h);
        if (!T || spawnedOnCarrier(T, side, ownHandle)) continue;
        AiPhysicalComponentBase* physical = physicalOf(T);
        // The bot may sit in a secondary place, so the own vehicle is recognised by comparing
        // primaries, not handles.
        if (!physical || primaryHandle(T, h, side) == ownPrimary || h == approach) continue;
        if (ownSoldier && T->hasInformationType(ITSoldier)) continue;

        const Vec3 D = worldCentre(T, physical) - C;
        AiMobileComponentBase* mobile = mobileOf(T);
        const Vec3 w = mobile ? mobile->getVelocity() : Vec3();
        const Vec3 u = w - v;
        const f32 q = w.length();
        const Collision c = predict(D, u, L, physical->getBoundingRadius() + r);
        if (!c.hit) continue;
        // The exact comparison with 0 works because predict writes precisely 0 for an overlap. A
        // fast unit that already overlaps is both registered here and rated below; a slow one
        // stops at the next line.
        if (c.time == 0.0f || q < K) registerObstacles(bot, own, h, *T, *physical, K);
        if (q < K) continue;

        // Centres that coincide give no direction to rate.
        const f32 distance = D.length();
        // A mass of 1000 closing at 10 from a distance of 20 gives 1000 * 10 / 20 = 500.
        const f32 danger = distance > 0.0f ? physical->getMass() * u.length() / distance : 0.0f;
        total += danger;
        if (danger > best)
        {
            best = danger;
            perBotValue[i] = i32(h);
            // This runs again for each new maximum, so the last call leaves the most dangerous
            // unit with the builder; on a tie the earlier one stays.
            avoidBuilder->setAvoidTarget(bot, c.offset, h, u, c.time);
        }
    }

    if (candidates.empty() || total == 0.0f) return giveUp(bot);
    // The score uses the sum, so several moderate dangers can outweigh a single larger one
    // although only one unit is handed on.
    utility[i] = total * orderFactor(bot) * weight;
    dirty[i] = perBotValue[i] == 0 ? 1 : 0;
    return utility[i];
}

void BBAvoid::registerObstacles(IBot* bot, const OwnView& own, AiHandle obstacle, AiUnitEntry& T,
                                AiPhysicalComponentBase& physical, f32 threshold)
{
    world::IObject* ownRoot = rootOf(own.entry->getWorldObject());
    if (!ownRoot) return;

    // A list of its own is needed, because think is still iterating over candidates while this
    // runs.
    nearby.clear();
    const BoundingBox box = physical.getBoundingBox();
    const f32 boxRadius = (box.max - box.min).length() * 0.5f;
    AvoidableFilter filter;
    // The reach is five times the bot's top speed plus half the box diagonal. A top speed of 10
    // and a box of 3 by 4 by 12 (diagonal 13) give 50 + 6.5 = 56.5.
    own.world->queryUnitsInCircle(nearby, T.getPosition(), 5.0f * own.mobile->getMaxSpeed() + boxRadius, own.side,
                                  true, &filter);
    bot->addPotentialObstacle(obstacle);
    for (AiHandle h : nearby)
    {
        AiUnitEntry* T2 = lookupAiHandle(h);
        if (!T2) continue;
        AiMobileComponentBase* mobile = mobileOf(T2);
        if (!mobile && !T2->hasInformationType(ITNaval)) continue;
        if (spawnedOnCarrier(T2, own.side, own.handle)) continue;
        world::IObject* root = rootOf(T2->getWorldObject());
        // Whatever hangs on the same root object as the bot's vehicle is part of it and no
        // obstacle.
        if (!root || root == ownRoot) continue;
        // A ship without a mobile part counts as standing still.
        if ((mobile ? mobile->getSpeed() : 0.0f) < threshold) bot->addPotentialObstacle(h);
    }
}
} // namespace vesk::tyr3::ai
