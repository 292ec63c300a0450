/*
 * Runs an action again and again, each time a period read from data has passed. Both classes add
 * the time step, compare the sum with the period, go back to zero and call runTimedAction, which
 * hands over to runOwn; they differ in where the elapsed time is kept.
 */
#include "ui/nodes/KvVariableTimeoutNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvVariableTimeoutActionNode, "vesk::quil::KvVariableTimeoutActionNode", ActionNode,
                     quilCreate<KvVariableTimeoutActionNode>)
QUIL_IMPLEMENT_CLASS(KvVariableTimeoutActionNode2, "vesk::quil::KvVariableTimeoutActionNode2",
                     KvVariableTimeoutActionNode, quilCreate<KvVariableTimeoutActionNode2>)

// KvVariableTimeoutActionNode

bool KvVariableTimeoutActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->dataProperty(owner, &timeoutTime, "Timeout time");
}

void KvVariableTimeoutActionNode::runTimedAction(System* owner, Frame* frame, InteractionState* state)
{
    // No input caused this run, so the action gets a default record.
    InputRecord none;
    runOwn(owner, frame, state, &none);
}

bool KvVariableTimeoutActionNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!timeoutTime) return false;
    elapsed += dt;
    // With a period of 1 and steps of 0.4 the action runs on the third update, at 1.2. Reaching
    // the period exactly also counts, and a period of zero runs the action on every update.
    if (!(timeoutTime->getFloat(owner) > elapsed))
    {
        elapsed = 0.0f;
        runTimedAction(owner, frame, state);
    }
    return true;
}

bool KvVariableTimeoutActionNode::handleInput(System*, Frame*, InteractionState*, const InputRecord*)
{
    return false;
}

// KvVariableTimeoutActionNode2

bool KvVariableTimeoutActionNode2::describe(System* owner, Stream* s)
{
    // Its own "Timeout time" after "Current time"; the parent's field holds it.
    return ActionNode::describe(owner, s) && s->dataProperty(owner, &currentTime, "Current time") &&
           s->dataProperty(owner, &timeoutTime, "Timeout time");
}

bool KvVariableTimeoutActionNode2::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!timeoutTime || !currentTime) return false;
    const float t = currentTime->getFloat(owner) + dt;
    currentTime->setFloat(owner, t);
    if (!(timeoutTime->getFloat(owner) > t))
    {
        // Zeroed before the action runs, so a value the action writes to Current time is kept.
        currentTime->setFloat(owner, 0.0f);
        runTimedAction(owner, frame, state);
    }
    return true;
}
} // namespace vesk::quil
