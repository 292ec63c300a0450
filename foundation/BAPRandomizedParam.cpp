/*
 * Picks a bot's pose state from two measures and a randomly scaled threshold, then lets water
 * depth override it; the result is kept until the interval has passed.
 */
#include "foundation/BAPRandomizedParam.h"

#include <cfloat>

namespace vesk::tyr3
{
namespace
{
constexpr double FiveUnits = 5.0 * 5.9604644775390625e-8;      // 5 x 2^-24, exact
constexpr double FourteenUnits = 14.0 * 5.9604644775390625e-8; // 14 x 2^-24, exact
} // namespace

BAPRandomizedParam::BAPRandomizedParam(i32 defaultState, i32 highState, f32 baseThreshold, i32 lowState,
                                       f32 limit, f32 interval, RandomGenerator& generator)
    : defaultState(defaultState), highState(highState)
{
    i32 k = RandomGenerator::unitInteger(generator.next());
    // For k = 8388608 (2^23) the factor is 1 + 2.5 = 3.5, so a base of 2.0 gives 7.0.
    threshold = f32((1.0 + double(k) * FiveUnits) * double(baseThreshold)); // wide, then rounded
    currentState = defaultState;
    this->lowState = lowState;
    if (limit < -1.0f)
        this->limit = -1.0f;
    else if (limit > 1.0f)
        this->limit = 1.0f;
    else
        this->limit = limit;
    this->interval = interval;
    // Makes the first update evaluate for any ordinary clock value and interval.
    lastTime = -FLT_MAX;
}

i32 BAPRandomizedParam::update(f32 value, f32 level, f32 now, const f32* where,
                               const BAPTerrainQuery* terrain)
{
    // Water is not looked at here either, and a clock that runs backwards also keeps the old
    // state.
    if (now - lastTime < interval) return currentState;
    lastTime = now;

    if (value > threshold)
        currentState = highState;
    else if (!(level < limit)) // at or above the limit, or either NaN
        currentState = defaultState;
    else
        currentState = lowState;

    float depth = 0.0f;
    if (terrain && where)
    {
        float water = terrain->getWaterLevel(where[0], where[2]);
        // Water at 10.5 over ground at 10.0 gives 0.5 and forces standing; at 10.25 only lying
        // changes.
        depth = water - terrain->getTerrainHeight(where[0], where[2]);
    }
    if (depth > 0.4f)
    {
        currentState = BotPoseStanding;
        return currentState;
    }
    if (depth > 0.0f && currentState == BotPoseLying) currentState = BotPoseCrouching;
    return currentState;
}

f32 drawMoveToThresholdFactor(RandomGenerator& generator)
{
    // Advances the generator once; k = 0 gives 1.0, k = 8388608 gives 8.0.
    i32 k = RandomGenerator::unitInteger(generator.next());
    return f32(1.0 + double(k) * FourteenUnits);
}
} // namespace vesk::tyr3
