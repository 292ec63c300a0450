/*
 * Decides whether a bot should move to another place: a seat of its vehicle, a nearby vehicle, or
 * its soldier on foot. Three behaviours share ChangeBehaviour, whose Context snapshots the bot's
 * side, entry, demands and enemy figures and rates single places. BBChange compares the held place
 * with everything in reach; the landing craft and teleport variants compare only the places of the
 * current vehicle through rateVehiclePlaces and factor tables. A winner goes through sendTo or
 * leavePlaces, which update the per-bot target and the dirty flag and inform the plan builder
 * before the score is stored.
 */
#include "ai/behaviours/BBChange.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISAI.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIInterfaces/ISupportPlanBuilders.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/VehicleChangeRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "ai/strategic/LandingZone.h"
#include "foundation/Log.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const BehaviourFactory changeFactory = BehaviourRegistry::registerFactory(BBChange::TypeName, &makeListedBehaviour<BBChange>);
const BehaviourFactory landingCraftFactory =
    BehaviourRegistry::registerFactory(BBChangeLandingCraft::TypeName, &makeListedBehaviour<BBChangeLandingCraft>);
const BehaviourFactory teleportFactory =
    BehaviourRegistry::registerFactory(BBChangeTeleport::TypeName, &makeListedBehaviour<BBChangeTeleport>);

// The default map access; a pointer given to use replaces it until use is called with null. The
// pointer is not owned, so its object has to live as long as it is in use.
ChangeSearchMaps serviceMaps;
ChangeSearchMaps* usedMaps = nullptr;

Vec3 upOf(AiUnitEntry* e)
{
    // For an axis of unit length, its y is the cosine of the tilt away from the vertical.
    return e->getTransform()[1].xyz();
}
// 1 - the bot's radio level of abandon ship (for a ship) or bail out.
f32 stayFactor(IBot* bot, AiUnitEntry* E)
{
    const u32 message = u32(E->hasInformationType(ITNaval) ? kv::game::RMLocalAbandonShip : kv::game::RMLocalBailOut);
    return BehaviourBase::radioFactor(bot, {}, {message});
}
bool usesNoPathfinding(AiUnitEntry* e)
{
    // A unit without a Unit instance or plug-in counts as using pathfinding. For a unit with the
    // flag, BBChange tests a line behind it instead of its own position.
    AiUnit* unit = e->getUnit();
    auto* instance = unit ? instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)) : nullptr;
    return instance && instance->getPlugIn() && instance->getPlugIn()->useNoPathfindingToGetToObject;
}
bool nearScaleRendered(IBot* bot)
{
    for (AiUnitEntry* e : bot->collectNearbyObjects())
        if (e && e->hasInformationType(ITScaleRender)) return true;
    return false;
}
// The place factor of a vehicle's primary R: 1.0 for a vehicle a player sits in (with the
// root test), one that cannot move or a ship; 0.77 on the ground, 0.5 in the air, else 1.0.
f32 placeFactor(AiUnitEntry* R, bool rootTest)
{
    // think passes false for the root test when the bot itself holds the primary place. A primary
    // that does not resolve gives the neutral 1.0.
    if (!R || (rootTest && vehiclechange::isOccupied(R)) || !vehiclechange::mobileOf(R) || R->hasInformationType(ITNaval)) return 1.0f;
    if (R->hasInformationType(ITGround)) return 0.77f;
    if (R->hasInformationType(ITAir)) return 0.5f;
    return 1.0f;
}
// The primary place of the entry's vehicle for side s: the entry itself when it is one.
AiUnitEntry* primaryOf(AiUnitEntry* e, i32 s, AiHandle own, AiHandle* handle)
{
    if (e->isPrimary())
    {
        *handle = own;
        return e;
    }
    *handle = e->getPrimaryEntry(s);
    return lookupAiHandle(*handle);
}
template <class Visit> void forEachSecondary(AiUnitEntry* primary, i32 s, Visit&& visit)
{
    // The iterator carries the position between the two calls, and the walk ends at the first
    // handle that does not resolve. The primary must not be null.
    i32 iterator = 0;
    for (AiHandle y = primary->firstSecondaryEntry(iterator, s);; y = primary->nextSecondaryEntry(iterator, s))
    {
        AiUnitEntry* Y = lookupAiHandle(y);
        if (!Y) break;
        visit(Y, y);
    }
}
f32 ratioCurve(f32 best, f32 current)
{
    // An equal rating looks the curve up at 0.5 and one twice as good at 1.0; best 30 against
    // current 20 gives 0.75. A current rating of 0 would divide by zero, so half of best is used
    // alone.
    return riseCurveLookup(current > 0.0f ? 0.5f * best / current : 0.5f * best);
}
} // namespace

