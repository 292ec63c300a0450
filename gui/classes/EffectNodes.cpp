#include "gui/classes/EffectNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(EffectNode, "vesk::quil::EffectNode", Node, quilCreate<EffectNode>)
QUIL_IMPLEMENT_CLASS(VariableEffectNode, "vesk::quil::VariableEffectNode", EffectNode,
                     quilCreate<VariableEffectNode>)
QUIL_IMPLEMENT_CLASS(ShowEffectNode, "vesk::quil::ShowEffectNode", EffectNode, quilCreate<ShowEffectNode>)
QUIL_IMPLEMENT_CLASS(TransitionalEffectNode, "vesk::quil::TransitionalEffectNode", EffectNode,
                     quilCreate<TransitionalEffectNode>)
QUIL_IMPLEMENT_CLASS(TransitionalShowEffectNode, "vesk::quil::TransitionalShowEffectNode", EffectNode,
                     quilCreate<TransitionalShowEffectNode>)
QUIL_IMPLEMENT_CLASS(TransitionalHideEffectNode, "vesk::quil::TransitionalHideEffectNode", EffectNode,
                     quilCreate<TransitionalHideEffectNode>)
QUIL_IMPLEMENT_CLASS(NormalToFocusEffectNode, "vesk::quil::NormalToFocusEffectNode", EffectNode,
                     quilCreate<NormalToFocusEffectNode>)
QUIL_IMPLEMENT_CLASS(ExtendedNormalToFocusEffectNode, "vesk::quil::ExtendedNormalToFocusEffectNode",
                     NormalToFocusEffectNode, quilCreate<ExtendedNormalToFocusEffectNode>)
QUIL_IMPLEMENT_CLASS(FocusToPressedEffectNode, "vesk::quil::FocusToPressedEffectNode", EffectNode,
                     quilCreate<FocusToPressedEffectNode>)
QUIL_IMPLEMENT_CLASS(ExtendedFocusToPressedEffectNode, "vesk::quil::ExtendedFocusToPressedEffectNode",
                     FocusToPressedEffectNode, quilCreate<ExtendedFocusToPressedEffectNode>)
QUIL_IMPLEMENT_CLASS(FocusEffectNode, "vesk::quil::FocusEffectNode", EffectNode, quilCreate<FocusEffectNode>)
QUIL_IMPLEMENT_CLASS(NotFocusEffectNode, "vesk::quil::NotFocusEffectNode", EffectNode,
                     quilCreate<NotFocusEffectNode>)

namespace
{
// While a page shows or hides (in the given direction, 0 for either): at the show level.
bool transitionLevel(const EffectChain* chain, float direction, float* level)
{
    if (chain->showLevel == 1.0f) return false;
    if (direction != 0.0f && chain->direction != direction) return false;
    *level = chain->showLevel;
    return true;
}

// While the blend's magnitude lies in [low, low + 1): the fade blend - low.
bool blendFade(const InteractionState* state, float low, float* fade)
{
    const float b = state ? state->getBlend() : 0.0f;
    if (b < low || b >= low + 1.0f) return false;
    *fade = b - low;
    return true;
}

bool describeRange(Stream* s, float* minValue, float* maxValue)
{
    return s->floatProperty(minValue, "Min value") && s->floatProperty(maxValue, "Max value");
}

const char* const ShowEffectNodeWarning = "Quil: Warning: ShowEffectNode is deprecated and will be removed, "
                                          "use TransitionalEffectNode instead!\r\n";
} // namespace

// EffectNode

bool EffectNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->effectProperty(owner, &effect, "Effect");
}

bool EffectNode::update(System* owner, InteractionState*, Frame*, float dt)
{
    return updateEffect(effect, owner, dt);
}

bool EffectNode::appliesAt(System*, InteractionState*, const EffectChain*, float* level)
{
    *level = 1.0f;
    return true;
}

void EffectNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                            EffectChain* chain)
{
    float level = 1.0f;
    if (!effect || !chain || !appliesAt(owner, state, chain, &level))
    {
        Node::paintChain(owner, state, frame, clip, chain);
        return;
    }
    if (reusesEntry() && !chain->effect)
    {
        chain->effect = effect;
        chain->effectLevel = level;
        Node::paintChain(owner, state, frame, clip, chain);
        chain->effect = nullptr;
        return;
    }
    EffectChain entry = *chain;
    entry.next = chain;
    entry.effect = effect;
    entry.effectLevel = level;
    Node::paintChain(owner, state, frame, clip, &entry);
}

// VariableEffectNode

bool VariableEffectNode::describe(System* owner, Stream* s)
{
    return EffectNode::describe(owner, s) && s->dataProperty(owner, &effectLevel, "Effect level");
}

bool VariableEffectNode::appliesAt(System* owner, InteractionState*, const EffectChain*, float* level)
{
    *level = effectLevel ? effectLevel->getFloat(owner) : 1.0f;
    return true;
}

// Transitional nodes

bool TransitionalEffectNode::appliesAt(System*, InteractionState*, const EffectChain* chain, float* level)
{
    return transitionLevel(chain, 0.0f, level);
}

bool ShowEffectNode::onRegister(System* owner)
{
    if (!EffectNode::onRegister(owner)) return false;
    owner->log("%s", ShowEffectNodeWarning);
    return true;
}

bool ShowEffectNode::describeForLoad(System* owner, Stream* s)
{
    owner->log("%s", ShowEffectNodeWarning);
    return EffectNode::describeForLoad(owner, s);
}

bool ShowEffectNode::appliesAt(System*, InteractionState*, const EffectChain* chain, float* level)
{
    return transitionLevel(chain, 0.0f, level);
}

bool TransitionalShowEffectNode::appliesAt(System*, InteractionState*, const EffectChain* chain, float* level)
{
    return transitionLevel(chain, 1.0f, level);
}

bool TransitionalHideEffectNode::appliesAt(System*, InteractionState*, const EffectChain* chain, float* level)
{
    return transitionLevel(chain, -1.0f, level);
}

// Focus nodes

bool NormalToFocusEffectNode::appliesAt(System*, InteractionState* state, const EffectChain*, float* level)
{
    float fade;
    if (!blendFade(state, 1.0f, &fade)) return false;
    *level = mapped(fade);
    return true;
}

bool ExtendedNormalToFocusEffectNode::describe(System* owner, Stream* s)
{
    return NormalToFocusEffectNode::describe(owner, s) && describeRange(s, &minValue, &maxValue);
}

bool FocusToPressedEffectNode::appliesAt(System*, InteractionState* state, const EffectChain*, float* level)
{
    float fade;
    if (!blendFade(state, 2.0f, &fade)) return false;
    *level = mapped(fade);
    return true;
}

bool ExtendedFocusToPressedEffectNode::describe(System* owner, Stream* s)
{
    return FocusToPressedEffectNode::describe(owner, s) && describeRange(s, &minValue, &maxValue);
}

bool FocusEffectNode::appliesAt(System*, InteractionState* state, const EffectChain*, float* level)
{
    *level = 1.0f;
    return state && state->hasFocus();
}

bool NotFocusEffectNode::appliesAt(System*, InteractionState* state, const EffectChain*, float* level)
{
    *level = 1.0f;
    return !state || !state->hasFocus();
}
} // namespace vesk::quil
