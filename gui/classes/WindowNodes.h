// Nodes that show, hide or move whole parts of a screen. WindowNode is a transform node
// that tells windows from other transforms; DragWindowNode follows the pointer from a press
// of Select until its release. CullNode fades the rest of its chain in and out on a
// condition ("In time" and "Out time" in seconds) and hides it from walkers while it is
// invisible; StickyNode holds the rest of its chain at level 4 (a chosen look) while
// "Variable" equals "Data".
#pragma once

#include "gui/classes/LayoutNodes.h"

namespace vesk::quil
{
class WindowNode : public TransformNode
{
    QUIL_CLASS(WindowNode)
};

class DragWindowNode : public WindowNode
{
    QUIL_CLASS(DragWindowNode)

    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button,
                         int inputIndex) override;
    bool onPointerMove(System* owner, Frame* frame, InteractionState* state) override;
    bool onPointerMoveOut(System* owner, Frame* frame, InteractionState* state) override;

    float lastPointer[2] = {0.0f, 0.0f};
    bool dragging = false;

private:
    bool follow(System* owner);
};

class CullNode : public Node
{
    QUIL_CLASS(CullNode)

    ~CullNode() override;
    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;

    // No data, or data that does not read 0.
    bool showing(System* owner) const;

    Data* condition = nullptr;
    float inTime = 0.0f;
    float outTime = 0.0f;
    float visibility = 0.0f;
};

class StickyNode : public Node
{
    QUIL_CLASS(StickyNode)

    ~StickyNode() override;
    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    InteractionState* getChildState() override { return &ownState; }

    Data* variable = nullptr;
    Data* value = nullptr;
    InteractionState ownState{1.0f, 1.0f};
};
} // namespace vesk::quil