bool ChangeSearchMaps::isValidPosition(i32 map, const Vec2& p)
{
    ISearchMapQueries* maps = searchMapQueries();
    // A position that cannot be judged counts as valid, so a vehicle without map data is not held
    // back.
    if (!maps || map < 0 || !maps->isVehicleUsed(u32(map))) return true;
    return maps->isFree2D(u32(map), p);
}

bool ChangeSearchMaps::findValidPointOnLine(i32 map, const Vec2& from, const Vec2& to, Vec2& out)
{
    ISearchMapQueries* maps = searchMapQueries();
    // This early true leaves out unwritten; BBChange reads just the result.
    if (!maps || map < 0 || !maps->isVehicleUsed(u32(map))) return true;
    return maps->findFreeOnLine(u32(map), from, to, out);
}

void ChangeSearchMaps::use(ChangeSearchMaps* maps)
{
    usedMaps = maps;
}

ChangeSearchMaps& ChangeSearchMaps::current()
{
    return usedMaps ? *usedMaps : serviceMaps;
}

// ---- the shared part

ChangeBehaviour::ChangeBehaviour(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                                 const f32* transitionFactors, const char* name, i32 botCount)
    : BehaviourBase(id, group, builder, {}, std::move(curve), transitionFactors, name, botCount),
      changer(dynamic_cast<IChangePlanBuilder*>(builder))
{
    makePerBotValue();
    // The cast gives null for a builder of another kind. The behaviour still exists, but its think
    // gives up for every bot.
    if (!changer)
        KV_LOG_AT(LogWarning) << "AI: behaviour " << i32(id) << " (" << name
                              << ") has no change plan builder; it never runs";
}

AiHandle ChangeBehaviour::getTarget(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? AiHandle(perBotValue[i]) : NoAiHandle;
}

ChangeBehaviour::Context::Context(IBot* bot)
    : bot(bot), side(i32(bot->getSide())), h(bot->getVehicleHandle()), E(lookupAiHandle(h))
{
    // The demands become shares that add up to 1: move 3 and fire 1 give 0.75 and 0.25. If neither
    // is above 0, both shares keep their initial values.
    const f32 m = bot->getMoveDemand(), f = bot->getFireDemand();
    if (m > 0.0f && f > 0.0f)
    {
        moveShare = m / (m + f);
        fireShare = f / (m + f);
    }
    else if (m > 0.0f)
    {
        moveShare = 1.0f;
        fireShare = 0.0f;
    }
    else if (f > 0.0f)
    {
        moveShare = 0.0f;
        fireShare = 1.0f;
    }
    // The enemy strengths and counts per type the side's strategic AI keeps; none without it.
    IAIMain* ai = aiMainInterface();
    if (ISAI* sai = ai ? ai->getStrategicAI(side) : nullptr)
    {
        const f32* strengths = sai->getEnemyStrengths();
        const f32* counts = sai->getEnemyCounts();
        for (size_t k = 0; k < threat.size(); ++k)
        {
            threat[k] = strengths ? strengths[k] : 0.0f;
            presence[k] = counts ? counts[k] : 0.0f;
        }
    }
}

// Callers pass false for the held place and for the bot's own soldier, true for places it would
// have to move to.
f32 ChangeBehaviour::Context::rate(AiUnitEntry* place, bool otherPlace) const
{
    return rateVehicleCandidate(bot, place, threat.data(), presence.data(), otherPlace, E, fireShare, moveShare,
                                side);
}

