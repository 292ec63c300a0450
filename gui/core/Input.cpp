/*
 * Turns pointer position and activity into focus, pointer and enable records, and holds the queue
 * in which input records wait. A step of InteractionState moves the blend, then compares the flags
 * kept from the previous update with the new pointer state and sends records for the differences,
 * so those flags must stay untouched until compared. RecordWalker carries a record down the links.
 * Pointer hands presses and releases to the System and runs its node in a frame at the pointer
 * position.
 */
#include "gui/core/Input.h"

#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Event, "vesk::quil::Event", Object, quilCreate<Event>)
QUIL_IMPLEMENT_CLASS(Pointer, "vesk::quil::Pointer", Object, quilCreate<Pointer>)

const char* inputKindName(int kind)
{
    // Indexed by InputKind, so the entries must keep the enum's order: 23 names for kinds 0 to 22,
    // with InputUpdate as the upper bound below.
    static const char* const names[] = {"No event",
                                        "ButtonPress",
                                        "ButtonRelease",
                                        "ButtonReleaseOutside",
                                        "UnicodePress",
                                        "UnicodeRelease",
                                        "UnicodeReleaseOutside",
                                        "GainFocus",
                                        "LostFocus",
                                        "PointerIn",
                                        "PointerOut",
                                        "PointerMove",
                                        "PointerMoveOut",
                                        "PreShow",
                                        "PostShow",
                                        "PreHide",
                                        "PostHide",
                                        "PreWaitShow",
                                        "PreWaitHide",
                                        "Quit",
                                        "Disable",
                                        "Enable",
                                        "Update"};
    return kind >= 0 && kind <= InputUpdate ? names[kind] : nullptr;
}

const char* buttonName(int button)
{
    static const char* const names[] = {
        "No button",  "Select",    "Cancel", "Back",  "Edit",   "Leftwards", "Upwards",
        "Rightwards", "Downwards", "Home",   "End",   "PageUp", "PageDown",  "Insert",
        "Delete",     "Backspace", "Tab",    "Start", "Enter",  "Scroll up", "Scroll down"};
    return button >= 0 && button <= ButtonScrollDown ? names[button] : nullptr;
}

// Changes only the flag and keeps the blend's magnitude: 0.5 without focus becomes -1.5 with it.
// False means refused or already so. No record is sent from here.
bool InteractionState::setFocus(System* owner, bool on)
{
    if (owner && owner->getLockCount() > 0) return false;
    bool changed = hasFocus() != on;
    blend = encode(getBlend(), on);
    return changed;
}

bool InteractionState::isFocusLocked(System* owner) const
{
    return owner && owner->getLockCount() > 0 && hasFocus();
}

float InteractionState::getBlendRate() const
{
    float target = getLevel();
    float current = getBlend();
    if (target > current) return 3.0f;
    if (target < current) return -3.0f;
    return 0.0f;
}

// Works on the decoded magnitude, because a focused blend is stored negative and adding to the raw
// value would move it the wrong way. The clamp stops at the level: 0.95 plus 3.0 * 0.05 is 1.10,
// cut to 1.
void InteractionState::stepBlend(float dt)
{
    float rate = getBlendRate();
    float target = getLevel();
    float moved = getBlend() + rate * dt;
    if ((rate > 0.0f && moved > target) || (rate < 0.0f && moved < target)) moved = target;
    blend = encode(moved, hasFocus());
}

void InteractionState::send(System* owner, Node* subtree, Frame* frame, int kind)
{
    if (!subtree) return;
    InputRecord record;
    record.kind = kind;
    RecordWalker walker(record, true);
    Node* link = subtree;
    walker.visitNext(owner, &link, frame, this);
}

// The blend moves first, towards the level the previous update left. A disabled subtree that the
// pointer newly enters gets InputEnable, InputGainFocus and InputPointerIn in one update and ends
// at level 2; a lock leaves out the InputGainFocus.
void InteractionState::step(System* owner, Node* subtree, Frame* subtreeFrame, float dt, bool pointerInside,
                            bool active)
{
    stepBlend(dt);
    if (!active)
    {
        stepInactive(owner, subtree, subtreeFrame, pointerInside);
        return;
    }
    if (getLevel() == 0.0f)
    {
        send(owner, subtree, subtreeFrame, InputEnable);
        setLevel(1.0f, isPointerInside());
    }
    stepFocus(owner, subtree, subtreeFrame, pointerInside, true);
    stepPointer(owner, subtree, subtreeFrame, pointerInside, true);
}

