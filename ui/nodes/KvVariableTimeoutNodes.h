// Action nodes that run their action periodically with the period read from data at every
// update. KvVariableTimeoutActionNode keeps the elapsed time itself; KvVariableTimeoutActionNode2
// keeps it in "Current time", where other nodes can show it or write 0 to restart the period.
// The time beyond the period is dropped when the action runs; input never runs it.
#pragma once

#include "gui/classes/ActionNodes.h"

namespace vesk::quil
{
class KvVariableTimeoutActionNode : public ActionNode
{
    QUIL_CLASS(KvVariableTimeoutActionNode)

    bool describe(System* owner, Stream* s) override;
    // False without "Timeout time" (the rest of the chain is not updated).
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Data* timeoutTime = nullptr;
    float elapsed = 0.0f;

protected:
    void runTimedAction(System* owner, Frame* frame, InteractionState* state);
};

// Lists its own "Current time" and "Timeout time" after ActionNode's properties.
class KvVariableTimeoutActionNode2 : public KvVariableTimeoutActionNode
{
    QUIL_CLASS(KvVariableTimeoutActionNode2)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* currentTime = nullptr;
};
} // namespace vesk::quil