f32 ChangeBehaviour::orderFactorWithoutObjects(IBot* bot) const
{
    // The order factor applies only to an order that lists no ids; one that names objects leaves
    // the rating unscaled here.
    if (!bot->getUseModifiers() || !bot->isModifierBehaviour(id) || !bot->getIdList(id).empty()) return 1.0f;
    return orderFactor(bot);
}

void ChangeBehaviour::tellBuilder(IBot* bot, AiHandle place, bool sameVehicle)
{
    if (changer) changer->setTarget(bot, place, sameVehicle);
}

void ChangeBehaviour::sendTo(IBot* bot, i32 i, AiHandle place, bool sameVehicle)
{
    // The comparison has to come before the target is overwritten. Sending the same place twice
    // marks the bot dirty only the first time.
    dirty[i] = AiHandle(perBotValue[i]) != place ? 1 : 0;
    perBotValue[i] = i32(place);
    tellBuilder(bot, place, sameVehicle);
}

f32 ChangeBehaviour::stay(IBot* bot, i32 i)
{
    // With -1 stored no place is remembered as target, so a later sendTo sees a change.
    perBotValue[i] = -1;
    return giveUp(bot);
}

// ---- BBChange

BBChange::BBChange(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                   const f32* transitionFactors, i32 botCount)
    : ChangeBehaviour(id, group, builder, std::move(curve), transitionFactors, TypeName, botCount)
{
}

// Repeats the last score while the chosen place still resolves, no player has taken its vehicle
// and the plan builder is enabled; otherwise the change is dropped.
f32 BBChange::hold(IBot* bot, i32 i)
{
    AiUnitEntry* T = lookupAiHandle(AiHandle(perBotValue[i]));
    if (T && !vehiclechange::isOccupied(T) && planBuilder && planBuilder->isEnabled(bot))
    {
        dirty[i] = 0;
        return utility[i];
    }
    return giveUp(bot);
}

// The update between full evaluations weighs a single alternative, getting out, and otherwise
// holds the earlier decision. It relies on think having checked that the bot's entry resolves.
f32 BBChange::cheapUpdate(IBot* bot, i32 i, const Context& c, f32 weight)
{
    if (nearScaleRendered(bot)) return giveUp(bot);
    const AiHandle S = bot->getSoldierEntry();
    if (S == c.h) return hold(bot, i);
    AiUnitEntry* soldierEntry = lookupAiHandle(S);
    if (!soldierEntry) return hold(bot, i);
    // The held place gets a 25 percent bonus against hopping. Rated 10 against a soldier's 12 it
    // counts 12.5 and the bot stays; as a crew place of a ground vehicle without a player it
    // counts 12.5 * 0.77 = 9.6 and the bot gets out.
    f32 cur = 1.25f * c.rate(c.E, false);
    if (!c.E->isPrimary()) cur *= placeFactor(lookupAiHandle(c.E->getPrimaryEntry(c.side)), true);
    const f32 soldier = c.rate(soldierEntry, false);
    if (cur > soldier) return hold(bot, i);
    sendTo(bot, i, S, false);
    return storeUtility(bot, 4.0f * weight * ratioCurve(soldier, cur));
}

