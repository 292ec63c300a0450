/*
 * Makes a soldier rate the danger around him, pick one threat and find a cover object against it.
 * think files danger reports, tracked contacts and remembered units into direction sectors, takes
 * the strongest source of the heaviest sector as threat and lets findInfantryCover score the
 * nearby objects. The result goes to the cover builder, and threat and cover stay in per-bot
 * arrays for getThreat, getCover and the comparison in the next run. With no danger at all,
 * strategicFallback uses the same cover search with the position of a strategic area as reference
 * point.
 */
#include "ai/behaviours/BBTakeCoverInfantry.h"

#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ICoverPlanBuilder.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/WeaponTemplate.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "ai/strategic/StrategicArea.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
// A named array, because the name is passed as a template argument and a string literal cannot be
// one.
constexpr char infantryCoverName[] = "BBTakeCoverInfantry";
const BehaviourFactory infantryCoverFactory = BehaviourRegistry::registerFactory(
    infantryCoverName, &makeListedBehaviour<BBTakeCoverInfantry, infantryCoverName>);

// The reach of the entry's current weapon; 0 without an armament or a weapon.
f32 weaponReach(AiUnitEntry* e)
{
    auto* armament = entryComponent<AiArmamentComponentBase>(e, AiPlugInType::Armament);
    AiWeapon* weapon = armament ? armament->getWeapon(armament->getSelectedWeaponSlot()) : nullptr;
    WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
    return t ? t->maxRange : 0.0f;
}

// The weight after the reach of the entry's weapon: false when the distance is out of reach.
bool withinReach(AiUnitEntry* e, f32 distance, f32& w)
{
    // A reach of 0 means that no weapon is known, so the entry passes with its weight unchanged.
    // An entry exactly at its reach is already out; within it, the weight shrinks by the sigmoid
    // of distance / reach, for example 0.5 at 50 of 100.
    const f32 reach = weaponReach(e);
    if (reach <= 0.0f) return true;
    if (reach <= distance) return false;
    w *= 1.0f - sigmoidCurveLookup(distance / reach);
    return true;
}

// Gives null both for an index that yields no StrategicArea and for an area whose type is not 0,
// so callers need a single test.
StrategicArea* plainArea(i32 index)
{
    auto* area = dynamic_cast<StrategicArea*>(findStrategicArea(index));
    return area && area->getType() == 0 ? area : nullptr;
}

bool isToBeTaken(StrategicArea* area, i32 side)
{
    const i32 state = area->getStatus(side);
    return state == StatusHostile || state == StatusNeutral;
}
} // namespace

// Delegates to the bot-count constructor, which passes the base class an empty mask and no curve
// or factors; the body then fills these in. The parameter hides the member of the same name, hence
// this->maskBits.
BBTakeCoverInfantry::BBTakeCoverInfantry(u8 id, u8 group, PlanBuilderBase* planBuilder,
                                         const std::vector<u8>& maskBits, std::shared_ptr<UtilityCurve> curve,
                                         const f32* factors)
    : BBTakeCoverInfantry(id, group, planBuilder, botCountFromSettings())
{
    this->maskBits.assign(maskBits.begin(), maskBits.end());
    utilityCurve = std::move(curve);
    transitionFactors = factors;
}

// A plan builder that does not implement ICoverPlanBuilder leaves coverBuilder null, and each full
// evaluation then ends in giveUpThreat.
BBTakeCoverInfantry::BBTakeCoverInfantry(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, infantryCoverName, botCount),
      coverBuilder(dynamic_cast<ICoverPlanBuilder*>(planBuilder))
{
    makePerBotValue();
    // currentThreat points into the two arrays made next, so these must stay in place for as long
    // as a threat is kept.
    currentThreat = arrays.make<BehaviourTarget*>(nullptr);
    positionThreats = arrays.make<PositionTarget>(PositionTarget());
    objectThreats = arrays.make<ObjectTarget>(ObjectTarget());
}

// The target returned lies in this behaviour's own arrays, and a later think may overwrite it;
// callers should not hold on to it.
const BehaviourTarget* BBTakeCoverInfantry::getThreat(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && currentThreat ? currentThreat[i] : nullptr;
}

AiHandle BBTakeCoverInfantry::getCover(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && perBotValue ? AiHandle(perBotValue[i]) : NoAiHandle;
}

// Forgets the threat and then disables the builder with utility and dirty flag at 0. The stored
// cover is not touched here, so getCover can still name an earlier choice.
f32 BBTakeCoverInfantry::giveUpThreat(IBot* bot, i32 i)
{
    currentThreat[i] = nullptr;
    return stopQuietly(bot);
}

