#include "gui/classes/CompositeActions.h"

#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(ActionListAction, "vesk::quil::ActionListAction", Action, quilCreate<ActionListAction>)
QUIL_IMPLEMENT_CLASS(SplitAction, "vesk::quil::SplitAction", Action, quilCreate<SplitAction>)
QUIL_IMPLEMENT_CLASS(RemoveEventAction, "vesk::quil::RemoveEventAction", Action,
                     quilCreate<RemoveEventAction>)

bool ActionListAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->listProperty(owner, &actions, "Action list");
}

bool ActionListAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record)
{
    for (ObjectList::Element e = actions.first(); e; e = actions.next(e))
    {
        // An entry replaced by something else than an action is passed over.
        Object* object = actions.objectOf(e);
        if (!object || !object->getClassInfo()->isKindOf(Action::classInfo())) continue;
        if (static_cast<Action*>(object)->run(owner, frame, state, record)) return true;
    }
    return false;
}

bool SplitAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->actionProperty(owner, &action1, "Action 1") &&
           s->actionProperty(owner, &action2, "Action 2");
}

bool SplitAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record)
{
    bool first = runAction(action1, owner, frame, state, record);
    bool second = runAction(action2, owner, frame, state, record);
    return first || second;
}

bool RemoveEventAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    return true;
}
} // namespace vesk::quil
