// Game buttons and the variable picture. A KvButtonNode paints a picture over its frame,
// swaps it for "Mouse over picture" while the pointer is inside its box ("Width" x "Height"
// at the frame's top-left corner, strict comparisons) and runs "Action" on a Select press
// inside. KvNavigationButtonNode and KvSelectButtonNode are buttons of a group that share
// data holding the hovered and the chosen index, so that one button at a time shows its
// clicked picture; a navigation button may also be the hover highlight of the button with
// its index. KvVariablePictureNode shows the picture named by a data's text, looked up again
// when "redraw" turns positive.
#pragma once

#include "gui/core/Node.h"

namespace vesk::quil
{
class Action;
class Data;
class Picture;

class KvButtonNode : public Node
{
    QUIL_CLASS(KvButtonNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;

    Picture* picture = nullptr;
    Picture* mouseOverPicture = nullptr;
    Action* action = nullptr;
    float width = 20.0f;
    float height = 20.0f;

    Picture* currentPicture = nullptr;
    // The group buttons' own: listed by them, not by the plain button.
    Picture* clickedPicture = nullptr;
    int index = 0;
    Data* clickedIndex = nullptr;
    bool inside = false;

protected:
    bool pointerInside(System* owner, const Frame& frame) const;
    void runAction(System* owner, Frame* frame, InteractionState* state);
    void paintCurrent(System* owner, const Frame& frame, const ClipRect* clip, EffectChain* chain);
    // Select inside a group button: choose its index (once) and run the action.
    void choose(System* owner, Frame* frame, InteractionState* state);
};

class KvNavigationButtonNode : public KvButtonNode
{
    QUIL_CLASS(KvNavigationButtonNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;

    bool isHighlight = false;
    Data* hoveredIndex = nullptr;
    Data* mouseOverActive = nullptr;

    // 0 idle; 1 hovered (a highlight: chosen); 2 a hovered highlight; 3 a chosen button.
    int buttonState = 0;
    bool hoverOwner = false;
};

class KvSelectButtonNode : public KvButtonNode
{
    QUIL_CLASS(KvSelectButtonNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
};

class KvVariablePictureNode : public Node
{
    QUIL_CLASS(KvVariablePictureNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Data* pictureName = nullptr;
    Data* redraw = nullptr;
    Picture* picture = nullptr;
};
} // namespace vesk::quil