// Runs one contest in a fixed order: the primary of the own vehicle, its crew places, the soldier,
// then vehicles around. The best rating so far is carried along, and the bot is sent off only if
// the winner is not the place it holds.
f32 BBChange::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!changer) return giveUp(bot);
    const Context c(bot);
    // A bot whose entry does not resolve has no place to compare with.
    if (!c.E) return giveUp(bot);
    if (!evaluate) return cheapUpdate(bot, i, c, weight);

    const i32 s = c.side;
    AiUnitEntry* E = c.E;
    const AiHandle h = c.h;
    const Vec3 P = E->getPosition();
    bool leaving = false;
    f32 getIn = 1.0f;
    if (!E->hasInformationType(ITSoldier))
    {
        if (nearScaleRendered(bot)) return giveUp(bot);
    }
    else
        getIn = radioFactor(bot, {u32(kv::game::RMLocalGetIn)}, {});
    // The get-in call raises this only for a bot on foot. It scales places in vehicles but not the
    // soldier's rating, so a strong bail-out call tips the contest towards getting out.
    const f32 Q = getIn * stayFactor(bot, E);
    AiHandle Rh = NoAiHandle;
    AiUnitEntry* R = primaryOf(E, s, h, &Rh);
    if (!R) return giveUp(bot);
    // Aircraft and soldiers are exempt, as leaning over is normal for them.
    const bool tilted =
        !E->hasInformationType(ITAir) && !E->hasInformationType(ITSoldier) && vehiclechange::uprightness(R) < vehiclechange::UprightCosine;

    f32 cur = 0.0f, first = 0.0f;
    i32 mapIndex = -1;
    if (Rh == h)
    {
        cur = 1.25f * c.rate(E, false);
        if (!E->hasInformationType(ITSoldier)) cur *= Q;
        first = cur;
        // The map index is set only for a bot in the primary place. From a crew place it stays -1,
        // and the reachability tests further down are skipped.
        if (AiMobileComponentBase* mobile = vehiclechange::mobileOf(R)) mapIndex = mobile->getVehicleNumber();
    }
    else
        first = c.rate(R, true);
    // For a tilted vehicle the contest starts at 0 and its crew places are left out, so any
    // alternative rated above 0 wins.
    f32 best = tilted ? 0.0f : first;
    AiHandle bestHandle = Rh;
    AiUnitEntry* bestEntry = R;
    auto consider = [&](f32 t, AiHandle handle, AiUnitEntry* entry)
    {
        // Only a strictly better rating wins, so on a tie the place considered earlier stays, and
        // a NaN never gets in.
        if (t <= best) return false;
        best = t;
        bestHandle = handle;
        bestEntry = entry;
        return true;
    };

    if (!tilted)
    {
        const f32 C = placeFactor(R, Rh != h);
        forEachSecondary(R, s,
                         [&](AiUnitEntry* Y, AiHandle y)
                         {
                             f32 t = 0.0f;
                             if (y == h)
                             {
                                 // Kept for the final ratio without the radio factor, which only
                                 // the contest value gets. If a tilted vehicle skips this walk,
                                 // cur stays 0 and ratioCurve works from best alone.
                                 cur = 1.25f * c.rate(Y, false);
                                 t = cur * Q;
                             }
                             else
                                 t = C * c.rate(Y, true) * Q;
                             consider(t, y, Y);
                         });
    }

    ChangeSearchMaps& maps = ChangeSearchMaps::current();
    const AiHandle S = bot->getSoldierEntry();
    if (S == h)
    {
        // A soldier standing where its own map allows no position gives up the rating of its
        // place, so any usable vehicle above 0 attracts it.
        if (mapIndex != -1 && vehiclechange::mobileOf(E) && !E->hasInformationType(ITAir) &&
            !maps.isValidPosition(mapIndex, Vec2(P.x, P.z)))
            best = 0.0f;
    }
    else if (AiUnitEntry* soldierEntry = lookupAiHandle(S))
        leaving = consider(c.rate(soldierEntry, false), S, soldierEntry);

    const f32 K = orderFactorWithoutObjects(bot);

    // Once getting out has won, vehicles around are not searched; the bot can look for one on foot
    // later.
    if (!leaving)
    {
        candidates.clear();
        IAiWorld* world = aiWorld();
        const f32 rad = world ? world->findUnitsNearBot(candidates, P, bot) : 0.0f;
        const f32 radSq = rad * rad;
        for (AiHandle X : candidates)
        {
            AiUnitEntry* V = lookupAiHandle(X);
            if (!V) continue;
            if (V->getSide() != s && hasRootPcoFlag(X, s)) continue;
            AiMobileComponentBase* vMobile = vehiclechange::mobileOf(V);
            if (vMobile && vehiclechange::uprightness(V) < vehiclechange::UprightCosine) continue;
            const Vec3 at = V->getPosition();
            const f32 dSq = (at - P).dot(at - P);
            // The distance factor is 1.0 up to about 0.71 of the radius and falls to 0.5 at its
            // edge. With radius 100, distance 50 gives min(0.75, 0.5) + 0.5 = 1.0 and distance 90
            // gives 0.19 + 0.5 = 0.69.
            const f32 D = radSq > 0.0f ? std::min((radSq - dSq) / radSq, 0.5f) + 0.5f : 0.5f;
            const Vec2 atXZ(at.x, at.z);
            bool reachable = true;
            if (mapIndex != -1)
            {
                const bool noPath = usesNoPathfinding(V);
                // 144 is 12 squared: a vehicle this close counts as reachable without asking the
                // map, which may well mark the spot as blocked.
                if (!noPath && dSq <= 144.0f)
                    reachable = true;
                else if (!noPath)
                    reachable = maps.isValidPosition(mapIndex, atXZ);
                else
                {
                    // For a vehicle reached without pathfinding, a free point on the line from it
                    // to 12 units behind it is enough. The point itself is not needed.
                    const Vec3 forward = V->getTransform()[2].xyz();
                    Vec2 out;
                    reachable = maps.findValidPointOnLine(
                        mapIndex, atXZ, Vec2(at.x - 12.0f * forward.x, at.z - 12.0f * forward.z), out);
                }
            }
            // This asks the vehicle's own map, not the bot's: a vehicle stuck where it cannot
            // drive is not worth boarding. Immobile units and aircraft are exempt.
            const bool standing = !vMobile || V->hasInformationType(ITAir) ||
                                  maps.isValidPosition(vMobile->getVehicleNumber(), atXZ);
            if (!reachable || !standing) continue;
            // The radio factor counts twice for other vehicles and once for crew places of the own
            // one: at 0.5 they keep a quarter and a half of their ratings.
            consider(c.rate(V, true) * D * Q * Q, X, V);
            forEachSecondary(V, s, [&](AiUnitEntry* Y, AiHandle y) { consider(c.rate(Y, true) * D * Q * Q, y, Y); });
        }
    }

    if (bestHandle == h) return giveUp(bot);
    AiHandle ignored = NoAiHandle;
    // Two places belong to the same vehicle exactly when they lead to the same primary entry,
    // which tells the builder a seat change from a walk.
    const bool sameVehicle = primaryOf(bestEntry, s, bestHandle, &ignored) == R;
    sendTo(bot, i, bestHandle, sameVehicle);
    // A bot still in its assigned place gets the fixed 6, without ramp, order factor or weight.
    f32 score = 6.0f;
    if (bot->getAssignedEntry() != h)
    {
        // The score grows over the first 10 units of the AI clock after a change of control, 0.3
        // of it after 3, so a bot does not hop straight back.
        const f32 ramp = std::min(1.0f, 0.1f * (aiClockTime() - bot->getControlChangeTime()));
        score = 4.0f * ratioCurve(best, cur) * ramp * K * weight;
    }
    if (leaving) score *= 2.0f;
    return storeUtility(bot, score);
}

