#include "gui/classes/FocusNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(FocusNode, "vesk::quil::FocusNode", Node, quilCreate<FocusNode>)
QUIL_IMPLEMENT_CLASS(SetFocusAction, "vesk::quil::SetFocusAction", Action, quilCreate<SetFocusAction>)
QUIL_IMPLEMENT_CLASS(DynamicIndexPointer, "vesk::quil::DynamicIndexPointer", Pointer,
                     quilCreate<DynamicIndexPointer>)
QUIL_IMPLEMENT_CLASS(LockPointerAction, "vesk::quil::LockPointerAction", Action,
                     quilCreate<LockPointerAction>)
QUIL_IMPLEMENT_CLASS(UnlockPointerAction, "vesk::quil::UnlockPointerAction", Action,
                     quilCreate<UnlockPointerAction>)
QUIL_IMPLEMENT_CLASS(LastInputIndexAction, "vesk::quil::LastInputIndexAction", Action,
                     quilCreate<LastInputIndexAction>)

// FocusNode

class FocusNode::FocusScope
{
public:
    FocusScope(System* owner, const FocusNode* node)
        : owner(owner), x(owner->getPointerX()), y(owner->getPointerY())
    {
        float fx = node->focusX ? node->focusX->getFloat(owner) : x;
        float fy = node->focusY ? node->focusY->getFloat(owner) : y;
        owner->setPointerXY(fx, fy);
    }
    ~FocusScope() { owner->setPointerXY(x, y); }
    FocusScope(const FocusScope&) = delete;
    FocusScope& operator=(const FocusScope&) = delete;

private:
    System* owner;
    float x, y;
};

bool FocusNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &focusX, "Focus X") &&
           s->dataProperty(owner, &focusY, "Focus Y");
}

void FocusNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    FocusScope focus(owner, this);
    Node::forEachLink(owner, state, frame, walker);
}

void FocusNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                           EffectChain* chain)
{
    FocusScope focus(owner, this);
    Node::paintChain(owner, state, frame, clip, chain);
}

bool FocusNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    FocusScope focus(owner, this);
    return Node::updateChain(owner, state, frame, dt);
}

// SetFocusAction

bool SetFocusAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->dataProperty(owner, &x, "x") && s->dataProperty(owner, &y, "y");
}

bool SetFocusAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    float px = x ? x->getFloat(owner) : owner->getPointerX();
    float py = y ? y->getFloat(owner) : owner->getPointerY();
    owner->setPointerPosition(px, py);
    return false;
}

// DynamicIndexPointer

bool DynamicIndexPointer::describeForOther(System* owner, Stream* s)
{
    if (!Pointer::describeForOther(owner, s)) return false;
    for (int& slot : indexOrder)
        if (!s->intProperty(&slot, "Index order")) return false;
    return s->boolProperty(&locked, "Is locked");
}

bool DynamicIndexPointer::buttonPress(System* owner, int button, int inputIndex, int repeat)
{
    const bool known = inputIndex >= 1 && inputIndex <= SlotCount;
    lastInputIndex = inputIndex > 0 ? inputIndex - 1 : 0;
    int index = 1;
    if (locked && inputIndex != 0)
    {
        index = NoNumber;
        if (known)
        {
            int& slot = indexOrder[inputIndex - 1];
            if (slot > counter + 1) slot = ++counter;
            index = slot;
        }
    }
    else
    {
        for (int& slot : indexOrder)
            slot = NoNumber;
        if (known) indexOrder[inputIndex - 1] = 1;
    }
    owner->queueInput(InputButtonPress, index, float(button), float(repeat));
    return true;
}

bool DynamicIndexPointer::buttonRelease(System* owner, int button, int inputIndex)
{
    int index = 1;
    if (locked && inputIndex > 0) index = inputIndex <= SlotCount ? indexOrder[inputIndex - 1] : NoNumber;
    owner->queueInput(InputButtonRelease, index, float(button), 0.0f);
    return true;
}

void DynamicIndexPointer::restart(bool lock)
{
    for (int& slot : indexOrder)
        slot = NoNumber;
    counter = 0;
    locked = lock;
}

DynamicIndexPointer* dynamicIndexPointer(System* owner)
{
    Pointer* pointer = owner ? owner->getPointer() : nullptr;
    if (!pointer || !pointer->getClassInfo()->isKindOf(DynamicIndexPointer::classInfo())) return nullptr;
    return static_cast<DynamicIndexPointer*>(pointer);
}

// Lock, unlock, last input index

bool LockPointerAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->dataProperty(owner, &inputIndexData, "Input index data");
}

bool LockPointerAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (DynamicIndexPointer* pointer = dynamicIndexPointer(owner)) pointer->restart(true);
    return false;
}

bool UnlockPointerAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (DynamicIndexPointer* pointer = dynamicIndexPointer(owner)) pointer->restart(false);
    return false;
}

bool LastInputIndexAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->dataProperty(owner, &lastInputIndex, "Last input index");
}

bool LastInputIndexAction::run(System* owner, Frame*, InteractionState*, const InputRecord* record)
{
    if (lastInputIndex && record && record->inputIndex != 0)
        lastInputIndex->setFloat(owner, float(record->inputIndex - 1));
    return false;
}
} // namespace vesk::quil
