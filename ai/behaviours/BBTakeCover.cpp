#include "ai/behaviours/BBTakeCover.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ICoverPlanBuilder.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiWorld.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/BehaviourTarget.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
constexpr char takeCoverName[] = "BBTakeCover";
const BehaviourFactory takeCoverFactory =
    BehaviourRegistry::registerFactory(takeCoverName, &makeListedBehaviour<BBTakeCover, takeCoverName>);

} // namespace

BBTakeCover::BBTakeCover(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                         std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, takeCoverName)
{
    makeArrays();
}

BBTakeCover::BBTakeCover(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, takeCoverName, botCount)
{
    makeArrays();
}

void BBTakeCover::makeArrays()
{
    coverBuilder = dynamic_cast<ICoverPlanBuilder*>(planBuilder);
    makePerBotValue();
    currentThreat = arrays.make<TargetSlot>(TargetSlot());
}

BBTakeCover::~BBTakeCover() = default;

void BBTakeCover::reset(IBot* bot)
{
    BehaviourBase::reset(bot);
    const i32 i = indexOf(bot);
    if (i < 0 || !currentThreat) return;
    currentThreat[i].clear();
}

const BehaviourTarget* BBTakeCover::getThreat(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && currentThreat ? currentThreat[i].get() : nullptr;
}

AiHandle BBTakeCover::getCover(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && perBotValue ? AiHandle(perBotValue[i]) : NoAiHandle;
}

