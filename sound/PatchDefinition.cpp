/*
 * Turns the keyword calls of a sound script into definitions and their controllers. Each load
 * appends a definition, and later calls change that one until the next load. An effect block is
 * built in `current` between beginEffect and endEffect, then moved into the list of its
 * destination. From such a list buildControllerSet makes the run-time controllers.
 */
#include "sound/PatchDefinition.h"

#include "foundation/Log.h"
#include "sound/SoundControllers.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::tyr3::sound
{
ControllerDefinitions::ControllerDefinitions() = default;
ControllerDefinitions::~ControllerDefinitions() = default;

std::unique_ptr<ControllerSet> ControllerDefinitions::buildControllerSet(u32 destination,
                                                                         const ControllerInputs* inputs) const
{
    if (destination >= DestinationCount || byDestination[destination].empty()) return nullptr;
    auto set = std::make_unique<ControllerSet>();
    for (const auto& def : byDestination[destination])
        set->add(*def, inputs);
    return set;
}

PatchDefinition::PatchDefinition() = default;
PatchDefinition::~PatchDefinition() = default;
PatchDefinition::PatchDefinition(PatchDefinition&&) noexcept = default;
PatchDefinition& PatchDefinition::operator=(PatchDefinition&&) noexcept = default;

// Only beginEffect and a Volume trigger call this here, so a definition with neither keeps null
// controllers and its users must test for that.
ControllerDefinitions& PatchDefinition::ensureControllers()
{
    if (!controllers) controllers = std::make_unique<ControllerDefinitions>();
    return *controllers;
}

PatchDefinitionList::PatchDefinitionList() = default;
PatchDefinitionList::~PatchDefinitionList() = default;

PatchDefinition* PatchDefinitionList::target(const char* operation)
{
    if (!current) KV_LOG_AT(LogWarning) << "sound patch: " << operation << " before any sample: ignored";
    return current;
}

// A block returned from here also proves that the current definition and its controllers exist;
// endEffect and setParamController dereference them without another test.
ControllerNodeDef* PatchDefinitionList::openBlock(const char* operation)
{
    PatchDefinition* d = target(operation);
    if (!d) return nullptr;
    ControllerNodeDef* block = d->controllers ? d->controllers->current.get() : nullptr;
    if (!block) KV_LOG_AT(LogWarning) << "sound patch: " << operation << " outside an effect block: ignored";
    return block;
}

void PatchDefinitionList::load(const std::string& name)
{
    // Each definition has its own allocation, so pointers from definitionAt stay valid when the
    // vector grows.
    definitions.push_back(std::make_unique<PatchDefinition>());
    current = definitions.back().get();
    current->sampleName = name;
}

void PatchDefinitionList::setStream()
{
    if (PatchDefinition* d = target("stream")) d->stream = 1;
}

void PatchDefinitionList::setStereo()
{
    if (PatchDefinition* d = target("stereo")) d->is3D = 0;
}

void PatchDefinitionList::setLoop()
{
    if (PatchDefinition* d = target("loop")) d->loop = 1;
}

void PatchDefinitionList::setStopMode(u32 mode)
{
    if (PatchDefinition* d = target("stop")) d->stopMode = mode;
}

void PatchDefinitionList::setVolume(f32 v)
{
    if (PatchDefinition* d = target("volume")) d->volume = v;
}

void PatchDefinitionList::setPan(f32 v)
{
    if (PatchDefinition* d = target("pan")) d->pan = v;
}

void PatchDefinitionList::setMinDistance(f32 v)
{
    if (PatchDefinition* d = target("minDistance")) d->minDistance = v;
}

void PatchDefinitionList::setPriority(i32 v)
{
    if (PatchDefinition* d = target("priority")) d->priority = v;
}

// Volume leaves the stored mode as it was and marks a controller instead. With two Volume blocks
// already filed, only the second, the last to end, gets the gate; with none filed, a flag leaves
// the gating to endEffect.
void PatchDefinitionList::setTrigger(u32 mode)
{
    PatchDefinition* d = target("trigger");
    if (!d) return;
    d->triggerSet = 1;
    if (mode != TriggerVolume)
    {
        d->trigger = mode;
        return;
    }
    ControllerDefinitions& c = d->ensureControllers();
    auto& volume = c.byDestination[DestinationVolume];
    if (volume.empty())
        c.volumeTriggerWaiting = 1;
    else
        volume.back()->gate = 1;
}

void PatchDefinitionList::setRandomStartPitch(f32 down, f32 up)
{
    if (PatchDefinition* d = target("randomStartPitch"))
    {
        d->randomPitchDown = down;
        d->randomPitchUp = up;
    }
}

void PatchDefinitionList::setRandomPlay(u32 v)
{
    if (PatchDefinition* d = target("randomPlay")) d->randomPlay = v;
}

void PatchDefinitionList::setRelativePosition(const Vec3& p)
{
    if (PatchDefinition* d = target("relativePosition")) d->relativePosition = p;
}

void PatchDefinitionList::setDopplerOff()
{
    if (PatchDefinition* d = target("dopplerOff")) d->doppler = 0;
}

bool PatchDefinitionList::beginEffect()
{
    PatchDefinition* d = target("beginEffect");
    if (!d) return false;
    ControllerDefinitions& c = d->ensureControllers();
    if (c.current)
    {
        KV_LOG_AT(LogWarning) << "sound patch: beginEffect inside an effect block: the open block is dropped";
        // byId holds bare pointers, so entries for the open block must go before the assignment
        // below destroys it. The search is by pointer because a block given ids 3 and 7 has two
        // entries.
        std::erase_if(c.byId, [&](const auto& entry) { return entry.second == c.current.get(); });
    }
    c.current = std::make_unique<ControllerNodeDef>();
    return true;
}

bool PatchDefinitionList::endEffect()
{
    ControllerNodeDef* block = openBlock("endEffect");
    if (!block) return false;
    ControllerDefinitions& c = *current->controllers;
    // Taken out first, so the definition has no open block on either way out. A dropped block is
    // destroyed on return, yet the answer is still true.
    std::unique_ptr<ControllerNodeDef> ended = std::move(c.current);
    // A block never given a destination still holds 0xFFFFFFFF, which is above the count of 12.
    if (ended->destination >= DestinationCount || ended->destination == DestinationController)
    {
        KV_LOG_AT(LogWarning) << "sound patch: effect block without a destination: dropped";
        std::erase_if(c.byId, [&](const auto& entry) { return entry.second == ended.get(); });
        return true;
    }
    if (ended->destination == DestinationVolume && c.volumeTriggerWaiting) ended->gate = 1;
    // Ownership moves but the node stays at its address, so pointers in byId remain valid.
    // std::move is only a cast, so the destination can still be read for the index.
    c.byDestination[ended->destination].push_back(std::move(ended));
    return true;
}

bool PatchDefinitionList::setControlDestination(u32 destination, const std::string&)
{
    ControllerNodeDef* block = openBlock("controlDestination");
    if (!block) return false;
    // Controller is accepted but leaves the block unchanged, so a block given nothing else is
    // dropped at its end.
    if (destination != DestinationController) block->destination = destination;
    return true;
}

bool PatchDefinitionList::setControlSource(u32 source, const std::string& text)
{
    ControllerNodeDef* block = openBlock("controlSource");
    if (!block) return false;
    block->source = source;
    // Text that does not begin with a number gives 0, "2" gives 2 and "-1" wraps to 0xFFFFFFFF.
    block->externIndex = u32(i32(std::strtol(text.c_str(), nullptr, 10)));
    return true;
}

bool PatchDefinitionList::setEnvelope(u32 kind)
{
    ControllerNodeDef* block = openBlock("envelope");
    if (!block) return false;
    block->kind = kind;
    return true;
}

bool PatchDefinitionList::addParam(f32 v)
{
    ControllerNodeDef* block = openBlock("param");
    if (!block) return false;
    block->params.push_back(v);
    return true;
}

bool PatchDefinitionList::setParamController(u32 id)
{
    ControllerNodeDef* block = openBlock("paramController");
    if (!block) return false;
    block->id = id;
    // An id used again points to the later block; the earlier one is no longer found by it.
    current->controllers->byId[id] = block;
    return true;
}

void PatchDefinitionList::setVolumeGroupName(const std::string& name)
{
    if (PatchDefinition* d = target("addGroup")) d->volumeGroup = name;
}

PatchDefinition* PatchDefinitionList::definitionAt(u32 index)
{
    return index < definitions.size() ? definitions[index].get() : nullptr;
}
} // namespace vesk::tyr3::sound
