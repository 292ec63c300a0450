#include "gui/classes/WindowNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(WindowNode, "vesk::quil::WindowNode", TransformNode, quilCreate<WindowNode>)
QUIL_IMPLEMENT_CLASS(DragWindowNode, "vesk::quil::DragWindowNode", WindowNode, quilCreate<DragWindowNode>)
QUIL_IMPLEMENT_CLASS(CullNode, "vesk::quil::CullNode", Node, quilCreate<CullNode>)
QUIL_IMPLEMENT_CLASS(StickyNode, "vesk::quil::StickyNode", Node, quilCreate<StickyNode>)

// DragWindowNode

bool DragWindowNode::onButtonPress(System* owner, Frame*, InteractionState*, int button, int, int)
{
    if (button != ButtonSelect) return false;
    lastPointer[0] = owner->getPointerX();
    lastPointer[1] = owner->getPointerY();
    dragging = true;
    return true;
}

bool DragWindowNode::onButtonRelease(System*, Frame*, InteractionState*, int button, int)
{
    if (button != ButtonSelect) return false;
    dragging = false;
    return true;
}

bool DragWindowNode::follow(System* owner)
{
    if (!dragging) return false;
    const float px = owner->getPointerX(), py = owner->getPointerY();
    x += px - lastPointer[0];
    y += py - lastPointer[1];
    lastPointer[0] = px;
    lastPointer[1] = py;
    return true;
}

bool DragWindowNode::onPointerMove(System* owner, Frame*, InteractionState*)
{
    return follow(owner);
}

bool DragWindowNode::onPointerMoveOut(System* owner, Frame*, InteractionState*)
{
    return follow(owner);
}

// CullNode

CullNode::~CullNode() = default;

bool CullNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &condition, "Data") &&
           s->floatProperty(&inTime, "In time") && s->floatProperty(&outTime, "Out time");
}

bool CullNode::showing(System* owner) const
{
    return !condition || condition->getFloat(owner) != 0.0f;
}

void CullNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    if (visibility != 0.0f) walker->visitNext(owner, &next, frame, state);
}

void CullNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                          EffectChain* chain)
{
    if (!next || visibility <= 0.0f) return;
    if (visibility >= 1.0f)
    {
        next->paintChain(owner, state, frame, clip, chain);
        return;
    }
    const EffectChain incoming = chain ? *chain : EffectChain{};
    EffectChain faded;
    faded.next = chain;
    faded.direction = incoming.direction;
    faded.showLevel = incoming.showLevel * visibility;
    faded.blendRate = showing(owner) ? 1.0f : -1.0f;
    faded.blend = incoming.blend;
    faded.effectLevel = 1.0f;
    next->paintChain(owner, state, frame, clip, &faded);
}

bool CullNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!next) return true;
    if (showing(owner))
    {
        if (visibility < 1.0f)
        {
            visibility = inTime == 0.0f ? 1.0f : visibility + dt / inTime;
            if (visibility > 1.0f) visibility = 1.0f;
        }
    }
    else if (visibility > 0.0f)
    {
        visibility = outTime == 0.0f ? 0.0f : visibility - dt / outTime;
        if (visibility < 0.0f) visibility = 0.0f;
    }
    return visibility != 0.0f ? next->updateChain(owner, state, frame, dt) : true;
}

// StickyNode

StickyNode::~StickyNode() = default;

bool StickyNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &variable, "Variable") &&
           s->dataProperty(owner, &value, "Data");
}

void StickyNode::forEachLink(System* owner, InteractionState*, Frame* frame, NodeWalker* walker)
{
    walker->visitNext(owner, &next, frame, &ownState);
}

void StickyNode::paintChain(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                            EffectChain* chain)
{
    EffectChain storage;
    EffectChain own = areaContext(chain, ownState, storage);
    Node::paintChain(owner, &ownState, frame, clip, chain && chain->effect ? &own : chain);
}

bool StickyNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    const bool pointerInside = state && state->isPointerInside();
    const bool active = state && state->getLevel() >= 1.0f;
    if (variable && value && variable->getFloat(owner) == value->getFloat(owner))
        ownState.stepToLevel(owner, next, frame, dt, pointerInside, active, 4.0f);
    else
        ownState.step(owner, next, frame, dt, pointerInside, active);
    return Node::updateChain(owner, &ownState, frame, dt);
}
} // namespace vesk::quil
