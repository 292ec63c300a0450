// The AI main object as the rest of the AI and the game server reach it: its clock and reset
// (IAIMainCore) and bot activation, debug timing and the impact queue (IAIMain). Each base
// publishes itself in a process-wide pointer while it exists; every caller tests it for null.
//
//   if (IAIMainCore* core = aiMainCore()) stamp = core->getTime();
//   if (IAIMain* ai = aiMainInterface()) ai->queueBotRequest(id);
//
// At most one main object exists (made by "AI.init"); main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::ai
{
class ISAI;

class IAIMainCore
{
public:
    IAIMainCore();
    virtual ~IAIMainCore();
    IAIMainCore(const IAIMainCore&) = delete;
    IAIMainCore& operator=(const IAIMainCore&) = delete;

    // The AI clock in seconds: moved only by advanceClock.
    virtual f32 getTime() = 0;
    // The last step given to advanceClock.
    virtual f32 getFrameTime() = 0;
    // Seconds since the AI's timer was made (the performance counter).
    virtual f64 getRealTime() = 0;
    // Rebuilds the owned services and restores the reset values.
    virtual bool reset() = 0;
};

class IAIMain
{
public:
    IAIMain();
    virtual ~IAIMain();
    IAIMain(const IAIMain&) = delete;
    IAIMain& operator=(const IAIMain&) = delete;

    // ---- bot requests and activation
    virtual void queueBotRequest(u32 value) = 0;
    // The oldest queued value; 0 when the queue is empty.
    virtual u32 popBotRequest() = 0;
    virtual bool activateBot(IPlayer* player, i32 team, const std::string* name) = 0;
    virtual bool deactivateBot(u32 playerKey) = 0;
    // Deactivates one active bot of the team; false (key all bits) when there is none.
    virtual bool deactivateBotOfTeam(u32* key, i32 team) = 0;
    virtual bool isInitiated() = 0;

    // ---- clock
    virtual void resetClock() = 0;
    virtual void advanceClock(f32 dt) = 0;
    virtual bool isAvailable() = 0;

    // ---- strategic AI and debug timing
    virtual bool isSAIEnabled() = 0;
    // The team's strategic AI (teams 0 to 2); null when none.
    virtual ISAI* getStrategicAI(i32 team) = 0;
    // True when a second of AI time has passed since the last debug drawing.
    virtual bool isDebugDrawDue() = 0;
    virtual bool isDebugTextDue() = 0;

    // ---- reset and impacts
    virtual bool reset() = 0;
    virtual bool resetStrategicAI() = 0;
    virtual void queueImpact(const Vec3& position, u32 firstId, u32 secondId) = 0;
    // Places queued impacts until the real-time budget (seconds) is spent; the rest wait.
    virtual void processImpacts(f64 budget) = 0;
    virtual void setAISystemQuotient(f64 value) = 0;
    virtual f64 getAISystemQuotient() = 0;
};

// The published bases; null while no main object exists.
IAIMainCore* aiMainCore();
IAIMain* aiMainInterface();
// The AI clock's time; 0 while no main object exists.
f32 aiClockTime();
} // namespace vesk::tyr3::ai