f32 BBTakeCoverInfantry::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0 || !perBotValue || !currentThreat || !positionThreats || !objectThreats) return 0.0f;
    if (!evaluate) return keepWhilePlanRuns(bot);

    cover::OwnView own;
    IAiWorld* world = aiWorld();
    if (!coverBuilder || !own.read(bot) || !world) return giveUpThreat(bot, i);
    AiPhysicalComponentBase* ownPhysical = own.physical;
    AiMobileComponentBase* ownMobile = own.mobile;
    const Vec3 P = own.position;
    const CombatStrengthType c = ownPhysical->getStrType();
    const i32 s0 = i32(bot->getSide());
    AiUnitEntry* ownVehicle = lookupAiHandle(ownMobile->getPortalOwnerEntry());

    // sum is the total danger of a sector, best the weight of its strongest single source. T is
    // the danger from all directions together.
    std::array<f32, cover::SectorCount> sum{}, best{};
    // These targets live only for this call and source points into them, so the chosen one is
    // copied into the member arrays before it is kept.
    std::array<PositionTarget, cover::SectorCount> positions;
    std::array<ObjectTarget, cover::SectorCount> objects;
    std::array<BehaviourTarget*, cover::SectorCount> source{};
    f32 T = 0.0f;
    const f32 now = aiClockTime();

    for (const DangerEventRecord& record : bot->getDangerEvents())
    {
        const DangerEvent* event = record.event;
        if (!event) continue;
        const cover::Sectors s = cover::infantrySectors(P, event->position);
        const f32 age = now - event->time;
        // Two fades multiply, and the second reaches 0 at an age of 3. A value of 6 with a decay
        // of 1 gives 6 / 2 x 2/3 = 2 at an age of 1, or 4 with the flag set.
        f32 w = event->values[size_t(c)] / (age * event->decay + 1.0f) * cover::clamp01(1.0f - age / 3.0f);
        if (event->flag != 0) w *= 2.0f;
        // A source counts in both of its sectors but only once in T, so the sector sums can add up
        // to more than T.
        sum[size_t(s.a)] += w;
        sum[size_t(s.b)] += w;
        T += w;
        // The comparison is strict: a weight of 0 never becomes a source, and of equal weights the
        // one filed first stays.
        for (i32 sector : {s.a, s.b})
            if (w > best[size_t(sector)])
            {
                best[size_t(sector)] = w;
                positions[size_t(sector)].record = event;
                source[size_t(sector)] = &positions[size_t(sector)];
            }
    }

    // Files a unit by the same rules as a danger report. Both kinds compete through best, so a
    // unit displaces a report only when it weighs more.
    auto fileEntry = [&](AiUnitEntry* e, AiHandle h, f32 w)
    {
        const cover::Sectors s = cover::infantrySectors(P, e->getPosition());
        sum[size_t(s.a)] += w;
        sum[size_t(s.b)] += w;
        T += w;
        for (i32 sector : {s.a, s.b})
            if (best[size_t(sector)] < w)
            {
                best[size_t(sector)] = w;
                objects[size_t(sector)].handle = h;
                source[size_t(sector)] = &objects[size_t(sector)];
            }
    };

    for (const ContactRecord* contact : bot->getTrackedContacts())
    {
        if (!contact) continue;
        AiUnitEntry* e = lookupAiHandle(contact->handle);
        if (!e || e->getSide() == s0 || !fire::unitOf(e)) continue;
        // The floor of 2 keeps the division below from blowing up when the contact stands on top
        // of the bot.
        const f32 D = std::max((e->getPosition() - P).length(), 2.0f);
        f32 w = e->getFreshness() * cover::strengthOf(e, c) / D;
        if (!withinReach(e, D, w)) continue;
        fileEntry(e, contact->handle, w);
    }

    fire::OrderMatches order(bot, id, orderFactor(bot));
    fire::forEachRemembered(
        bot,
        [&](const KnownEntry* record)
        {
            const AiHandle h = record->handle;
            AiUnitEntry* e = lookupAiHandle(h);
            if (!e || e->getSide() == s0 || !fire::unitOf(e) || !cover::isUnitAlive(e)) return;
            const f32 D = std::max((P - e->getPosition()).length(), 2.0f);
            f32 W = 0.0f;
            // The whole group is weighed at the distance of the remembered entry. Strengths 3 and
            // 4 at a distance of 10 give 0.9 + 1.6 = 2.5 with neutral order factors; squaring lets
            // one strong unit outweigh several weak ones.
            fire::forEachGroupMember(e, h, s0,
                                     [&](AiUnitEntry* o, AiHandle oh)
                                     {
                                         const f32 strength = cover::strengthOf(o, c);
                                         W += strength * strength / D * order.factorFor(oh);
                                     });
            if (record->unseen)
            {
                // The factor falls evenly from 1 when just lost from sight to 0.75 at an age of
                // 15, and stays at 0.5 from 30 on.
                const f32 age = std::min(now - record->unseenSince, 30.0f);
                W *= ((1.0f - age / 30.0f) + 1.0f) * 0.5f;
            }
            // Reach is judged by the weapon of the remembered entry alone, and it drops or weakens
            // the weight of its whole group.
            if (!withinReach(e, D, W)) return;
            if (bot->isModifierId(h, id)) W *= orderFactor(bot);
            fileEntry(e, h, W);
        });

    if (T <= 0.0f) return strategicFallback(bot, i);

    BehaviourTarget* choice = nullptr;
    f32 B = 0.0f;
    // The heaviest sector wins, not the heaviest source: a sector with three sources of 2 (sum 6)
    // beats one with a single 5, and the first of the three becomes the threat. Of equal sectors
    // the lowest index stays.
    for (i32 s = 0; s < cover::SectorCount; ++s)
        if (B < sum[size_t(s)])
        {
            B = sum[size_t(s)];
            choice = source[size_t(s)];
        }
    if (!choice) return giveUpThreat(bot, i);

    // Must come before the assignments below, because currentThreat may point to the very slot
    // they overwrite. Having had no threat counts as the same one.
    const bool same = !currentThreat[i] || currentThreat[i]->equals(*choice);
    const auto* chosenObject = dynamic_cast<const ObjectTarget*>(choice);
    if (chosenObject)
    {
        objectThreats[i].handle = chosenObject->handle;
        currentThreat[i] = &objectThreats[i];
    }
    else
    {
        positionThreats[i].record = static_cast<const PositionTarget*>(choice)->record;
        currentThreat[i] = &positionThreats[i];
    }

    // If the threat sits in a vehicle, that vehicle is passed on so that the search does not offer
    // it as cover.
    AiUnitEntry* threatEntry = chosenObject ? lookupAiHandle(objectThreats[i].handle) : nullptr;
    AiUnitEntry* threatVehicle = nullptr;
    if (auto* mobile = entryComponent<AiMobileComponentBase>(threatEntry, AiPlugInType::Mobile))
        threatVehicle = lookupAiHandle(mobile->getPortalOwnerEntry());
    Vec3 Q;
    if (!currentThreat[i]->getPosition(Q)) return giveUpThreat(bot, i);

    const CoverChoice found = findInfantryCover(bot, Q, threatVehicle, false, false);
    if (order.isOrderWithoutObjects()) T *= orderFactor(bot);

    // Compares with the cover of the previous run, so it has to stand before perBotValue is
    // overwritten.
    dirty[i] = !same && found.found() && found.cover == AiHandle(perBotValue[i]) ? 0 : 1;
    perBotValue[i] = i32(found.cover);

    if (threatEntry)
    {
        // The units of the bot and of the threat are left out of the line test, as the line starts
        // and ends at them and they would otherwise count as obstacles.
        std::vector<AiUnit*> ignore;
        if (own.entry->getUnit()) ignore.push_back(own.entry->getUnit());
        if (threatEntry->getUnit()) ignore.push_back(threatEntry->getUnit());
        if (world->isLineBlocked(P, threatEntry->getPosition(), &ignore, bot->getLinkValue() != 0, 1.0f, true))
        {
            // Only the utility drops to 0 here: threat, cover and builder state stay as they are,
            // unlike in giveUpThreat.
            utility[i] = 0.0f;
            return 0.0f;
        }
    }
    // With the flag at 0 the last score stands and nothing new is handed to the builder.
    if (!dirty[i]) return utility[i];
    // Without cover there is nothing to hand over.
    if (!found.found()) return giveUpThreat(bot, i);

    if (chosenObject)
        coverBuilder->setCoverTargetObject(bot, objectThreats[i].handle, found.spot, found.cover);
    else
        coverBuilder->setCoverTargetPosition(bot, positionThreats[i].record->position, found.spot, found.cover);
    // The clamp keeps the curve input between 0.02 and 1, so a threat at 250 scores like one at
    // 100.
    const f32 R = std::clamp((Q - P).length(), 2.0f, 100.0f);
    f32 score = riseCurveLookup(0.01f * R) * riseCurveLookup(T) *
                radioFactor(bot, {u32(kv::game::RMLocalTakeCover)}, {}) * weight;
    if (ownVehicle) score *= 0.5f;
    utility[i] = score;
    return score;
}

