// Action nodes: nodes in a chain that run an Action when their condition holds (an event
// filter, a data flag, a time-out or a combination). Every node that keeps Node's update
// offers its condition an Update record once a frame (a = the frame time), so an action
// under a plain ActionNode runs every frame. The function actions call a registered
// Function, and ActionFunction lets code that calls functions by name run an action.
#pragma once

#include "gui/core/Action.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;
class Event;

class ActionNode : public Node
{
    QUIL_CLASS(ActionNode)

    bool describe(System* owner, Stream* s) override;
    // Node's update, then the own condition offered the update record; always true.
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    // Runs the action for every record.
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Action* action = nullptr;

protected:
    bool runOwn(System* owner, Frame* frame, InteractionState* state, const InputRecord* record);
};

// A matching record runs the action while the variable is set and not 0.0 (or when there is
// no variable), else the else action.
class IfElseEventActionNode : public ActionNode
{
    QUIL_CLASS(IfElseEventActionNode)

    bool describe(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Data* variable = nullptr;
    Action* elseAction = nullptr;
    Event* event = nullptr;
};

// Runs the action (with an all-zero record) each time the timeout has passed; input never
// runs it. The time beyond the timeout is dropped.
class TimeoutActionNode : public ActionNode
{
    QUIL_CLASS(TimeoutActionNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    float elapsed = 0.0f;
    float timeout = 30.0f;
};

// Old class: runs the action for records of one kind with one a value. Logs a line on each load.
class CullActionNode : public ActionNode
{
    QUIL_CLASS(CullActionNode)

    bool describe(System* owner, Stream* s) override;
    bool describeForLoad(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    u8 eventKind = 1;
    int eventValue = 1;
};

class CullEventActionNode : public ActionNode
{
    QUIL_CLASS(CullEventActionNode)

    bool describe(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Event* event = nullptr;
};

// Runs the action while the variable is unset or not 0.0.
class CullVariableActionNode : public ActionNode
{
    QUIL_CLASS(CullVariableActionNode)

    bool describe(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Data* variable = nullptr;
};

class CullVariableAndEventActionNode : public ActionNode
{
    QUIL_CLASS(CullVariableAndEventActionNode)

    bool describe(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Data* variable = nullptr;
    Event* event = nullptr;
};

// An idle time-out: a matching record restarts the count; the action runs each time the
// timeout passes without one.
class CullEventTimeoutActionNode : public CullEventActionNode
{
    QUIL_CLASS(CullEventTimeoutActionNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    float elapsed = 0.0f;
    float timeout = 30.0f;
};

// A function that runs its action as a Select press of input index 0; answers true always.
class ActionFunction : public Function
{
    QUIL_CLASS(ActionFunction)

    bool describe(System* owner, Stream* s) override;
    bool call(System* owner) override;

    Action* action = nullptr;
};

// Calls its function; answers false.
class CallFunctionAction : public Action
{
    QUIL_CLASS(CallFunctionAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Function* function = nullptr;
};

// Calls its function and stores its answer (1.0 or 0.0) in the result data.
class CallFunctionVariableAction : public CallFunctionAction
{
    QUIL_CLASS(CallFunctionVariableAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* result = nullptr;
};
} // namespace vesk::quil
