// Patch definitions: what one sample line of a sound-script patch says (sample, flags,
// volume, pan, distances, priority, random pitch, playing rules) and which controllers drive
// its volume and pitch. The script reader fills them through a PatchBuilder; the standard
// builder, PatchDefinitionList, keeps the definitions of one script patch in order. The patch
// table makes patches from their keys and the object sound player applies the rest.
//
//   PatchDefinitionList patch;
//   patch.load("Sound/engine.wav");
//   patch.setLoop();
//   patch.setVolume(0.5f);
//   patch.beginEffect();
//   patch.setControlDestination(DestinationPitch, "");
//   patch.setControlSource(SourceSpeed, "");
//   patch.addParam(0.5f); patch.addParam(0.01f);
//   patch.endEffect();
//   auto pitch = patch.definitionAt(0)->controllers->buildControllerSet(DestinationPitch, &inputs);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::sound
{
class ControllerSet;
struct ControllerInputs;

enum StopMode : u32
{
    StopImmediate = 0,
    StopImmediateReset = 1,
    StopFinishSample = 2,
};

enum TriggerMode : u32
{
    TriggerDefault = 0,
    TriggerRelease = 1,
    TriggerVolume = 2, // gates the Volume controller; not stored as a mode
};

// What a controller drives.
enum ControllerDestination : u32
{
    DestinationVolume = 0,
    DestinationPitch = 1,
    DestinationMinDistance = 2,
    DestinationController = 3, // a nested controller; never a list of its own
    DestinationChorus = 4,
    DestinationReverb = 5,
    DestinationCompressor = 6,
    DestinationDistortion = 7,
    DestinationEcho = 8,
    DestinationFlanger = 9,
    DestinationTVA = 10,
    DestinationTVF = 11,
    DestinationCount = 12,
};

// One controller of a script's effect block.
struct ControllerNodeDef
{
    // No destination given yet: such a block is dropped when it ends.
    static constexpr u32 NoDestination = 0xFFFFFFFFu;

    u32 destination = NoDestination;
    u32 source = 0; // ControllerSource
    u32 externIndex = 0;
    u32 kind = 0; // ControllerKind
    u32 id = 0;
    u8 gate = 0; // set on the Volume controller that carries the Volume trigger
    std::vector<f32> params;
    // Child i modulates parameter i (null for none).
    std::vector<std::unique_ptr<ControllerNodeDef>> children;
};

// The effect blocks of one definition, filed by destination.
struct ControllerDefinitions
{
    ControllerDefinitions();
    ~ControllerDefinitions();

    // The run-time controllers of a destination reading `inputs`; null when the destination
    // is out of range or has no controllers.
    std::unique_ptr<ControllerSet> buildControllerSet(u32 destination, const ControllerInputs* inputs) const;

    // The Volume trigger came before any Volume controller: the next one to end is gated.
    u32 volumeTriggerWaiting = 0;
    // The block between beginEffect and endEffect.
    std::unique_ptr<ControllerNodeDef> current;
    std::array<std::vector<std::unique_ptr<ControllerNodeDef>>, DestinationCount> byDestination;
    // Blocks by their parameter-controller id (not owned).
    std::map<u32, ControllerNodeDef*> byId;
};

struct PatchDefinition
{
    PatchDefinition();
    ~PatchDefinition();
    PatchDefinition(PatchDefinition&&) noexcept;
    PatchDefinition& operator=(PatchDefinition&&) noexcept;

    // The controller set, made on first use.
    ControllerDefinitions& ensureControllers();

    // The first four fields are the patch's key.
    std::string sampleName;
    u8 is3D = 1;
    u8 stream = 0;
    u8 loop = 0;
    u32 stopMode = StopImmediate;
    f32 volume = 1.0f;
    f32 pan = 0.0f;
    f32 minDistance = 1.0f;
    u32 randomPlay = 0;
    f32 randomPitchDown = 0.0f;
    f32 randomPitchUp = 0.0f;
    Vec3 relativePosition;
    u8 doppler = 1;
    i32 priority = 0;
    std::string volumeGroup;
    u32 trigger = TriggerDefault;
    u8 triggerSet = 0;
    std::unique_ptr<ControllerDefinitions> controllers;
};

// What the keyword lines of a sound script do to one patch. Every operation after load acts
// on the current definition (the last one loaded); without one it is ignored. The effect
// operations after beginEffect act on the open block and answer false when there is none.
class PatchBuilder
{
public:
    virtual ~PatchBuilder() = default;

    // Appends a new definition of that sample and makes it current.
    virtual void load(const std::string& name) = 0;
    virtual void setStream() = 0;
    // Played without 3D positioning.
    virtual void setStereo() = 0;
    virtual void setLoop() = 0;
    virtual void setStopMode(u32 mode) = 0;
    virtual void setVolume(f32 v) = 0;
    virtual void setPan(f32 v) = 0;
    virtual void setMinDistance(f32 v) = 0;
    virtual void setPriority(i32 v) = 0;
    // Default or Release store the mode; Volume gates the definition's Volume controller.
    virtual void setTrigger(u32 mode) = 0;
    virtual void setRandomStartPitch(f32 down, f32 up) = 0;
    virtual void setRandomPlay(u32 v) = 0;
    virtual void setRelativePosition(const Vec3& p) = 0;
    virtual void setDopplerOff() = 0;
    // Opens a new effect block (an open one is dropped).
    virtual bool beginEffect() = 0;
    // Files the open block under its destination.
    virtual bool endEffect() = 0;
    // Every destination but Controller is stored; the text is not used.
    virtual bool setControlDestination(u32 destination, const std::string& text) = 0;
    // The text, read as a decimal integer, is the external index.
    virtual bool setControlSource(u32 source, const std::string& text) = 0;
    virtual bool setEnvelope(u32 kind) = 0;
    virtual bool addParam(f32 v) = 0;
    virtual bool setParamController(u32 id) = 0;
    virtual void setVolumeGroupName(const std::string& name) = 0;
    // Null past the end.
    virtual PatchDefinition* definitionAt(u32 index) = 0;
};

// The definitions of one script patch, in the order of their sample lines.
class PatchDefinitionList final : public PatchBuilder
{
public:
    PatchDefinitionList();
    ~PatchDefinitionList() override;

    void load(const std::string& name) override;
    void setStream() override;
    void setStereo() override;
    void setLoop() override;
    void setStopMode(u32 mode) override;
    void setVolume(f32 v) override;
    void setPan(f32 v) override;
    void setMinDistance(f32 v) override;
    void setPriority(i32 v) override;
    void setTrigger(u32 mode) override;
    void setRandomStartPitch(f32 down, f32 up) override;
    void setRandomPlay(u32 v) override;
    void setRelativePosition(const Vec3& p) override;
    void setDopplerOff() override;
    bool beginEffect() override;
    bool endEffect() override;
    bool setControlDestination(u32 destination, const std::string& text) override;
    bool setControlSource(u32 source, const std::string& text) override;
    bool setEnvelope(u32 kind) override;
    bool addParam(f32 v) override;
    bool setParamController(u32 id) override;
    void setVolumeGroupName(const std::string& name) override;
    PatchDefinition* definitionAt(u32 index) override;

    u32 size() const { return u32(definitions.size()); }
    PatchDefinition* getCurrent() const { return current; }

private:
    // The current definition, or null with a log line naming the operation.
    PatchDefinition* target(const char* operation);
    // The open effect block, or null with a log line naming the operation.
    ControllerNodeDef* openBlock(const char* operation);

    PatchDefinition* current = nullptr;
    std::vector<std::unique_ptr<PatchDefinition>> definitions;
};
} // namespace vesk::tyr3::sound
