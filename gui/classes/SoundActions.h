// Sounds of buttons and navigation: SoundAction asks the System to play "Sound" at full
// volume, VolumedSoundAction at "Volume (0-1)". Both answer false, so an action list goes on
// to its next action; what playing means is the System backend's choice.
#pragma once

#include "gui/core/Action.h"

namespace vesk::quil
{
class Sound;

class SoundAction : public Action
{
    QUIL_CLASS(SoundAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    // The volume the sound is asked for at.
    virtual float volume() const { return 1.0f; }

    Sound* sound = nullptr;
};

class VolumedSoundAction : public SoundAction
{
    QUIL_CLASS(VolumedSoundAction)

    bool describe(System* owner, Stream* s) override;
    float volume() const override { return storedVolume; }

    float storedVolume = 1.0f;
};
} // namespace vesk::quil
