// Input of the node tree. Buttons and characters arrive as calls on the System, are queued
// as InputRecords by the Pointer and delivered once per update to the nodes with the focus
// (links first, then the node). Pointer position, focus and enabling are not queued: every
// node that owns an area keeps an InteractionState for its subtree and steps it each
// update, which sends pointer, focus and enable records into that subtree.
//
// An InteractionState value v >= 0 is magnitude v with its flag clear; a negative v is
// magnitude -(v + 1) with the flag set (-1.0: magnitude 0 with the flag).
#pragma once

#include "gui/core/Node.h"

namespace vesk::quil
{
enum InputKind : int
{
    InputNoEvent = 0,
    InputButtonPress = 1,
    InputButtonRelease = 2,
    InputButtonReleaseOutside = 3,
    InputUnicodePress = 4,
    InputUnicodeRelease = 5,
    InputUnicodeReleaseOutside = 6,
    InputGainFocus = 7,
    InputLostFocus = 8,
    InputPointerIn = 9,
    InputPointerOut = 10,
    InputPointerMove = 11,
    InputPointerMoveOut = 12,
    InputPreShow = 13,
    InputPostShow = 14,
    InputPreHide = 15,
    InputPostHide = 16,
    InputPreWaitShow = 17,
    InputPreWaitHide = 18,
    InputQuit = 19,
    InputDisable = 20,
    InputEnable = 21,
    InputUpdate = 22,
};

enum Button : int
{
    ButtonNone = 0,
    ButtonSelect = 1,
    ButtonCancel = 2,
    ButtonBack = 3,
    ButtonEdit = 4,
    ButtonLeftwards = 5,
    ButtonUpwards = 6,
    ButtonRightwards = 7,
    ButtonDownwards = 8,
    ButtonHome = 9,
    ButtonEnd = 10,
    ButtonPageUp = 11,
    ButtonPageDown = 12,
    ButtonInsert = 13,
    ButtonDelete = 14,
    ButtonBackspace = 15,
    ButtonTab = 16,
    ButtonStart = 17,
    ButtonEnter = 18,
    ButtonScrollUp = 19,
    ButtonScrollDown = 20,
};

// The names of the kinds ("No event" ... "Update") and buttons ("No button" ... "Scroll
// down"); null outside their ranges.
const char* inputKindName(int kind);
const char* buttonName(int button);

// kind, input index (from 1; 0 for none), a (button or character), b (repeat count of a
// press, else 0), c (0).
struct InputRecord
{
    int kind = InputNoEvent;
    int inputIndex = 0;
    float a = 0.0f;
    float b = 0.0f;
    u32 c = 0;
};

struct InteractionState
{
    // level: 0 disabled, 1 enabled, 2 pointer over, 3 select held; flag: pointer inside.
    float level = 0.0f;
    // blend: follows the level's magnitude at 3.0 a second; flag: the subtree has the focus.
    float blend = 0.0f;

    static float magnitudeOf(float v) { return v < 0.0f ? -(v + 1.0f) : v; }
    static bool flagOf(float v) { return v < 0.0f; }
    static float encode(float magnitude, bool flag) { return flag ? -(magnitude + 1.0f) : magnitude; }

    float getLevel() const { return magnitudeOf(level); }
    bool isPointerInside() const { return flagOf(level); }
    float getBlend() const { return magnitudeOf(blend); }
    bool hasFocus() const { return flagOf(blend); }

    void setLevel(float magnitude, bool pointerInside) { level = encode(magnitude, pointerInside); }
    void setPointerInside(bool inside) { level = encode(getLevel(), inside); }
    // Refused while the System's lock count is above 0; answers whether the flag changed.
    bool setFocus(System* owner, bool on);
    // The lock holds while the count is above 0 and the focus flag is set.
    bool isFocusLocked(System* owner) const;
    // 3.0 while the blend is below the level, -3.0 above, 0 at it.
    float getBlendRate() const;

