/*
 * Runs actions from two sides: records that reach handleInput, and frame time that reaches update.
 * ActionNode::update wraps the frame time in a record and sends it through the virtual
 * handleInput, so a derived filter overrides handleInput and ends in runOwn. The two time-out
 * classes replace update as well and run the action from there, counting in a field of the node.
 * CallFunctionAction and ActionFunction join actions and functions in both directions. Every
 * describe calls its base first and stops at the first property that fails.
 */
#include "gui/classes/ActionNodes.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Data.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
// Each entry gives the class, its text name, its direct base and its factory. The base repeats the
// one in the class declaration, so a change of parent has to be made in both places.
QUIL_IMPLEMENT_CLASS(ActionNode, "vesk::quil::ActionNode", Node, quilCreate<ActionNode>)
QUIL_IMPLEMENT_CLASS(IfElseEventActionNode, "vesk::quil::IfElseEventActionNode", ActionNode,
                     quilCreate<IfElseEventActionNode>)
QUIL_IMPLEMENT_CLASS(TimeoutActionNode, "vesk::quil::TimeoutActionNode", ActionNode,
                     quilCreate<TimeoutActionNode>)
QUIL_IMPLEMENT_CLASS(CullActionNode, "vesk::quil::CullActionNode", ActionNode, quilCreate<CullActionNode>)
QUIL_IMPLEMENT_CLASS(CullEventActionNode, "vesk::quil::CullEventActionNode", ActionNode,
                     quilCreate<CullEventActionNode>)
QUIL_IMPLEMENT_CLASS(CullVariableActionNode, "vesk::quil::CullVariableActionNode", ActionNode,
                     quilCreate<CullVariableActionNode>)
QUIL_IMPLEMENT_CLASS(CullVariableAndEventActionNode, "vesk::quil::CullVariableAndEventActionNode", ActionNode,
                     quilCreate<CullVariableAndEventActionNode>)
QUIL_IMPLEMENT_CLASS(CullEventTimeoutActionNode, "vesk::quil::CullEventTimeoutActionNode",
                     CullEventActionNode, quilCreate<CullEventTimeoutActionNode>)
QUIL_IMPLEMENT_CLASS(ActionFunction, "vesk::quil::ActionFunction", Function, quilCreate<ActionFunction>)
QUIL_IMPLEMENT_CLASS(CallFunctionAction, "vesk::quil::CallFunctionAction", Action,
                     quilCreate<CallFunctionAction>)
QUIL_IMPLEMENT_CLASS(CallFunctionVariableAction, "vesk::quil::CallFunctionVariableAction", CallFunctionAction,
                     quilCreate<CallFunctionVariableAction>)

namespace
{
InputRecord updateRecord(float dt)
{
    InputRecord record;
    record.kind = InputUpdate;
    record.a = dt;
    return record;
}

// An unset variable counts as set.
bool variableAllows(Data* variable, System* owner)
{
    // The test is for exactly 0.0, so values such as -1.0 or 0.01 allow the action too.
    return !variable || variable->getFloat(owner) != 0.0f;
}

// Adds the frame time; true (and back to 0.0) once the timeout is reached.
bool timeoutPassed(float& elapsed, float timeout, float dt)
{
    // With a timeout of 30.0, 29.5 elapsed and a dt of 1.0, the sum 30.5 passes and the count
    // restarts at 0.0, not 0.5. One call passes at most once, however long the frame was. A
    // timeout of 0.0 passes on every call whose dt is not negative.
    elapsed += dt;
    if (elapsed < timeout) return false;
    elapsed = 0.0f;
    return true;
}
} // namespace

// ActionNode

bool ActionNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->actionProperty(owner, &action, "Action");
}

// Derived filters inherit this and see the update record through their own handleInput. The result
// of Node::update is not looked at, so the record is offered either way.
bool ActionNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Node::update(owner, state, frame, dt);
    InputRecord record = updateRecord(dt);
    handleInput(owner, frame, state, &record);
    return true;
}

bool ActionNode::handleInput(System* owner, Frame* frame, InteractionState* state, const InputRecord* record)
{
    return runOwn(owner, frame, state, record);
}

// Kept apart from handleInput so that the time-out classes, whose handleInput never runs the
// action, can still run it from update.
bool ActionNode::runOwn(System* owner, Frame* frame, InteractionState* state, const InputRecord* record)
{
    return runAction(action, owner, frame, state, record);
}

// IfElseEventActionNode

bool IfElseEventActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->dataProperty(owner, &variable, "Variable") &&
           s->actionProperty(owner, &elseAction, "Else Action") && s->eventProperty(owner, &event, "Event");
}

bool IfElseEventActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                        const InputRecord* record)
{
    // The event is tested before the variable: a record that does not match runs neither action,
    // whatever the variable holds.
    if (!eventMatches(event, owner, record)) return false;
    if (variable && variable->getFloat(owner) == 0.0f)
        return runAction(elseAction, owner, frame, state, record);
    return runOwn(owner, frame, state, record);
}

// TimeoutActionNode

bool TimeoutActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->floatProperty(&timeout, "Timeout time");
}

