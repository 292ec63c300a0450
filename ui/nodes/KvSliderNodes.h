// Game sliders, the credits counter and scrolling text.
//
// KvSliderNode is the framework's slider that also keeps its data inside [minimum, maximum]
// on every update and ends a drag within a quarter of a second after the mouse's first
// button was let go, even when the release record was lost. KvFixedSliderNode puts dragged
// values on a grid of whole "Interval"s. KvCreditsNode counts "Value" towards "End value" in
// whole units and starts again from "Reset value". KvVerticalScrollNode and
// KvVerticalScrollExNode paint a text moving up through their frame, each line centred, and
// start it again from below once its last line has left the frame.
#pragma once

#include "gui/classes/LayoutNodes.h"

namespace vesk::quil
{
class Data;
class Font;
class Style;

class KvSliderNode : public SliderNode
{
    QUIL_CLASS(KvSliderNode)

    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button,
                         int inputIndex) override;
    bool onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                int inputIndex) override;

    float releaseCheckTimer = 0.0f;

protected:
    // Whether the input layer's mouse holds its first button; true when there is no mouse
    // to ask, so that a drag without one ends only by its release record.
    virtual bool isSelectHeld();
    // A value taken from the pointer, before clamping.
    virtual float fromPointer(float value) { return value; }
};

class KvFixedSliderNode : public KvSliderNode
{
    QUIL_CLASS(KvFixedSliderNode)

    bool describe(System* owner, Stream* s) override;
    // Refuses an "Interval" that is not above 0.
    bool describeForLoad(System* owner, Stream* s) override;

    float interval = 1.0f;

protected:
    float fromPointer(float value) override;
};

class KvCreditsNode : public Node
{
    QUIL_CLASS(KvCreditsNode)

    bool describe(System* owner, Stream* s) override;
    // Refuses a "Time" of 0.
    bool describeForLoad(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* value = nullptr;
    float endValue = 0.0f;
    float resetValue = 0.0f;
    float time = 0.0f;
    Data* go = nullptr;

    bool restart = true;
    float distance = 0.0f;
    float rate = 0.0f;
    float accumulator = 0.0f;
};

class KvVerticalScrollNode : public Node
{
    QUIL_CLASS(KvVerticalScrollNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    // Starts the text again from below; the record goes on.
    bool onPreShow(System* owner, Frame* frame, InteractionState* state) override;

    Data* text = nullptr;
    Font* font = nullptr;
    float scrollSpeed = 1.0f;
    Data* speedMultiplier = nullptr;
    Data* restartToggle = nullptr;

    float scrollOffset = 0.0f;

protected:
    void paintWith(System* owner, Font* textFont, const Frame& frame, const ClipRect* clip,
                   EffectChain* chain);
};

class KvVerticalScrollExNode : public KvVerticalScrollNode
{
    QUIL_CLASS(KvVerticalScrollExNode)

    static constexpr int ClassVersion = 1;

    // A stored version other than 1 fails the load.
    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    int version = ClassVersion;
    Style* style = nullptr;
};
} // namespace vesk::quil
