/*
 * Runs one side's strategic cycle in stages spread over many calls: strengths are gathered, the
 * map is updated, bots are adopted or retired, areas surveyed, a strategy drawn and units handed
 * out. update() resumes at the saved stage and stops once the time budget is used up, so the
 * strengths, area cursor and strategy values carry over between calls. New bots and teleport
 * requests only enter queues, which updateUnits works off inside the cycle. The transition methods
 * near the end keep a unit's area fields in step with the free, allocated and waiting collections
 * and with the per-area sets, so these should change only through them.
 */
#include "ai/strategic/SAI.h"

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/services/FxService.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "ai/strategic/StrategicMapObjects.h"
#include "ai/strategic/Strategy.h"
#include "ai/strategic/StrategyManager.h"
#include "foundation/Log.h"
#include "foundation/Profiler.h"
#include "foundation/Random.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <new>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// Positions in the Conditionals tables that computeConditionals fills. Entries 26 to 41 have no
// constant here; the kinds table in that method addresses them.
constexpr size_t NumberOfFriendlyAreas = 23;
constexpr size_t NumberOfNeutralAreas = 24;
constexpr size_t NumberOfHostileAreas = 25;
constexpr size_t TicketValue = 17;
constexpr size_t ControlPointValue = 18;
constexpr size_t TimeValue = 19;
constexpr size_t FrontNeutral = 42;
constexpr size_t FrontValue = 43;
constexpr size_t SafeValue = 44;
constexpr size_t EnemyObjectValue = 45;
constexpr size_t UnReachableValue = 46;
constexpr size_t StartTimeValue = 20;
constexpr size_t AttacksValue = 21;
constexpr size_t DefencesValue = 22;

// One clock shared by every SAI that was given none. As a function-local static it is built on
// first use.
SAIClock& mainClock()
{
    static SAIClock c;
    return c;
}

StrategicAreaManager* areaManager()
{
    return StrategicAreaManager::getInstance();
}

// Side 1 gives 2; every other value gives 1, so only sides 1 and 2 are each other's opposite.
i32 otherSide(i32 side)
{
    return side == 1 ? 2 : 1;
}
} // namespace

f32 SAIClock::getTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getTime() : 0.0f;
}

f32 SAIClock::getFrameTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getFrameTime() : 0.0f;
}

