/*
 * Builds trees of controller nodes from definitions and evaluates them into factors.
 * ControllerSet::apply asks each top node for its value; the node first evaluates its children to
 * scale its parameters, then combines these with its input. Nodes keep a pointer to the
 * ControllerInputs record and cache no results, so new measurements count at the next evaluation,
 * and the record must outlive the nodes.
 */
#include "sound/SoundControllers.h"

#include "foundation/Log.h"
#include "sound/PatchDefinition.h"

#include <cmath>

namespace vesk::tyr3::sound
{
f32 controllerSourceValue(const ControllerInputs& inputs, u32 source, u32 externIndex)
{
    switch (source)
    {
    case SourceDefault:
        return inputs.externs.empty() ? 0.0f : inputs.externs[0];
    case SourceExtern:
        return externIndex < inputs.externs.size() ? inputs.externs[externIndex] : 0.0f;
    case SourceSpeed:
        return inputs.speed;
    case SourceAcceleration:
        return inputs.acceleration;
    case SourceDistance:
        return inputs.distance;
    case SourceAltitude:
        return inputs.altitude;
    case SourceTime:
        return inputs.time;
    case SourceTimeRelease:
        return inputs.timeRelease;
    default:
        return 0.0f;
    }
}

// Both vectors get the same length and are never resized, so a single bound check on params also
// covers children.
ControllerNode::ControllerNode(u32 paramCount, const ControllerInputs* in)
    : params(paramCount, 0.0f), children(paramCount), inputs(in)
{
}

ControllerNode::~ControllerNode() = default;

void ControllerNode::setSource(u32 s, u32 index)
{
    source = s;
    externIndex = index;
}

bool ControllerNode::setChild(u32 i, std::unique_ptr<ControllerNode> child)
{
    if (i >= children.size()) return false;
    // A null child is accepted: it empties the slot and leaves the parameter unmodulated.
    children[i] = std::move(child);
    return true;
}

bool ControllerNode::setParam(u32 i, f32 v)
{
    if (i >= params.size()) return false;
    params[i] = v;
    return true;
}

std::array<f32, ControllerNode::MaxParams> ControllerNode::modulatedParams() const
{
    std::array<f32, MaxParams> p{};
    // A stored 4 whose child gives 0.5 comes out as 2. Slots past the node's own count stay 0 from
    // the initializer.
    for (std::size_t i = 0; i < params.size() && i < MaxParams; ++i)
        p[i] = children[i] ? params[i] * children[i]->value() : params[i];
    return p;
}

f32 ControllerNode::input() const
{
    return inputs ? controllerSourceValue(*inputs, source, externIndex) : 0.0f;
}

LinearController::LinearController(const ControllerInputs* inputs) : ControllerNode(2, inputs) {}

f32 LinearController::value() const
{
    const auto p = modulatedParams();
    // With offset 0.5 and scale 0.1, an input of 5 gives 5 x 0.1 + 0.5 = 1.
    return input() * p[1] + p[0];
}

RampEnvelope::RampEnvelope(const ControllerInputs* inputs) : ControllerNode(6, inputs)
{
    // Keeps definitions with fewer than six parameters meaningful: an exponent of 0 would make
    // every power 1 and flatten the curve between the ends.
    setParam(5, 1.0f); // exponent
}

f32 RampEnvelope::value() const
{
    const auto p = modulatedParams();
    const f32 x0 = p[0], y0 = p[2], dy = p[3], exponent = p[5];
    // An end before the start is pulled up to it, turning the ramp into a step: with x0 = 10 and
    // x1 = 4, an input of 9 gives y0 and an input of 10 gives y0 + dy.
    const f32 x1 = p[1] < x0 ? x0 : p[1];
    const f32 in = input();
    if (in <= x0) return (x0 == x1 && in == x0) ? y0 + dy : y0;
    if (in >= x1) return y0 + dy;
    // Between the ends: x0 < in < x1, so x1 - x0 > 0. A shape other than 1 or 2 (or one that
    // is not a number) is the straight line.
    const f32 shape = std::isfinite(p[4]) ? std::trunc(p[4]) : 0.0f;
    if (shape == 1.0f)
    {
        // t falls from 1 at x0 to 0 at x1. For x0 = 0, x1 = 10, y0 = 0, dy = 1 and exponent 2, an
        // input of 5 gives 1 - 0.25 = 0.75; shape 2 gives 0.25 there.
        const f32 t = (in - x1) / (x0 - x1);
        return y0 + dy * (1.0f - std::pow(t, exponent));
    }
    const f32 t = (in - x0) / (x1 - x0);
    if (shape == 2.0f) return y0 + dy * std::pow(t, exponent);
    return y0 + dy * t;
}

std::unique_ptr<ControllerNode> buildControllerNode(const ControllerNodeDef& def,
                                                    const ControllerInputs* inputs)
{
    std::unique_ptr<ControllerNode> node;
    if (def.kind == KindLinear)
        node = std::make_unique<LinearController>(inputs);
    else if (def.kind == KindRamp)
        node = std::make_unique<RampEnvelope>(inputs);
    else
        return nullptr;
    node->setSource(def.source, def.externIndex);
    node->setGate(def.gate != 0);
    // Values beyond the node's parameter count are refused by setParam and dropped; parameters the
    // definition leaves out keep their constructor values.
    for (std::size_t i = 0; i < def.params.size(); ++i)
        node->setParam(u32(i), def.params[i]);
    // A child of unknown kind comes back null, so its parameter stays unmodulated while the parent
    // is still built.
    for (std::size_t i = 0; i < def.children.size(); ++i)
        if (def.children[i]) node->setChild(u32(i), buildControllerNode(*def.children[i], inputs));
    return node;
}

void ControllerSet::apply(f32& v) const
{
    for (const auto& n : nodes)
        v *= n->value();
}

bool ControllerSet::usesSource(u32 s) const
{
    // Asks the set's own nodes only; a source read by a child node is not reported.
    for (const auto& n : nodes)
        if (n->getSource() == s) return true;
    return false;
}

bool ControllerSet::allOpen() const
{
    for (const auto& n : nodes)
        if (!n->isOpen()) return false;
    return true;
}

bool ControllerSet::add(const ControllerNodeDef& def, const ControllerInputs* inputs)
{
    auto node = buildControllerNode(def, inputs);
    if (!node)
    {
        KV_LOG_AT(LogWarning) << "sound controller: unknown kind " << def.kind << ": skipped";
        return false;
    }
    nodes.push_back(std::move(node));
    return true;
}
} // namespace vesk::tyr3::sound