void InteractionState::stepToLevel(System* owner, Node* subtree, Frame* subtreeFrame, float dt,
                                   bool pointerInside, bool active, float newLevel)
{
    stepBlend(dt);
    if (!active)
    {
        stepInactive(owner, subtree, subtreeFrame, pointerInside);
        return;
    }
    stepFocus(owner, subtree, subtreeFrame, pointerInside, false);
    stepPointer(owner, subtree, subtreeFrame, pointerInside, false);
    // Set last: storing the new pointer flag earlier would make it equal to pointerInside, and
    // stepPointer would send neither InputPointerIn nor InputPointerOut.
    setLevel(newLevel, pointerInside);
}

void InteractionState::stepInactive(System* owner, Node* subtree, Frame* frame, bool pointerInside)
{
    if (hasFocus())
    {
        if (!(owner && owner->getLockCount() > 0)) blend = encode(getBlend(), false);
        send(owner, subtree, frame, InputLostFocus);
    }
    if (getLevel() != 0.0f) send(owner, subtree, frame, InputDisable);
    // The flag goes on following the pointer while disabled, so a subtree enabled again under a
    // pointer already inside gets no InputPointerIn.
    setLevel(0.0f, pointerInside);
}

// Focus follows the pointer, except under a lock, which freezes it both ways. The flag changes
// before the record goes out, so handlers read the new state.
void InteractionState::stepFocus(System* owner, Node* subtree, Frame* frame, bool pointerInside,
                                 bool changeLevel)
{
    if (owner && owner->getLockCount() > 0) return;
    if (pointerInside && !hasFocus())
    {
        blend = encode(getBlend(), true);
        send(owner, subtree, frame, InputGainFocus);
    }
    else if (!pointerInside && hasFocus())
    {
        blend = encode(getBlend(), false);
        send(owner, subtree, frame, InputLostFocus);
        // The old pointer flag is kept although the pointer has left; with it cleared, stepPointer
        // would find no change and send no InputPointerOut.
        if (changeLevel && getLevel() == 2.0f) setLevel(1.0f, isPointerInside());
    }
}

void InteractionState::stepPointer(System* owner, Node* subtree, Frame* frame, bool pointerInside,
                                   bool changeLevel)
{
    bool wasInside = isPointerInside();
    bool held = getLevel() == 3.0f;
    bool moved = owner && owner->pointerMoved();
    if (pointerInside)
    {
        if (changeLevel) setLevel(held ? 3.0f : 2.0f, true);
        if (!wasInside)
            send(owner, subtree, frame, InputPointerIn);
        else if (moved)
            send(owner, subtree, frame, InputPointerMove);
        return;
    }
    if (wasInside)
    {
        if (changeLevel) setLevel(held ? 3.0f : 1.0f, false);
        send(owner, subtree, frame, InputPointerOut);
    }
    else if (hasFocus())
    {
        // Reached when the focus outlasts the pointer's leaving, as under a lock. The first update
        // outside sends InputPointerOut, later ones InputPointerMoveOut if the pointer moved.
        if (changeLevel) setLevel(held ? 3.0f : 1.0f, false);
        if (moved) send(owner, subtree, frame, InputPointerMoveOut);
    }
}

bool deliverInput(System* owner, Node* node, Frame* frame, InteractionState* state, const InputRecord* record)
{
    return node && node->handleInput(owner, frame, state, record);
}

// The node's answer is ignored, so a handler cannot end the walk. When stopping at area nodes, a
// walk from one area node to a second reaches both but nothing behind the second.
void RecordWalker::visitNext(System* owner, Node** link, Frame* frame, InteractionState* state)
{
    Node* node = *link;
    if (!node) return;
    bool isFirst = first;
    first = false;
    deliverInput(owner, node, frame, state, &record);
    if (stopAtAreaNodes && !isFirst && node->getChildState()) return;
    node->forEachLink(owner, state, frame, this);
}

void sendToSubtree(System* owner, Node** link, Frame* frame, InteractionState* state, int kind)
{
    InputRecord record;
    record.kind = kind;
    RecordWalker walker(record, false);
    walker.visitNext(owner, link, frame, state);
}

