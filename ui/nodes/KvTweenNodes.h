// Game tweens and tints. KvAddSubEffectNode moves its "Value" data to "End value" in two
// linear phases once "Go" is non-zero (after "Delay"); KvAddSubNextEffectNode does the same
// and runs "Next action" when the value arrives. The tweens paint nothing: other nodes,
// effects and styles read the data they move. KvMultiplyColorEffect sets every painted
// quad's colour from four data (each squared: the colour is set, then multiplied by
// itself); KvMultiplyColorEffect2 multiplies the alpha alone.
//
//   KvAddSubEffectNode {Value @"Fade", "End value" @"One", "Start time" @"Half", ...}
#pragma once

#include "gui/classes/ColorEffects.h"
#include "gui/classes/EffectNodes.h"

namespace vesk::quil
{
class Action;
class Data;

// An effect node by its place in the class tree only: it lists no "Effect" (its describe
// starts from Node's), its effect stays null and it paints nothing of its own.
class KvAddSubEffectNode : public EffectNode
{
    QUIL_CLASS(KvAddSubEffectNode)

    KvAddSubEffectNode() = default;
    ~KvAddSubEffectNode() override;

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* value = nullptr;
    Data* endValue = nullptr;
    Data* startTime = nullptr;
    Data* startPercentage = nullptr;
    Data* endTime = nullptr;
    Data* delay = nullptr;
    Data* up = nullptr;
    Data* go = nullptr;

    float delayLeft = 0.0f;
    float elapsed = 0.0f;
    float distance = 0.0f;
    float firstDistance = 0.0f;
    float secondDistance = 0.0f;
    float firstRate = 0.0f;
    float secondRate = 0.0f;
    bool restart = true;

protected:
    // "Value" to "Delay", the properties both tweens list first.
    bool describeMovement(System* owner, Stream* s);
    // One time step; true when this step ended the run.
    enum class Step
    {
        Missing,
        Running,
        Ended
    };
    Step step(System* owner, float dt);
};

class KvAddSubNextEffectNode : public KvAddSubEffectNode
{
    QUIL_CLASS(KvAddSubNextEffectNode)

    KvAddSubNextEffectNode() = default;

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Action* nextAction = nullptr;
};

// Lists only its four data references (none of ColorEffect's colour).
class KvMultiplyColorEffect : public ColorEffect
{
    QUIL_CLASS(KvMultiplyColorEffect)

    bool describe(System* owner, Stream* s) override;

    Data* red = nullptr;
    Data* green = nullptr;
    Data* blue = nullptr;
    Data* alpha = nullptr;

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

class KvMultiplyColorEffect2 : public ColorEffect
{
    QUIL_CLASS(KvMultiplyColorEffect2)

    bool describe(System* owner, Stream* s) override;

    Data* alpha = nullptr;

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};
} // namespace vesk::quil
