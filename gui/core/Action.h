// Actions and functions. An Action is a step a node runs in answer to an input record;
// actions come from GUI files and belong to the nodes that hold them. A Function is a
// named entry point the program registers in the System's name tree before screens are
// loaded; files refer to it by its path and actions call it.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
struct Frame;
struct InputRecord;
struct InteractionState;

class Action : public Object
{
    QUIL_CLASS(Action)

    // Performs the action for the record that triggered it; the base did nothing (false).
    virtual bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record);
};

class Function : public Object
{
    QUIL_CLASS(Function)

    explicit Function(const char* name = nullptr);

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }
    // Files refer to a registered function by its path alone.
    bool isNamedReference() const override;

    // The base logs the call of a named function; program functions override it.
    virtual bool call(System* owner);

private:
    QuilName name;
};

// Runs the action when there is one; false for none.
bool runAction(Action* action, System* owner, Frame* frame, InteractionState* state,
               const InputRecord* record);
} // namespace vesk::quil