f32 BBTakeCover::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0 || !perBotValue || !currentThreat) return 0.0f;
    if (!evaluate) return keepWhilePlanRuns(bot);

    cover::OwnView own;
    IAiWorld* world = aiWorld();
    if (!coverBuilder || !own.read(bot) || !world) return stopQuietly(bot);
    AiPhysicalComponentBase* ownPhysical = own.physical;
    AiMobileComponentBase* ownMobile = own.mobile;
    const Vec3 P = own.position;
    const CombatStrengthType c = ownPhysical->getStrType();
    const i32 s0 = i32(bot->getSide());

    DangerEventList& events = bot->getDangerEvents();
    if (events.empty() && bot->getEnemyKnown().empty() && bot->getNeutralKnown().empty()) return stopQuietly(bot);

    std::array<f32, cover::SectorCount> sum{}, best{};
    std::array<TargetSlot, cover::SectorCount> source;
    f32 T = 0.0f;
    fire::OrderMatches order(bot, id, orderFactor(bot));
    auto file = [&](const cover::Sectors& s, f32 w, auto&& point)
    {
        sum[size_t(s.a)] += w;
        sum[size_t(s.b)] += w;
        T += w;
        for (i32 sector : {s.a, s.b})
            if (best[size_t(sector)] < w)
            {
                best[size_t(sector)] = w;
                point(source[size_t(sector)]);
            }
    };

    const f32 now = aiClockTime();
    for (const DangerEventRecord& record : events)
    {
        const DangerEvent* event = record.event;
        if (!event) continue;
        f32 w = event->values[size_t(c)] / ((now - event->time) * event->decay + 1.0f);
        if (event->flag == 0) w *= 0.8f;
        file(cover::roamSectors(event->position - P), w, [&](TargetSlot& src) { src.referTo(event); });
    }

    AiUnitEntry* ownVehicle = lookupAiHandle(ownMobile->getPortalOwnerEntry());
    fire::forEachRemembered(
        bot,
        [&](const KnownEntry* record)
        {
            const AiHandle h = record->handle;
            AiUnitEntry* e = lookupAiHandle(h);
            if (!e || e->getSide() == s0 || !hasRootPcoFlag(h, s0) || !fire::unitOf(e)) return;
            f32 D = (P - e->getPosition()).length();
            if (D <= 5.0f) D = 5.0f;
            if (ownVehicle && ownVehicle->getUnit())
                if (auto* mobile = entryComponent<AiMobileComponentBase>(e, AiPlugInType::Mobile))
                    if (AiUnitEntry* carried = lookupAiHandle(mobile->getPortalOwnerEntry());
                        carried && carried->getUnit() == ownVehicle->getUnit())
                        D *= 0.5f;
            f32 w = 0.0f;
            fire::forEachGroupMember(e, h, s0, [&](AiUnitEntry* o, AiHandle oh)
                                     { w += cover::strengthOf(o, c) / D * order.factorFor(oh); });
            file(cover::roamSectors(e->getPosition() - P), w, [&](TargetSlot& src) { src.referTo(h); });
        });
    if (T <= 0.0f) return stopQuietly(bot);

    currentThreat[i].clear();
    f32 B = 0.0f;
    for (i32 s = 0; s < cover::SectorCount; ++s)
        if (B < sum[size_t(s)])
        {
            B = sum[size_t(s)];
            currentThreat[i] = source[size_t(s)];
        }
    const BehaviourTarget* threat = currentThreat[i].get();
    if (!threat) return stopQuietly(bot);

    const auto* threatObject = dynamic_cast<const ObjectTarget*>(threat);
    AiUnitEntry* threatVehicle = nullptr;
    if (threatObject)
        if (auto* mobile = entryComponent<AiMobileComponentBase>(lookupAiHandle(threatObject->handle), AiPlugInType::Mobile))
            threatVehicle = lookupAiHandle(mobile->getPortalOwnerEntry());
    Vec3 Q;
    if (!threat->getPosition(Q)) return stopQuietly(bot);

    f32 M = 1.0f, V = 0.0f;
    Vec3 spot;
    const BoundingBox ownBox = ownPhysical->getBoundingBox();
    const Vec3 ownSize = ownBox.max - ownBox.min;
    const f32 G = std::max(ownSize.x, ownSize.z), H = ownSize.y;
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
        const Vec3 v = cover::normalised(p - Q, cover::SquaredLengthLimit);
        const f32 r = physical->getBoundingRadius();
        const Vec3 nearPoint = p + v * (0.75f * r), farPoint = p + v * (3.0f * r);
        Vec2 found;
        if (!cover::findFreeSpot(ownMobile->getVehicleNumber(), Vec2(nearPoint.x, nearPoint.z),
                                 Vec2(farPoint.x, farPoint.z), found))
            continue;

        const BoundingBox box = physical->getBoundingBox();
        const Vec3 size = box.max - box.min;
        const f32 r1 = cover::clamp01(std::max(size.x, size.z) / G * 0.2f);
        const f32 r2 = cover::clamp01(size.y / H * 0.5f);
        f32 E = (p - P).length() * (0.75f * r2 + 0.25f * r1);
        if (coverPart->getFaceCount() > 0) E *= 0.1f;
        // A cover the bot stands in (or of no size) gives no value to compare.
        if (!(E > 0.0f)) continue;
        const f32 value = coverPart->getCoverValue() / E * order.factorFor(k);
        if (value > V)
        {
            V = value;
            perBotValue[i] = i32(k);
            M *= 1.3f;
            spot = Vec3(found.x, 0.0f, found.y);
        }
        else if (value > 0.0f)
            M *= 1.0f + 0.3f * value / V;
    }
    T = V > 0.0f ? M * T : 0.0f;
    if (order.isOrderWithoutObjects()) T *= orderFactor(bot);
    if (T <= 0.0f) return stopQuietly(bot);

    dirty[i] = 1;
    threat->getPosition(Q);
    if (threatObject)
        coverBuilder->setCoverTargetObject(bot, threatObject->handle, spot, AiHandle(perBotValue[i]));
    else
        coverBuilder->setCoverTargetPosition(bot, Q, spot, AiHandle(perBotValue[i]));
    const f32 R = std::max((Q - P).length(), 10.0f);
    const f32 radio = radioFactor(bot, {u32(kv::game::RMLocalTakeCover)}, {});
    utility[i] = (riseCurveLookup(T) * sigmoidCurveLookup(0.1f * R) - 0.19f) * radio * weight;
    return utility[i];
}
} // namespace vesk::tyr3::ai
