// Controllers and envelopes: turn a measured quantity of a sounding object (speed,
// acceleration, distance to the listener, altitude, time since start or release, or a value
// the game sets) into a factor for the volume or the pitch of a patch layer. The player fills
// one ControllerInputs record per layer each update; the layer keeps one ControllerSet per
// destination, built from the script's definitions, and multiplies its volume or pitch by it.
//
//   ControllerInputs in;
//   std::unique_ptr<ControllerSet> set = defs.buildControllerSet(DestinationVolume, &in);
//   in.speed = 30.0f;
//   float volume = 1.0f;
//   set->apply(volume);              // volume x every controller's value
#pragma once

#include "foundation/Types.h"
#include "sound/SoundChannelSettings.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::tyr3::sound
{
struct ControllerNodeDef;

// What a controller reads.
enum ControllerSource : u32
{
    SourceDefault = 0, // the first external value
    SourceExtern = 1,  // the external value of the controller's index
    SourceSpeed = 2,
    SourceAcceleration = 3,
    SourceDistance = 4,
    SourceAltitude = 5,
    SourceTime = 6,
    SourceTimeRelease = 7,
};

enum ControllerKind : u32
{
    KindLinear = 0,
    KindRamp = 1,
};

// The measured values of one layer; all zero until the player fills them.
struct ControllerInputs
{
    f32 speed = 0.0f;
    f32 acceleration = 0.0f;
    f32 distance = 0.0f;
    f32 altitude = 0.0f;
    f32 time = 0.0f;
    f32 timeRelease = 0.0f;
    std::vector<f32> externs; // values the game sets from outside
};

// The value of a source; 0 for an external index past the values or an unknown source.
f32 controllerSourceValue(const ControllerInputs& inputs, u32 source, u32 externIndex);

class ControllerNode
{
public:
    static constexpr u32 MaxParams = 6;

    virtual ~ControllerNode();
    ControllerNode(const ControllerNode&) = delete;
    ControllerNode& operator=(const ControllerNode&) = delete;

    void setSource(u32 source, u32 index);
    u32 getSource() const { return source; }
    // Child i modulates parameter i; false (child destroyed) past the parameter count.
    bool setChild(u32 i, std::unique_ptr<ControllerNode> child);
    // False past the parameter count.
    bool setParam(u32 i, f32 v);
    f32 getParam(u32 i) const { return i < params.size() ? params[i] : 0.0f; }
    u32 paramCount() const { return u32(params.size()); }
    // The controller's factor for the current inputs.
    virtual f32 value() const = 0;
    void setGate(bool on) { gate = on ? 1 : 0; }
    // An ungated node is always open; a gated one while its value is above 0.
    bool isOpen() const { return !gate || value() > 0.0f; }

protected:
    ControllerNode(u32 paramCount, const ControllerInputs* inputs);
    // The parameters of this evaluation: each one with a child is multiplied by the child's
    // value. The stored parameters stay as set, so modulation does not compound.
    std::array<f32, MaxParams> modulatedParams() const;
    // The value of the node's source (0 without inputs).
    f32 input() const;

private:
    std::vector<f32> params;
    std::vector<std::unique_ptr<ControllerNode>> children;
    u32 source = SourceDefault;
    u32 externIndex = 0;
    const ControllerInputs* inputs;
    u8 gate = 0;
};

// in x scale + offset (params: offset, scale).
class LinearController final : public ControllerNode
{
public:
    explicit LinearController(const ControllerInputs* inputs);
    f32 value() const override;
};

// A ramp from y0 at x0 to y0 + dy at x1 (params: x0, x1, y0, dy, shape, exponent). Shape 0 is
// a straight line, 1 eases out (1 - t^exponent measured from x1), 2 eases in (t^exponent).
class RampEnvelope final : public ControllerNode
{
public:
    explicit RampEnvelope(const ControllerInputs* inputs);
    f32 value() const override;
};

// A controller node built from its definition, children included; null for an unknown kind.
std::unique_ptr<ControllerNode> buildControllerNode(const ControllerNodeDef& def,
                                                    const ControllerInputs* inputs);

// The controllers of one destination of a layer; their product scales the value.
class ControllerSet final : public SoundController
{
public:
    // Multiplies v by every node's value, in order.
    void apply(f32& v) const;
    bool usesSource(u32 s) const;
    // True when every node is open (and for an empty set).
    bool allOpen() const;
    // Builds a node from the definition and appends it; false (nothing added) for an unknown
    // kind.
    bool add(const ControllerNodeDef& def, const ControllerInputs* inputs);
    u32 size() const { return u32(nodes.size()); }
    ControllerNode* node(u32 i) const { return i < nodes.size() ? nodes[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<ControllerNode>> nodes;
};
} // namespace vesk::tyr3::sound
