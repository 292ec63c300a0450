// The distribution of a side's units: the split of the offered strength between attack and
// defence, the offers of the free units, the choice of the areas to defend and the
// distribution when the side owns no area.
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "ai/strategic/Strategy.h"
#include "foundation/Profiler.h"

#include <algorithm>
#include <queue>

namespace vesk::tyr3::ai
{
namespace
{
// Entries of the conditional tables.
constexpr size_t FriendlyAreasEntry = 23;
constexpr size_t NeutralAreasEntry = 24;
constexpr size_t HostileAreasEntry = 25;

// A unit's attack and defence strengths and their mean; false for an object without a unit.
bool valuesOf(const StrategicMapObject& o, f32& attack, f32& defence, f32& mean)
{
    // False leaves the outputs untouched; distributeResources ignores the result and relies on the
    // zeros it set beforehand, so an object without a unit is offered but weighs nothing.
    if (!o.hasUnit) return false;
    attack = o.strategicStrengths[0];
    defence = o.strategicStrengths[1];
    // The mean of the first values the settings name; a unit carries two.
    IAISettings* settings = getAISettings();
    // Without settings the mean covers both values. An attack of 6 and a defence of 2 give 4; a
    // grid dimension of 1 or less gives 6, the attack alone.
    const i32 n = std::clamp(settings ? settings->getInformationGridDimension() : 2, 1, 2);
    mean = n == 1 ? attack : (attack + defence) / 2.0f;
    return true;
}
} // namespace

// Goes from the unit record through its bot to the object in the world. If any link is missing the
// result is false, and updateDistr leaves the id out of its sums.
bool SAI::unitValues(i32 unitId, f32& attack, f32& defence, f32& mean)
{
    const SAIUnit* unit = getUnit(unitId);
    StrategicMapObject o;
    return unit && unit->bot && world->read(unit->bot->getVehicleHandle(), o) &&
           valuesOf(o, attack, defence, mean);
}

std::vector<std::vector<StrategicArea*>> SAI::distributionLists()
{
    std::vector<std::vector<StrategicArea*>> lists;
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    if (!manager) return lists;
    if (manager->getNumberOfCategories() == 0)
    {
        lists.emplace_back();
        for (const auto& area : manager->getAreas())
            lists.back().push_back(area.get());
    }
    else
        for (i32 c = 0; c < manager->getNumberOfCategories(); ++c)
            lists.push_back(manager->getCategoryAreas(c));
    return lists;
}

// Rebuilds the three strength sums from the areas' sets and acts on the release flags left by the
// last distributeResources. It has to run before the next distributeResources, which adds its new
// offers on top of these sums.
void SAI::updateDistr()
{
    redistribute = false;
    attackStrength = defenceStrength = freeStrength = 0;
    f32 attackMean = 0.0f, defenceMean = 0.0f;
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    if (!manager) return;
    f32 attack, defence, mean;
    auto addAttack = [&](i32 id) {
        if (!unitValues(id, attack, defence, mean)) return;
        // The sum is cut to a whole number after each unit: three units of 1.6 give 1, 2, 3 and
        // not 4. The means stay floats until the end.
        attackStrength = i32(f32(attackStrength) + attack);
        attackMean += mean;
    };
    auto addDefence = [&](i32 id) {
        if (!unitValues(id, attack, defence, mean)) return;
        defenceStrength = i32(f32(defenceStrength) + defence);
        defenceMean += mean;
    };
    for (const auto& area : manager->getAreas())
    {
        for (bool attackers : {true, false})
        {
            auto& set = attackers ? area->getAvailableAttackers(side) : area->getAvailableDefenders(side);
            if (attackers ? releaseAttackers : releaseDefenders)
            {
                // Restarts at begin() each time because a release takes the id out of this very
                // set; one that left it there would keep the loop going forever.
                while (!set.empty())
                {
                    const i32 id = *set.begin();
                    if (SAIUnit* unit = unitOf(id); unit && unit->area == area->getIndex())
                        release(*unit, id, true);
                    else
                        releaseAvailable(id, *area, attackers);
                    redistribute = true;
                }
            }
            else
                for (i32 id : set)
                    attackers ? addAttack(id) : addDefence(id);
        }
        for (i32 id : area->getPresentUnits(side))
            if (unitValues(id, attack, defence, mean)) freeStrength = i32(f32(freeStrength) + mean);
        for (i32 id : area->getAssignedUnits(side))
            area->isAttacking(side) ? addAttack(id) : addDefence(id);
    }
    // What remains of the present units' mean strength after the offered and assigned ones: three
    // present units of mean 4, one offered and one assigned, leave 12 - 8 = 4.
    freeStrength = i32(f32(freeStrength) - (defenceMean + attackMean));
}

// Fixes the attack and defence shares first, then places the units one after another, each offer
// shifting the sums that decide the next. Last it flags a role that has grown too strong, for the
// next updateDistr to act on.
void SAI::distributeResources()
{
    profileMark("SAI::distributeResources 01");
    Strategy* strategy = getCurrentStrategy();
    // Without a strategy there is no aggression to follow: the units wait.
    if (!strategy) return;
    // Without a map the table stays zero, which reads as no friendly areas, so every offer is for
    // attack.
    ConditionalTable own{};
    if (map) own = map->getOwnConditionals(map->getFront());
    f32 attackShare, defenceShare;
    if (own[FriendlyAreasEntry] == 0.0f)
    {
        attackShare = 1.0f;
        defenceShare = 0.0f;
    }
    else if (own[NeutralAreasEntry] == 0.0f && own[HostileAreasEntry] == 0.0f)
    {
        attackShare = 0.0f;
        defenceShare = 1.0f;
    }
    else
    {
        attackShare = strategy->getAggression();
        defenceShare = 1.0f - attackShare;
    }

    bool lastWasDefender = true;
    for (auto it = freeUnits.begin(); it != freeUnits.end();)
    {
        const i32 id = *it;
        profileMark("SAI::distributeResources 20");
        SAIUnit* unit = unitOf(id);
        profileMark("SAI::distributeResources 24");
        StrategicMapObject o;
        if (!unit || !unit->bot || !world->read(unit->bot->getVehicleHandle(), o))
        {
            ++it;
            continue;
        }
        profileMark("SAI::distributeResources 25");
        StrategicArea* area = areaOf(unit->area);
        if (!area)
        {
            StrategicArea* found = o.hasUnit ? findArea(*unit) : nullptr;
            if (!found)
            {
                ++it;
                continue;
            }
            enterArea(*unit, id, *found);
            area = found;
        }
        else
            area->addPresentUnit(id, side);
        profileMark("SAI::distributeResources 26");
        if (area->getIndex() != unit->orderArea)
        {
            // The announcement sends a vehicle back into the area; the unit still stands
            // there, and the area's free strength counts its offers among the present units.
            area->removePresentUnit(*this, id);
            area->addPresentUnit(id, side);
            unit->orderArea = area->getIndex();
            unit->areaTime = clock->getTime();
        }
        profileMark("SAI::distributeResources 27");
        const i32 total = attackStrength + defenceStrength;
        bool asAttacker;
        // The role lagging behind its share gets the unit. With an attack share of 0.6 and sums of
        // 50 and 50, the ratio 0.5 makes an attacker; if it adds 20, 70 of 120 is 0.58 and the
        // next one attacks too; then 90 of 140 is 0.64 and defence gets its turn.
        if (total == 0)
            asAttacker = attackShare >= 0.5f;
        else if (attackShare <= 0.0f)
            asAttacker = false;
        else if (defenceShare <= 0.0f)
            asAttacker = true;
        else
            asAttacker = f32(attackStrength) / f32(total) <= attackShare;
        profileMark("SAI::distributeResources 28");
        f32 attack = 0.0f, defence = 0.0f, mean = 0.0f;
        valuesOf(o, attack, defence, mean); // the unit read above
        if (asAttacker)
            attackStrength = i32(f32(attackStrength) + attack);
        else
            defenceStrength = i32(f32(defenceStrength) + defence);
        freeStrength = i32(f32(freeStrength) - mean);
        ++it; // the offer takes the id out of freeUnits
        offer(*unit, id, asAttacker);
        lastWasDefender = !asAttacker;
        profileMark("SAI::distributeResources 29");
    }
    profileMark("SAI::distributeResources 30");
    const i32 t = freeStrength + defenceStrength + attackStrength;
    if (t == 0)
        releaseAttackers = releaseDefenders = false;
    else
    {
        // A role may exceed its share by a fifth before it is flagged, and the last offer must
        // have gone to it, so the two flags are never set together. At a share of 0.5 the limit is
        // 0.6: attack 70, defence 30 and no free strength give 0.7 and flag the attackers.
        releaseAttackers = f32(attackStrength) / f32(t) > attackShare * 1.2f && !lastWasDefender;
        releaseDefenders = f32(defenceStrength) / f32(t) > defenceShare * 1.2f && lastWasDefender;
        if (releaseAttackers || releaseDefenders) redistribute = true;
    }
    profileMark("SAI::distributeResources 31");
}

void SAI::distributeDefence(const std::vector<StrategicArea*>& list)
{
    Strategy* strategy = getCurrentStrategy();
    // Without a strategy there is no number of defences: nothing is decided.
    if (!strategy) return;
    struct Candidate
    {
        i32 area;
        f32 demand;
    };
    i32 released = 0;
    std::vector<Candidate> candidates;
    for (StrategicArea* area : list)
    {
        if (!area) continue;
        // Above 0.1 the area competes for defenders. Above 0 and up to 0.1 it keeps the units it
        // has but does not recruit here. At 0 or below its units are released, unless it is
        // attacking.
        const f32 d = area->getDefenceDemand(side);
        if (d > 0.1f)
            candidates.push_back({area->getIndex(), d});
        else if (d <= 0.0f && !area->isAttacking(side))
            released += releaseAssignedUnits(area->getIndex(), side);
    }
    // Highest demand first; equal demands in reverse list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.demand < b.demand; });
    std::reverse(candidates.begin(), candidates.end());

    const i32 n = strategy->getNumberOfDefences();
    // With no defences no entry sets the cut: every candidate stays.
    if (n > 0)
    {
        f32 cut = 0.0f;
        for (size_t k = 1; k <= candidates.size(); ++k)
        {
            // The demand at rank 2n sets the cut, and later areas stay only within 90 percent of
            // it. With n = 2 and a fourth demand of 1.0, a fifth of 0.95 stays; a sixth of 0.8
            // drops out with all after it, which the sort guarantees are no higher.
            if (i32(k) == 2 * n) cut = candidates[k - 1].demand;
            if (i32(k) > 2 * n && candidates[k - 1].demand < 0.9f * cut)
            {
                for (size_t r = k - 1; r < candidates.size(); ++r)
                {
                    StrategicArea* area = areaOf(candidates[r].area);
                    if (area && !area->isAttacking(side)) released += releaseAssignedUnits(area->getIndex(), side);
                }
                candidates.resize(k - 1);
                break;
            }
        }
    }
    if (candidates.empty()) return;

    // Defence is flagged as too strong, yet no offer withdrawal is noted and no area gave up units
    // above, so the surplus sits in assigned units. Starting from the lowest demand, the first
    // area that yields any ends the search, and nobody recruits in this call.
    if (releaseDefenders && !redistribute && released == 0)
    {
        for (auto it = candidates.rbegin(); it != candidates.rend() && released <= 0; ++it)
        {
            StrategicArea* area = areaOf(it->area);
            if (area && !area->isAttacking(side)) released += releaseAssignedUnits(area->getIndex(), side);
        }
        return;
    }

    // A greater ratio ranks lower, so the top of the queue is the area with the smallest supply
    // ratio.
    auto worse = [this](StrategicArea* a, StrategicArea* b) {
        return a->getSupplyRatio(side) > b->getSupplyRatio(side);
    };
    std::priority_queue<StrategicArea*, std::vector<StrategicArea*>, decltype(worse)> queue(worse);
    i32 pushed = 0;
    for (const Candidate& c : candidates)
    {
        StrategicArea* area = areaOf(c.area);
        if (!area) continue;
        area->setAttacking(false, side);
        queue.push(area);
        // Checked after the push, so the first candidate is queued even when n is 0. Candidates
        // beyond n keep their units without recruiting.
        if (++pushed >= n) break;
    }
    while (!queue.empty())
    {
        StrategicArea* area = queue.top();
        queue.pop();
        // The area is out of the queue while it recruits, because the heap orders by a ratio that
        // recruiting may change; the push sorts it in anew. An area that gets nobody is not pushed
        // again, which ends the loop.
        if (area->recruitUpTo(1, *this) > 0) queue.push(area);
    }
}

void SAI::distributeWNA(const std::vector<StrategicArea*>& list)
{
    for (StrategicArea* area : list)
    {
        if (!area) continue;
        // The role is set before each recruiting call, and the limit comes from that role's
        // offers. The area is left attacking even when nothing was on offer.
        area->setAttacking(false, side);
        if (const i32 n = area->getNumberOfAvailableDefenders(side); n > 0) area->recruitUpTo(n, *this);
        area->setAttacking(true, side);
        if (const i32 n = area->getNumberOfAvailableAttackers(side); n > 0) area->recruitUpTo(n, *this);
    }
}
} // namespace vesk::tyr3::ai
