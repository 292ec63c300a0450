#include "ai/AIMain.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/AIEventSink.h"
#include "ai/AIRadio.h"
#include "ai/AiDebugDraw.h"
#include "ai/AiHelpers.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiObjectParts.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/BotManager.h"
#include "ai/LODManager.h"
#include "ai/MoralAdmin.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "world/PlayerControl.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/Game.h"
#include "world/IMaterialManager.h"
#include "world/NullTerrain.h"
#include "platform/win32/ProcessTimes.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
AiCounterSource& counterSource()
{
    static AiCounterSource source;
    return source;
}

u64 readCounter()
{
    const AiCounterSource& s = counterSource();
    return s.read ? s.read() : u64(HiResTimer::readCounter());
}

u64 counterFrequency()
{
    const AiCounterSource& s = counterSource();
    if (s.read) return s.frequency;
    if (HiResTimer::getFrequency() <= 0) HiResTimer::queryFrequency();
    return u64(HiResTimer::getFrequency());
}

// Bits of a world size: the integer part of log2(size) + 0.1; 0 for a size of 0 or less.
u32 sizeBits(f32 size)
{
    if (!(size > 0.0f)) return 0;
    const f64 bits = std::floor(std::log2(f64(size)) + 0.1);
    return bits > 0.0 ? u32(std::min(bits, 31.0)) : 0;
}

// Bits of a terrain size: the nearest integer to log2(size); 0 for a size of 1 or less.
u32 terrainBits(f32 size)
{
    if (!(size > 1.0f)) return 0;
    return u32(std::min(std::lround(std::log2(f64(size))), 31l));
}

SearchMapAxis axisOf(u32 bits)
{
    // An axis of 32 bits has one cell and no mask (the shift is not done in 32 bits).
    if (bits >= 32) return {bits, 1, 0};
    const u32 size = 1u << bits;
    return {bits, size, size - 1};
}
} // namespace

f64 aiThreadCpuSeconds()
{
    // The thread's CPU clock, not its booked times (getThreadTimes), which move a scheduler
    // tick at a time: more than a bot's whole share of a frame.
    std::uint64_t units = 0;
    if (!platform::win32::getCurrentThreadCpuTime(units)) return -1.0;
    return f64(units) * 1e-7;
}

void AiCpuStopwatch::start()
{
    // The bounding clock first: its interval then holds the CPU clock's.
    bounded = platform::win32::readCpuBoundingClock(boundStart);
    boundReached = false;
    realTimed = false;
    cpuStart = aiThreadCpuSeconds();
    IAIMainCore* core = cpuStart < 0.0 ? aiMainCore() : nullptr;
    realStart = core ? core->getRealTime() : 0.0;
}

void AiCpuStopwatch::startOnRealTime()
{
    bounded = platform::win32::readCpuBoundingClock(boundStart);
    boundReached = false;
    realTimed = true;
    cpuStart = -1.0;
    IAIMainCore* core = aiMainCore();
    realStart = core ? core->getRealTime() : 0.0;
}

f64 AiCpuStopwatch::elapsed() const
{
    if (cpuStart >= 0.0)
    {
        const f64 now = aiThreadCpuSeconds();
        return now >= 0.0 ? now - cpuStart : 0.0;
    }
    IAIMainCore* core = aiMainCore();
    return core ? core->getRealTime() - realStart : 0.0;
}

f64 AiCpuStopwatch::boundElapsed() const
{
    std::uint64_t now = 0;
    if (!bounded || (cpuStart < 0.0 && !realTimed) || !platform::win32::readCpuBoundingClock(now) ||
        now < boundStart)
        return -1.0;
    // Both clocks are read in 100 ns units, each reading rounded down: the CPU clock's
    // interval can show one unit more than the bounding clock's.
    return f64(now - boundStart + 1) * 1e-7;
}

bool AiCpuStopwatch::below(f64 seconds) const
{
    const f64 bound = boundElapsed();
    if (bound >= 0.0 && bound < seconds) return true;
    boundReached = true;
    // Timed on real time: the bounding clock is that time.
    if (realTimed && bound >= 0.0) return false;
    return elapsed() < seconds;
}

bool AiCpuStopwatch::beyond(f64 seconds) const
{
    const f64 bound = boundElapsed();
    if (bound >= 0.0 && bound <= seconds) return false;
    boundReached = true;
    if (realTimed && bound >= 0.0) return true;
    return elapsed() > seconds;
}

