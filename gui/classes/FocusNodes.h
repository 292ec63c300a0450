// Focus point and player numbering. FocusNode makes the rest of its sibling chain see the
// pointer at a position read from data (for one pass), and SetFocusAction moves the pointer
// itself. DynamicIndexPointer numbers the input devices as players in the order in which
// they first press a button while locked (LockPointerAction, UnlockPointerAction), so that
// node files address player 1 whatever device that player uses; LastInputIndexAction
// records which device triggered an action.
#pragma once

#include "gui/core/Action.h"
#include "gui/core/Input.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;

class FocusNode : public Node
{
    QUIL_CLASS(FocusNode)

    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* focusX = nullptr;
    Data* focusY = nullptr;

private:
    // Moves the pointer to the focus point until destroyed.
    class FocusScope;
};

// Moves the pointer (through the System, which may clamp) to "x" and "y"; either kept when unset.
class SetFocusAction : public Action
{
    QUIL_CLASS(SetFocusAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* x = nullptr;
    Data* y = nullptr;
};

class DynamicIndexPointer : public Pointer
{
    QUIL_CLASS(DynamicIndexPointer)

    static constexpr int SlotCount = 4;
    // The number of a device without one.
    static constexpr int NoNumber = 100;

    // "Index order" four times and "Is locked", after what describe lists.
    bool describeForOther(System* owner, Stream* s) override;
    // Locked: the device's number as input index (handed out on its first press). Unlocked:
    // the pressing device becomes player 1. Devices outside 1 to 4 never get a number.
    bool buttonPress(System* owner, int button, int inputIndex, int repeat) override;
    bool buttonRelease(System* owner, int button, int inputIndex) override;

    // Every slot without a number and the counter at 0; locked or not.
    void restart(bool lock);

    bool locked = false;
    // Slot k: the player number of the device with input index k + 1.
    int indexOrder[SlotCount] = {NoNumber, NoNumber, NoNumber, NoNumber};
    int counter = 0;
    // The most recent pressing device, counted from 0.
    int lastInputIndex = 0;
};

class LockPointerAction : public Action
{
    QUIL_CLASS(LockPointerAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    // Kept and saved; the action does not use it.
    Data* inputIndexData = nullptr;
};

class UnlockPointerAction : public Action
{
    QUIL_CLASS(UnlockPointerAction)

    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;
};

// Sets its data to the triggering record's input index - 1 (nothing for index 0).
class LastInputIndexAction : public Action
{
    QUIL_CLASS(LastInputIndexAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Data* lastInputIndex = nullptr;
};

// The System's pointer when it is a DynamicIndexPointer, else null.
DynamicIndexPointer* dynamicIndexPointer(System* owner);
} // namespace vesk::quil
