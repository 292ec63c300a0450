// Plays one WAV file as a positioned sound through the sound device for a while, then shuts
// the sound down. The sound tests run it with OpenAL Soft settings that write the mix to a
// WAV file, so that they can look at what would have been heard.
//
//   sound_wave_probe <folder> <file.wav> <x> <milliseconds> [stream]
//
// The listener stands at the origin looking along +z; the sound is placed at (x, 0, 0).
// With "stream" the file plays as a looping streamed sound, updated 15 times a second.
// Exit status 0 when the sound played, 2 without an output, 3 when the file did not load.
#include "ProbeFiles.h"
#include "platform/dsound/SoundTypes.h"
#include "sound/AppSoundSystem.h"
#include "sound/SoundListener.h"
#include "sound/SoundSource.h"
#include "sound/StreamedSound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace vesk::tyr3;

int main(int argc, char** argv)
{
    const bool streamed = argc == 6 && std::string(argv[5]) == "stream";
    if (argc != 5 && !streamed)
    {
        std::fprintf(stderr, "usage: sound_wave_probe <folder> <file.wav> <x> <milliseconds> [stream]\n");
        return 1;
    }
    soundprobe::ProbeFiles files(argv[1]);

    int status = 0;
    {
        // The start-up the program runs: loader, device, listener.
        if (!kv::soundSystem().startSound()) status = 2;
        sound::StreamedSound* stream = streamed ? sound::createStreamedSource() : nullptr;
        std::unique_ptr<sound::ISoundSource3D> source(streamed ? stream : sound::create3DSource());
        if (!status && !source->load(argv[2])) status = 3;
        if (!status)
        {
            sound::SoundListener* listener = sound::getSoundListener();
            const Vec3 origin(0, 0, 0), front(0, 0, 1), top(0, 1, 0);
            listener->setPosition(&origin);
            listener->setOrientation(&front, &top);
            source->setPosition(std::strtof(argv[3], nullptr), 0, 0);
            listener->commit();
            source->play(platform::dsound::PlayLooping);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[4]));
            while (stream && std::chrono::steady_clock::now() < end)
            {
                stream->update();
                std::this_thread::sleep_for(std::chrono::milliseconds(66));
            }
            std::this_thread::sleep_until(end);
            source->stop(true);
        }
        source.reset();
        kv::soundSystem().shutdownSound();
    }
    return status;
}