f64 AiCpuStopwatch::upperBound() const
{
    const f64 bound = boundElapsed();
    return bound >= 0.0 ? bound : elapsed();
}

AiCounterSource setAiCounterSource(AiCounterSource source)
{
    AiCounterSource previous = counterSource();
    counterSource() = source;
    return previous;
}

AIMain::AIMain()
{
    fillSigmoidCurve();
    fillSixthPowerCurve();
    fillRiseCurve();
    setSearchMapDimensions();
    startTimer();
    searchMaps = std::make_unique<SearchMapManager>();
    botManager = std::make_unique<BotManager>();
    eventSink = std::make_unique<AIEventSink>();
    debugDraw = std::make_unique<AiDebugDraw>();
    if (AIRadio* radio = aiRadio()) radio->setTime(0.0f);
}

AIMain::~AIMain()
{
    // The units filed in the world's grids go first.
    detachAllObjectAiParts();
    eventSink.reset();
    debugDraw.reset();
    aiWorldOwned.reset();
    deleteStrategicAIs();
    botManager.reset();
    searchMaps.reset();
}

std::string AIMain::init(i32)
{
    initiated = true;
    if (!aiWorldOwned) aiWorldOwned = std::make_unique<AiWorld>();
    return "AIMain initiated.";
}

void AIMain::setSearchMapDimensions()
{
    // The loaded terrain's size; without a terrain (the null one answers no size) the world
    // size of the AI settings.
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    const f32 terrainX = terrain.getWorldSizeX();
    const f32 terrainZ = terrain.getWorldSizeZ();
    if (terrainX > 0.0f && terrainZ > 0.0f)
    {
        searchMapAxes = {axisOf(terrainBits(terrainX)), axisOf(32), axisOf(terrainBits(terrainZ))};
    }
    else
    {
        IAISettings* settings = getAISettings();
        const f32 x = settings ? settings->getWorldSizeX() : 0.0f;
        const f32 z = settings ? settings->getWorldSizeZ() : 0.0f;
        searchMapAxes = {axisOf(sizeBits(x)), axisOf(32), axisOf(sizeBits(z))};
    }
    setSearchMapDimensionBits(searchMapAxes[0].bits, searchMapAxes[1].bits, searchMapAxes[2].bits);
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
}

void AIMain::startTimer()
{
    timerStart = readCounter();
    timerFrequency = counterFrequency();
}

f64 AIMain::getRealTime()
{
    if (timerFrequency == 0) return 0.0;
    return f64(readCounter() - timerStart) / f64(timerFrequency);
}

void AIMain::deleteStrategicAIs()
{
    for (auto& sai : strategicAI)
        sai.reset();
}

void AIMain::updateObjectAI(AiUnit* unit)
{
    if (unit) unit->update();
}

bool AIMain::reset()
{
    // The AI world, the statistics, the queues and the display switches stay.
    detachAllObjectAiParts();
    deleteStrategicAIs();
    clock = 0.0f;
    frameTime = 0.0f;
    aiSystemQuotient = 0.2;
    botManagerQuotient = 0.75;
    saiQuotient = 0.25;
    statsTime = 0.0;
    statsFrames = 0;
    botStatisticUpdateSpeed = 3.0;
    initiated = false;
    saiEnable = false;
    renderSide = 1;
    snoopBot = 0;
    showBotUrgencies = false;
    attachedBot = 0;
    attachCamera = false;
    saiMapXDimension = 32;
    saiMapYDimension = 32;
    validateDataStructuresEnabled = false;
    eventSink.reset();
    searchMaps.reset();
    setSearchMapDimensions();
    startTimer();
    botManager.reset();
    eventSink = std::make_unique<AIEventSink>();
    searchMaps = std::make_unique<SearchMapManager>();
    botManager = std::make_unique<BotManager>();
    searchMaps->reset();
    botManager->reset();
    debugDraw.reset();
    debugDraw = std::make_unique<AiDebugDraw>();
    if (AiDebugDrawInterface* draw = getAiDebugDraw()) draw->reset();
    return true;
}

u32 AIMain::popBotRequest()
{
    if (botRequests.empty()) return 0;
    const u32 value = botRequests.front();
    botRequests.pop_front();
    return value;
}

u32 AIMain::getBotCount() const
{
    return botManager ? botManager->getBotCount() : 0;
}

bool AIMain::addBot(IPlayer* player, i32 team, MoralAdmin* moraleModel, const std::vector<f32>* weights,
                    world::IObject* equipment)
{
    if (!botManager || !botManager->addBot(player, u32(team), moraleModel, weights, equipment)) return false;
    adoptBot(botManager->getLastAddedBot(), team);
    setAStarResourcesForBots(false);
    return true;
}

