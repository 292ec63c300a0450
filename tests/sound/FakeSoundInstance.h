// A sound instance without a sound source: it plays while the test says so and writes down
// what the voice scheduler asks of it.
#pragma once

#include "sound/SoundInstance.h"

#include <string>
#include <vector>

namespace soundtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::sound;

class FakeSoundInstance final : public ISoundInstance
{
public:
    FakeSoundInstance(i32 priority, f32 distance, std::string name = {})
        : name(std::move(name)), priority(priority), distance(distance)
    {
    }

    void setVolume(f32) override {}
    void setRandomPitchRange(f32, f32) override {}
    void setPitchControllers(ControllerSet*) override {}
    void setFrequency(u32) override {}
    u32 getFrequency() override { return 0; }
    bool isPlaying() override { return playing; }
    void setStopMode(i32) override {}
    void setPan(f32) override {}
    f32 getPan() override { return 0.0f; }
    void setPosition(const Vec3&) override {}
    void getPosition(Vec3& p) override { p = Vec3(); }
    void setVelocity(const Vec3&) override {}
    void setMinDistance(f32) override {}
    f32 getMinDistance() override { return 0.0f; }
    void setMaxDistance(f32) override {}
    f32 getMaxDistance() override { return 0.0f; }
    void setPriority(i32 p) override { priority = p; }
    i32 getPriority() override { return priority; }
    void setTerminateFlags(u32) override {}
    void setLocationFlags(u32) override {}
    bool play(bool loop) override
    {
        ++plays;
        playing = true;
        looped = loop;
        if (log) log->push_back(name);
        return true;
    }
    bool stop() override
    {
        ++stops;
        playing = false;
        return true;
    }
    void update(f32) override { ++updates; }
    bool load(const std::string&, bool, bool) override { return true; }
    void setDistance(f32 d) override { distance = d; }
    f32 getDistance() override { return distance; }

    std::string name;
    i32 priority;
    f32 distance;
    bool playing = false;
    bool looped = false;
    int plays = 0, stops = 0, updates = 0;
    std::vector<std::string>* log = nullptr; // start order
};
} // namespace soundtest
