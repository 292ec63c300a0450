/*
 * Sorts visited cells into a queue by the current state; reset leaves the goal, target and budget
 * at their old values.
 */
#include "ai/BotPathRequest.h"

namespace vesk::tyr3::ai
{
void BotPathRequest::visit(i32 x, i32 level, i32 z)
{
    if (state == StrategicSearch)
        localQueue.push_back({x, level, z});
    else if (state == LocalLegs)
        routeQueue.push_back({x, level, z});
}

void BotPathRequest::reset()
{
    localQueue.clear();
    routeQueue.clear();
    state = Idle;
    reachState = 0;
    lookahead = 0;
    flags = 0;
}
} // namespace vesk::tyr3::ai
