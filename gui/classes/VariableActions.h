// Variable actions: assignments run by action nodes. Each changes its "Variable" data when
// run (from another data, by toggling, by a step with a limit, or toward a target over
// time) and never claims the record. The timed ones step on Update records only, whose a is
// the frame time in seconds.
#pragma once

#include "gui/core/Action.h"

namespace vesk::quil
{
class Data;

// variable = data.
class SetVariableAction : public Action
{
    QUIL_CLASS(SetVariableAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* variable = nullptr;
    Data* data = nullptr;
};

// The data's text (at most 1023 characters) into the variable.
class SetStringAction : public Action
{
    QUIL_CLASS(SetStringAction)

    static constexpr int BufferSize = 1024;

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* variable = nullptr;
    Data* data = nullptr;
};

// 0.0 becomes 1.0, anything else 0.0.
class ToggleVariableAction : public Action
{
    QUIL_CLASS(ToggleVariableAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* variable = nullptr;
};

// Adds the modify value; the result never passes the limit in the step's direction.
class ModifyVariableAction : public Action
{
    QUIL_CLASS(ModifyVariableAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* variable = nullptr;
    float modifyValue = 0.0f;
    float limitValue = 0.0f;
};

// Moves the variable toward the data at speed units a second and stops on it.
class SetVariableSoftAction : public SetVariableAction
{
    QUIL_CLASS(SetVariableSoftAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    float speed = 100.0f;

protected:
    // The step for the frame time at the remaining distance.
    virtual float stepFor(float dt, float distance) const;
};

// As the soft action, slowing along a quarter sine over the last braking distance.
class SetVariableSineAction : public SetVariableSoftAction
{
    QUIL_CLASS(SetVariableSineAction)

    bool describe(System* owner, Stream* s) override;

    float brakingDistance = 0.0f;

protected:
    float stepFor(float dt, float distance) const override;
};

// Old name of SetVariableSineAction; warns on every load and registration.
class SetVariableSinusAction : public SetVariableSineAction
{
    QUIL_CLASS(SetVariableSinusAction)

    bool onRegister(System* owner) override;
    bool describeForLoad(System* owner, Stream* s) override;
};

// Element (index truncated toward zero) of the variable = data.
class SetVariableArrayAction : public SetVariableAction
{
    QUIL_CLASS(SetVariableArrayAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* index = nullptr;
};
} // namespace vesk::quil
