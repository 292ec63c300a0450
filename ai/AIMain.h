// The AI main object: the AI's clock and real-time timer, the shares of the frame given to
// the AI, the per-bot statistics, the debug display switches, the bot request and impact
// queues and the strategic AI of each side. Made by "AI.init" through the AI registry, which
// owns it; at most one exists. The server's AI update advances its clock every simulation
// frame and spends a share of the frame on the queued impacts:
//
//   AIMain* ai = getAIMain();
//   ai->advanceClock(dt);
//   ai->processImpacts(ai->getAISystemQuotient() * dt);
//
// The AI owns the search-map manager, the bot manager, the event sink, the AI world and the
// debug drawing object; every operation that uses one skips it when it is absent.
#pragma once

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/ISAI.h"
#include "ai/BotStepBudgets.h"

namespace vesk::tyr3::world
{
class IObject;
}
namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace kv
{
class IFont;
}

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AIEventSink;
class AiBot;
class AiDebugDraw;
class AiDebugDrawTarget;
class AiUnit;
class AiWorld;
class BotManager;
class MoralAdmin;
class SearchMapManager;

// Per bot: calls per second and microseconds per frame of one activity.
struct BotStatistic
{
    f32 ratePerSecond = 0.0f;
    f32 microsecondsPerFrame = 0.0f;
};

// A queued impact: where, and the two ids that name the material effect to place there.
struct ImpactRecord
{
    Vec3 position;
    u32 firstId = 0;
    u32 secondId = 0;
};

// One search-map axis as the AI main object sets it: bits, cells (1 << bits) and the mask.
struct SearchMapAxis
{
    u32 bits = 0;
    u32 size = 1;
    u32 mask = 0;
};

// The AI's real-time source: the performance counter, replaceable in tests.
struct AiCounterSource
{
    u64 (*read)() = nullptr;
    u64 frequency = 0;
};
// Null read puts the performance counter back; answers the source replaced.
AiCounterSource setAiCounterSource(AiCounterSource source);
// The processor seconds the calling thread has used; negative when they cannot be read.
f64 aiThreadCpuSeconds();

// A budget of the calling thread's processor time since start(). The thread's CPU clock is a
// system call; a clock that is not (platform::win32::readCpuBoundingClock) moves at least as
// much, so while that one shows less than the budget passed the answer is known without the
// CPU clock, which is read only past that. Without a CPU clock the AI's real time stands in.
//
//   AiCpuStopwatch watch;
//   watch.start();
//   while (watch.below(budget)) work();
class AiCpuStopwatch
{
public:
    void start();
    // Starts without the CPU clock: the checks then measure real time (the bounding clock,
    // never less than the processor time), with no system call at all.
    void startOnRealTime();
    // True once a check found the bounding clock at or past the seconds it asked about: the
    // work reached its budget, and the CPU clock was (or would have been) read.
    bool reachedBound() const { return boundReached; }
    // Processor seconds since start (the CPU clock is read).
    f64 elapsed() const;
    // elapsed() < seconds, elapsed() > seconds.
    bool below(f64 seconds) const;
    bool beyond(f64 seconds) const;
    // At least elapsed(), read without the CPU clock where it can be.
    f64 upperBound() const;
    // False when the CPU clock could not be read at the start.
    bool onCpuClock() const { return cpuStart >= 0.0; }

private:
    // The bounding clock's seconds since start, at least the CPU clock's as read in its
    // units; negative when that clock cannot be read.
    f64 boundElapsed() const;

    f64 cpuStart = -1.0;
    f64 realStart = 0.0;
    u64 boundStart = 0;
    bool bounded = false;
    bool realTimed = false;
    mutable bool boundReached = false;
};

class AIMain final : public IAIMainCore, public IAIMain
{
public:
    AIMain();
    ~AIMain() override;

    // Marks the AI initiated and makes the AI world; the argument is not used.
    std::string init(i32 argument);
    // The periodic step of an object's AI unit (the object manager's update hands it on).
    void updateObjectAI(AiUnit* unit);
    // The AI world init made; null before init and after a reset.
    AiWorld* getAiWorld() const { return aiWorldOwned.get(); }

    // ---- IAIMainCore
    f32 getTime() override { return clock; }
    f32 getFrameTime() override { return frameTime; }
    f64 getRealTime() override;
    bool reset() override;