bool AIMain::addUnspawnedBot(IPlayer* player, i32 team, MoralAdmin* moraleModel, const std::vector<f32>* weights)
{
    IAISettings* settings = getAISettings();
    if (!botManager || !settings || i32(botManager->getBotCount()) >= settings->getMaxNBots()) return false;
    if (!botManager->addUnspawnedBot(player, u32(team), moraleModel, weights)) return false;
    adoptBot(botManager->getLastAddedBot(), team);
    setAStarResourcesForBots(true);
    return true;
}

bool AIMain::activateBot(IPlayer* player, i32 team, const std::string* name)
{
    if (!botManager || !player) return false;
    if (botManager->reactivateBot(player, u32(team), name ? *name : player->getName()))
    {
        adoptBot(botManager->getBotByPlayerId(u32(player->getPlayerId())), team);
        return true;
    }
    IAISettings* settings = getAISettings();
    if (!settings) return false;
    // Every bot gets its own copy of its side's standard moral admin and deletes it itself.
    MoralAdmin* standard = settings->getStandardMoralAdmin(team);
    MoralAdmin* admin = standard ? standard->clone() : nullptr;
    const bool added = addUnspawnedBot(player, team, admin, settings->getStandardPersonality(team));
    if (!added) delete admin;
    return added;
}

bool AIMain::deactivateBot(u32 playerKey)
{
    const i32 index = botManager ? botManager->deactivateBot(playerKey) : -1;
    if (index < 0) return false;
    dropBot(botManager->getBot(u32(index)));
    return true;
}

void AIMain::adoptBot(AiBot* bot, i32 team)
{
    if (ISAI* sai = bot ? getStrategicAI(team) : nullptr) sai->addUnit(bot);
}

void AIMain::dropBot(AiBot* bot)
{
    if (ISAI* sai = bot ? getStrategicAI(i32(bot->getSide())) : nullptr) sai->removeUnit(bot);
}

void AIMain::updateStrategicAIs(f32 dt)
{
    if (!saiEnable) return;
    // The strategic AIs share their part of the AI's frame.
    const f32 budget = f32(aiSystemQuotient * f64(dt) * saiQuotient);
    for (auto& sai : strategicAI)
        if (sai) sai->update(budget);
}

bool AIMain::deactivateBotOfTeam(u32* key, i32 team)
{
    u32 playerId = 0xFFFFFFFFu;
    const i32 index = botManager && team >= 0 ? botManager->deactivateBotOfSide(u32(team), &playerId) : -1;
    if (key) *key = index < 0 ? 0xFFFFFFFFu : playerId;
    if (index >= 0) dropBot(botManager->getBot(u32(index)));
    return index >= 0;
}

