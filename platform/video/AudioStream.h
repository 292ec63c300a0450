// Sound files decoded piece by piece as they play (streamed sounds): one open file, its
// first sound stream decoded to 16-bit samples at the file's own rate, mono or stereo as
// asked. Files come through a ByteSource, so they may come from archives; only the
// container and codec kinds of our sound files are opened.
//
//   std::string error;
//   auto s = AudioStream::open(std::move(source), true, error);   // mono, for placed sound
//   std::vector<std::int16_t> piece(s->getRate() / 10 * s->getChannels());
//   u32 frames = s->read(piece.data(), s->getRate() / 10);        // 0 at the end
//   s->rewind();
#pragma once

#include "platform/video/Video.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::video
{
class AudioStream
{
public:
    static std::unique_ptr<AudioStream> open(std::unique_ptr<ByteSource> source, bool mono,
                                             std::string& error);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    u32 getRate() const;
    // 1 or 2.
    u32 getChannels() const;
    // Decodes up to frames sample frames into out (channels values each); 0 at the end.
    u32 read(std::int16_t* out, u32 frames);
    // Back to the start; false when the file cannot seek.
    bool rewind();

private:
    struct State;
    explicit AudioStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};
} // namespace platform::video