InputQueue::InputQueue(int spare)
{
    for (int i = 0; i < spare; ++i)
    {
        Cell* cell = new Cell{freeList, {}};
        freeList = cell;
        ++cells;
    }
}

InputQueue::~InputQueue()
{
    for (Cell* list : {freeList, head})
        while (list)
        {
            Cell* next = list->next;
            delete list;
            list = next;
        }
}

void InputQueue::push(const InputRecord& record)
{
    Cell* cell = freeList;
    if (cell)
        freeList = cell->next;
    else
    {
        cell = new Cell;
        ++cells;
    }
    // A reused cell still points at the next spare one; left so, the queue would run on into the
    // free list.
    cell->next = nullptr;
    cell->record = record;
    ++queued;
    if (tail)
        tail->next = cell;
    else
        head = cell;
    tail = cell;
}

bool InputQueue::pop(InputRecord& out)
{
    Cell* cell = head;
    if (!cell) return false;
    head = cell->next;
    // A stale tail would be a spare cell, and the next push would append there while head stayed
    // null.
    if (!head) tail = nullptr;
    --queued;
    out = cell->record;
    cell->next = freeList;
    freeList = cell;
    return true;
}

bool Event::describe(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    return s->ubyteProperty(&inputIndex, "Input index (0 == all indexes)");
}

bool Event::matches(System*, const InputRecord* record)
{
    return inputIndex == 0 || int(inputIndex) == record->inputIndex;
}

bool eventMatches(Event* event, System* owner, const InputRecord* record)
{
    return event && event->matches(owner, record);
}

Pointer::~Pointer() = default;

bool Pointer::describeForRelease(System* owner, Stream* s)
{
    if (!Object::describeForRelease(owner, s)) return false;
    return s->nodeProperty(owner, &node, "Pointer node");
}

Frame Pointer::pointerFrame(System* owner) const
{
    Frame f;
    f.x = owner->getPointerX();
    f.y = owner->getPointerY();
    f.width = width;
    f.height = height;
    return f;
}

bool Pointer::paint(System* owner)
{
    if (!node) return true;
    Frame f = pointerFrame(owner);
    // Enabled and fully blended, with both flags clear. The state is local, so nothing the nodes
    // write into it lasts.
    InteractionState state{1.0f, 1.0f};
    EffectChain top;
    node->paintChain(owner, &state, &f, nullptr, &top);
    return true;
}

bool Pointer::update(System* owner, float dt)
{
    // Done before the node test, so the previous position is kept up even for a pointer without a
    // node.
    owner->setPreviousPointerXY(owner->getPointerX(), owner->getPointerY());
    if (!node) return true;
    Frame f = pointerFrame(owner);
    InteractionState state{1.0f, 1.0f};
    return node->updateChain(owner, &state, &f, dt);
}

bool Pointer::setPosition(System* owner, float x, float y)
{
    owner->setPointerXY(x, y);
    owner->onPointerMoved(&x, &y);
    // onPointerMoved gets the addresses of x and y; storing them again takes in any change it
    // made.
    owner->setPointerXY(x, y);
    return true;
}

// Button and repeat count travel as floats, which hold such whole numbers exactly, and
// Node::handleInput casts them back to int. Nothing is delivered during this call.
bool Pointer::buttonPress(System* owner, int button, int inputIndex, int repeat)
{
    owner->queueInput(InputButtonPress, inputIndex, float(button), float(repeat));
    return true;
}

bool Pointer::buttonRelease(System* owner, int button, int inputIndex)
{
    owner->queueInput(InputButtonRelease, inputIndex, float(button), 0.0f);
    return true;
}

bool Pointer::unicodePress(System* owner, int character, int inputIndex, int repeat)
{
    owner->queueInput(InputUnicodePress, inputIndex, float(character), float(repeat));
    return true;
}

bool Pointer::unicodeRelease(System* owner, int character, int inputIndex)
{
    owner->queueInput(InputUnicodeRelease, inputIndex, float(character), 0.0f);
    return true;
}

void Pointer::setNode(System* owner, Node* newNode)
{
    Object::releaseTree(owner, &node);
    node = newNode;
}
} // namespace vesk::quil