// Neither Node::update nor handleInput is called here, so this node gets no update record. The
// count grows only on frames in which the node is updated.
bool TimeoutActionNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (timeoutPassed(elapsed, timeout, dt))
    {
        InputRecord none;
        runOwn(owner, frame, state, &none);
    }
    return true;
}

bool TimeoutActionNode::handleInput(System*, Frame*, InteractionState*, const InputRecord*)
{
    return false;
}

// CullActionNode

bool CullActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) &&
           s->ubyteProperty(&eventKind, "Event type (OBS; DO NOT USE!, OLD CLASS)") &&
           s->intProperty(&eventValue, "Event data(OBS; DO NOT USE!, OLD CLASS)");
}

// The line is logged only after describe has succeeded, and from here rather than from describe,
// so a plain describe call logs nothing.
bool CullActionNode::describeForLoad(System* owner, Stream* s)
{
    if (!describe(owner, s)) return false;
    owner->log("Quil: DEPRECATED: CullActionNode\r\n");
    return true;
}

bool CullActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                 const InputRecord* record)
{
    // Only the low byte of the kind is compared, as eventKind is a u8. The a value is cut to an
    // int first, so with the default eventValue of 1 a record with a = 1.0 matches.
    if (!action || (record->kind & 0xFF) != eventKind || quilTruncateToInt(record->a) != eventValue)
        return false;
    return runOwn(owner, frame, state, record);
}

// CullEventActionNode and CullVariable(AndEvent)ActionNode

bool CullEventActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->eventProperty(owner, &event, "Event");
}

bool CullEventActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                      const InputRecord* record)
{
    if (!action || !eventMatches(event, owner, record)) return false;
    return runOwn(owner, frame, state, record);
}

bool CullVariableActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->dataProperty(owner, &variable, "Variable");
}

// There is no event filter, so the update record passes as well: while the variable allows it, the
// action runs every frame in addition to every input record.
bool CullVariableActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                         const InputRecord* record)
{
    if (!action || !variableAllows(variable, owner)) return false;
    return runOwn(owner, frame, state, record);
}

bool CullVariableAndEventActionNode::describe(System* owner, Stream* s)
{
    return ActionNode::describe(owner, s) && s->dataProperty(owner, &variable, "Variable") &&
           s->eventProperty(owner, &event, "Event");
}

bool CullVariableAndEventActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                                 const InputRecord* record)
{
    // The variable is read before the event is matched, so a variable at 0.0 ends the test without
    // calling eventMatches.
    if (!action || !variableAllows(variable, owner) || !eventMatches(event, owner, record)) return false;
    return runOwn(owner, frame, state, record);
}

// CullEventTimeoutActionNode

bool CullEventTimeoutActionNode::describe(System* owner, Stream* s)
{
    return CullEventActionNode::describe(owner, s) && s->floatProperty(&timeout, "Timeout time");
}

bool CullEventTimeoutActionNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    // When Node::update answers false the count stands still for that frame and the condition is
    // not offered the record.
    if (!Node::update(owner, state, frame, dt)) return false;
    InputRecord record = updateRecord(dt);
    // The record is offered before the time is added. An event that matches update records
    // therefore clears the count each frame, leaving just dt to compare with the timeout.
    handleInput(owner, frame, state, &record);
    if (timeoutPassed(elapsed, timeout, dt))
    {
        InputRecord none;
        // This calls runOwn directly, because the handleInput of this class only restarts the
        // count.
        runOwn(owner, frame, state, &none);
    }
    return true;
}

bool CullEventTimeoutActionNode::handleInput(System* owner, Frame*, InteractionState*,
                                             const InputRecord* record)
{
    // Replaces the inherited behaviour: a match delays the action instead of running it, and the
    // record is answered with false either way.
    if (eventMatches(event, owner, record)) elapsed = 0.0f;
    return false;
}

// Function actions

bool ActionFunction::describe(System* owner, Stream* s)
{
    return Function::describe(owner, s) && s->actionProperty(owner, &action, "Action");
}

// A function call brings no frame, state or record, so the frame and state come from the System
// and the record is made up here. The answer of the action is dropped.
bool ActionFunction::call(System* owner)
{
    if (action)
    {
        InputRecord select;
        select.kind = InputButtonPress;
        select.a = float(ButtonSelect);
        select.b = 1.0f;
        action->run(owner, owner->getFrame(), owner->getState(), &select);
    }
    return true;
}

bool CallFunctionAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->functionProperty(owner, &function, "Function");
}

// The frame, state and record are not handed on. If the function is an ActionFunction, its action
// sees the System's own frame and state and a Select press instead.
bool CallFunctionAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (function) function->call(owner);
    return false;
}

bool CallFunctionVariableAction::describe(System* owner, Stream* s)
{
    return CallFunctionAction::describe(owner, s) && s->dataProperty(owner, &result, "Result data");
}

// Does not go through the base run, which drops the function's answer. Without a function the
// result data keeps its old value; without result data the function is still called.
bool CallFunctionVariableAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (!function) return false;
    bool answer = function->call(owner);
    if (result) result->setFloat(owner, answer ? 1.0f : 0.0f);
    return false;
}
} // namespace vesk::quil