// Reached when no source weighed anything. It needs the strategic AI enabled, a world and an area
// worth going to; otherwise it gives up like think.
f32 BBTakeCoverInfantry::strategicFallback(IBot* bot, i32 i)
{
    IAIMain* main = aiMainInterface();
    IAiWorld* world = aiWorld();
    Vec2 origin;
    if (!main || !main->isSAIEnabled() || !world || !findStrategicCoverOrigin(bot, origin))
        return giveUpThreat(bot, i);
    // The area position is two-dimensional: its y is the world's z, and the height is taken from
    // the ground.
    const Vec3 G(origin.x, world->getGroundHeight(origin.x, origin.y), origin.y);
    const CoverChoice found = findInfantryCover(bot, G, nullptr, true, true);
    if (!found.found()) return giveUpThreat(bot, i);

    cover::OwnView own;
    // The vehicle the bot already sits in is no cover to go to. The score is 0, and the stored
    // cover and threat stay unchanged.
    if (own.read(bot) && found.cover == own.mobile->getPortalOwnerEntry())
    {
        utility[i] = 0.0f;
        return 0.0f;
    }
    // Reads the old threat and the old cover, so it must precede the two stores below. Coming from
    // a real threat counts as a change even with the same cover.
    dirty[i] = currentThreat[i] || found.cover != AiHandle(perBotValue[i]) ? 1 : 0;
    perBotValue[i] = i32(found.cover);
    currentThreat[i] = nullptr;
    if (coverBuilder) coverBuilder->setCoverTargetPosition(bot, G, found.spot, found.cover);
    // A fixed score: neither the weight nor radio messages or orders change it.
    utility[i] = 0.2f;
    return 0.2f;
}

