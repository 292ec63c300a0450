// The sound part of a world object: the object's SoundPatchGroup (one member per script its
// template loaded) behind the world's IObjectSound. The sound layer installs the factory
// that makes these for the world's objects when it is linked in.
//
//   std::unique_ptr<world::IObjectSound> s = world::makeObjectSound(scripts, engine);
//   s->play();                  // a member that plays keeps playing
//   s->setParameter(0, 0.8f);   // the scripts' first external controller value
#pragma once

#include "world/ObjectSound.h"

namespace vesk::tyr3::sound
{
class SoundPatchGroup;

class ObjectSoundPart final : public world::IObjectSound
{
public:
    // Takes the group (not null).
    explicit ObjectSoundPart(SoundPatchGroup* group);
    ~ObjectSoundPart() override;
    ObjectSoundPart(const ObjectSoundPart&) = delete;
    ObjectSoundPart& operator=(const ObjectSoundPart&) = delete;

    void play() override;
    void stop() override;
    void setParameter(u32 index, f32 value) override;
    void attachToListener(bool on) override;
    bool hasMember(u32 member) override;
    void startPart(u32 member, u32 part) override;
    void stopPart(u32 member, u32 part) override;

    SoundPatchGroup* getGroup() const { return group; }

private:
    SoundPatchGroup* group;
};
} // namespace vesk::tyr3::sound