// ---- the places of the bot's vehicle

namespace
{
// The values index the factor tables below, so their order must match the table rows, and both
// tables must keep five rows.
enum Row
{
    PrimaryRow,
    PlayerRow,
    NavalRow,
    GroundRow,
    AirRow
};
// An entry with none of the naval, ground and air types takes the ground row.
Row rowOf(AiUnitEntry* E, AiUnitEntry* R)
{
    // The order of the tests matters: a primary ignores its vehicle's type, and a vehicle with a
    // player takes the player row whatever its type.
    if (E->isPrimary()) return PrimaryRow;
    if (vehiclechange::isOccupied(R)) return PlayerRow;
    if (E->hasInformationType(ITNaval)) return NavalRow;
    if (E->hasInformationType(ITGround)) return GroundRow;
    if (E->hasInformationType(ITAir)) return AirRow;
    return GroundRow;
}
constexpr ChangeBehaviour::PlaceFactors LandingCraftFactors[] = {
    {1.0f, 1.0f, 0.25f}, {1.0f, 0.25f, 0.25f}, {0.5f, 1.0f, 0.25f}, {0.25f, 1.0f, 0.25f}, {0.25f, 1.5f, 0.25f}};
constexpr ChangeBehaviour::PlaceFactors TeleportFactors[] = {
    {1.0f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.65f}, {0.5f, 1.0f, 0.7f}, {0.5f, 1.5f, 0.5f}};


// Whether the landing craft S has come to rest in a landing zone where the bot's soldier can
// stand.
bool hasLanded(IBot* bot, AiUnitEntry* S, AiUnitEntry* E)
{
    // The cheap contact test comes first, then zone, speed below 2 and footing. The footing is
    // tested at the bot's own place, on the soldier's map; a soldier without a mobile part skips
    // that test.
    auto* physical = entryComponent<AiPhysicalComponentBase>(S, AiPlugInType::Physical);
    if (!physical || !physical->hasGroundContact()) return false;
    const LandingZoneManager* zones = LandingZoneManager::getInstance();
    if (!zones) return false;
    const Vec3 p = S->getPosition();
    const bool inZone = std::any_of(zones->getZones().begin(), zones->getZones().end(),
                                    [&](const auto& zone) { return zone && zone->isInside(p); });
    if (!inZone) return false;
    AiMobileComponentBase* mobile = vehiclechange::mobileOf(S);
    if (!mobile || mobile->getSpeed() >= 2.0f) return false;
    if (AiMobileComponentBase* soldier = vehiclechange::mobileOf(lookupAiHandle(bot->getSoldierEntry())))
        return ChangeSearchMaps::current().isValidPosition(soldier->getVehicleNumber(),
                                                           Vec2(E->getPosition().x, E->getPosition().z));
    return true;
}

bool isTiltedCraft(AiUnitEntry* S, AiUnitEntry* E)
{
    if (S->hasInformationType(ITAir) || S->hasInformationType(ITSoldier)) return false;
    const Vec3 P = E->getPosition();
    IAiWorld* world = aiWorld();
    // Over water deeper than 2 the tilt is measured against the vertical, elsewhere against the
    // ground normal, so a craft lying flush on a sloping beach is not taken for tilted. Ground at
    // 10 and water at 13 count as deep, since 12 is below 13.
    if (world && world->getGroundHeight(P.x, P.z) + 2.0f < world->getWaterLevel(P.x, P.z))
        return upOf(S).y < vehiclechange::UprightCosine;
    Vec3 normal(0.0f, 1.0f, 0.0f);
    if (world) world->getGroundNormal(P.x, P.z, normal);
    return upOf(S).dot(normal) < vehiclechange::UprightCosine;
}

void freezeCraft(AiUnitEntry* S, i32 s)
{
    AiUnit* unit = S->getUnit();
    auto* physical =
        unit ? instanceAs<AiPhysicalInstance>(unit->getInstance(AiPlugInType::Physical)) : nullptr;
    if (physical && physical->isPhysicsAwake()) physical->freezeForSide(s);
}
} // namespace

