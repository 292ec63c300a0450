#include "ai/behaviours/BBScout.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiPointObject.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/BehaviourTarget.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "foundation/Random.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>

namespace vesk::tyr3::ai
{
namespace
{
const BehaviourFactory scoutFactory =
    BehaviourRegistry::registerFactory(BBScout::TypeName, &makeListedBehaviour<BBScout>);

using cover::SectorCount;
constexpr f32 RootHalf = 0.70710677f;
constexpr f32 Pi = 3.14159265f;
// A sector's direction in the bot's look-around numbering (0 +z, 1 +x, 2 -z, 3 -x, then the
// quadrants (+x, +z), (+x, -z), (-x, -z), (-x, +z)).
constexpr u32 LookAroundOfSector[SectorCount] = {0, 2, 1, 3, 4, 6, 5, 7};
// Base vectors crossed with the up vector give the sector's direction.
const Vec3 SectorBase[SectorCount] = {{-1, 0, 0},         {1, 0, 0},          {0, 0, 1},
                                      {0, 0, -1},         {-RootHalf, 0, RootHalf}, {RootHalf, 0, -RootHalf},
                                      {RootHalf, 0, RootHalf}, {-RootHalf, 0, -RootHalf}};

Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    Vec3 r;
    r.cross(a, b);
    return r;
}

f32 unitDraw()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

// How much the current plan leaves room for looking around: none in a fire or medic plan,
// little while taking cover.
f32 planFactor(IBot* bot)
{
    BAPStatement* root = bot->getCurrentPlan();
    if (!root || root->getType() != BAPSTInfoWrapper) return 0.01f;
    auto* wrapper = dynamic_cast<BAPInfoWrapper*>(root);
    if (!wrapper) return 0.01f;
    if (wrapper->getInfoKind() == 0) return 0.0f;
    if (wrapper->getInfoKind() == 6) return 0.005f;
    return 0.01f;
}

// One sector's evidence: the sum, the strongest single piece, its weight and what it is.
struct Sector
{
    f32 evidence = 0.0f;
    f32 strongest = 0.0f;
    f32 weight = 0.75f;
    TargetSlot target;
};

bool withinLimits(AiControlInfoComponent* control, const Vec3& d)
{
    return !control || control->isDirectionWithinLimits(d);
}
} // namespace

BBScout::BBScout(u8 id, u8 group, PlanBuilderBase* builder, const std::vector<u8>& maskBits,
                 std::shared_ptr<UtilityCurve> curve, const f32* transitionFactors, i32 botCount)
    : BehaviourBase(id, group, builder, maskBits, std::move(curve), transitionFactors, TypeName, botCount),
      curiosity(arrays.make<f32>(100.0f)), lastUpdateTime(arrays.make<f32>(0.0f)), elapsed(arrays.make<f32>(0.0f)),
      chosenSector(arrays.make<i32>(-1))
{
    // One scout point per bot, at the origin until the behaviour first moves it.
    scoutPoints.assign(arrays.size(), NoAiHandle);
    AiHandleTable* table = aiHandleTable();
    for (AiHandle& h : scoutPoints)
    {
        auto* point = new (std::nothrow) AiPointObject(Vec3(), 0, 0);
        if (!checkAiAllocation(point)) continue;
        h = table ? table->insert(point) : NoAiHandle;
        if (h == NoAiHandle) delete point;
    }
}

BBScout::~BBScout()
{
    if (AiHandleTable* table = aiHandleTable())
        for (AiHandle h : scoutPoints)
            if (h != NoAiHandle) table->release(h);
}

AiHandle BBScout::getScoutPoint(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && size_t(i) < scoutPoints.size() ? scoutPoints[size_t(i)] : NoAiHandle;
}

i32 BBScout::getChosenSector(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && chosenSector ? chosenSector[i] : -1;
}

f32 BBScout::getCuriosity(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && curiosity ? curiosity[i] : 0.0f;
}

std::array<i32, 2> BBScout::sectorsOf(const Vec3& d)
{
    const f32 a = RootHalf * d.x - RootHalf * d.z;
    const f32 b = RootHalf * d.x + RootHalf * d.z;
    const i32 axis = b >= 0.0f ? (a < 0.0f ? 0 : 2) : (a >= 0.0f ? 1 : 3);
    const i32 diagonal = d.z >= 0.0f ? (d.x >= 0.0f ? 4 : 7) : (d.x >= 0.0f ? 6 : 5);
    return {axis, diagonal};
}

