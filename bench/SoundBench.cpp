// One sound update of the patch table with 256 sounding patches under a voice limit of 32:
// every handle asks for its instance and moves it, then the patches commit, the voice
// scheduler picks and updates the 32 best voices and the patches reap. Beside it the plain
// alternative: sorting the same 256 voices by priority and distance and updating the best
// 32 of them. Both report microseconds per sound update.
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "platform/dsound/Device.h"
#include "sound/PatchTable.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundInstance.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatch.h"
#include "sound/VoiceScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::sound;

namespace
{
constexpr u32 Patches = 256;
constexpr u32 VoiceLimit = 32;

void putLE(std::string& out, u32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Ten seconds of a quiet mono tone at 22050 Hz.
std::string toneFile()
{
    std::string samples;
    for (u32 i = 0; i < 220500; ++i)
        putLE(samples, u32(u16(i16(std::lround(3000.0 * std::sin(0.1 * i))))), 2);
    std::string out = "RIFF";
    putLE(out, u32(36 + samples.size()), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, 1, 2);
    putLE(out, 22050, 4);
    putLE(out, 44100, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, u32(samples.size()), 4);
    return out + samples;
}

// "s<i>.wav".
std::string sampleName(u32 i)
{
    std::string name = "s";
    name += std::to_string(i);
    name += ".wav";
    return name;
}

// A loopback sound output over a temporary folder of sample files, and 256 patches.
struct SoundBenchWorld
{
    SoundBenchWorld()
    {
        classRegistry().registerModule(io::ioCoreModule());
        classRegistry().registerModule(io::ioClassModule());
        std::string pattern = (std::filesystem::temp_directory_path() / "kvsoundbench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        const std::string tone = toneFile();
        for (u32 i = 0; i < Patches; ++i)
            std::ofstream(dir + "/" + sampleName(i), std::ios::binary) << tone;
        RefPtr<io::FileManager> files(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
        RefPtr<io::Win32FileSystem> disk(
            classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        disk->setBaseDirectory(dir);
        files->setRoot(disk.get());
        io::setFileManager(files.get());

        loader = std::make_unique<SoundFileLoader>();
        std::string error;
        createSoundDevice();
        auto output = platform::dsound::Device::createLoopback(44100, error);
        ok = output && static_cast<DX8SoundDevice*>(getSoundDevice())
                           ->initWithOutput(std::move(output), nullptr, loader.get());
        ok = ok && createListener() && getSoundListener()->init();
        voiceScheduler().setMaxVoices(VoiceLimit);
        for (u32 i = 0; ok && i < Patches; ++i)
        {
            // Streamed patches: their handles always ask for a voice again.
            SoundHandle h;
            h.setPatch(getPatchIndex(PatchKey{sampleName(i), 1, 1, 0}));
            ok = h.patchIndex != 0;
            handles.push_back(h);
        }
    }
    ~SoundBenchWorld()
    {
        clearSoundPatches();
        voiceScheduler().setMaxVoices(0);
        deleteListener();
        destroySoundDevice();
        loader.reset();
        io::setFileManager(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Where sound i stands at update n: circling at its own distance.
    static Vec3 placeOf(u32 i, u32 n)
    {
        const float radius = 5.0f + float((i * 37) % 200);
        const float angle = 0.01f * float(n) + 0.1f * float(i);
        return Vec3(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
    }

    std::string dir;
    std::unique_ptr<SoundFileLoader> loader;
    std::vector<SoundHandle> handles;
    bool ok = false;
};

void PatchTableUpdate(benchmark::State& state)
{
    static SoundBenchWorld world;
    if (!world.ok)
    {
        state.SkipWithError("no sound output");
        return;
    }
    u32 n = 0;
    for (auto _ : state)
    {
        ++n;
        for (u32 i = 0; i < Patches; ++i)
        {
            SoundHandle& h = world.handles[i];
            if (!h.acquire()) continue;
            ISoundInstance* v = h.getInstance();
            v->setPriority(i32(i % 3));
            v->setPosition(SoundBenchWorld::placeOf(i, n));
        }
        updateSoundPatches(1.0f / 15.0f);
    }
    state.counters["voices"] = double(VoiceLimit - voiceScheduler().getFreeVoices());
}

// The plain alternative: the best 32 of 256 by priority and distance, each updated.
void SortedVoicesUpdate(benchmark::State& state)
{
    struct Voice
    {
        i32 priority;
        float distance;
        Vec3 position;
        float gain;
    };
    std::vector<Voice> voices(Patches);
    std::vector<Voice*> order(Patches);
    u32 n = 0;
    for (auto _ : state)
    {
        ++n;
        for (u32 i = 0; i < Patches; ++i)
        {
            voices[i].priority = i32(i % 3);
            voices[i].position = SoundBenchWorld::placeOf(i, n);
            voices[i].distance = voices[i].position.length();
            order[i] = &voices[i];
        }
        std::partial_sort(order.begin(), order.begin() + VoiceLimit, order.end(),
                          [](const Voice* a, const Voice* b) {
                              return a->priority > b->priority ||
                                     (a->priority == b->priority && a->distance < b->distance);
                          });
        for (u32 i = 0; i < VoiceLimit; ++i)
            order[i]->gain = 1.0f / (1.0f + order[i]->distance);
        benchmark::DoNotOptimize(order.data());
    }
}
} // namespace

BENCHMARK(PatchTableUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortedVoicesUpdate)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