    // ---- IAIMain
    void queueBotRequest(u32 value) override { botRequests.push_back(value); }
    u32 popBotRequest() override;
    bool activateBot(IPlayer* player, i32 team, const std::string* name) override;
    bool deactivateBot(u32 playerKey) override;
    bool deactivateBotOfTeam(u32* key, i32 team) override;
    bool isInitiated() override { return initiated; }
    void resetClock() override { clock = 0.0f; }
    void advanceClock(f32 dt) override;
    bool isAvailable() override { return true; }
    bool isSAIEnabled() override { return saiEnable; }
    ISAI* getStrategicAI(i32 team) override;
    // Installs (owned) or removes the strategic AI of team 0 to 2.
    void setStrategicAI(i32 team, std::unique_ptr<ISAI> sai);
    bool isDebugDrawDue() override { return clock - lastDebugDraw >= 1.0f; }
    bool isDebugTextDue() override { return clock - lastDebugText >= 1.0f; }
    // Every side's strategic AI is reset, also after one that failed.
    bool resetStrategicAI() override;
    // The unit's Unit part takes the AI clock as its last use.
    void stampAITime(AiUnit* unit);
    void queueImpact(const Vec3& position, u32 firstId, u32 secondId) override;
    void processImpacts(f64 budget) override;
    void setAISystemQuotient(f64 value) override;
    f64 getAISystemQuotient() override { return aiSystemQuotient; }

    // ---- console-backed values
    f64 getBotManagerQuotient() const { return botManagerQuotient; }
    f64 getSAIQuotient() const { return saiQuotient; }
    // Nothing changes when a + b is 0.
    void setAISystemComponentsQuotient(u32 a, u32 b);
    f64 getBotStatisticUpdateSpeed() const { return botStatisticUpdateSpeed; }
    void setBotStatisticUpdateSpeed(f64 seconds);
    i32 getRenderSide() const { return renderSide; }
    void setRenderSide(i32 side) { renderSide = side; }
    i32 getSnoopBot() const { return snoopBot; }
    void setSnoopBot(i32 bot) { snoopBot = bot; }
    void setSAIEnabled(bool on) { saiEnable = on; }
    i32 getSAIMapXDimension() const { return saiMapXDimension; }
    i32 getSAIMapYDimension() const { return saiMapYDimension; }
    void setSAIMapXDimension(i32 cells);
    void setSAIMapYDimension(i32 cells);
    // Makes the strategic AI of every side; none exists until the strategic AI is built.
    void createStrategicAIs();
    bool getAttachCamera() const { return attachCamera; }
    void setAttachCamera(bool on);
    u32 getAttachedBot() const { return attachedBot; }
    void cycleAttachedBot();
    // Bots the bot manager holds.
    u32 getBotCount() const;
    BotManager* getBotManager() const { return botManager.get(); }
    // Adds the bot through the bot manager (which owns moraleModel from a true answer on).
    bool addBot(IPlayer* player, i32 team, MoralAdmin* moraleModel, const std::vector<f32>* weights,
                world::IObject* equipment);
    // As addBot for a player not yet spawned; refused at the settings' bot limit.
    bool addUnspawnedBot(IPlayer* player, i32 team, MoralAdmin* moraleModel, const std::vector<f32>* weights);
    // Every bot in play, in index order: morale, sensing, memory, its path search, decision
    // (on the frames the bot manager's interleaves give it) and plan step, then its inputs to
    // its player. Each of the bot manager's parts of the AI's frame is shared equally by the
    // bots in play, with each step's overrun repaid from the bot's later frames
    // (BotStepBudgets).
    void updateBots(f32 dt);
    // The search-map manager's A* resource count for the bots there are now.
    void setAStarResourcesForBots(bool unspawned);
    // While the strategic AI is enabled: one slice of every side's strategic cycle, sharing
    // the strategic part of the AI's frame.
    void updateStrategicAIs(f32 dt);

    // Display switches.
    bool showBotUrgencies = false;
    bool showStrategies = true;
    bool showSAIStats = false;
    bool showBotStats = true;
    bool showStrategicAreas = true;
    bool showBotSpawnCoord = false;
    bool validateDataStructuresEnabled = false;
    void showAll(bool on);
    void showStrategic(bool on);
    void showBot(bool on);

