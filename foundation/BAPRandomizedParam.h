// The bots' randomized pose decision: a three-way choice (high / default / low state)
// whose threshold is scaled by a random factor drawn when the plan step is built, and
// which is re-evaluated at most once per interval. Water where the soldier stands
// overrides it: deeper than 0.4 means standing (1), any water turns lying (3) into
// crouching (2). Plan statements carry it as a second base.
//
// The caller passes its inputs: the bot's event measure (value), the strategic area
// value (level), the AI clock (now), the soldier's position and the AI world's water and
// terrain answers (BAPTerrainQuery).
//
//   BAPRandomizedParam pose(1, 3, 2.0f, 2, 0.0f, 5.0f);
//   bot.setWantedPose(pose.update(bot.getEventMeasure(), areaValue, aiTime, pos, world));
#pragma once

#include "foundation/Random.h"
#include "foundation/Types.h"

namespace vesk::tyr3
{
// The two AI-world answers the water check needs (AiWorld::getWaterLevel and
// AiWorld::getTerrainHeight); asked in that order.
class BAPTerrainQuery
{
public:
    virtual ~BAPTerrainQuery() = default;
    virtual float getWaterLevel(float x, float z) const = 0;
    virtual float getTerrainHeight(float x, float z) const = 0;
};

// Pose codes of the bot's wanted-pose setter.
enum BotPose : i32
{
    BotPoseStanding = 1,
    BotPoseCrouching = 2,
    BotPoseLying = 3,
};

class BAPRandomizedParam
{
public:
    // Takes one step of the generator: threshold = (1 + 5u) x baseThreshold; the limit
    // is clamped to [-1, 1].
    BAPRandomizedParam(i32 defaultState, i32 highState, f32 baseThreshold, i32 lowState, f32 limit,
                       f32 interval, RandomGenerator& generator = globalRandomGenerator);
    virtual ~BAPRandomizedParam() = default;

    virtual void setDefaultState(i32 s) { defaultState = s; }
    virtual void setHighState(i32 s) { highState = s; }
    // Stored unchanged: no random factor.
    virtual void setThreshold(f32 t) { threshold = t; }
    virtual void setLowState(i32 s) { lowState = s; }
    // Stored unchanged: no clamping.
    virtual void setLimit(f32 l) { limit = l; }
    virtual void setInterval(f32 i) { interval = i; }
    virtual i32 getDefaultState() const { return defaultState; }
    virtual i32 getHighState() const { return highState; }
    virtual f32 getThreshold() const { return threshold; }
    virtual i32 getLowState() const { return lowState; }
    virtual f32 getLimit() const { return limit; }
    virtual f32 getInterval() const { return interval; }
    virtual i32 getState() const { return currentState; }
    // The state chosen; while fewer than interval time units passed since the last
    // evaluation, the previous one. where holds x, y, z (y unused). A null terrain query
    // counts as dry ground.
    virtual i32 update(f32 value, f32 level, f32 now, const f32* where, const BAPTerrainQuery* terrain);

    f32 getLastTime() const { return lastTime; }

private:
    i32 defaultState;
    i32 highState;
    f32 threshold;
    i32 lowState;
    i32 currentState;
    f32 limit;
    f32 interval;
    f32 lastTime;
};

// The move-to statements' base factor f = 1 + 14u (one generator step), in (1, 15]; their
// parameter is then built with (1, 3, f, 2, 0.0, 10.0).
f32 drawMoveToThresholdFactor(RandomGenerator& generator = globalRandomGenerator);
} // namespace vesk::tyr3