BBChangeLandingCraft::BBChangeLandingCraft(u8 id, u8 group, PlanBuilderBase* builder,
                                           std::shared_ptr<UtilityCurve> curve, const f32* transitionFactors,
                                           i32 botCount)
    : ChangeBehaviour(id, group, builder, std::move(curve), transitionFactors, TypeName, botCount)
{
}

// Rates the primary and then the crew places of the bot's vehicle with one row of the table. It
// returns false if the primary does not resolve, and the ratings are then not filled in.
bool ChangeBehaviour::rateVehiclePlaces(IBot* bot, const Context& c, const PlaceFactors (&table)[5],
                                        bool firstIsBest, bool orderOnOthers, PlaceRating& out) const
{
    AiHandle primaryHandle = NoAiHandle;
    out.primary = primaryOf(c.E, c.side, c.h, &primaryHandle);
    if (!out.primary) return false;
    const PlaceFactors f = table[rowOf(c.E, out.primary)];
    const f32 K = orderFactorWithoutObjects(bot);
    const f32 Q = stayFactor(bot, c.E);
    // The held place is the default winner at 0, so it stays if no place rates higher.
    out.best = 0.0f;
    out.bestHandle = c.h;
    auto rate = [&](AiUnitEntry* X, AiHandle x)
    {
        const bool own = X == c.E;
        const f32 factor = own ? f.own : X->isPrimary() ? f.primary : f.other;
        // With orderOnOthers the held place is left out of the order factor, so an order shifts
        // the balance between staying and moving instead of scaling both.
        const f32 t = factor * c.rate(X, !own) * Q * (own && orderOnOthers ? 1.0f : K);
        if (own) out.current = t;
        // With firstIsBest the primary, which is rated first, replaces the default even at a
        // rating of 0; crew places still have to beat it.
        if (t > out.best || (firstIsBest && X == out.primary))
        {
            out.best = t;
            out.bestHandle = x;
        }
    };
    rate(out.primary, primaryHandle);
    forEachSecondary(out.primary, c.side, rate);
    return true;
}

