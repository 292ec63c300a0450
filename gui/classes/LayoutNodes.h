// Nodes that place and draw others: TransformNode puts its child subtree into a rectangle of
// its own, TranslateNode moves the rest of its chain by amounts read from data, SplitNode
// runs a second chain in the same area, SliderNode is a bar whose cursor subtree the user
// drags (its value kept in data), and PictureNode draws a picture over its frame.
//
//   TransformNode {X 10, Y 5, Width 100, Height 20, Transformed node: PictureNode}
#pragma once

#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;

// The effect entry an area node paints its children with.
EffectChain areaContext(EffectChain* incoming, const InteractionState& childState, EffectChain& storage);
// Steps the child state for the child frame, with the records reaching the subtree.
void areaUpdate(System* owner, InteractionState* incoming, InteractionState* childState, Node* subtree,
                Frame* childFrame, float dt);

class TransformNode : public Node
{
    QUIL_CLASS(TransformNode)

    TransformNode() = default;
    ~TransformNode() override;

    bool describe(System* owner, Stream* s) override;
    int getLinkCount() override;
    Node** getLinkRef(int i) override;
    void setLink(int i, Node* n) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void resetChain() override;
    InteractionState* getChildState() override { return &childState; }

    Frame childFrame(const Frame& frame) const
    {
        return {frame.x + x, frame.y + y, width, height, frame.depth};
    }

    Node* child = nullptr;
    float x = 0.0f, y = 0.0f;
    float width = 20.0f, height = 20.0f;
    InteractionState childState{1.0f, 1.0f};
};

class TranslateNode : public Node
{
    QUIL_CLASS(TranslateNode)

    TranslateNode() = default;
    ~TranslateNode() override;

    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    InteractionState* getChildState() override { return &ownState; }

    Frame translated(System* owner, const Frame& frame) const;

    Data* xData = nullptr;
    Data* yData = nullptr;
    InteractionState ownState{1.0f, 1.0f};
};

class SplitNode : public Node
{
    QUIL_CLASS(SplitNode)

    SplitNode() = default;
    ~SplitNode() override;

    bool describe(System* owner, Stream* s) override;
    int getLinkCount() override;
    Node** getLinkRef(int i) override;
    void setLink(int i, Node* n) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void resetChain() override;

    Node* split = nullptr;
};

// A bar from "Minimum value" to "Maximum value" showing "Number visible" steps at once. A
// bar whose range is empty or whose cursor fills it keeps the cursor at the start, and
// presses and drags leave its value alone.
class SliderNode : public Node
{
    QUIL_CLASS(SliderNode)

    SliderNode() = default;
    ~SliderNode() override;

    bool describe(System* owner, Stream* s) override;
    int getLinkCount() override;
    Node** getLinkRef(int i) override;
    void setLink(int i, Node* n) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    InteractionState* getChildState() override { return &childState; }
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button,
                         int inputIndex) override;
    bool onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                int inputIndex) override;

    float cursorWidth(const Frame& frame) const;
    Frame cursorFrame(const Frame& frame) const;

    float dragOffset = 0.0f;
    float cursorPosition = 0.0f;
    float minimum = 0.0f, maximum = 1.0f, numberVisible = 1.0f;
    Data* data = nullptr;
    Node* cursor = nullptr;
    InteractionState childState{1.0f, 1.0f};

private:
    // Value units per pixel of travel; 0 when the bar cannot move.
    bool movable(const Frame& frame) const;
    void snapToValue(System* owner, const Frame& frame);
};

class PictureNode : public Node
{
    QUIL_CLASS(PictureNode)

    PictureNode() = default;
    explicit PictureNode(Picture* picture) : picture(picture) {}

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Picture* picture = nullptr;
};
} // namespace vesk::quil
