/*
 * Reads a sound reference from the stream and hands it to the System when the action runs; the
 * virtual volume() lets VolumedSoundAction reuse run unchanged.
 */
#include "gui/classes/SoundActions.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(SoundAction, "vesk::quil::SoundAction", Action, quilCreate<SoundAction>)
QUIL_IMPLEMENT_CLASS(VolumedSoundAction, "vesk::quil::VolumedSoundAction", SoundAction,
                     quilCreate<VolumedSoundAction>)

bool SoundAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->soundProperty(owner, &sound, "Sound");
}

bool SoundAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    // Without a sound or a System nothing is played, and the answer is the same.
    if (sound && owner) owner->playSound(sound, volume());
    return false;
}

bool VolumedSoundAction::describe(System* owner, Stream* s)
{
    return SoundAction::describe(owner, s) && s->floatProperty(&storedVolume, "Volume (0-1)");
}
} // namespace vesk::quil
