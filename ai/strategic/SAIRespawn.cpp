// What a dead unit of a side comes back as and where: a kit weighted against the kinds the
// enemy fields, and a spawn group weighted towards hot areas with vehicles to spare.
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiWorld.h"
#include "ai/KitTemplate.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"

#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
// Each call advances the global generator, so adding or dropping a draw shifts the results of
// later ones.
f32 uniformDraw()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

// Returns false and leaves out untouched when there is no spawn point manager or it has no such
// group.
bool groupPosition(u32 group, Vec3& out)
{
    kv::game::KVSpawnPointManager* m = kv::game::getSpawnPointManager();
    kv::game::SpawnGroup* g = m ? m->getGroup(group) : nullptr;
    if (!g) return false;
    out = g->getPosition();
    return true;
}
} // namespace

// True means the unit needs no further choice in this call. With no groups for the team the kit is
// stored with group -1, which reads as negative at the next call, so the whole choice is made
// again.
bool SAI::chooseRespawn(IBot& bot, i32 areaIndex)
{
    u32 group = 0, kit = 0;
    bot.getSpawnGroupAndKit(&group, &kit);
    // A choice stands until the unit is spawned.
    if (i32(group) > 0) return true;

    // The kit: every template weighs 1 plus its squared strengths against the enemy's counts.
    KitTemplateManager* kits = getKitTemplateManager();
    IAISettings* settings = getAISettings();
    struct Weighted
    {
        f32 weight;
        u32 kit;
    };
    std::vector<Weighted> weights;
    f32 total = 0.0f;
    // Without a template manager the loop never runs, and kit keeps the value read from the bot.
    for (i32 kind = 0; kits && kind < i32(kv::KTNone); ++kind)
    {
        const KitTemplate* t = kits->getByKitType(kv::KitType(kind));
        if (!t) continue;
        f32 w = 1.0f;
        for (i32 k = 0; k < 6; ++k)
        {
            const f32 f = settings ? settings->getCombatStrengthWeight(k) : 1.0f;
            // With f 1, strength 0.5 and 4 enemies, v is 2 and adds 4, giving weight 5 against 1
            // for a template with no matching strength. Squaring makes a doubled enemy count add
            // four times as much.
            const f32 v = f * t->getBattleStrength(k) * enemyCounts[k];
            w += v * v;
        }
        // The kind is stored with the weight because missing templates are skipped, so list
        // positions don't match kinds.
        weights.push_back({w, u32(kind)});
        total += w;
    }
    if (weights.empty())
    {
        if (!kitWarningGiven) KV_LOG_AT(LogWarning) << "AI: no kit templates, respawning bots keep their kits";
        kitWarningGiven = true;
    }
    else
    {
        // Weights 1, 5, 2 total 8; a draw of 0.5 gives r = 4, then 3, then -2, which picks the
        // second. The last entry is preset in case rounding leaves r above zero.
        f32 r = uniformDraw() * total;
        kit = weights.back().kit;
        for (const Weighted& w : weights)
        {
            r -= w.weight;
            if (r <= 0.0f)
            {
                kit = w.kit;
                break;
            }
        }
    }

    StrategicArea* target = nullptr;
    if (uniformDraw() > 0.5f)
        if (StrategicAreaManager* manager = StrategicAreaManager::getInstance()) target = manager->getArea(areaIndex);

    IAiWorld* w = aiWorld();
    const i32 team = i32(bot.getSide());
    if (w && w->isSpawnGroupUsable(team, group))
    {
        addTeleportRequest(i32(group));
        return true;
    }
    const std::vector<u32> groups = w ? w->getSpawnGroupsOfTeam(team) : std::vector<u32>();
    if (groups.empty())
    {
        bot.setSpawnGroupAndKit(u32(-1), kit);
        return false;
    }
    if (target)
    {
        // Pos2 is flat: its y is compared with the world z.
        const Pos2& c = target->getPosition(team);
        i32 chosen = 0;
        Vec3 p;
        for (u32 g : groups)
        {
            if (!w->isSpawnGroupUsable(team, g) || !groupPosition(g, p)) continue;
            const f32 dx = p.x - c.x, dz = p.z - c.y;
            // The limit is a squared distance, about 31,623 units. Groups within it aren't ranked
            // by distance; the last one in list order is kept.
            if (dx * dx + dz * dz < 1.0e9f) chosen = i32(g);
        }
        // No usable group near the area: the weighted choice over all groups.
        if (chosen == 0) chosen = chooseSpawnGroup();
        else
            addTeleportRequest(chosen);
        bot.setSpawnGroupAndKit(u32(chosen), kit);
        return true;
    }
    bot.setSpawnGroupAndKit(u32(chooseSpawnGroup()), kit);
    return true;
}

// Gathers the usable groups that have an area, then draws one by weight. Returns 0, recording no
// teleport request, when nothing qualifies; otherwise the request is recorded here, so callers
// must not add another.
i32 SAI::chooseSpawnGroup()
{
    IAiWorld* w = aiWorld();
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    const std::vector<u32> groups = w ? w->getSpawnGroupsOfTeam(side) : std::vector<u32>();
    if (groups.empty() || !manager) return 0;
    struct Candidate
    {
        i32 group;
        f32 temperature;
        i32 free;
    };
    std::vector<Candidate> candidates;
    i32 sumFree = 0;
    f32 sumT = 0.0f, maxT = 0.0f;
    std::vector<AiHandle> vehicles;
    for (u32 g : groups)
    {
        Vec3 p;
        // w needs no check here: a null world leaves groups empty, which has already returned.
        if (!w->isSpawnGroupUsable(side, g) || !groupPosition(g, p)) continue;
        StrategicArea* area = manager->findMostAttractiveArea(Vec3(p.x, 0.0f, p.z), side);
        if (!area) continue;
        const f32 t = area->getTemperature(side);
        i32 free = 0;
        if (area->getType() == 0)
        {
            vehicles.clear();
            area->findVehiclesInSearchRadius(vehicles, side);
            // Teleport requests for the group count against its vehicles, so free can go negative
            // and lower the weight.
            free = i32(vehicles.size()) - getTeleportRequests(i32(g));
            sumFree += free;
        }
        candidates.push_back({i32(g), t, free});
        sumT += t;
        if (t > maxT) maxT = t;
    }
    if (candidates.empty()) return 0;
    // A tenth of the highest temperature is both a minimum share for every candidate and the scale
    // for vehicles: one free vehicle counts as half that temperature. If no temperature is above
    // zero, m is 0 and the first candidate is taken.
    const f32 m = maxT * 0.1f;
    f32 total = f32(sumFree) * m * 5.0f + sumT;
    if (total < 0.0f) total = 0.0f;
    f32 r = uniformDraw() * (f32(candidates.size()) * m + total);
    i32 chosen = candidates.back().group;
    for (const Candidate& c : candidates)
    {
        // With maxT 20, m is 2: temperature 10 with 3 free vehicles weighs 30 + 10, plus the share
        // of 2, so 42; temperature 20 with none weighs 22. Of the 64 in total, a draw of 0.5 gives
        // r = 32 and picks the first.
        f32 weight = f32(c.free) * m * 5.0f + c.temperature;
        if (weight < 0.0f) weight = 0.0f;
        r -= weight + m;
        if (r <= 0.0f)
        {
            chosen = c.group;
            break;
        }
    }
    addTeleportRequest(chosen);
    return chosen;
}
} // namespace vesk::tyr3::ai