// The steady clock stands in when there is no core, so time budgets still work. Its origin is
// arbitrary: only differences between two readings mean anything.
f64 SAIClock::getRealTime()
{
    if (IAIMainCore* core = aiMainCore()) return core->getRealTime();
    return std::chrono::duration<f64>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// For side 1 the own mask is 2 and the enemy mask 4; for side 2 it is the reverse. The & 31 keeps
// the shift within the width of the mask.
SAI::SAI(i32 s, f32 originX, f32 originZ, f32 sizeX, f32 sizeZ)
    : side(s), ownSideMask(1u << (s & 31)), enemySideMask(s == 1 ? 1u << 2 : 1u << 1), clock(&mainClock()),
      world(&aiWorldMapObjects())
{
    // A failed allocation leaves map null and the object usable, which is why later code tests map
    // before using it.
    map.reset(new (std::nothrow) SAIMap(side, 1, 1, originX, originZ, sizeX, sizeZ, nullptr));
    if (!map) KV_LOG_ERROR << "AI::Allocation failed";

    static const char* const names[4] = {"Idle", "MoveTo", "Avoid", "Fire"};
    BehaviourRegistry* registry = BehaviourRegistry::getInstance();
    // Without a registry the index is -1, which equals no b in the weight loop below, so every
    // weight stays 1.
    for (size_t i = 0; i < 4; ++i)
        behaviourIndex[i] = registry ? registry->getBehaviourId(names[i]) : -1;

    IAISettings* settings = getAISettings();
    const i32 behaviours = settings ? std::max(settings->getNBehaviours(), 0) : 0;
    // Array 0 favours Idle, 1 MoveTo, 2 and 3 Fire; the modifiers pair them with a behaviour.
    const i32 favoured[4] = {behaviourIndex[0], behaviourIndex[1], behaviourIndex[3], behaviourIndex[3]};
    // Differs from favoured only in its last entry: modifier 3 carries the weights that favour
    // Fire but names MoveTo.
    const i32 modified[4] = {behaviourIndex[0], behaviourIndex[1], behaviourIndex[3], behaviourIndex[1]};
    for (size_t i = 0; i < 4; ++i)
    {
        // The extra element keeps the array non-empty when there are no behaviours; the loop below
        // leaves it unset.
        behaviourWeights[i].reset(new (std::nothrow) f32[size_t(behaviours) + 1]);
        if (!behaviourWeights[i])
        {
            KV_LOG_ERROR << "AI::Allocation failed";
            continue;
        }
        for (i32 b = 0; b < behaviours; ++b)
            behaviourWeights[i][size_t(b)] = b == favoured[i] ? 1.3f : 1.0f;
        // The modifier gets a bare pointer into behaviourWeights[i], so that array must not be
        // replaced or freed while the modifier is in use.
        behaviourModifiers[i].reset(new (std::nothrow) SAIBehaviourModifier{behaviourWeights[i].get(), u8(modified[i])});
        if (!behaviourModifiers[i]) KV_LOG_ERROR << "AI::Allocation failed";
    }

    i32 slots = settings ? settings->getMaxNBots() : 0;
    // Bot indexes serve directly as positions in units. The table keeps this size, and updateUnits
    // turns away bots whose index lies beyond it.
    slots = std::clamp(slots, 0, MaxUnitSlots);
    units.resize(size_t(slots));
}

SAI::~SAI() = default;

// The second and third arguments are ignored: the constructor passes 1 and 1 to the map, and cell
// counts come later through setMapXDimension and setMapYDimension. The result is null when memory
// runs out.
std::unique_ptr<SAI> createSAI(i32 side, i32, i32, f32 originX, f32 originZ, f32 sizeX, f32 sizeZ)
{
    return std::unique_ptr<SAI>(new (std::nothrow) SAI(side, originX, originZ, sizeX, sizeZ));
}

void SAI::setClock(SAIClock* c)
{
    // Null goes back to the shared clock, so clock is never null. The caller keeps ownership and
    // must keep c alive while it is set here.
    clock = c ? c : &mainClock();
}

void SAI::setWorld(StrategicMapWorld* w)
{
    world = w ? w : &aiWorldMapObjects();
    // The map receives w as given, null included, just as the constructor hands it a null world;
    // only the member above is replaced by the default.
    if (map) map->setWorld(w);
}

// ---- strategies

void SAI::addStrategy(Strategy* strategy)
{
    // The hold count starts at 1. Each addition makes entry 0 current directly, not through
    // activate(), so no units are released. The push may also move the entries, so no reference
    // into strategies may be kept across it.
    strategies.push_back({0.0f, 0.0f, 0.0f, 1, strategy});
    currentStrategy = 0;
}

std::pair<f32, f32> SAI::getStrategyValues(i32 index)
{
    if (index < 0 || index >= i32(strategies.size())) return {0.0f, 0.0f};
    const SAIStrategyEntry& e = strategies[size_t(index)];
    // First the value used at the last draw, then the one from the latest evaluation.
    return {e.previousValue, e.value};
}

std::string SAI::listStrategies()
{
    std::string text;
    // The printed number is the index that getStrategyValues takes; entries without a strategy are
    // left out, so the numbers can have gaps.
    for (size_t i = 0; i < strategies.size(); ++i)
        if (strategies[i].strategy) text += std::to_string(i) + " " + strategies[i].strategy->getName() + "\n";
    return text;
}

Strategy* SAI::getCurrentStrategy()
{
    // A negative currentStrategy stands for no strategy.
    return currentStrategy >= 0 ? strategies[size_t(currentStrategy)].strategy : nullptr;
}

Strategy* SAI::getCurrentStrategyEntry(f32* previous, f32* value, f32* activationTime)
{
    // Stands in when no strategy is current, so the caller's values become 0 and the answer null.
    // Each of the three pointers may be null.
    const SAIStrategyEntry none{0.0f, 0.0f, 0.0f, 0, nullptr};
    const SAIStrategyEntry& e = currentStrategy >= 0 ? strategies[size_t(currentStrategy)] : none;
    if (previous) *previous = e.previousValue;
    if (value) *value = e.value;
    if (activationTime) *activationTime = e.activationTime;
    return e.strategy;
}

void SAI::activate(SAIStrategyEntry& entry)
{
    // The index comes from the entry's address, so entry must be an element of strategies itself
    // and not a copy.
    const i32 index = i32(&entry - strategies.data());
    // Drawing the current strategy again changes nothing: units keep their orders, and
    // activationTime and holdCount run on, which is what lets the hold in chooseStrategy grow.
    if (index == currentStrategy) return;
    currentStrategy = index;
    if (map && entry.strategy) map->setTemperatureTreeModifiers(entry.strategy->getTemperatureTreeModifiers());
    if (StrategicAreaManager* areas = areaManager())
        for (const auto& area : areas->getAreas())
        {
            // Units under orders are released first, then those merely offered, so the new
            // strategy starts with them all in freeUnits. They stay registered as present in their
            // areas.
            releaseAssignedUnits(area->getIndex(), side);
            for (bool attackers : {true, false})
            {
                auto& set = attackers ? area->getAvailableAttackers(side) : area->getAvailableDefenders(side);
                // releaseAvailable takes the id by value and erases it from this very set, which
                // ends the loop. Iterating with a range-for would leave its iterator on an erased
                // element.
                while (!set.empty())
                    releaseAvailable(*set.begin(), *area, attackers);
            }
        }
    entry.activationTime = clock->getTime();
    entry.holdCount = 1;
}

void SAI::chooseStrategy()
{
    // Without entries there is nothing to evaluate or keep.
    if (strategies.empty()) return;
    // A forced strategy skips evaluation, hold and draw. If it is not among the entries, the
    // current strategy simply stays.
    StrategyManager* manager = StrategyManager::getInstance();
    if (Strategy* forced = manager ? manager->getForcedStrategy(side) : nullptr)
    {
        for (SAIStrategyEntry& e : strategies)
            if (e.strategy == forced) activate(e);
        return;
    }
    // Without a map both tables stay all zero and the strategies are evaluated on that.
    ConditionalTable ownTable{}, opposingTable{};
    if (map)
    {
        ownTable = map->getOwnConditionals(map->getFront());
        opposingTable = map->getOpposingConditionals(map->getFront());
    }
    // Indexing is valid because strategies is not empty and addStrategy has set currentStrategy to
    // 0. The reference holds until the end, since nothing below adds entries.
    SAIStrategyEntry& current = strategies[size_t(currentStrategy)];
    bool shifted = false;
    for (SAIStrategyEntry& e : strategies)
    {
        const f32 v = e.strategy ? e.strategy->evaluate(ownTable, opposingTable, current.strategy, side) : 0.0f;
        // Negative values become 0, so they cannot shrink the sum of the draw.
        e.value = v < 0.0f ? 0.0f : v;
        // The ratio is old over new, with the zero cases set by hand: 0 to 0 gives 1 (no shift),
        // while 0 to 5 and 5 to 0 both give 0 (a shift).
        f32 ratio;
        if (e.value == 0.0f)
            ratio = e.previousValue == 0.0f ? 1.0f : 0.0f;
        else
            ratio = e.previousValue / e.value;
        // From 10 to 12 the ratio is 0.833 and nothing has shifted; from 10 to 12.5 it is 0.8 and
        // a shift is noted. previousValue changes only at a draw, so slow drift adds up until it
        // counts.
        if (f64(ratio) <= 0.83 || f64(ratio) >= 1.2) shifted = true;
    }
    if (!shifted)
    {
        const f32 limit = current.strategy ? current.strategy->getTimeLimit() : 0.0f;
        // The hold grows with each redraw but stays under twice the limit. With a limit of 60 it
        // is 60, 90 and 105 for counts 1, 2 and 3, measured from activationTime. Once 120 have
        // passed, every evaluation leads to a draw.
        const f64 hold = f64(limit) * (2.0 - 2.0 * std::pow(0.5, f64(f32(current.holdCount))));
        if (f64(clock->getTime() - current.activationTime) < hold) return;
        // Counted before the draw: if the same strategy comes up, the longer hold applies, while a
        // different one has its count set back to 1 by activate().
        ++current.holdCount;
    }
    f32 sum = 0.0f;
    for (SAIStrategyEntry& e : strategies)
    {
        // From here on these values are the reference for the next shift test, so this must come
        // after the ratios above.
        e.previousValue = e.value;
        if (e.value > 0.0f) sum += e.value;
    }
    // Taken before the all-zero test, so the shared generator advances by one draw even when sum
    // is 0.
    const u32 r = u32(globalRandomGenerator.next());
    // Setting bit 7 before the shift makes k at least 2, so x is above 0 whenever sum is. For r
    // below 2^31, k reaches at most 2^24 and x at most sum.
    const f64 k = f64(((r | 0x80u) >> 7) + 1u);
    f64 x = k * f64(sum) * std::ldexp(1.0, -24);
    // Kept when rounding leaves x slightly above 0 after the last subtraction.
    SAIStrategyEntry* chosen = &strategies.back();
    for (SAIStrategyEntry& e : strategies)
    {
        if (e.value <= 0.0f) continue;
        // Walks along the values laid end to end. With values 1 and 3 and x = 2, the first step
        // leaves 1 and the second -2, so the second entry is chosen; its chance is three in four.
        x -= f64(e.value);
        if (x <= 0.0)
        {
            chosen = &e;
            break;
        }
    }
    // All values 0: x is 0 and the first entry is taken.
    if (sum <= 0.0f) chosen = &strategies.front();
    activate(*chosen);
}

bool SAI::updateStrategicObjects()
{
    // Handles one area per call and answers true when the pass is complete: with 3 areas, two
    // calls give false and the third true. Without a manager it answers true at once, so the cycle
    // is not held up.
    StrategicAreaManager* manager = areaManager();
    if (!manager) return true;
    const auto& areas = manager->getAreas();
    // The cursor test also covers an area list that has become shorter since the last call.
    if (restartAreaPass || areaCursor >= areas.size())
    {
        areasChanged = false;
        restartAreaPass = false;
        areaCursor = 0;
        ownedAreaStrength.clear();
        otherAreaStrength.clear();
    }
    if (areaCursor < areas.size())
    {
        StrategicArea& area = *areas[areaCursor];
        bool changed = false;
        area.updateCensus(side, *this, &changed);
        areasChanged |= changed;
        // An area that changed hands loses the units sent to it.
        if (changed) releaseAssignedUnits(area.getIndex(), side);
        // The enemy strength found in an area is added to one of two totals, depending on whether
        // this side owns the area after the census just taken.
        if (const StrengthRecord* enemy = area.getEnemyStrengths(side))
            (area.getStatus(side) == StatusOwned ? ownedAreaStrength : otherAreaStrength).add(*enemy);
        ++areaCursor;
        if (areaCursor < areas.size()) return false;
    }
    // Waits for the end of the pass, so routes are dropped once, after every area has its new
    // status, and not for each change.
    if (areasChanged)
        for (const auto& area : areas)
            area->invalidateRoutes(side);
    restartAreaPass = true;
    return true;
}

void SAI::modifyStrategicObjectsTemperatures()
{
    Strategy* strategy = getCurrentStrategy();
    StrategicAreaManager* manager = areaManager();
    // A side without strategies leaves the temperatures of the census.
    if (!strategy || !manager) return;
    for (const auto& area : manager->getAreas())
        area->applyStrategyWeights(strategy, side);
}

void SAI::computeConditionals(Conditionals& own, Conditionals& opposing)
{
    const i32 other = otherSide(side);
    IAiWorld* w = aiWorld();
    // Without a world the tickets and control points count as 0.
    own[TicketValue] = w ? f32(w->getTeamTickets(side)) : 0.0f;
    opposing[TicketValue] = w ? f32(w->getTeamTickets(other)) : 0.0f;
    own[ControlPointValue] = w ? f32(w->countControlPointsOfTeam(side)) : 0.0f;
    opposing[ControlPointValue] = w ? f32(w->countControlPointsOfTeam(other)) : 0.0f;
    const f32 now = clock->getTime();
    own[TimeValue] = opposing[TimeValue] = now;
    // Time since the current strategy was activated. Nothing comparable is known of the opponent,
    // so its entry is 0.
    own[StartTimeValue] = currentStrategy >= 0 ? now - strategies[size_t(currentStrategy)].activationTime : 0.0f;
    opposing[StartTimeValue] = 0.0f;
    // Only these entries are cleared. Entries 26 to 41 are added to further down, so they build on
    // what the caller passes in.
    for (size_t i : {NumberOfFriendlyAreas, NumberOfNeutralAreas, NumberOfHostileAreas, FrontNeutral, FrontValue,
                     SafeValue, EnemyObjectValue, UnReachableValue})
        own[i] = opposing[i] = 0.0f;

    // Kind flag, its entry and its front entry (0: none).
    static constexpr std::array<std::array<i32, 3>, 11> kinds{{{1, 26, 37},
                                                               {3, 27, 38},
                                                               {4, 28, 39},
                                                               {2, 29, 40},
                                                               {5, 30, 41},
                                                               {15, 31, 0},
                                                               {12, 32, 0},
                                                               {17, 33, 0},
                                                               {18, 34, 0},
                                                               {19, 35, 0},
                                                               {20, 36, 0}}};
    std::set<i32> attacked, defended;
    if (StrategicAreaManager* areas = areaManager())
        for (const auto& area : areas->getAreas())
        {
            // Areas of a type other than 0 count nowhere in these tables.
            if (area->getType() != 0) continue;
            Conditionals* kindTable = nullptr;
            bool front = false;
            switch (area->getStatus(side))
            {
            case StatusOwned:
                own[NumberOfFriendlyAreas] += 1.0f;
                opposing[NumberOfHostileAreas] += 1.0f;
                // Both tables are filled in mirror image. An owned area with a hostile neighbour
                // raises own FrontValue and opposing EnemyObjectValue; one without raises own
                // SafeValue and opposing UnReachableValue. The hostile case below swaps the roles.
                front = area->hasNeighbourWithStatus(StatusHostile, side);
                (front ? own[FrontValue] : own[SafeValue]) += 1.0f;
                (front ? opposing[EnemyObjectValue] : opposing[UnReachableValue]) += 1.0f;
                kindTable = &own;
                break;
            case StatusHostile:
                own[NumberOfHostileAreas] += 1.0f;
                opposing[NumberOfFriendlyAreas] += 1.0f;
                front = area->hasNeighbourWithStatus(StatusOwned, side);
                (front ? opposing[FrontValue] : opposing[SafeValue]) += 1.0f;
                (front ? own[EnemyObjectValue] : own[UnReachableValue]) += 1.0f;
                kindTable = &opposing;
                break;
            case StatusNeutral:
                own[NumberOfNeutralAreas] += 1.0f;
                opposing[NumberOfNeutralAreas] += 1.0f;
                // A neutral area linked to both sides counts as front for both. kindTable stays
                // null here, so its object kinds are not counted.
                if (area->hasBackLinkWithStatus(StatusOwned, side)) own[FrontNeutral] += 1.0f;
                if (area->hasBackLinkWithStatus(StatusHostile, side)) opposing[FrontNeutral] += 1.0f;
                break;
            default:
                break;
            }
            // Stands before the kindTable test so that neutral areas with units assigned count as
            // well. Each such area is either attacked or defended, not both.
            if (area->getNumberOfAssignedUnits(side) > 0)
                (area->isAttacking(side) ? attacked : defended).insert(area->getIndex());
            if (!kindTable) continue;
            for (const auto& kind : kinds)
            {
                if (!area->hasObjectTypeFlag(kind[0])) continue;
                (*kindTable)[size_t(kind[1])] += 1.0f;
                // A kind present in a front area counts twice, in its general entry and in its
                // front entry; kinds whose third number is 0 have no front entry.
                if (front && kind[2] != 0) (*kindTable)[size_t(kind[2])] += 1.0f;
            }
        }
    // This side's counts of attacked and defended areas go into its own table; the lists
    // that no operation fills add nothing.
    own[AttacksValue] = f32(attacked.size() + attackList.size());
    own[DefencesValue] = f32(defended.size() + defenceList.size());
}

// ---- the cycle

bool SAI::timeLeft(f64 start, f32 budget)
{
    // Only 95 percent of the budget may be used, leaving a margin for work that overruns: with a
    // budget of 0.010, no new stage starts after 0.0095.
    return clock->getRealTime() - start <= f64(budget * 0.95f);
}

void SAI::update(f32 budget)
{
    // Read before the ageing loop, so that work counts against the budget too. Units age on every
    // call, whichever stage is due.
    const f64 start = clock->getRealTime();
    profileMark("SAIUpdate_4");
    const f32 frame = clock->getFrameTime();
    for (auto& unit : units)
        if (unit) unit->age += frame;
    profileMark("SAIUpdate_5");
    profileMark("SAIUpdate_5_1");
    profileMark("SAIUpdate_5_2");
    runStages(start, budget);
    profileMark("SAIUpdate_6");
}

bool SAI::runStages(f64 start, f32 budget)
{
    // The usual order is 2, 1, 3, 5, 6, 7, 8, 10, then either 11 and 12 or 14. A stage's work runs
    // before the time is checked, so even a budget of 0 moves the cycle on by a step per call.
    bool first = true;
    // Before every stage but the first the time left is checked.
    auto next = [&](i32 s) {
        // Stored before the time check: when time is up, the next call starts with stage s and
        // does not repeat the one just finished.
        stage = s;
        if (first)
        {
            first = false;
            return true;
        }
        return timeLeft(start, budget);
    };
    if (stage < 0 || stage > 18) return false;
    for (;;)
    {
        switch (stage)
        {
        case 18:
        case 0:
            stage = 2;
            // 18 and 0 count as one stage without work.
            if (!next(2)) return false;
            break;
        case 2:
            gatherWorldStrengths();
            first = false;
            if (!next(1)) return false;
            break;
        case 1:
            profileMark("SAIMap::update Begin");
            // An unfinished map leaves stage at 1, and the next call goes on with it. A missing or
            // incomplete map counts as done so that the other stages still run. The flag is also
            // the signal that updateMapViews waits for.
            mapUpdateDone = map && map->isComplete() ? map->update(*this, budget * 0.95f) : true;
            profileMark("SAIMap::update End");
            first = false;
            if (!mapUpdateDone) return false;
            if (!next(3)) return false;
            break;
        case 3:
            // Paces the whole cycle: stage stays at 3 until more than the set period, or 35
            // without settings, has passed since the last unit update. Calls in between end here,
            // so the map is not updated again either.
            if (!(clock->getTime() - lastStrengthUpdate > (getAISettings() ? getAISettings()->getSAIUpdateFrequency() : 35.0f)))
                return false;
            lastStrengthUpdate = clock->getTime();
            updateUnits();
            first = false;
            if (!next(5)) return false;
            break;
        case 5:
        {
            profileMark("SAI::updateStrategicObjects Begin");
            const f64 deadline = start + f64(budget * 0.95f);
            // At least one area per call, so a pass always moves on.
            bool done = updateStrategicObjects();
            while (!done && clock->getRealTime() <= deadline)
                done = updateStrategicObjects();
            profileMark("SAI::updateStrategicObjects End");
            first = false;
            // stage stays at 5 and areaCursor keeps its place, so the next call continues with the
            // following area.
            if (!done) return false;
            if (!next(6)) return false;
            break;
        }
        case 6:
            profileMark("SAI::chooseStrategy Begin");
            chooseStrategy();
            profileMark("SAI::chooseStrategy End");
            first = false;
            if (!next(7)) return false;
            break;
        case 7:
            profileMark("SAI::modifyStrategicObjectsTemperatures Begin");
            modifyStrategicObjectsTemperatures();
            profileMark("SAI::modifyStrategicObjectsTemperatures End");
            first = false;
            if (!next(8)) return false;
            break;
        case 8:
        case 9:
            profileMark("SAI::updateDistr Begin");
            updateDistr();
            profileMark("SAI::updateDistr End");
            first = false;
            if (!next(10)) return false;
            break;
        case 10:
        {
            profileMark("SAI::distributeResources Begin");
            distributeResources();
            profileMark("SAI::distributeResources End");
            // A side that owns no area goes to stage 14 in place of 11 and 12. Without a map the
            // count is 0 as well.
            const f32 friendly = map ? map->getOwnConditionals(map->getFront())[NumberOfFriendlyAreas] : 0.0f;
            first = false;
            if (!next(friendly == 0.0f ? 14 : 11)) return false;
            break;
        }
        case 11:
            profileMark("SAI::distributeDefence Begin");
            for (const auto& list : distributionLists())
                distributeDefence(list);
            profileMark("SAI::distributeDefence End");
            first = false;
            if (!next(12)) return false;
            break;
        case 12:
        case 13:
            profileMark("SAI::distributeArtillery Begin");
            profileMark("SAI::distributeArtillery End");
            // Closes the cycle; the next call begins again at FirstStage.
            stage = FirstStage;
            return false;
        case 14:
            profileMark("SAI::distributeWNA Begin");
            for (const auto& list : distributionLists())
                distributeWNA(list);
            profileMark("SAI::distributeWNA End");
            stage = FirstStage;
            return false;
        default:
            // 4, 15, 16 and 17 run nothing.
            return false;
        }
    }
}

bool SAI::reset()
{
    // Units, the current strategy and its hold stay. With the previous value at 0, the next
    // positive value counts as a shift, so a running hold does not delay the next draw.
    for (SAIStrategyEntry& e : strategies)
        e.previousValue = e.value = 0.0f;
    for (f32* a : {enemyStrengths, enemyCounts, ownStrengths, ownCounts})
        std::fill(a, a + 6, 0.0f);
    mapUpdateDone = false;
    // Lets stage 3 pass at once: at time 0 the difference is 1000, well above the default period
    // of 35.
    lastStrengthUpdate = -1000.0f;
    stage = FirstStage;
    attackStrength = defenceStrength = 0;
    releaseDefenders = releaseAttackers = false;
    redistribute = true;
    return true;
}

void SAI::makeDebugViews()
{
    // Set before any view is made, so views that fail are not tried again on each call. map must
    // not be null here; updateMapViews checks it first.
    debugViewsMade = true;
    // The map's temperature (placed off screen), temperature, status, balance and weight.
    const struct
    {
        i32 kind;
        Vec2 position, size;
    } views[] = {{0, {-1.0f, -1.0f}, {0.0f, 0.0f}},
                 {0, {0.1f, 0.8f}, {0.2f, 0.2f}},
                 {6, {0.31f, 0.8f}, {0.2f, 0.2f}},
                 {5, {0.52f, 0.8f}, {0.2f, 0.2f}},
                 {7, {0.8f, 0.5f}, {0.2f, 0.2f}}};
    for (const auto& v : views)
        if (std::unique_ptr<SAIMapDebugView> view = map->createDebugView(v.kind))
        {
            view->place(v.position, v.size);
            debugViews.push_back(std::move(view));
        }
}

void SAI::updateMapViews()
{
    if (!map) return;
    // Made once, and only with a renderer to make them with.
    // New views and each completed pass recolour the views.
    bool refresh = mapUpdateDone;
    if (mapViewsShown && !debugViewsMade && rend::getRenderer())
    {
        makeDebugViews();
        refresh = true;
    }
    // Runs with the views hidden as well: bestCells is renewed after a finished map pass, and
    // clearing the flag keeps that to once per pass.
    if (mapUpdateDone)
    {
        mapUpdateDone = false;
        SAIMap::findBestCells(map->getTemperature(map->getFront()), 10, bestCells);
    }
    if (!mapViewsShown) return;
    // A refresh draws the view too.
    for (const std::unique_ptr<SAIMapDebugView>& view : debugViews)
        refresh ? view->refresh() : view->draw();
}

void SAI::setMapXDimension(i32 cells)
{
    if (map) map->setMapXDimension(cells);
}

void SAI::setMapYDimension(i32 cells)
{
    if (map) map->setMapYDimension(cells);
}

// ---- strengths and units

void SAI::gatherWorldStrengths()
{
    // Adds one fresh reading to the stored totals and halves the result, so the figures are a
    // running average, not a plain count.
    std::vector<AiHandle> handles;
    world->collect(side, false, handles);
    StrategicMapObject o;
    for (AiHandle handle : handles)
    {
        if (!world->read(handle, o) || !o.hasUnit) continue;
        const bool own = isOwnSide(o.side);
        // The side is read from the collected object alone; its occupants are booked to the same
        // side even though each is read separately.
        f32* strengths = own ? ownStrengths : enemyStrengths;
        f32* counts = own ? ownCounts : enemyCounts;
        // Visits the object itself first, then its occupants one after another, until NoAiHandle
        // ends the chain.
        for (AiHandle h = handle; h != NoAiHandle; h = h == handle ? world->firstOccupant(handle, side)
                                                                   : world->nextOccupant(h, side))
        {
            StrategicMapObject part;
            if (!world->read(h, part) || !part.hasUnit) continue;
            // Weighed by what the side's knowledge of the object is worth.
            const f32 w = part.valueFactor;
            for (size_t k = 0; k < 6; ++k)
                strengths[k] += part.strengths[k] * w;
            // A type outside the six never indexes the counts.
            if (part.strengthType >= 0 && part.strengthType < 6) counts[part.strengthType] += w;
        }
    }
    // Halving after adding gives old and new equal weight: 8 stored and 4 read become 6, then 5 if
    // 4 is read again. A steady reading is approached step by step, and something no longer seen
    // fades by half each time.
    for (f32* a : {enemyStrengths, enemyCounts, ownStrengths, ownCounts})
        for (size_t k = 0; k < 6; ++k)
            a[k] *= 0.5f;
}

void SAI::updateUnits()
{
    profileMark("SAIUpdate_1");
    // The queues are handled in a fixed order: new bots, teleports, deaths, strength count,
    // respawns, removals. Units that die or teleport are thus on the waiting list before respawns
    // are chosen.
    for (IBot* bot : newUnits)
    {
        const i32 id = i32(bot->getIndex());
        if (id < 0 || id >= i32(units.size()))
        {
            KV_LOG_ERROR << "AI: unit id " << id << " beyond the unit table";
            continue;
        }
        units[size_t(id)].reset(new (std::nothrow) SAIUnit{bot});
        if (!units[size_t(id)])
        {
            KV_LOG_ERROR << "AI::Allocation failed";
            continue;
        }
        if (bot->isBodyAlive())
            reviveUnit(id);
        else
        {
            // A bot adopted dead has no former target, so -1 goes with it to chooseRespawn.
            waitingUnits.push_back({id, -1});
            bot->setWaitingForSpawn(true);
        }
    }
    newUnits.clear();

    profileMark("SAIUpdate_1_teleporting");
    for (auto& entry : teleportCounts)
        entry.second = 0;
    for (i32 id : teleportUnits)
    {
        SAIUnit* unit = unitOf(id);
        // Group 0 means no teleport: the unit stays where it is and its request is dropped with
        // the list. A missing unit also gives 0, so unit is not null further down.
        const i32 group = unit ? chooseSpawnGroup() : 0;
        if (group == 0) continue;
        unit->bot->setWaitingForSpawn(true);
        killUnit(id);
        u32 current = 0, kit = 0;
        // Read back only to keep the kit; the old group is overwritten.
        unit->bot->getSpawnGroupAndKit(&current, &kit);
        unit->bot->setSpawnGroupAndKit(u32(group), kit);
        if (IAiWorld* w = aiWorld()) w->spawnPlayer(unit->bot->getBody());
    }
    teleportUnits.clear();

    profileMark("SAIUpdate_1_dead");
    for (i32 id : deadUnits)
        killUnit(id);
    deadUnits.clear();

    profileMark("SAIUpdate_1_Streangths");
    // Replaces this side's averaged figures from gatherWorldStrengths with an exact sum over its
    // living units, each at full weight. The enemy's figures remain averages.
    std::fill(ownStrengths, ownStrengths + 6, 0.0f);
    std::fill(ownCounts, ownCounts + 6, 0.0f);
    StrategicMapObject o;
    for (auto& unit : units)
    {
        if (!unit || !unit->bot->isBodyAlive()) continue;
        if (!world->read(unit->bot->getVehicleHandle(), o) || !o.hasUnit) continue;
        for (size_t k = 0; k < 6; ++k)
            ownStrengths[k] += o.strengths[k];
        if (o.strengthType >= 0 && o.strengthType < 6) ownCounts[o.strengthType] += 1.0f;
    }

    profileMark("SAIUpdate_2");
    IAISettings* settings = getAISettings();
    const bool respawn = settings && settings->isRespawnAllowed();
    for (auto it = waitingUnits.begin(); it != waitingUnits.end();)
    {
        SAIUnit* unit = unitOf(it->first);
        if (!unit)
        {
            // The unit was removed while it waited; erase gives the next position, so the loop
            // must not advance again.
            it = waitingUnits.erase(it);
            continue;
        }
        if (respawn) chooseRespawn(*unit->bot, it->second);
        ++it;
    }

    profileMark("SAIUpdate_3");
    for (IBot* bot : removedUnits)
    {
        const i32 id = i32(bot->getIndex());
        if (SAIUnit* unit = unitOf(id))
        {
            // The area sets hold ids only, so the id has to leave them before the unit goes;
            // afterwards its areas could no longer be looked up.
            leaveAreas(*unit, id);
            units[size_t(id)].reset();
        }
    }
    removedUnits.clear();
}

SAIUnit* SAI::unitOf(i32 unitId)
{
    // Null for an id out of range and for an empty slot alike. Ids can outlast their unit in the
    // area sets, so callers test the answer.
    return unitId >= 0 && unitId < i32(units.size()) ? units[size_t(unitId)].get() : nullptr;
}

const SAIUnit* SAI::getUnit(i32 unitId) const
{
    return unitId >= 0 && unitId < i32(units.size()) ? units[size_t(unitId)].get() : nullptr;
}

StrategicArea* SAI::areaOf(i32 index) const
{
    StrategicAreaManager* areas = areaManager();
    // Units use -1 for no area, so a null answer also tells callers that a unit has no target or
    // stands in no area.
    return areas && index >= 0 ? areas->getArea(index) : nullptr;
}

StrategicArea* SAI::findArea(const SAIUnit& unit)
{
    StrategicAreaManager* areas = areaManager();
    StrategicMapObject o;
    if (!areas || !world->read(unit.bot->getVehicleHandle(), o) || !o.hasUnit) return nullptr;
    return areas->findAreaForUnit(o.position, -1, -1, side);
}

void SAI::addUnit(IBot* bot)
{
    // The bot is only queued: getUnit does not know it until updateUnits next runs.
    if (bot) newUnits.push_back(bot);
}

void SAI::killUnit(i32 unitId)
{
    SAIUnit* unit = unitOf(unitId);
    if (!unit) return;
    // Read before leaveAreas, which sets targetArea to -1; the target is kept with the waiting
    // entry for chooseRespawn.
    const i32 target = unit->targetArea;
    leaveAreas(*unit, unitId);
    waitingUnits.push_back({unitId, target});
    unit->targetArea = unit->orderArea = unit->area = -1;
    unit->age = 0.0f;
}

void SAI::reviveUnit(i32 unitId)
{
    SAIUnit* unit = unitOf(unitId);
    StrategicMapObject o;
    if (!unit || !unit->bot->isBodyAlive() || !world->read(unit->bot->getVehicleHandle(), o) || !o.hasUnit)
        return;
    // With no area at its position the unit still leaves the waiting list, but is neither free nor
    // in an area; relocateUnit enters it once an area is found.
    if (StrategicArea* area = findArea(*unit)) enterArea(*unit, unitId, *area);
    waitingUnits.remove_if([unitId](const auto& e) { return e.first == unitId; });
}

void SAI::removeUnit(IBot* bot)
{
    if (!bot) return;
    // A bot still queued for adoption is never adopted.
    newUnits.erase(std::remove(newUnits.begin(), newUnits.end(), bot), newUnits.end());
    const i32 id = i32(bot->getIndex());
    SAIUnit* unit = unitOf(id);
    if (!unit) return;
    // A waiting unit has already left its areas, or never entered one, so removing its list entry
    // is enough.
    auto waiting = std::find_if(waitingUnits.begin(), waitingUnits.end(), [id](const auto& e) { return e.first == id; });
    if (waiting != waitingUnits.end())
        waitingUnits.erase(waiting);
    else
        leaveAreas(*unit, id);
    units[size_t(id)].reset();
}

void SAI::relocateUnit(i32 unitId)
{
    SAIUnit* unit = unitOf(unitId);
    if (!unit) return;
    // A unit waiting in freeUnits is only re-placed.
    if (!freeUnits.count(unitId))
    {
        // A unit under orders was taken from the available set by assign, so only the order is
        // undone. One that was merely offered has to be taken out of its area's available set,
        // hence the true in the other branch.
        if (StrategicArea* target = areaOf(unit->targetArea))
        {
            unassign(*unit, unitId, *target, false);
            release(*unit, unitId, false);
        }
        else if (areaOf(unit->area))
            release(*unit, unitId, true);
    }
    StrategicArea* found = findArea(*unit);
    // The release above stands even when the unit has not changed area; only the move is skipped.
    if (!found || found->getIndex() == unit->area) return;
    if (StrategicArea* current = areaOf(unit->area))
        moveArea(*unit, unitId, *current, *found);
    else
        enterArea(*unit, unitId, *found);
}

i32 SAI::releaseAssignedUnits(i32 areaIndex, i32)
{
    // The second argument is ignored: the units released are always this side's own.
    StrategicArea* area = areaOf(areaIndex);
    if (!area) return 0;
    i32 released = 0;
    auto& assigned = area->getAssignedUnits(side);
    for (auto it = assigned.begin(); it != assigned.end();)
    {
        const i32 id = *it;
        ++it; // unassign erases the id
        if (SAIUnit* unit = unitOf(id))
        {
            unassign(*unit, id, *area, false);
            release(*unit, id, false);
        }
        else
            assigned.erase(id);
        ++released;
    }
    return released;
}

bool SAI::releaseAssignedUnit(i32 areaIndex, std::set<i32>::iterator& position, i32)
{
    StrategicArea* area = areaOf(areaIndex);
    if (!area || position == area->getAssignedUnits(side).end()) return true;
    const i32 id = *position;
    // Moved on before the erase below, which invalidates only the iterator of the erased id. The
    // caller can therefore go on walking the same set.
    ++position;
    if (SAIUnit* unit = unitOf(id))
    {
        unassign(*unit, id, *area, false);
        release(*unit, id, false);
    }
    else
        area->getAssignedUnits(side).erase(id);
    return true;
}

i32 SAI::assignUnit(std::set<i32>::iterator& position, i32 areaIndex, i32 unitId, bool asAttacker)
{
    SAIUnit* unit = unitOf(unitId);
    StrategicArea* target = areaOf(areaIndex);
    if (!unit) return -1;
    const i32 from = unit->area;
    // The answer is the area where the unit stands, whether or not an order was given; -1 means an
    // unknown unit or one that is in no area.
    if (!target) return from;
    // The position stands on the unit in the current area's available set: move it on first.
    if (StrategicArea* current = areaOf(from))
    {
        auto& set = asAttacker ? current->getAvailableAttackers(side) : current->getAvailableDefenders(side);
        if (position != set.end() && *position == unitId) ++position;
    }
    assign(*unit, unitId, *target, asAttacker);
    return from;
}

i32 SAI::addTeleportUnit(i32 unitId)
{
    teleportUnits.push_back(unitId);
    return i32(teleportUnits.size());
}

i32 SAI::getTeleportRequests(i32 spawnGroup)
{
    auto it = teleportCounts.find(spawnGroup);
    return it == teleportCounts.end() ? 0 : it->second;
}

i32 SAI::getUnitArea(i32 unitId)
{
    const SAIUnit* u = getUnit(unitId);
    // -22 marks an unknown id, as -44 does in getUnitTargetArea, while a known unit without an
    // area gives -1. getUnitOrderArea answers -1 in both cases.
    return u ? u->area : -22;
}

i32 SAI::getUnitTargetArea(i32 unitId)
{
    const SAIUnit* u = getUnit(unitId);
    return u ? u->targetArea : -44;
}

i32 SAI::getUnitOrderArea(i32 unitId)
{
    const SAIUnit* u = getUnit(unitId);
    return u ? u->orderArea : -1;
}

// ---- transitions

void SAI::enterArea(SAIUnit& unit, i32 id, StrategicArea& area)
{
    // A unit that enters is present and free. offer then makes it allocated and available in this
    // area, and assign gives it a target; release leads back to free.
    unit.area = area.getIndex();
    area.addPresentUnit(id, side);
    freeUnits.insert(id);
}

void SAI::moveArea(SAIUnit& unit, i32 id, StrategicArea& from, StrategicArea& to)
{
    to.addPresentUnit(id, side);
    // The remove calls tell whether the id was in the set, so an offered unit keeps its role in
    // the new area. A free unit is in neither set and only its presence moves.
    if (from.removeAvailableAttacker(id, side))
        to.addAvailableAttacker(id, side);
    else if (from.removeAvailableDefender(id, side))
        to.addAvailableDefender(id, side);
    from.removePresentUnitId(id, side);
    unit.area = to.getIndex();
}

void SAI::leaveAreas(SAIUnit& unit, i32 id)
{
    if (StrategicArea* target = areaOf(unit.targetArea))
        unassign(unit, id, *target, false);
    else if (areaOf(unit.area) && allocatedUnits.count(id))
        release(unit, id, true);
    if (StrategicArea* current = areaOf(unit.area)) current->removePresentUnitId(id, side);
    // Must come last, because release above puts the id into freeUnits. unit.area is left as it
    // was, so the caller resets it or deletes the unit.
    freeUnits.erase(id);
}

void SAI::unassign(SAIUnit& unit, i32 id, StrategicArea& area, bool keep)
{
    area.getAssignedUnits(side).erase(id);
    if (keep)
    {
        // With keep the unit stays allocated and goes back to the pool of the area where it
        // stands, in the role that area has now. Without it the id is in neither collection until
        // the caller calls release or drops the unit.
        if (StrategicArea* current = areaOf(unit.area))
        {
            if (current->isAttacking(side))
                current->addAvailableAttacker(id, side);
            else
                current->addAvailableDefender(id, side);
        }
    }
    else
        allocatedUnits.erase(id);
    // orderArea is not cleared, so it still names the last target after the order has ended.
    unit.targetArea = -1;
    unit.areaTime = 0.0f;
}

void SAI::assign(SAIUnit& unit, i32 id, StrategicArea& area, bool asAttacker)
{
    unit.targetArea = unit.orderArea = area.getIndex();
    unit.areaTime = clock->getTime();
    if (StrategicArea* current = areaOf(unit.area))
    {
        // asAttacker must match the role under which the unit was offered, otherwise its id stays
        // in the other available set.
        if (asAttacker)
            current->removeAvailableAttacker(id, side);
        else
            current->removeAvailableDefender(id, side);
    }
    // allocatedUnits is not touched: the id should be there already from offer.
    area.getAssignedUnits(side).insert(id);
}

void SAI::offer(SAIUnit& unit, i32 id, bool asAttacker)
{
    freeUnits.erase(id);
    allocatedUnits.insert(id);
    // A unit that stands in no area becomes allocated without being available anywhere.
    if (StrategicArea* current = areaOf(unit.area))
    {
        if (asAttacker)
            current->addAvailableAttacker(id, side);
        else
            current->addAvailableDefender(id, side);
    }
}

void SAI::release(SAIUnit& unit, i32 id, bool fromAvailable)
{
    if (fromAvailable)
    {
        // The role is not known here, so the attackers are tried first and the defenders only if
        // the id was not among them.
        if (StrategicArea* current = areaOf(unit.area))
            if (!current->removeAvailableAttacker(id, side)) current->removeAvailableDefender(id, side);
        allocatedUnits.erase(id);
    }
    // With fromAvailable false the id must already be out of allocatedUnits, as unassign without
    // keep leaves it; otherwise it would be in both sets.
    freeUnits.insert(id);
}

void SAI::releaseAvailable(i32 id, StrategicArea& area, bool asAttacker)
{
    // Works on the area passed in and never looks up the unit, so it also clears ids whose unit no
    // longer exists.
    if (asAttacker)
        area.removeAvailableAttacker(id, side);
    else
        area.removeAvailableDefender(id, side);
    allocatedUnits.erase(id);
    freeUnits.insert(id);
}
void SAI::drawStatistics(kv::IFont* font)
{
    if (!font) return;
    std::ostringstream line;
    // The taken figure covers offered and assigned units together, as both are in allocatedUnits.
    line << "SAI " << side << ": stage " << stage << ", units " << freeUnits.size() << " free "
         << allocatedUnits.size() << " taken " << waitingUnits.size() << " waiting";
    font->drawText(0, 20, line.str());
    const auto row = [&](const char* name, const f32* values, i32 y)
    {
        std::ostringstream text;
        text << name;
        for (i32 i = 0; i < 6; ++i) text << ' ' << values[i];
        font->drawText(0, y, text.str());
    };
    row("Own strength:", ownStrengths, 30);
    row("Own count:", ownCounts, 40);
    row("Enemy strength:", enemyStrengths, 50);
    row("Enemy count:", enemyCounts, 60);
}
} // namespace vesk::tyr3::ai
