// Edit boxes of the menus and the chat line. KvEditNode edits the text of a data object,
// KvEditNodeInt edits the digits of a number kept in step with a second data object (with
// lower and upper limits), and KvEditNodeNew is a box of a group that Tab steps through and
// whose character at the cursor Upwards and Downwards step through the alphabet.
//
// A box takes keyboard focus on a Select press inside its frame and holds one count of the
// System's lock while focused (so the menu's focus stays frozen); every way out of focus
// (Select outside, Enter with an action, a post-hide record, a request, destruction) gives
// that count back exactly once.
//
// KvEditData is the handle outside code (menu pages, chat) keeps to reach the plain or
// integer box bound to it: queued buttons and characters, clearing, focus and options.
//
//   KvEditData* chat = new KvEditData("SayAllData");
//   owner->registerObject(chat, "Chat");            // boxes name it as their "Editbox data"
//   chat->queueCharacter('h');                      // typed into the box on its next update
#pragma once

#include "gui/core/Data.h"
#include "gui/core/Node.h"

#include <string>
#include <vector>

namespace vesk::quil
{
class Action;
class Font;
class KvEditNode;
struct QuadRecord;

class KvEditData : public Data
{
    QUIL_CLASS(KvEditData)

    explicit KvEditData(const char* name = nullptr);
    // Frees the list; the listed nodes forget this data.
    ~KvEditData() override;

    // A press or character handed to the plain node on its next update.
    void queueButton(int button);
    void queueCharacter(int character);
    // Empties the plain node's text.
    void clearText(System* owner);
    void setHalfRate(bool on);
    void setFitWidth(bool on);
    // The integer node's longest text.
    void setMaxCharacters(int count);
    // Takes the focus from the current node, or from every listed one.
    void unfocus(System* owner);
    void unfocusAll(System* owner);
    void setCursorOnly(bool on) { cursorOnly = on; }
    // The plain node's focus flag alone; the lock count is not touched.
    void setFocus(bool on);

    // Lists the node once and makes it the current one.
    void join(KvEditNode* node);
    // Unlists the node; the current node becomes the last one left.
    void leave(KvEditNode* node);

    const std::vector<KvEditNode*>& getNodes() const { return nodes; }
    KvEditNode* getCurrentNode() const { return current; }

    // On when the bound node is a KvEditNodeInt (set by the owner).
    bool integerMode = false;
    bool cursorOnly = false;

private:
    KvEditNode* plainNode() const;
    KvEditNode* anyNode() const;

    std::vector<KvEditNode*> nodes;
    KvEditNode* current = nullptr;
};

// What the three boxes share: the text being edited, the cursor and the first visible
// character, the blinking cursor bar and the focus with its lock. No class record of its own.
class KvEditBox : public Node
{
public:
    ~KvEditBox() override;

    Font* font = nullptr;
    Data* string = nullptr;
    int maxCharacters = -1;
    int firstVisible = 0;
    int cursor = 0;
    float blinkTimer = -0.4f;
    bool focus = false;

    // The text as bytes (the low byte of each character).
    std::string text(System* owner) const;
    bool holdsLock() const { return lockOwner != nullptr; }

protected:
    struct PaintMode
    {
        bool snap;
        bool stopAtReturn;
        bool glyphs;
    };

    void gainFocus(System* owner);
    // Clears the focus and gives the held lock count back.
    void loseFocus();
    void stepBlink(float dt, float limit);
    bool pointerInside(System* owner, const Frame& frame) const;
    float advance(System* owner, int character) const;
    void keepCursorVisible(System* owner, const Frame& frame);
    // The cursor before the first character whose accumulated advance reaches the pointer.
    void placeCursor(System* owner, const Frame& frame);
    // Left, right, home, end, delete and backspace; true when the button was one of them.
    bool moveOrErase(System* owner, int button, bool* erased);
    // Inserts the character before the cursor; false when the data kept its length.
    bool insert(System* owner, int character, bool fitWidth, const Frame& frame, bool* refused);
    // Upwards lowers, Downwards raises the character at the position one step through the
    // range from the space to "z", wrapping at its ends; past the end a space (Upwards) or
    // "@" (Downwards) is added first.
    static void stepCharacterAt(std::string& chars, std::size_t at, bool upwards);
    void paintBox(System* owner, const Frame& frame, EffectChain* chain, PaintMode mode);

private:
    void paintCursorBar(System* owner, float x, const Frame& frame, float lineHeight, EffectChain* chain);

    System* lockOwner = nullptr;
};

class KvEditNode : public KvEditBox
{
    QUIL_CLASS(KvEditNode)

    KvEditNode() = default;
    // Leaves the edit data's list.
    ~KvEditNode() override;

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onUnicodePress(System* owner, Frame* frame, InteractionState* state, int character, int inputIndex,
                        int repeat) override;
    bool onPostHide(System* owner, Frame* frame, InteractionState* state) override;

    // The focus flag as KvEditData sets it, and its loss as KvEditData asks for it.
    void setFocusFlag(bool on) { focus = on; }
    void unfocus()
    {
        if (focus) loseFocus();
    }
    void forgetEditData(const KvEditData* data);
    // Binds the node to an edit data as describing it with that data would.
    void setEditData(KvEditData* data)
    {
        editData = data;
        joinEditData();
    }

    Action* selectAction = nullptr;
    Data* editData = nullptr;

    int pendingKind = 0;
    int pendingButton = 0;
    int pendingCharacter = 0;
    // The cursor blinks at half speed.
    bool halfRate = false;
    bool fitWidth = false;

protected:
    // Joins the described edit data (once) and leaves one it no longer names.
    void joinEditData();
    void runPending(System* owner, Frame* frame, InteractionState* state);
    // Enter and Select's focus handling; true with *answer set when the press ends there.
    bool handleFocusPress(System* owner, Frame* frame, InteractionState* state, int button, int repeat,
                          bool* answer);
    bool acceptsCharacter(int character);
    virtual void onSelectOutside(System*) {}

private:
    KvEditData* listedIn = nullptr;
};

class KvEditNodeInt : public KvEditNode
{
    QUIL_CLASS(KvEditNodeInt)

    KvEditNodeInt() { maxCharacters = 4; }

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onUnicodePress(System* owner, Frame* frame, InteractionState* state, int character, int inputIndex,
                        int repeat) override;

    Data* intData = nullptr;
    int minValue = -1;
    int maxValue = -1;
    bool needsInitialText = true;
    float lastValue = 0.0f;

protected:
    void onSelectOutside(System* owner) override;

private:
    void writeNumber(System* owner, int value);
    // The number of the text, or the lower limit (0 without one) for an empty text.
    void takeNumber(System* owner);
    int lowerLimit() const { return minValue != -1 ? minValue : 0; }
};

class KvEditNodeNew : public KvEditBox
{
    QUIL_CLASS(KvEditNodeNew)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onUnicodePress(System* owner, Frame* frame, InteractionState* state, int character, int inputIndex,
                        int repeat) override;

    int index = 0;
    int maxIndex = 0;
    Data* currentIndex = nullptr;

    bool resetCurrentIndex = true;
    bool selfSelected = false;
    float savedPointer[2] = {0.0f, 0.0f};
    bool restorePointer = false;
    bool selectQueued = false;

private:
    void selectItself(System* owner, const Frame& frame, bool areaFocused);
    // Upwards and Downwards: the character at the cursor one step along the alphabet.
    void stepCharacter(System* owner, int button);
};
} // namespace vesk::quil
