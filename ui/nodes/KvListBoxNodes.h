// The game's list box. KvNewListBoxNode draws the KvListBoxData named in "Listbox data": a
// header strip, the rows of every visible column (text cut after its first overflowing
// character, icons, row bands, the selected row), a scrollbar thumb and, with "Show
// tooltip", the full text of a cut cell under a pointer that rested a second over it.
// It scrolls with Up, Down, PageUp, PageDown, the wheel and thumb drags, selects on a click,
// fires "Focus action" when a click selects a row and on the data's selection-changed code,
// and "Select action" on a double click. Selection state lives in the data, scroll state in
// the node.
#pragma once

#include "gui/core/Node.h"

#include <vector>

namespace vesk::quil
{
class Action;
class Font;
class KvListBoxData;
class Sound;

// The common class of the game's list boxes.
class KvListBoxNode : public Node
{
    QUIL_CLASS(KvListBoxNode)
};

class KvNewListBoxNode : public KvListBoxNode
{
    QUIL_CLASS(KvNewListBoxNode)

    KvNewListBoxNode() = default;
    ~KvNewListBoxNode() override;

    // Reading "Listbox data" makes the node the data's owner.
    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    // Answer false when they took the record, true otherwise (the create-new click: true).
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button,
                         int inputIndex) override;
    bool onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                int inputIndex) override;
    // Activation: keeps the selection inside the rows and in view.
    bool onPreShow(System* owner, Frame* frame, InteractionState* state) override;

    // The Down key's step.
    void selectNext(System* owner, Frame* frame, InteractionState* state);
    // The data posts its change codes here.
    void postChange(int code) { changeCodes.push_back(code); }
    // The data goes away.
    void forgetData() { data = nullptr; }

    KvListBoxData* data = nullptr;
    Font* font = nullptr;
    Action* selectAction = nullptr;
    Action* focusAction = nullptr;
    Sound* stepSound = nullptr;
    Sound* selectSound = nullptr;
    Sound* failedSelectSound = nullptr;
    float rowHeight = 12.0f;
    bool isSelectable = true;
    bool border = true;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scrollbarWidth = 4.0f;
    float frameColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float selectColor[4] = {0.0f, 0.1875f, 0.539f, 0.8f};
    bool showTooltip = false;
    float scrollbarOffset = 4.0f;

    int firstVisibleRow = 0;
    int rowCount = 0;
    int visibleRowCount = 0;
    float scrollbarTopInset = 25.0f;
    float dragLastY = 0.0f;
    float thumbTop = 0.0f;
    float thumbHeight = 0.0f;
    float clock = 0.0f;
    float lastReleaseTime = 0.0f;
    float lastClickTime = 0.0f;
    int lastClickedRow = -1;
    bool draggingThumb = false;
    float dragPollTimer = 0.0f;
    std::vector<int> changeCodes;
    float lastWidth = 0.0f;
    bool swallowNextOk = false;
    bool okLatch = false;
    float hoverTime = 0.0f;
    float hoverX = 0.0f;
    float hoverY = 0.0f;
    bool hovering = false;
    int hoverRow = 0;
    int hoverColumn = 0;
    bool contentsReset = false;

protected:
    // Whether the mouse's first button is held; true when there is no mouse to ask.
    virtual bool isSelectHeld();

private:
    void fire(Action* action, System* owner, Frame* frame, InteractionState* state);
    void play(System* owner, Sound* sound);
    void pageUp();
    void pageDown();
    int rowAt(float py, const Frame& frame) const;
    void dragStep(System* owner, const Frame& frame);
    void timeHover(System* owner, const Frame& frame, float dt);
    bool onRelease(System* owner, Frame* frame, InteractionState* state, int button, bool inside);
    // The width the text of the column may take.
    float availableWidth(int column) const;
    float selectionLead(int row) const;
    float measure(System* owner, int row, int column);
    void paintCell(System* owner, const Frame& frame, int column, int row, float baseline,
                   EffectChain* chain);
    void paintText(System* owner, int row, int column, float x, float baseline, const float color[4],
                   float depth, float limit, const ClipRect* clip, EffectChain* chain);
    void paintTooltip(System* owner, const Frame& frame, EffectChain* chain);
};
} // namespace vesk::quil
