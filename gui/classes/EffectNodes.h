// Effect nodes: each puts its Effect into the chain entry that the rest of its chain (with
// the subtrees) is painted with, when its condition holds and at the effect level it
// computes: always at 1.0, at a level read from data, while a page shows or hides under a
// path node (the entry's show level), or while the interaction state's blend moves between
// its normal, pointer-over and pressed looks. The effect steps with the node's update.
#pragma once

#include "gui/core/Effect.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;

class EffectNode : public Node
{
    QUIL_CLASS(EffectNode)

    EffectNode() = default;
    explicit EffectNode(Effect* effect) : effect(effect) {}

    bool describe(System* owner, Stream* s) override;
    // The effect's time step (true without one).
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;

    Effect* effect = nullptr;

protected:
    // Whether the effect applies to the received state and entry, and at which level.
    virtual bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level);
    // True: an entry that holds no effect yet is used in place of a new one.
    virtual bool reusesEntry() const { return true; }
};

// At the level "Effect level" gives (1.0 without it).
class VariableEffectNode : public EffectNode
{
    QUIL_CLASS(VariableEffectNode)

    bool describe(System* owner, Stream* s) override;

    Data* effectLevel = nullptr;

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
};

// While the page shows or hides: at the show level.
class TransitionalEffectNode : public EffectNode
{
    QUIL_CLASS(TransitionalEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};

// Old name of TransitionalEffectNode; warns on every load and registration.
class ShowEffectNode : public EffectNode
{
    QUIL_CLASS(ShowEffectNode)

    bool onRegister(System* owner) override;
    bool describeForLoad(System* owner, Stream* s) override;

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};

// Only while the page shows.
class TransitionalShowEffectNode : public EffectNode
{
    QUIL_CLASS(TransitionalShowEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};

// Only while the page hides.
class TransitionalHideEffectNode : public EffectNode
{
    QUIL_CLASS(TransitionalHideEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};

// While the blend is between the enabled (1) and pointer-over (2) looks: level blend - 1.
class NormalToFocusEffectNode : public EffectNode
{
    QUIL_CLASS(NormalToFocusEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
    // The fade mapped onto the node's range.
    virtual float mapped(float fade) const { return fade; }
};

// As NormalToFocusEffectNode, the level running from "Min value" to "Max value".
class ExtendedNormalToFocusEffectNode : public NormalToFocusEffectNode
{
    QUIL_CLASS(ExtendedNormalToFocusEffectNode)

    bool describe(System* owner, Stream* s) override;

    float minValue = 0.0f;
    float maxValue = 1.0f;

protected:
    float mapped(float fade) const override { return minValue + fade * (maxValue - minValue); }
};

// While the blend is between the pointer-over (2) and pressed (3) looks: level blend - 2.
class FocusToPressedEffectNode : public EffectNode
{
    QUIL_CLASS(FocusToPressedEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
    virtual float mapped(float fade) const { return fade; }
};

class ExtendedFocusToPressedEffectNode : public FocusToPressedEffectNode
{
    QUIL_CLASS(ExtendedFocusToPressedEffectNode)

    bool describe(System* owner, Stream* s) override;

    float minValue = 0.0f;
    float maxValue = 1.0f;

protected:
    float mapped(float fade) const override { return minValue + fade * (maxValue - minValue); }
};

// While the state has the focus.
class FocusEffectNode : public EffectNode
{
    QUIL_CLASS(FocusEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};

// While the state has not the focus.
class NotFocusEffectNode : public EffectNode
{
    QUIL_CLASS(NotFocusEffectNode)

protected:
    bool appliesAt(System* owner, InteractionState* state, const EffectChain* chain, float* level) override;
    bool reusesEntry() const override { return false; }
};
} // namespace vesk::quil
