/*
 * Moves a data value to its target over time and recolours painted quads from data. Both tween
 * nodes share step, a small state machine: Go at zero arms it, the first step with Go non-zero
 * fixes distances and rates, the delay runs out, two linear phases follow, and the end clears Go.
 * update turns the result of step into its return value, and the second tween also runs an action
 * at the end. The colour effects read their data again for each quad they change.
 */
#include "ui/nodes/KvTweenNodes.h"

#include "gui/core/Action.h"
#include "gui/core/Data.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvAddSubEffectNode, "vesk::quil::KvAddSubEffectNode", EffectNode,
                     quilCreate<KvAddSubEffectNode>)
QUIL_IMPLEMENT_CLASS(KvAddSubNextEffectNode, "vesk::quil::KvAddSubNextEffectNode", EffectNode,
                     quilCreate<KvAddSubNextEffectNode>)
QUIL_IMPLEMENT_CLASS(KvMultiplyColorEffect, "vesk::quil::KvMultiplyColorEffect", ColorEffect,
                     quilCreate<KvMultiplyColorEffect>)
QUIL_IMPLEMENT_CLASS(KvMultiplyColorEffect2, "vesk::quil::KvMultiplyColorEffect2", ColorEffect,
                     quilCreate<KvMultiplyColorEffect2>)

namespace
{
// A delay this short counts as none.
constexpr float DelayThreshold = 0.01f;

float valueOr(System* owner, Data* data, float fallback)
{
    return data ? data->getFloat(owner) : fallback;
}
} // namespace

// KvAddSubEffectNode

KvAddSubEffectNode::~KvAddSubEffectNode() = default;

bool KvAddSubEffectNode::describeMovement(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &value, "Value") &&
           s->dataProperty(owner, &endValue, "End value") &&
           s->dataProperty(owner, &startTime, "Start time") &&
           s->dataProperty(owner, &startPercentage, "Start percentage") &&
           s->dataProperty(owner, &endTime, "End time") && s->dataProperty(owner, &delay, "Delay") &&
           s->dataProperty(owner, &up, "Up");
}

bool KvAddSubEffectNode::describe(System* owner, Stream* s)
{
    return describeMovement(owner, s) && s->dataProperty(owner, &go, "Go");
}

// With Value 0, End value 1, Start percentage 0.25, Start time 0.5 and End time 1, the first phase
// covers 0.25 at 0.5 per second and the second 0.75 at 0.75 per second. End time is the length of
// the second phase, not a moment: this run takes 1.5 seconds after the delay.
KvAddSubEffectNode::Step KvAddSubEffectNode::step(System* owner, float dt)
{
    if (!value || !endValue || !startTime || !startPercentage || !endTime || !delay || !up || !go)
        return Step::Missing;
    if (go->getFloat(owner) == 0.0f)
    {
        go->setFloat(owner, 0.0f);
        elapsed = distance = firstDistance = secondDistance = 0.0f;
        // A run starts afresh only after a step has seen Go at zero; distances, rates and delay
        // are then read again.
        restart = true;
        return Step::Running;
    }
    const float first = startTime->getFloat(owner);
    const float second = endTime->getFloat(owner);
    if (restart)
    {
        // The distance is taken once per run, so the rates stay fixed while Value moves; a
        // negative distance moves Value down.
        distance = endValue->getFloat(owner) - value->getFloat(owner);
        firstDistance = distance * startPercentage->getFloat(owner);
        secondDistance = distance - firstDistance;
        // A phase of no time is never entered, so its rate is never used.
        firstRate = first != 0.0f ? firstDistance / first : 0.0f;
        secondRate = second != 0.0f ? secondDistance / second : 0.0f;
        delayLeft = delay->getFloat(owner);
        restart = false;
    }
    if (delayLeft > DelayThreshold)
    {
        delayLeft -= dt;
        return Step::Running;
    }
    elapsed += dt;
    float change = 0.0f;
    if (elapsed < first)
        change = dt * firstRate;
    else if (elapsed < first + second)
        change = dt * secondRate;
    else
    {
        // Writes the target itself, so rounding and uneven time steps leave no remainder in Value.
        value->setFloat(owner, endValue->getFloat(owner));
        go->setFloat(owner, 0.0f);
        return Step::Ended;
    }
    value->setFloat(owner, value->getFloat(owner) + change);
    return Step::Running;
}

bool KvAddSubEffectNode::update(System* owner, InteractionState*, Frame*, float dt)
{
    return step(owner, dt) != Step::Missing;
}

// KvAddSubNextEffectNode

bool KvAddSubNextEffectNode::describe(System* owner, Stream* s)
{
    return describeMovement(owner, s) && s->actionProperty(owner, &nextAction, "Next action") &&
           s->dataProperty(owner, &go, "Go");
}

bool KvAddSubNextEffectNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    const Step result = step(owner, dt);
    if (result == Step::Ended && nextAction)
    {
        // The action gets a button press as its input. It runs after step has written the end
        // value and cleared Go, so it reads the finished state.
        InputRecord press;
        press.kind = InputButtonPress;
        nextAction->run(owner, frame, state, &press);
    }
    return result != Step::Missing;
}

// KvMultiplyColorEffect

bool KvMultiplyColorEffect::describe(System* owner, Stream* s)
{
    return Object::describe(owner, s) && s->dataProperty(owner, &red, "Red") &&
           s->dataProperty(owner, &green, "Green") && s->dataProperty(owner, &blue, "Blue") &&
           s->dataProperty(owner, &alpha, "Alpha");
}

void KvMultiplyColorEffect::change(System* owner, QuadRecord* quad, const EffectChain*)
{
    color[0] = valueOr(owner, red, 1.0f);
    color[1] = valueOr(owner, green, 1.0f);
    color[2] = valueOr(owner, blue, 1.0f);
    color[3] = valueOr(owner, alpha, 1.0f);
    for (QuadVertex& v : quad->vertices)
    {
        // Assigned, not multiplied into the vertex, so the colour the quad had before is lost. A
        // data of 0.5 gives 0.25; a missing one counts as 1 and gives 1.
        v.r = color[0] * color[0];
        v.g = color[1] * color[1];
        v.b = color[2] * color[2];
        v.a = color[3] * color[3];
    }
}

// KvMultiplyColorEffect2

bool KvMultiplyColorEffect2::describe(System* owner, Stream* s)
{
    return Object::describe(owner, s) && s->dataProperty(owner, &alpha, "Alpha");
}

void KvMultiplyColorEffect2::change(System* owner, QuadRecord* quad, const EffectChain*)
{
    // Without Alpha the stored colour's alpha stays in use. A vertex alpha of 0.8 with Alpha 0.5
    // becomes 0.4.
    if (alpha) color[3] = alpha->getFloat(owner);
    for (QuadVertex& v : quad->vertices)
        v.a *= color[3];
}
} // namespace vesk::quil
