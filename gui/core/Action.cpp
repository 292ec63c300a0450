#include "gui/core/Action.h"

#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Action, "vesk::quil::Action", Object, quilCreate<Action>)
QUIL_IMPLEMENT_CLASS(Function, "vesk::quil::Function", Object, quilCreate<Function>)

bool Action::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    return false;
}

Function::Function(const char* name) : name(name) {}

bool Function::isNamedReference() const
{
    return true;
}

bool Function::call(System* owner)
{
    if (name.get() && owner) owner->log("Quil: FunctionCall: %s\r\n", name.get());
    return true;
}

bool runAction(Action* action, System* owner, Frame* frame, InteractionState* state,
               const InputRecord* record)
{
    return action && action->run(owner, frame, state, record);
}
} // namespace vesk::quil
