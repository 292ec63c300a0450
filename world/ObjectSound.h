// An object's sound part as the world drives it: the sounds of the scripts its template
// loaded, one member per script, following the object. The world's moving classes play and
// stop it and feed its controller parameters (an engine its level, a rotating part its
// turning speed, a landing gear its retract and extend sounds). The sound layer makes the
// parts: it installs its factory with setObjectSoundFactory; without one objects are silent.
//
//   std::unique_ptr<IObjectSound> s = makeObjectSound(templateSounds, this);   // null: silent
//   if (s) { s->play(); s->setParameter(0, level); }
#pragma once

#include "foundation/Types.h"

#include <memory>

namespace vesk::tyr3::world
{
class IObject;
class TemplateSoundScript;

class IObjectSound
{
public:
    virtual ~IObjectSound() = default;
    // Starts every member; a member that is playing keeps playing.
    virtual void play() = 0;
    // Stops (releases) every member.
    virtual void stop() = 0;
    // The controller parameter of that index on every member.
    virtual void setParameter(u32 index, f32 value) = 0;
    // Plays at the listener (true) or at the object.
    virtual void attachToListener(bool on) = 0;
    // Whether the member of that index exists (a script that could not be read has none).
    virtual bool hasMember(u32 member) = 0;
    // One part (patch) of one member; nothing when either is missing.
    virtual void startPart(u32 member, u32 part) = 0;
    virtual void stopPart(u32 member, u32 part) = 0;
};

class IObjectSoundFactory
{
public:
    virtual ~IObjectSoundFactory() = default;
    // The sound part of the owner from the template's loaded scripts; null when none of
    // them gave a sound.
    virtual std::unique_ptr<IObjectSound> create(const TemplateSoundScript& scripts, IObject* owner) = 0;
};

// The factory objects take their sound parts from (null: none); the caller keeps it alive.
void setObjectSoundFactory(IObjectSoundFactory* factory);
IObjectSoundFactory* objectSoundFactory();

// The owner's sound part through the installed factory; null without a factory, without a
// loaded script or while "Sound.disableSoundScript" is on.
std::unique_ptr<IObjectSound> makeObjectSound(const TemplateSoundScript& scripts, IObject* owner);
} // namespace vesk::tyr3::world