    // One update: moves the blend and the level and sends focus, pointer and enable
    // records into the subtree (nothing for a null subtree).
    void step(System* owner, Node* subtree, Frame* subtreeFrame, float dt, bool pointerInside, bool active);
    // step, with the level set by the caller instead of by the pointer.
    void stepToLevel(System* owner, Node* subtree, Frame* subtreeFrame, float dt, bool pointerInside,
                     bool active, float newLevel);

private:
    void stepBlend(float dt);
    void send(System* owner, Node* subtree, Frame* frame, int kind);
    void stepInactive(System* owner, Node* subtree, Frame* frame, bool pointerInside);
    void stepFocus(System* owner, Node* subtree, Frame* frame, bool pointerInside, bool changeLevel);
    void stepPointer(System* owner, Node* subtree, Frame* frame, bool pointerInside, bool changeLevel);
};

// Calls the node's handleInput.
bool deliverInput(System* owner, Node* node, Frame* frame, InteractionState* state,
                  const InputRecord* record);

// Carries one record to every node reachable from the links it visits, each node before
// the nodes it links to. Stopping at area nodes leaves the nodes that keep an interaction
// state of their own (other than the first) without their links: the interaction walker.
class RecordWalker : public NodeWalker
{
public:
    RecordWalker(const InputRecord& record, bool stopAtAreaNodes)
        : record(record), stopAtAreaNodes(stopAtAreaNodes)
    {
    }
    void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state) override;

private:
    InputRecord record;
    bool stopAtAreaNodes;
    bool first = true;
};

// Sends a record of the kind through the subtree with the state walker.
void sendToSubtree(System* owner, Node** link, Frame* frame, InteractionState* state, int kind);

// The queue of input records; spare records are kept for reuse and never refused.
class InputQueue
{
public:
    explicit InputQueue(int spare = 10);
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    void push(const InputRecord& record);
    // Takes the oldest record; false when the queue is empty.
    bool pop(InputRecord& out);
    bool empty() const { return head == nullptr; }
    int size() const { return queued; }
    // Records allocated so far, queued or spare.
    int capacity() const { return cells; }

private:
    struct Cell
    {
        Cell* next;
        InputRecord record;
    };
    Cell* freeList = nullptr;
    Cell* head = nullptr;
    Cell* tail = nullptr;
    int cells = 0;
    int queued = 0;
};

// A filter over input records of one input index (0: all indexes).
class Event : public Object
{
    QUIL_CLASS(Event)

    bool describe(System* owner, Stream* s) override;
    // True when the index is 0 or the record's.
    virtual bool matches(System* owner, const InputRecord* record);

    u8 inputIndex = 0;
};

// False for a null event, else its matches.
bool eventMatches(Event* event, System* owner, const InputRecord* record);

// The System's pointer: the node drawn at its position, and the queue's feed.
class Pointer : public Object
{
    QUIL_CLASS(Pointer)

    ~Pointer() override;
    // Lists no properties; the release walk still frees the pointer's node.
    bool describeForRelease(System* owner, Stream* s) override;

    // Paints the node at the pointer position.
    virtual bool paint(System* owner);
    // Keeps the position as the previous one and updates the node.
    virtual bool update(System* owner, float dt);
    // Stores the System's pointer position.
    virtual bool setPosition(System* owner, float x, float y);
    // Queue press and release records.
    virtual bool buttonPress(System* owner, int button, int inputIndex, int repeat);
    virtual bool buttonRelease(System* owner, int button, int inputIndex);
    virtual bool unicodePress(System* owner, int character, int inputIndex, int repeat);
    virtual bool unicodeRelease(System* owner, int character, int inputIndex);

    // Releases the current node and keeps the new one.
    void setNode(System* owner, Node* newNode);
    Node* getNode() const { return node; }

    float width = 20.0f;
    float height = 20.0f;

protected:
    Frame pointerFrame(System* owner) const;

    Node* node = nullptr;
};
} // namespace vesk::quil