void AIMain::updateBots(f32 dt)
{
    // Records nobody draws (a server, the overlay off) leave all the same: none piles up.
    if (debugDraw && isDebugDrawDue()) debugDraw->purgeUndrawn();
    if (!botManager) return;
    const u32 count = botManager->getBotCount();
    const auto inPlay = [&](u32 i) {
        AiBot* bot = botManager->getBot(i);
        return bot && !bot->isDisabled() && bot->getBody()->getPlayer() ? bot : nullptr;
    };
    u32 playing = 0;
    for (u32 i = 0; i < count; ++i) playing += inPlay(i) ? 1 : 0;
    // The bot manager's parts of the AI's frame, each divided among the bots in play.
    const f64 frame = aiSystemQuotient * f64(dt) * botManagerQuotient;
    const f64 sensing = frame * botManager->getSystemSensingQuotient();
    BotStepBudgets::Shares shares{};
    shares[BotStepBudgets::Sensing] = sensing * botManager->getSensingQuotient();
    shares[BotStepBudgets::Memory] = sensing * botManager->getMemoryUpdateQuotient();
    shares[BotStepBudgets::Path] = frame * botManager->getSystemPathfindingQuotient();
    shares[BotStepBudgets::Decision] = frame * botManager->getSystemDecisionMakingQuotient();
    stepBudgets.beginFrame(shares, playing);
    ++decisionFrame;
    // The players' spheres set each bot's level of detail: full near a player, lower far away.
    LODManager* lod = LODManager::getInstance();
    if (lod) lod->step();
    // The steps' budgets are real time; the accounts book the processor time they took, so
    // that a process kept waiting by the machine owes nothing for it. The steps are timed by
    // the bounding clock, and the frame's processor time is shared out among them as their
    // times are: the CPU clock is read twice a frame, not twice a bot.
    AiCpuStopwatch watch;
    watch.start();
    stepsSpent.clear();
    for (u32 i = 0; i < count; ++i)
    {
        AiBot* bot = inPlay(i);
        if (!bot) continue;
        u32 level = BLLFull;
        if (lod && lod->detailAt(bot->getBody()->getTransform().rows[3].xyz(), level)) bot->setControlMode(level);
        bot->beginUpdate();
        bot->updateMorale(dt);
        const u32 index = bot->getIndex();
        BotStepBudgets::Shares& spent = stepsSpent.emplace_back(index, BotStepBudgets::Shares{}).second;
        f64 lapStart = watch.upperBound();
        const auto lap = [&](BotStepBudgets::Step step)
        {
            const f64 now = watch.upperBound();
            spent[step] = std::max(now - lapStart, 0.0);
            lapStart = std::max(now, lapStart);
        };
        f64 allowed = stepBudgets.allowance(index, BotStepBudgets::Sensing);
        bot->sense(&allowed);
        lap(BotStepBudgets::Sensing);
        allowed = stepBudgets.allowance(index, BotStepBudgets::Memory);
        bot->updateMemory(&allowed);
        lap(BotStepBudgets::Memory);
        allowed = stepBudgets.allowance(index, BotStepBudgets::Path);
        bool pending = false;
        bot->updatePathSearch(&allowed, &pending, nullptr);
        lap(BotStepBudgets::Path);
        if (decidesNow(*bot, index))
        {
            // Never starved: a full pass every interval whatever the account.
            allowed = stepBudgets.takeFullDecision(index, f64(clock), fullDecisionInterval(*bot))
                          ? BotStepBudgets::FullDecisionAllowance
                          : stepBudgets.allowance(index, BotStepBudgets::Decision);
            bot->decide(&allowed);
            lap(BotStepBudgets::Decision);
        }
        bot->executePlan(0);
        bot->applyInputs(false);
    }
    if (stepsSpent.empty() || !watch.onCpuClock()) return;
    const f64 bound = watch.upperBound();
    const f64 part = bound > 0.0 ? std::min(watch.elapsed() / bound, 1.0) : 1.0;
    for (auto& [index, spent] : stepsSpent)
    {
        for (f64& s : spent) s *= part;
        stepBudgets.charge(index, spent);
    }
}

bool AIMain::decidesNow(AiBot& bot, u32 index) const
{
    // The bot manager's interleaves spread the decisions: the planned one holds for a bot
    // following the plan it chose, the unplanned one for a bot on its vehicle's default plan.
    const u32 interleave = bot.isUsingDefaultPlan() ? botManager->getUnplannedDecisionMakingInterleave()
                                                    : botManager->getPlannedDecisionMakingInterleave();
    return BotStepBudgets::decidesInFrame(decisionFrame, index, !bot.isPlanRunning(), interleave);
}

f64 AIMain::fullDecisionInterval(AiBot& bot) const
{
    // The bot manager's decision-making thresholds: the longest AI time between two full
    // passes at the bot's level of detail, the planned ones for a bot following the plan it
    // chose, the unplanned ones otherwise.
    BotManager& m = *botManager;
    const bool planned = bot.isPlanRunning() && !bot.isUsingDefaultPlan();
    switch (bot.getControlMode())
    {
    case BLLFull:
        return planned ? m.getPlannedDecisionMakingThresholdFull() : m.getUnplannedDecisionMakingThresholdFull();
    case BLLMedium:
        return planned ? m.getPlannedDecisionMakingThresholdMedium() : m.getUnplannedDecisionMakingThresholdMedium();
    default:
        return planned ? m.getPlannedDecisionMakingThresholdLight() : m.getUnplannedDecisionMakingThresholdLight();
    }
}

void AIMain::setAStarResourcesForBots(bool unspawned)
{
    ISearchMapConfig* maps = searchMapConfig();
    if (!maps || !botManager) return;
    const u32 n = botManager->getBotCount();
    // Fewer searches than bots from 8 bots on.
    maps->numAStarResources(n < 8 ? n : unspawned ? u32(f64(n + 1) * 0.5) : n / 2);
}

void AIMain::advanceClock(f32 dt)
{
    clock += dt;
    frameTime = dt;
}

ISAI* AIMain::getStrategicAI(i32 team)
{
    return team >= 0 && team < i32(strategicAI.size()) ? strategicAI[size_t(team)].get() : nullptr;
}

