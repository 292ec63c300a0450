#include "gui/classes/VariableActions.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Data.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(SetVariableAction, "vesk::quil::SetVariableAction", Action,
                     quilCreate<SetVariableAction>)
QUIL_IMPLEMENT_CLASS(SetStringAction, "vesk::quil::SetStringAction", Action, quilCreate<SetStringAction>)
QUIL_IMPLEMENT_CLASS(ToggleVariableAction, "vesk::quil::ToggleVariableAction", Action,
                     quilCreate<ToggleVariableAction>)
QUIL_IMPLEMENT_CLASS(ModifyVariableAction, "vesk::quil::ModifyVariableAction", Action,
                     quilCreate<ModifyVariableAction>)
QUIL_IMPLEMENT_CLASS(SetVariableSoftAction, "vesk::quil::SetVariableSoftAction", SetVariableAction,
                     quilCreate<SetVariableSoftAction>)
QUIL_IMPLEMENT_CLASS(SetVariableSineAction, "vesk::quil::SetVariableSineAction", SetVariableSoftAction,
                     quilCreate<SetVariableSineAction>)
QUIL_IMPLEMENT_CLASS(SetVariableSinusAction, "vesk::quil::SetVariableSinusAction", SetVariableSineAction,
                     quilCreate<SetVariableSinusAction>)
QUIL_IMPLEMENT_CLASS(SetVariableArrayAction, "vesk::quil::SetVariableArrayAction", SetVariableAction,
                     quilCreate<SetVariableArrayAction>)

namespace
{
// The pair most setters list.
bool describeVariableAndData(System* owner, Stream* s, Data** variable, Data** data)
{
    return s->dataProperty(owner, variable, "Variable") && s->dataProperty(owner, data, "Data");
}
} // namespace

bool SetVariableAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && describeVariableAndData(owner, s, &variable, &data);
}

bool SetVariableAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (variable && data) variable->setFloat(owner, data->getFloat(owner));
    return false;
}

bool SetStringAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && describeVariableAndData(owner, s, &variable, &data);
}

bool SetStringAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (!variable || !data) return false;
    char buffer[BufferSize];
    data->getString(owner, buffer, BufferSize);
    variable->setString(owner, buffer);
    return false;
}

bool ToggleVariableAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->dataProperty(owner, &variable, "Variable");
}

bool ToggleVariableAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (variable) variable->setFloat(owner, variable->getFloat(owner) == 0.0f ? 1.0f : 0.0f);
    return false;
}

bool ModifyVariableAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->dataProperty(owner, &variable, "Variable") &&
           s->floatProperty(&modifyValue, "Modify value") && s->floatProperty(&limitValue, "Limit value");
}

bool ModifyVariableAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (!variable) return false;
    float value = variable->getFloat(owner) + modifyValue;
    if ((modifyValue < 0.0f && value < limitValue) || (modifyValue > 0.0f && value > limitValue))
        value = limitValue;
    variable->setFloat(owner, value);
    return false;
}

// Timed setters

bool SetVariableSoftAction::describe(System* owner, Stream* s)
{
    return SetVariableAction::describe(owner, s) && s->floatProperty(&speed, "Speed");
}

float SetVariableSoftAction::stepFor(float dt, float) const
{
    return speed * dt;
}

bool SetVariableSoftAction::run(System* owner, Frame*, InteractionState*, const InputRecord* record)
{
    if (!variable || !data || !record || record->kind != InputUpdate) return false;
    const float current = variable->getFloat(owner);
    const float target = data->getFloat(owner);
    const float step = stepFor(record->a, std::fabs(target - current));
    if (current < target)
        variable->setFloat(owner, std::fmin(current + step, target));
    else if (current > target)
        variable->setFloat(owner, std::fmax(current - step, target));
    return false;
}

bool SetVariableSineAction::describe(System* owner, Stream* s)
{
    return SetVariableSoftAction::describe(owner, s) &&
           s->floatProperty(&brakingDistance, "Braking distance");
}

float SetVariableSineAction::stepFor(float dt, float distance) const
{
    float step = SetVariableSoftAction::stepFor(dt, distance);
    if (distance < brakingDistance) step *= std::cos(1.57075f * (1.0f - distance / brakingDistance));
    return step;
}

bool SetVariableSinusAction::onRegister(System* owner)
{
    owner->log("Quil: Warning: DEPRECATED, SetVariableSinusAction should be replaced with "
               "SetVariableSineAction\r\n");
    return SetVariableSineAction::onRegister(owner);
}

bool SetVariableSinusAction::describeForLoad(System* owner, Stream* s)
{
    owner->log("Quil: Warning: DEPRECATED, SetVariableSinusAction should be replaced with "
               "SetVariableSineAction\r\n");
    return SetVariableSineAction::describeForLoad(owner, s);
}

bool SetVariableArrayAction::describe(System* owner, Stream* s)
{
    return SetVariableAction::describe(owner, s) && s->dataProperty(owner, &index, "Index");
}

bool SetVariableArrayAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (!variable || !data || !index) return false;
    const float value = data->getFloat(owner);
    variable->setFloatAt(owner, quilTruncateToInt(index->getFloat(owner)), value);
    return false;
}
} // namespace vesk::quil
