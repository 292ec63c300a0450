// Nodes that change how the rest of their chain is walked, painted or updated. ClipNode hands
// painting straight on; ZoomNode adds the value of "Z" to the depth of the frame the rest of
// its chain receives; DisableNode keeps an interaction state for the rest of its chain that
// is enabled only while "Disable data" is not 0 (a disabled chain receives Disable, and
// Enable when it comes back, and is hidden from walkers of next or child links).
#pragma once

#include "gui/core/Input.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;

class ClipNode : public Node
{
    QUIL_CLASS(ClipNode)

    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
};

class ZoomNode : public Node
{
    QUIL_CLASS(ZoomNode)

    ~ZoomNode() override;
    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Frame zoomed(System* owner, const Frame& frame) const;

    Data* z = nullptr;
};

class DisableNode : public Node
{
    QUIL_CLASS(DisableNode)

    ~DisableNode() override;
    bool describe(System* owner, Stream* s) override;
    bool describeForLoad(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    InteractionState* getChildState() override { return &childState; }

    // Enabled unless the disable data reads 0.
    void computeEnabled(System* owner);

    Data* disableData = nullptr;
    bool enabled = true;
    InteractionState childState{1.0f, 1.0f};
};
} // namespace vesk::quil
