/*
 * Passes painting, updating and walking on to the rest of the chain with an altered frame or
 * state. ZoomNode hands on a copy of the frame with a new depth, made afresh in each of the three
 * passes. DisableNode hands on its own childState in place of the caller's; updateChain refreshes
 * the enabled flag and steps that state, and the other passes use what it left.
 */
#include "gui/classes/ChainNodes.h"

#include "gui/classes/LayoutNodes.h"
#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(ClipNode, "vesk::quil::ClipNode", Node, quilCreate<ClipNode>)
QUIL_IMPLEMENT_CLASS(ZoomNode, "vesk::quil::ZoomNode", Node, quilCreate<ZoomNode>)
QUIL_IMPLEMENT_CLASS(DisableNode, "vesk::quil::DisableNode", Node, quilCreate<DisableNode>)

// ClipNode

void ClipNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                          EffectChain* chain)
{
    if (next) next->paintChain(owner, state, frame, clip, chain);
}

// ZoomNode

ZoomNode::~ZoomNode() = default;

bool ZoomNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &z, "Z");
}

Frame ZoomNode::zoomed(System* owner, const Frame& frame) const
{
    // Works on a copy, so the depth does not leak back to the caller's frame. A depth of 2.0 with
    // Z at 3.0 gives 5.0; without Z the depth stays.
    Frame out = frame;
    if (z) out.depth += z->getFloat(owner);
    return out;
}

void ZoomNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    if (!next) return;
    Frame f = zoomed(owner, *frame);
    walker->visitNext(owner, &next, &f, state);
}

void ZoomNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                          EffectChain* chain)
{
    if (!next) return;
    Frame f = zoomed(owner, *frame);
    next->paintChain(owner, state, &f, clip, chain);
}

bool ZoomNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!next) return true;
    Frame f = zoomed(owner, *frame);
    return next->updateChain(owner, state, &f, dt);
}

// DisableNode

DisableNode::~DisableNode() = default;

bool DisableNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &disableData, "Disable data");
}

bool DisableNode::describeForLoad(System* owner, Stream* s)
{
    if (!describe(owner, s)) return false;
    // Sets the flag at load, since a walker may come before the first updateChain and would
    // otherwise find the default, true.
    computeEnabled(owner);
    return true;
}

void DisableNode::computeEnabled(System* owner)
{
    enabled = !disableData || disableData->getFloat(owner) != 0.0f;
}

void DisableNode::forEachLink(System* owner, InteractionState*, Frame* frame, NodeWalker* walker)
{
    // Walkers in AllLinks mode still get through a disabled node.
    if (!enabled && walker->mode != NodeWalker::AllLinks) return;
    walker->visitNext(owner, &next, frame, &childState);
}

void DisableNode::paintChain(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                             EffectChain* chain)
{
    EffectChain storage;
    EffectChain own = areaContext(chain, childState, storage);
    // The enabled flag is not tested, so a disabled chain is still painted. The chain built from
    // childState is used only when the incoming one carries an effect.
    Node::paintChain(owner, &childState, frame, clip, chain && chain->effect ? &own : chain);
}

bool DisableNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    // The order matters: the flag is read first, then childState is stepped with it, then the
    // chain is updated with the stepped state. A parent level of 0.5 keeps the chain inactive even
    // when enabled.
    computeEnabled(owner);
    const bool pointerInside = state && state->isPointerInside();
    const bool active = enabled && state && state->getLevel() >= 1.0f;
    childState.step(owner, next, frame, dt, pointerInside, active);
    return Node::updateChain(owner, &childState, frame, dt);
}
} // namespace vesk::quil
