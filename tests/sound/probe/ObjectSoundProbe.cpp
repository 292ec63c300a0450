// Plays the first patch of a sound script on an object that drives past the listener, with
// the sound update the program runs, for three seconds and half a second more, so that the mix
// holds the three seconds however far its writer has fallen behind. The sound tests run it
// with OpenAL Soft settings that write the mix to a WAV file.
//
//   sound_object_probe <folder> <script.ssc> <template level>
//
// The listener stands at the origin looking along +z. The object runs along z = 3 at 40 m/s
// from x = -40 for two seconds (passing the listener after one), then at 20 m/s for one
// more. Every update writes "<seconds> <mB of the first layer's voice>" to report.txt in
// the folder. Exit status 0 when it played, 2 without an output, 3 when the script gave
// no player.
#include "MovingObject.h"

#include "ProbeFiles.h"
#include "sound/AppSoundSystem.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundInstance.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatch.h"
#include "sound/SoundScriptReader.h"
#include "sound/SoundSource.h"
#include "sound/VoiceScheduler.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace vesk::tyr3;

namespace
{
// The volume in hundredths of a decibel of the voice the player's first layer names;
// 1 when it has none.
int layerVolume(const sound::ObjectSoundPlayer& player)
{
    const sound::SoundHandle& h = *player.layerHandle(0);
    sound::SoundPatch* patch = sound::getSoundPatch(h.patchIndex);
    auto* voice = patch ? static_cast<sound::SoundInstance*>(patch->getInstance(h.instanceId)) : nullptr;
    return voice && voice->getSource() ? sound::volumeOfGain(voice->getSource()->getVolume()) : 1;
}

int play(const std::string& folder, const std::string& script)
{
    auto patches = sound::newOwningList();
    sound::SoundPlayerGroup group;
    if (!sound::readSoundScript(script, patches.get()) || !group.build(patches.get())) return 3;
    soundtest::MovingObject car;
    if (!car.get()) return 3;
    sound::SoundListener* listener = sound::getSoundListener();
    if (!listener) return 2;
    const Vec3 origin(0, 0, 0), front(0, 0, 1), top(0, 1, 0);
    listener->setPosition(&origin);
    listener->setOrientation(&front, &top);
    group.setObjectAll(car.get());

    std::FILE* report = std::fopen((folder + "/report.txt").c_str(), "w");
    if (!report) return 3;
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    f32 last = 0.0f;
    for (bool started = false;;)
    {
        const f32 t = std::chrono::duration<f32>(Clock::now() - begin).count();
        if (t >= 3.5f) break;
        if (t < 2.0f)
            car.moveTo(Vec3(-40.0f + 40.0f * t, 0, 3), Vec3(40, 0, 0));
        else
            car.moveTo(Vec3(40.0f + 20.0f * (t - 2.0f), 0, 3), Vec3(20, 0, 0));
        if (!started) group.startAll();
        started = true;
        sound::updateSoundPlayers(t - last);
        sound::updateSoundPatches(t - last);
        listener->commit();
        if (t < 3.0f) std::fprintf(report, "%.3f %d\n", t, layerVolume(*group.player(0)));
        last = t;
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    std::fclose(report);
    group.releaseAll();
    sound::updateSoundPlayers(0.0f);
    sound::updateSoundPatches(0.0f);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: sound_object_probe <folder> <script.ssc> <template level>\n");
        return 1;
    }
    soundprobe::ProbeFiles files(argv[1]);

    int status = 2;
    if (kv::soundSystem().startSound())
    {
        sound::voiceScheduler().setMaxVoices(32);
        sound::setSoundScriptTemplateLevel(argv[3]);
        status = play(argv[1], argv[2]);
        sound::clearSoundPatches();
        kv::soundSystem().shutdownSound();
    }
    return status;
}