bool BBTakeCoverInfantry::findStrategicCoverOrigin(IBot* bot, Vec2& out)
{
    IAiWorld* world = aiWorld();
    StrategicArea* area = world ? plainArea(world->getBotStrategyValueA(bot)) : nullptr;
    if (!area) return false;
    const i32 side = i32(bot->getSide());
    const i32 state = area->getStatus(side);
    if (state == StatusUnknown) return false;
    bool found = isToBeTaken(area, side);
    // An owned area still qualifies if at least one plain neighbour is hostile or neutral, but the
    // position returned is that of the owned area and not the neighbour's.
    if (state == StatusOwned)
        for (StrategicArea* neighbour : area->getNeighbours())
            if (neighbour && neighbour->getType() == 0 && isToBeTaken(neighbour, side))
            {
                found = true;
                break;
            }
    if (!found) return false;
    out = area->getPosition(side);
    return true;
}

// Scores each candidate as cover value / distance x area factor x form factor and keeps the
// highest. The result stays unfound if the bot cannot be read, there is no world or no candidate
// has a free spot.
BBTakeCoverInfantry::CoverChoice BBTakeCoverInfantry::findInfantryCover(IBot* bot, const Vec3& reference,
                                                                        AiUnitEntry* threatVehicle, bool noThreat,
                                                                        bool restrictToArea) const
{
    CoverChoice best;
    cover::OwnView own;
    IAiWorld* world = aiWorld();
    if (!own.read(bot) || !world) return best;
    AiPhysicalComponentBase* ownPhysical = own.physical;
    AiMobileComponentBase* ownMobile = own.mobile;
    const Vec3 P = own.position;
    const BoundingBox ownBox = ownPhysical->getBoundingBox();
    const Vec3 ownSize = ownBox.max - ownBox.min;
    // The bot's own width (the larger horizontal side) and height, the yardstick for the size of a
    // cover object below.
    const f32 G = std::max(ownSize.x, ownSize.z), H = ownSize.y;
    const i32 searchType = ownMobile->getVehicleNumber();
    const i32 side = i32(bot->getSide());
    StrategicArea* area = dynamic_cast<StrategicArea*>(findStrategicArea(world->getBotStrategyValueB(bot)));

    f32 V = 0.0f;
    std::vector<AiHandle> candidates;
    world->findCoverCandidates(bot, candidates);
    for (AiHandle k : candidates)
    {
        AiUnitEntry* o = lookupAiHandle(k);
        auto* physical = entryComponent<AiPhysicalComponentBase>(o, AiPlugInType::Physical);
        auto* coverPart = entryComponent<AiCoverComponentBase>(o, AiPlugInType::Cover);
        if (!physical || !coverPart) continue;
        if (threatVehicle && threatVehicle->getUnit() && o->getUnit() == threatVehicle->getUnit()) continue;

        const Vec3 p = o->getPosition();
        const Vec3 a = reference - P, b = p - P;
        const f32 bLength = b.length();
        // A cover the bot stands at has no direction to compare.
        if (!(bLength > 0.0f)) continue;
        // The left side is the part of a that lies along b, so the test compares a cosine with
        // 0.5. With the reference 10 away, an object 45 degrees off gives 7.1 > 5 and is skipped,
        // one at 90 degrees gives 0 and stays.
        if (!noThreat && a.dot(b) / bLength > 0.5f * a.length()) continue;

        const Mat4 m = o->getTransform();
        bool atPoint = false;
        Vec2 found;
        f32 F = 0.0f, A = 1.0f;
        const u32 faces = coverPart->getFaceCount();
        // Stops at the first face with a free spot, so the order of the faces decides and later
        // ones are not compared.
        for (u32 f = 0; f < faces && !atPoint; ++f)
        {
            Vec3 normal, centre;
            m.rotateVector(coverPart->getFaceNormal(f), normal);
            m.transformPoint(coverPart->getFaceCentre(f), centre);
            const Vec2 n = cover::normalised(Vec2(-normal.x, -normal.z),
                                             cover::SquaredLengthLimit * cover::SquaredLengthLimit);
            // Searches from 0.5 to 2 units off the face centre, against its normal. With the
            // centre at x = 10 and n = (1, 0) that is x from 10.5 to 12.
            const Vec2 from(centre.x + 0.5f * n.x, centre.z + 0.5f * n.y), to(centre.x + 2.0f * n.x, centre.z + 2.0f * n.y);
            atPoint = cover::findFreeSpot(searchType, from, to, found);
        }
        // A spot at a face gives at least 2, since one face must exist, while a whole object gives
        // at most 1. So it wins at equal cover value and distance, but a much nearer object can
        // still beat it.
        if (atPoint)
            F = f32(faces) + 1.0f;
        else
        {
            // v points from the reference through the object, so the search runs on its far side:
            // with a radius of 4, from 3 to 8 units beyond the centre.
            const Vec3 v = cover::normalised(p - reference, cover::SquaredLengthLimit);
            const f32 r = physical->getBoundingRadius();
            const Vec3 nearPoint = p + v * (0.75f * r), farPoint = p + v * (2.0f * r);
            if (!cover::findFreeSpot(searchType, Vec2(nearPoint.x, nearPoint.z), Vec2(farPoint.x, farPoint.z), found))
                continue;
            const BoundingBox box = physical->getBoundingBox();
            const Vec3 size = box.max - box.min;
            // Height counts in full from twice the bot's height, width from five times his width.
            // An object as tall as the bot and twice as wide gives 0.75 x 0.5 + 0.25 x 0.4 =
            // 0.475.
            F = 0.75f * cover::clamp01(size.y / H * 0.5f) + 0.25f * cover::clamp01(std::max(size.x, size.z) / G * 0.2f);
            if (restrictToArea && area)
            {
                const Vec2 corner = area->getTopLeftCorner();
                Vec2 farCorner;
                rectFarCorner(corner, area->getPosition(side), farCorner);
                Vec3 corners[8];
                boxCorners(box.min, box.max, corners);
                // The object may be turned, so its ground rectangle is taken from all eight
                // transformed corners and not from the local minimum and maximum.
                Vec2 low(1e30f, 1e30f), high(-1e30f, -1e30f);
                for (const Vec3& local : corners)
                {
                    const Vec3 w = transformedPoint(m, local);
                    low = Vec2(std::min(low.x, w.x), std::min(low.y, w.z));
                    high = Vec2(std::max(high.x, w.x), std::max(high.y, w.z));
                }
                Vec2 o1, o2;
                // A factor of 0 makes the score 0, which the strict comparison with V below
                // rejects. Without an area the test does not take place.
                if (!rectOverlap2d(corner, farCorner, low, high, o1, o2)) A = 0.0f;
            }
        }
        // For example, a cover value of 10 at a distance of 5 with a spot at one of 3 faces gives
        // 10 / 5 x 4 = 8.
        f32 s = coverPart->getCoverValue() / bLength * A * F;
        if (bot->isModifierId(k, id)) s *= orderFactor(bot);
        if (s > V)
        {
            V = s;
            best.cover = k;
            best.spot = Vec3(found.x, 0.0f, found.y);
        }
    }
    return best;
}
} // namespace vesk::tyr3::ai
