// Streamed sounds: a sound file played from the file as it decodes instead of from a loaded
// buffer (the looping positional sounds: engines, ambience). The file is read through the
// file manager (folders or archives) and decoded by the media layer to mono, so that it can
// be placed; its position, gain and pitch apply as for a loaded 3D source. Once per sound
// update its owner calls update, which keeps about a second of sound queued, starts the
// file again when it loops and stops it at the end otherwise.
//
//   StreamedSound* s = createStreamedSource();
//   if (!s->load("Sound/engine.wav")) { delete s; return; }
//   s->setPosition(x, y, z); s->play(PlayLooping);
//   s->update();          // every sound update
#pragma once

#include "sound/SoundSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::dsound
{
class StreamBuffer;
}
namespace platform::video
{
class AudioStream;
}

namespace vesk::tyr3::sound
{
class StreamedSound final : public ISoundSource3D
{
public:
    // Sound kept queued ahead of the output, at least.
    static constexpr u32 QueuedMilliseconds = 1000;
    // One decoded piece.
    static constexpr u32 PieceMilliseconds = 100;

    StreamedSound();
    ~StreamedSound() override;
    StreamedSound(const StreamedSound&) = delete;
    StreamedSound& operator=(const StreamedSound&) = delete;

    bool load(std::string fileName) override;
    bool play(u32 playFlags) override;
    bool stop(bool rewind) override;
    bool isPlaying() override { return playing; }
    bool isLooping() override { return looping; }
    bool release() override;
    // Gains above 1 count as 1.
    void setVolume(float gain) override;
    void setPitch(float ratio) override;
    // As a pitch: the rate over the file's own.
    void setFrequency(float hertz) override;
    float getVolume() override { return gain; }
    float getPitch() override { return pitch; }
    float getPitchOctaves() override;
    // The playback rate: the file's rate times the pitch.
    u32 getFrequency() override;
    bool setPlayPosition(u32) override { return false; }
    u32 getPlayPosition() override { return 0; }
    bool getFormat(WaveFormat*) override { return false; }
    void setPosition(float x, float y, float z) override;
    void setVelocity(float x, float y, float z) override;
    void getPosition(Vec3* out) override;
    void getVelocity(Vec3* out) override;
    void setMaxDistance(float distance) override;
    float getMaxDistance() override { return maxDistance; }
    void setMinDistance(float distance) override;
    float getMinDistance() override { return minDistance; }
    void setConeAngles(u32, u32) override {}
    bool getConeAngles(u32*, u32*) override { return false; }
    void setConeOrientation(float, float, float) override {}
    void getConeOrientation(Vec3* out) override;
    void setConeOutsideVolume(float) override {}
    float getConeOutsideVolume() override { return 0.0f; }

    // Tops the queue up; at the end of the file starts again (looping) or stops.
    void update();
    // Sound queued ahead of the output now.
    u32 getQueuedMilliseconds();

private:
    // Decodes and queues pieces until QueuedMilliseconds are queued or the file ends.
    void fill();

    std::unique_ptr<platform::video::AudioStream> decoder;
    std::unique_ptr<platform::dsound::StreamBuffer> output;
    std::vector<std::int16_t> piece;
    float gain = 1.0f;
    float pitch = 1.0f;
    bool playing = false;
    bool looping = false;
    bool fileEnded = false;
    Vec3 position;
    Vec3 velocity;
    float minDistance = 1.0f;
    float maxDistance = 1000000000.0f;
};

// A new streamed source, or null when out of memory.
StreamedSound* createStreamedSource();
} // namespace vesk::tyr3::sound