f32 ChangeBehaviour::leavePlaces(IBot* bot, i32 i, AiHandle place, f32 score)
{
    // Read before the reset to -1: the first call after a target was set marks the bot dirty,
    // repeated ones do not.
    dirty[i] = perBotValue[i] != -1 ? 1 : 0;
    perBotValue[i] = -1;
    tellBuilder(bot, place, false);
    return storeUtility(bot, score);
}

f32 BBChangeLandingCraft::think(IBot* bot, bool evaluate, f32)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate || !changer) return giveUp(bot);
    const Context c(bot);
    PlaceRating r;
    if (!c.E || !rateVehiclePlaces(bot, c, LandingCraftFactors, false, false, r)) return giveUp(bot);
    AiUnitEntry* S = r.primary;
    // Tested before the better place is looked at, so a landed or tilted craft is left even if
    // another seat rates higher. The weight is not used in this score.
    if (hasLanded(bot, S, c.E) || isTiltedCraft(S, c.E))
    {
        const f32 score = leavePlaces(bot, i, r.bestHandle, 4.0f);
        bot->resetInputs(true, true, true);
        // Only the bot in the primary place freezes the craft; crew members just get out.
        if (c.E == S) freezeCraft(S, c.side);
        return score;
    }
    // Reached only while the craft is still under way and upright.
    if (r.bestHandle == c.h) return stay(bot, i);
    sendTo(bot, i, r.bestHandle, true);
    return storeUtility(bot, bot->getAssignedEntry() == c.h ? 6.0f : 4.0f * ratioCurve(r.best, r.current));
}

BBChangeTeleport::BBChangeTeleport(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                                   const f32* transitionFactors, i32 botCount)
    : ChangeBehaviour(id, group, builder, std::move(curve), transitionFactors, TypeName, botCount)
{
}

f32 BBChangeTeleport::think(IBot* bot, bool evaluate, f32)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate || !changer) return giveUp(bot);
    const Context c(bot);
    PlaceRating r;
    if (!c.E || !rateVehiclePlaces(bot, c, TeleportFactors, true, true, r)) return giveUp(bot);
    // The held place has won and is also the assigned one, which gives the strongest score. This
    // has to precede the next test, which would otherwise answer 2 for some of the same bots.
    if (r.bestHandle == c.h && bot->getAssignedEntry() == c.h) return leavePlaces(bot, i, r.bestHandle, 6.0f);
    // For a bot that is not assigned here but has a link value, almost no wish to fire is enough
    // to leave: move 30 and fire 1 give a share of 1 / 31 = 0.03, below 0.05.
    if (r.bestHandle == c.h && c.fireShare < 0.05f && bot->getLinkValue() != 0)
        return leavePlaces(bot, i, r.bestHandle, 2.0f);
    if (r.bestHandle != c.h)
    {
        sendTo(bot, i, r.bestHandle, true);
        return storeUtility(bot, 4.0f * ratioCurve(r.best, r.current));
    }
    return stay(bot, i);
}
} // namespace vesk::tyr3::ai