u32 BBScout::unwatchedDirection(i32 sector)
{
    return sector >= 0 && sector < SectorCount ? LookAroundOfSector[sector] : 0u;
}

Vec3 BBScout::sectorLookDirection(AiUnitEntry* entry, i32 sector, f32 spread)
{
    const f32 angle = (2.0f * unitDraw() * spread - spread) * Pi / 8.0f;
    const Vec3 base = SectorBase[std::clamp(sector, 0, SectorCount - 1)];
    const f32 c = Math::clampedCos(angle), s = Math::clampedSin(angle);
    const Vec3 turned(base.x * c - base.z * s, 0.0f, base.x * s + base.z * c);
    const Vec3 up = entry->getTransform()[1].xyz();
    return crossOf(up, turned);
}

f32 BBScout::think(IBot* bot, bool evaluate, f32)
{
    const i32 i = indexOf(bot);
    if (i < 0 || !curiosity || !lastUpdateTime || !elapsed || !chosenSector) return 0.0f;
    if (!evaluate)
    {
        dirty[i] = 0;
        if (planBuilder && planBuilder->isEnabled(bot)) return utility[i];
        dirty[i] = utility[i] != 0.0f ? 1 : 0;
        utility[i] = 0.0f;
        return 0.0f;
    }

    // 1. The bot's own entry.
    AiUnitEntry* E = controlledEntry(bot);
    if (!E) return giveUp(bot);
    const Vec3 P = E->getPosition();
    auto* physical = entryComponent<AiPhysicalComponentBase>(E, AiPlugInType::Physical);
    const i32 c = physical ? std::clamp(i32(physical->getStrType()), 0, CSTNumberOfTypes - 1) : 0;
    auto* armament = entryComponent<AiArmamentComponentBase>(E, AiPlugInType::Armament);
    const bool airAware = E->hasInformationType(ITAir) || (armament && armament->isAntiAircraft());
    auto* control = entryComponent<AiControlInfoComponent>(E, AiPlugInType::ControlInfo);
    const Vec3 up = E->getTransform()[1].xyz();

    // 2. The plan factor, 3. the timers and the curiosity.
    const f32 f = planFactor(bot);
    const f32 now = aiClockTime();
    if (dirty[i])
        elapsed[i] = now - lastUpdateTime[i];
    else
        elapsed[i] += now - lastUpdateTime[i];
    lastUpdateTime[i] = now;
    // The scout command marks the bot (hasScouted, until its next update) and its scout point
    // as reached (until its reset).
    const bool scouted = bot->hasScouted() || bot->isScoutPointReached();
    if (scouted && chosenSector[i] != -1 && elapsed[i] > 5.0f)
    {
        bot->clearUnwatchedTime(unwatchedDirection(chosenSector[i]));
        curiosity[i] = 0.0f;
        elapsed[i] = 0.0f;
    }
    else
        curiosity[i] *= bot->getSenseValue();
    if (bot->getSenseValue() == 0.0f)
    {
        bot->setSenseValue(1.0f);
        elapsed[i] = 0.0f;
    }

    // 4. The evidence per sector.
    std::array<Sector, SectorCount> sectors;
    for (i32 s = 0; s < SectorCount; ++s)
        sectors[size_t(s)].evidence = bot->getUnwatchedTime(unwatchedDirection(s)) * f;
    auto add = [&](const Vec3& at, f32 v, auto&& refer)
    {
        for (i32 s : sectorsOf(at - P))
        {
            Sector& sector = sectors[size_t(s)];
            sector.evidence += v;
            if (v > sector.strongest)
            {
                sector.strongest = v;
                refer(sector);
            }
        }
    };
    auto countsAsUnit = [&](AiUnitEntry* X)
    {
        return X && entryComponent<AiUnitComponentBase>(X, AiPlugInType::Unit) &&
               (airAware || !X->hasInformationType(ITAir));
    };
    const auto ownType = CombatStrengthType(c);

    // 5. Danger reports of no known source.
    const DangerEventList& dangers = bot->getDangerEvents();
    for (const DangerEventRecord& record : dangers)
    {
        const DangerEvent* R = record.event;
        if (!R || lookupAiHandle(record.key)) continue;
        const f32 v = std::max(R->values[size_t(c)] / (1.0f + (now - R->time) * R->decay), 0.1f);
        add(R->position, v, [&](Sector& s) { s.target.referTo(R); });
    }
    // 6. Tracked contacts.
    for (const ContactRecord* K : bot->getTrackedContacts())
    {
        AiUnitEntry* X = K ? lookupAiHandle(K->handle) : nullptr;
        if (!countsAsUnit(X)) continue;
        f32 v = cover::strengthOf(X, ownType);
        if (!K->detected) v = (now - K->time) * v / 30.0f;
        add(K->lastPosition, v, [&](Sector& s) { s.target.referTo(K->handle); });
    }
    // 7. Remembered enemies out of sight.
    std::set<AiHandle> remembered;
    for (const KnownEntry* M : bot->getEnemyKnown())
    {
        if (!M || !M->unseen) continue;
        AiUnitEntry* X = lookupAiHandle(M->handle);
        if (!countsAsUnit(X)) continue;
        remembered.insert(M->handle);
        const Vec3 at = X->getPosition();
        const f32 v = cover::strengthOf(X, ownType) / (1.0f + 0.01f * (at - P).length()) * (now - M->unseenSince);
        add(at, v, [&](Sector& s) { s.target.referTo(M->handle); });
    }
    // 8. Danger reports of known sources, unless remembered out of sight already.
    for (const DangerEventRecord& record : dangers)
    {
        const DangerEvent* Q = record.event;
        if (!Q || !lookupAiHandle(record.key) || remembered.count(record.key)) continue;
        const f32 w = Q->values[size_t(c)] / (1.0f + (now - Q->time) * Q->decay) * 10.0f;
        add(Q->position, w,
            [&](Sector& s)
            {
                s.weight = 1.0f;
                s.target.referTo(Q);
            });
    }

    // 9. The sector with the most evidence; ties keep the previous one, else one drawn.
    f32 total = 0.0f, most = sectors[0].evidence;
    for (const Sector& s : sectors)
    {
        total += s.evidence;
        most = std::max(most, s.evidence);
    }
    std::vector<i32> tied;
    for (i32 s = 0; s < SectorCount; ++s)
        if (sectors[size_t(s)].evidence == most) tied.push_back(s);
    i32 chosen = tied.front();
    if (std::find(tied.begin(), tied.end(), chosenSector[i]) != tied.end())
        chosen = chosenSector[i];
    else if (tied.size() > 1)
        chosen = tied[std::min(size_t(unitDraw() * (f32(tied.size()) - 0.01f)), tied.size() - 1)];

    // 10. The look direction.
    Vec3 dir;
    Vec3 at;
    const BehaviourTarget* target = sectors[size_t(chosen)].target.get();
    if (target && target->getReferent() && target->getPosition(at))
    {
        if (auto* point = dynamic_cast<AiPointObject*>(lookupAiHandle(scoutPoints[size_t(i)])))
            point->position = at;
        dir = unitDirection(at - P);
        if (!withinLimits(control, dir)) dir = crossOf(unitDirection(crossOf(up, dir)), up);
    }
    else
    {
        const f32 t = std::clamp(bot->getUnwatchedTime(unwatchedDirection(chosen)), 0.0f, 25.0f);
        dir = sectorLookDirection(E, chosen, 1.0f - t / 30.0f);
    }

    // 11. Already looking that way.
    const Mat4 ct = control ? control->getControlTransform() : E->getTransform();
    if (std::fabs(dir.dot(ct[1].xyz())) < 0.087f && std::fabs(dir.dot(ct[0].xyz())) < 0.087f)
    {
        chosenSector[i] = -1;
        dirty[i] = 1;
        return storeUtility(bot, 0.0f);
    }
    // 12. A new sector asks for a new choice; 13. the builder looks there.
    dirty[i] = chosenSector[i] != chosen ? 1 : 0;
    chosenSector[i] = chosen;
    if (!withinLimits(control, dir)) return storeUtility(bot, 0.0f);
    if (auto* scout = dynamic_cast<IScoutPlanBuilder*>(planBuilder)) scout->setScoutDirection(bot, dir);
    const f32 m = radioFactor(bot,
                              {u32(kv::game::RMLocalCheckYourSix), 15u, 16u, 17u, 18u, 19u, 20u, 21u}, {});
    return storeUtility(bot, riseCurveLookup((0.2f * curiosity[i] + 0.1f * total) * sectors[size_t(chosen)].weight * m));
}
} // namespace vesk::tyr3::ai
