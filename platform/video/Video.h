// Video files: one open file decoded frame by frame when each frame falls due, its picture
// copied into caller memory (a locked texture) in 32-bit XRGB or 16-bit 565, its sound
// played through the sound output layer. Files are read through a ByteSource, so they may
// come from archives; they are outside input, so only the container and codec kinds the
// game's videos and our own test videos use are opened, and pictures are bounded in size.
//
//   std::string error;
//   std::unique_ptr<Video> v = Video::open(std::move(source), error);
//   if (!v->wait()) { v->doFrame(); v->copyToBuffer(bits, pitch, rows, CopyFormat::Xrgb8888); v->nextFrame();
//   }
//
// Frames are numbered from 1. After the last frame the number goes one past the count (the
// play position frame / count reaches 1 and more); the next doFrame starts again at frame 1.
// A file without pictures (music) still counts frames, at 30 a second, to pace its sound.
// One thread uses a Video at a time; setVolume may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::dsound
{
class Device;
}

namespace platform::video
{
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

// Loads the video libraries, which the first Video or AudioStream opened loads too (later
// calls answer the first outcome); false with the reason in error when a library or one of
// its functions is missing.
bool loadVideoLibraries(std::string& error);

enum class CopyFormat
{
    Xrgb8888, // bytes B, G, R, 255 per pixel
    Rgb565,   // little-endian 16-bit words
};

// Where a video's bytes come from.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes read into buffer, 0 at the end, negative on failure.
    virtual int read(u8* buffer, int size) = 0;
    // The new position after seeking (whence as fseek), negative on failure.
    virtual i64 seek(i64 offset, int whence) = 0;
    // Size in bytes, negative when unknown.
    virtual i64 size() = 0;
};

// A ByteSource over a file on disk; null when it cannot be opened.
std::unique_ptr<ByteSource> openFileSource(const std::string& path);

// The sound output new videos play their sound on (null: videos play silent). The output
// must stay alive while registered; open videos keep what they made on it.
void setSoundOutput(dsound::Device* output);
dsound::Device* getSoundOutput();

class Video
{
public:
    // Largest picture side accepted.
    static constexpr u32 maxSide = 4096;

    static std::unique_ptr<Video> open(std::unique_ptr<ByteSource> source, std::string& error);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    u32 getWidth() const;
    u32 getHeight() const;
    // Frames in the file (an estimate until the end has been read once).
    u32 getFrameCount() const;
    // The frame doFrame decodes and copyToBuffer copies, from 1.
    u32 getFrameNumber() const;
    // Frames per second as a fraction.
    u32 getFrameRateNumerator() const;
    u32 getFrameRateDenominator() const;
    bool hasPicture() const;
    bool hasSound() const;

    // True while the current frame is not yet due.
    bool wait();
    // Decodes the current frame's picture and the sound up to its end; false when the
    // file gave nothing more (the last picture stays).
    bool doFrame();
    // Moves to the next frame, due one frame period after this one.
    void nextFrame();
    // Copies the current picture into rows of dest (pitch bytes apart); at most rows rows.
    bool copyToBuffer(void* dest, u32 pitch, u32 rows, CopyFormat format);

    void pause(bool on);
    bool isPaused() const;
    // 0 silent .. 65535 full.
    void setVolume(u32 volume);
    void setSoundOn(bool on);
    void setPictureOn(bool on);

private:
    struct State;
    explicit Video(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};
} // namespace platform::video