    // ---- debug displays (AIDebugPasses.cpp), while the application's showAIStats is on
    // The 3-D pass: the AI meshes, the bots' paths, the strategic areas, then the debug
    // drawing object's queue, purged afterwards.
    void drawDebug(rend::IRenderView* view);
    // The text pass over the 3-D view: strategies, area labels, the bots' status blocks and
    // the queued texts; refreshes the per-bot statistics.
    void drawDebugText(kv::IFont* font, rend::IRenderView* view);
    void drawStrategies(kv::IFont* font);
    void drawBotStatus(kv::IFont* font, AiBot* bot, bool inWorld, rend::IRenderView* view);
    AiDebugDraw* getDebugDraw() const { return debugDraw.get(); }
    // A new debug drawing object that draws on the target (null: the renderer).
    void setDebugDrawTarget(AiDebugDrawTarget* target);
    const BotStatistic& getPlanExecStatistic(u32 bot) const;
    const BotStatistic& getDecisionStatistic(u32 bot) const;
    const BotStatistic& getSensingStatistic(u32 bot) const;
    f32 getBehavioursPerCall(u32 bot) const;

    // The search-map axes set from the world size (x, y, z).
    const std::array<SearchMapAxis, 3>& getSearchMapAxes() const { return searchMapAxes; }
    // The search-map manager the AI owns; null only when it could not be made.
    SearchMapManager* getSearchMapManager() const { return searchMaps.get(); }
    size_t getQueuedImpactCount() const { return impacts.size(); }

private:
    // Reads the world size from the AI settings and sets the search-map axes.
    void setSearchMapDimensions();
    void startTimer();
    void deleteStrategicAIs();
    // The bot joins / leaves its side's strategic AI, when that exists.
    void adoptBot(AiBot* bot, i32 team);
    void dropBot(AiBot* bot);
    // The statistics refresh of the text pass, every botStatisticUpdateSpeed seconds.
    void refreshBotStatistics();
    // True when the bot's decision step runs in this frame.
    bool decidesNow(AiBot& bot, u32 index) const;
    // The longest AI time between two full decision passes of the bot.
    f64 fullDecisionInterval(AiBot& bot) const;

    f32 clock = 0.0f;
    f32 frameTime = 0.0f;
    f64 aiSystemQuotient = 0.2;
    f64 botManagerQuotient = 0.875;
    f64 saiQuotient = 0.125;
    f64 statsTime = 0.0;
    u32 statsFrames = 0;
    f64 botStatisticUpdateSpeed = 3.0;
    std::vector<BotStatistic> planExecStats;
    std::vector<BotStatistic> decisionStats;
    std::vector<BotStatistic> sensingStats;
    std::vector<f32> behavioursPerCall;
    std::deque<u32> botRequests;
    bool initiated = false;
    bool saiEnable = false;
    i32 renderSide = 1;
    i32 snoopBot = 0;
    u32 attachedBot = 0;
    bool attachCamera = false;
    std::array<std::unique_ptr<ISAI>, 3> strategicAI;
    i32 saiMapXDimension = 32;
    i32 saiMapYDimension = 32;
    u64 timerStart = 0;
    u64 timerFrequency = 0;
    f32 lastDebugDraw = -3.4028235e38f;
    f32 lastDebugText = -3.4028235e38f;
    std::deque<ImpactRecord> impacts;
    std::array<SearchMapAxis, 3> searchMapAxes{};
    std::unique_ptr<SearchMapManager> searchMaps;
    std::unique_ptr<BotManager> botManager;
    BotStepBudgets stepBudgets;
    // The frames updateBots ran: the decisions' interleave counts them.
    u64 decisionFrame = 0;
    // The bots' step times of the frame, booked once the frame's processor time is known.
    std::vector<std::pair<u32, BotStepBudgets::Shares>> stepsSpent;
    std::unique_ptr<AIEventSink> eventSink;
    std::unique_ptr<AiWorld> aiWorldOwned;
    std::unique_ptr<AiDebugDraw> debugDraw;
};

// The published main object; null while none exists.
AIMain* getAIMain();
} // namespace vesk::tyr3::ai
