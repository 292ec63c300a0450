/*
 * Connects the console to the sound settings and actions, and supplies the module object through
 * which they are started. Static initialization only installs the module; the console objects
 * reach the registry later, when soundModuleInit runs and passes on the shared method list. The
 * listener factors go through one SoundFactors record, so they can be set while no listener
 * exists, whereas the other entries forward to the function or settings record that owns the
 * value.
 */
#include "sound/SoundConsole.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "sound/EnvironmentSound.h"
#include "sound/PatchTable.h"
#include "sound/SoldierSound.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatchGroup.h"
#include "sound/SoundScriptReader.h"
#include "sound/VoiceScheduler.h"

namespace vesk::tyr3::sound
{
namespace ConsoleAccess = io::ConsoleAccess;
using io::ConsoleArgCount;

KV_MODULE_CLASS_LIST(soundClasses)
KV_CONSOLE_METHOD_LIST(soundConsoleMethods)

SoundFactors& soundFactors()
{
    // Built on the first call, so code that runs during another file's static initialization can
    // already use it.
    static SoundFactors factors;
    return factors;
}

namespace
{
// Stores the factor and hands it to the listener when one exists.
void setFactor(f32 SoundFactors::*field, void (SoundListener::*apply)(float), f32 value)
{
    // The store does not depend on the listener: a doppler of 2 set before one exists stays in the
    // record for the listener start-up to read.
    soundFactors().*field = value;
    if (SoundListener* l = getSoundListener()) (l->*apply)(value);
}

KV_CONSOLE_OBJECT(soundObject, soundConsoleMethods, "Sound", ConsoleAccess::Full);
// The getter reads the stored record rather than the listener, so it gives the last value set even
// with no listener. In this and the next two properties the field and the listener method must
// belong to the same factor; the types alone would accept a mixed pair.
KV_CONSOLE_PROPERTY(
    soundObject, "dopplerFactor", [] { return soundFactors().doppler; },
    [](f32 v) { setFactor(&SoundFactors::doppler, &SoundListener::setDopplerFactor, v); });
KV_CONSOLE_PROPERTY(
    soundObject, "rolloffFactor", [] { return soundFactors().rolloff; },
    [](f32 v) { setFactor(&SoundFactors::rolloff, &SoundListener::setRolloffFactor, v); });
KV_CONSOLE_PROPERTY(
    soundObject, "distanceFactor", [] { return soundFactors().distance; },
    [](f32 v) { setFactor(&SoundFactors::distance, &SoundListener::setDistanceFactor, v); });
KV_CONSOLE_METHOD(soundObject, "playInHardware", [] { setPlayInHardware(); });
KV_CONSOLE_METHOD(soundObject, "playInSoftware", [] { setPlayInSoftware(); });
KV_CONSOLE_METHOD(soundObject, "playInAvailable", [] { setPlayInAvailable(); });
// No copy is kept here, unlike the factors: reads and writes both go to the scheduler.
KV_CONSOLE_PROPERTY(
    soundObject, "maxVoices", [] { return voiceScheduler().getMaxVoices(); },
    [](u32 n) { voiceScheduler().setMaxVoices(n); });
KV_CONSOLE_PROPERTY(
    soundObject, "pitchChangeRate", [] { return getPitchChangeRate(); },
    [](u32 rate) { setPitchChangeRate(rate); });
KV_CONSOLE_METHOD(soundObject, "setTemplateLevel",
                  [](const std::string& level) { setSoundScriptTemplateLevel(level); });
KV_CONSOLE_METHOD(soundObject, "addRunTimeDirectory",
                  [](ConsoleArgCount given, const std::string& name, const std::string& value)
                  {
                      // With minArguments at 0 a call may arrive with arguments left out, so the
                      // count decides: two set the variable, fewer change nothing.
                      if (given.count == 2) setSoundScriptVariable(name, value);
                  },
                  {.minArguments = 0});

KV_CONSOLE_OBJECT(environmentObject, soundConsoleMethods, "EnvironmentSound", ConsoleAccess::Full);
KV_CONSOLE_METHOD(environmentObject, "load", [](const std::string& file) { loadEnvironmentSound(file); });

KV_CONSOLE_OBJECT(soldierObject, soundConsoleMethods, "SoldierSound", ConsoleAccess::Full);
// These entries name the settings fields directly. No setter here reacts to a change, so a new
// value counts from the next time the field is read.
KV_CONSOLE_VARIABLE(soldierObject, "standFrequency", soldierSoundSettings().stand);
KV_CONSOLE_VARIABLE(soldierObject, "runFrequency", soldierSoundSettings().run);
KV_CONSOLE_VARIABLE(soldierObject, "randomRunFrequency", soldierSoundSettings().randomRun);
KV_CONSOLE_VARIABLE(soldierObject, "walkFrequency", soldierSoundSettings().walk);
KV_CONSOLE_VARIABLE(soldierObject, "randomWalkFrequency", soldierSoundSettings().randomWalk);
KV_CONSOLE_VARIABLE(soldierObject, "swimFrequency", soldierSoundSettings().swim);
KV_CONSOLE_VARIABLE(soldierObject, "randomSwimFrequency", soldierSoundSettings().randomSwim);
KV_CONSOLE_VARIABLE(soldierObject, "crouchFrequency", soldierSoundSettings().crouch);
KV_CONSOLE_VARIABLE(soldierObject, "randomCrouchFrequency", soldierSoundSettings().randomCrouch);
KV_CONSOLE_VARIABLE(soldierObject, "crawlFrequency", soldierSoundSettings().crawl);
KV_CONSOLE_VARIABLE(soldierObject, "randomCrawlFrequency", soldierSoundSettings().randomCrawl);
KV_CONSOLE_VARIABLE(soldierObject, "ladderFrequency", soldierSoundSettings().ladder);
KV_CONSOLE_VARIABLE(soldierObject, "randomLadderFrequency", soldierSoundSettings().randomLadder);
KV_CONSOLE_VARIABLE(soldierObject, "hitDamageFrequency", soldierSoundSettings().hitDamage);
KV_CONSOLE_VARIABLE(soldierObject, "randomHitDamageFrequency", soldierSoundSettings().randomHitDamage);
KV_CONSOLE_METHOD(soldierObject, "addMaterialToSound",
                  [](u32 materialId, const std::string& name) { registerSoundMaterial(materialId, name); });

bool soundModuleInit()
{
    // The console keeps descriptors for the life of the process: registered once.
    static const bool registered = io::consoleRegistry().registerMethods(soundConsoleMethods());
    (void)registered;
    // Runs on every start of the module, unlike the registration above, and alone decides whether
    // the start succeeds.
    return createSoundMemoryPool();
}

// The variable exists so that its initializer runs the installation during static initialization.
const bool soundModuleInstalled = []
{
    // soundModule() builds the module on demand, so this does not rely on an initialization order
    // between files.
    kv::installModule(kv::ModuleSlot::Sound, soundModule());
    return true;
}();
} // namespace

ClassModule* soundModule()
{
    // The init function is passed by address, not called: making the module neither registers
    // console methods nor creates the pool. The static holds a plain pointer, so no destructor of
    // the module runs at exit.
    static ClassModule* module = new StandardClassModule(soundClasses(), &soundModuleInit);
    return module;
}
} // namespace vesk::tyr3::sound
