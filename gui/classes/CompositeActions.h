// Composite actions: several actions on one record, and an action that only takes the record
// so that it travels no further. An action answers true when it takes the record.
#pragma once

#include "gui/classes/LinkedObjectList.h"
#include "gui/core/Action.h"

namespace vesk::quil
{
// Runs the listed actions in order until one takes the record.
class ActionListAction : public Action
{
    QUIL_CLASS(ActionListAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    LinkedObjectList actions{Action::classInfo()};
};

// Runs both actions; true when either took the record.
class SplitAction : public Action
{
    QUIL_CLASS(SplitAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Action* action1 = nullptr;
    Action* action2 = nullptr;
};

// Takes the record and does nothing else.
class RemoveEventAction : public Action
{
    QUIL_CLASS(RemoveEventAction)

    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;
};
} // namespace vesk::quil