void AIMain::setStrategicAI(i32 team, std::unique_ptr<ISAI> sai)
{
    if (team >= 0 && team < i32(strategicAI.size())) strategicAI[size_t(team)] = std::move(sai);
}

bool AIMain::resetStrategicAI()
{
    // The areas go back to their initial statuses, every side's strategic AI to its start.
    StrategicAreaManager* areas = StrategicAreaManager::getInstance();
    bool ok = areas ? areas->restoreStatuses() : true;
    for (auto& sai : strategicAI)
        if (auto* own = dynamic_cast<SAI*>(sai.get())) ok = own->reset() && ok;
    return ok;
}

void AIMain::stampAITime(AiUnit* unit)
{
    // The unit's last use, which keeps its side's bots from taking it over at once: for an
    // object its template marks as a unit (the unit bit, of value 8, of its information types).
    if (!unit || !unit->hasInformationType(ITUnit)) return;
    auto* instance = instanceAs<AiUnitInstanceBase>(unit->getInstance(AiPlugInType::Unit));
    if (instance) instance->setLastUseTime(clock);
}

void AIMain::queueImpact(const Vec3& position, u32 firstId, u32 secondId)
{
    impacts.push_back({position, firstId, secondId});
}

void AIMain::processImpacts(f64 budget)
{
    const f64 deadline = getRealTime() + budget;
    while (!impacts.empty())
    {
        const ImpactRecord impact = impacts.front();
        impacts.pop_front();
        world::IMaterialManager* materials = world::materialManager();
        world::IObjectTemplate* effect =
            materials ? materials->getEffectTemplate(impact.firstId, impact.secondId, 1.0f) : nullptr;
        kv::game::IGame* game = kv::game::currentGameObject();
        if (effect && game)
            game->createOrientedObject(Pos3(impact.position.x, impact.position.y, impact.position.z), effect,
                                       Vec3(0.0f, 1.0f, 0.0f));
        // What is left waits for the next call.
        if (getRealTime() > deadline) break;
    }
}

void AIMain::setAISystemQuotient(f64 value)
{
    if (value >= 0.0 && value <= 1.0) aiSystemQuotient = value;
}

void AIMain::setAISystemComponentsQuotient(u32 a, u32 b)
{
    const u32 sum = a + b;
    if (sum == 0) return;
    botManagerQuotient = f64(a) / f64(sum);
    saiQuotient = f64(b) / f64(sum);
}

void AIMain::setBotStatisticUpdateSpeed(f64 seconds)
{
    botStatisticUpdateSpeed = std::fabs(seconds);
}

void AIMain::setSAIMapXDimension(i32 cells)
{
    saiMapXDimension = cells;
    for (auto& sai : strategicAI)
        if (sai) sai->setMapXDimension(cells);
}

void AIMain::setSAIMapYDimension(i32 cells)
{
    saiMapYDimension = cells;
    for (auto& sai : strategicAI)
        if (sai) sai->setMapYDimension(cells);
}

void AIMain::createStrategicAIs()
{
    // One per side, its map over the level's 4096 m square.
    IAISettings* settings = getAISettings();
    const i32 sides = std::min(settings ? settings->getNSides() : 2, i32(strategicAI.size()) - 1);
    for (i32 side = 1; side <= sides; ++side)
        strategicAI[size_t(side)] =
            createSAI(side, saiMapXDimension, saiMapYDimension, 0.0f, 0.0f, 4096.0f, 4096.0f);
}

void AIMain::setAttachCamera(bool on)
{
    const u32 bots = getBotCount();
    if (on && !attachCamera && bots == 0) return;
    if (bots > 0 && attachedBot >= bots) attachedBot = 0;
    attachCamera = on;
}

void AIMain::cycleAttachedBot()
{
    const u32 bots = getBotCount();
    if (!attachCamera || bots == 0) return;
    attachedBot = attachedBot + 1 >= bots ? 0 : attachedBot + 1;
}

void AIMain::showAll(bool on)
{
    showBotUrgencies = showStrategies = showSAIStats = showBotStats = showStrategicAreas = on;
}

void AIMain::showStrategic(bool on)
{
    showStrategies = showSAIStats = showStrategicAreas = on;
}

void AIMain::showBot(bool on)
{
    showBotUrgencies = showBotStats = on;
}

AIMain* getAIMain()
{
    return static_cast<AIMain*>(aiMainInterface());
}
} // namespace vesk::tyr3::ai
