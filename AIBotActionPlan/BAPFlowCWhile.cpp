/*
 * Repeats a body statement under a condition, with at most one body call for each call of the
 * loop. The flag testNext carries the state between calls: it says whether the condition is due
 * before the next body call. The body's finished answer only steers that flag and is then hidden
 * from the caller.
 */
#include "AIBotActionPlan/BAPFlowCWhile.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
BAPFlowCWhile::BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, i32 id)
    : BAPFlowCWhile(condition, body, true, id)
{
}

BAPFlowCWhile::BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, bool testBetweenIterations, i32 id)
    : BAPStatement(id), condition(condition), body(body), testBetweenIterations(testBetweenIterations)
{
    if (condition) condition->setParent(this);
    if (body) body->setParent(this);
}

BAPFlowCWhile::~BAPFlowCWhile()
{
    delete condition;
    delete body;
}

u64 BAPFlowCWhile::getControlMask() const
{
    return body ? body->getControlMask() : 0;
}

void BAPFlowCWhile::listMovementPoints(std::vector<Vec3>& out) const
{
    if (body) body->listMovementPoints(out);
}

bool BAPFlowCWhile::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPFlowCWhile", 81);
    bot->onIdle();
    if (!condition || !body || (testNext && !condition->evaluate(bot)))
    {
        *ok = true;
        *finished = true;
        return true;
    }
    executeThroughInterpreter(body, bot, ok, finished);
    // Must read finished before it is cleared. For a body taking three calls, the condition is
    // tested before calls 1 and 4, or before each call without testBetweenIterations.
    testNext = testBetweenIterations ? *finished : true;
    *finished = false;
    return true;
}
} // namespace vesk::tyr3::ai
