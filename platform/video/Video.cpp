/*
 * Plays a video frame by frame against a steady clock and sends its sound to a DirectSound-style
 * device. The caller asks wait whether the frame is due, calls doFrame to decode it, copyToBuffer
 * to get the pixels and nextFrame to move number and clock on. Reading for pictures also decodes
 * the sound packets met on the way, and doFrame submits that sound at its end. Without pictures,
 * the amount of sound decoded decides how far to read. Once the frame count is known, a doFrame
 * past it starts again from the beginning.
 */
#include "platform/video/Video.h"
#include "platform/video/FfmpegLibraries.h"
#include "platform/video/MediaInput.h"

#include "platform/dsound/Device.h"
#include "platform/dsound/StreamBuffer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::video
{
namespace
{
using Clock = std::chrono::steady_clock;

// Not owned here. openSound reads it once for each video, so a change reaches only videos opened
// later.
std::atomic<dsound::Device*> theSoundOutput{nullptr};

// Containers and codecs of the game's videos and of the videos our tools write.
constexpr const char* allowedContainers = "bink,avi,matroska,webm";
constexpr const char* allowedCodecs = "binkvideo,binkaudio_rdft,binkaudio_dct,ffv1,rawvideo,pcm_s16le,pcm_u8";
// Frames a second of a file without pictures, to pace its sound.
constexpr int soundOnlyFrameRate = 30;
// Sound decoded ahead of the output, at most (milliseconds); more is dropped.
constexpr u32 maxPendingMilliseconds = 4000;
// A video this far behind its clock starts its clock again rather than rush.
constexpr auto largestLag = std::chrono::milliseconds(500);

class FileSource final : public ByteSource
{
public:
    explicit FileSource(std::FILE* f) : file(f) {}
    ~FileSource() override { std::fclose(file); }
    int read(u8* buffer, int size) override
    {
        const std::size_t n = std::fread(buffer, 1, std::size_t(size), file);
        // Bytes read before an error are still handed over; -1 is returned only when there are
        // none. 0 means the end of the file.
        return n == 0 && std::ferror(file) ? -1 : int(n);
    }
    i64 seek(i64 offset, int whence) override
    {
        if (fseeko(file, off_t(offset), whence) != 0) return -1;
        return i64(ftello(file));
    }
    i64 size() override
    {
        const off_t here = ftello(file);
        if (fseeko(file, 0, SEEK_END) != 0) return -1;
        const off_t end = ftello(file);
        // Goes back to where the reader was, since asking for the size must not move it.
        fseeko(file, here, SEEK_SET);
        return i64(end);
    }

private:
    std::FILE* file;
};
} // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_unique<FileSource>(f);
}

void setSoundOutput(dsound::Device* output)
{
    theSoundOutput = output;
}

dsound::Device* getSoundOutput()
{
    return theSoundOutput;
}

struct Video::State
{
    // The container is closed here while source, a member destroyed later, still exists.
    ~State()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&picture);
        av_frame_free(&scratch);
        av_packet_free(&packet);
        avcodec_free_context(&videoCodec);
        avcodec_free_context(&audioCodec);
        closeMediaContainer(io, format);
    }

    bool openContainer(std::string& error);
    bool openCodec(int stream, AVCodecContext*& context, std::string& error);
    bool openSound();
    void countFrames();
    // Decodes one packet's worth; false at the end of the file.
    bool readPacket();
    void decodeSound(const AVPacket* p);
    void feedSound();
    void rewind();

    std::unique_ptr<ByteSource> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    AVFrame* picture = nullptr; // the current picture
    // Receives each decoded frame, of pictures and of sound alike, and is empty again between
    // uses.
    AVFrame* scratch = nullptr;
    AVPacket* packet = nullptr;
    // Stays true after a rewind, so the last picture can be copied until a new one is decoded.
    bool havePicture = false;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;

    u32 width = 0;
    u32 height = 0;
    AVRational rate{25, 1};
    u32 frameCount = 0;
    // While false, getFrameCount gives a huge number and doFrame does not go back to the start.
    bool countKnown = false;
    // Counts from 1.
    u32 frameNumber = 1;
    bool endOfFile = false;

    // The time at which the current frame may be shown.
    Clock::time_point due;
    bool paused = false;
    Clock::time_point pausedAt;

    std::unique_ptr<dsound::StreamBuffer> stream;
    dsound::WaveFormat soundFormat;
    std::vector<u8> pendingSound;
    double soundSeconds = 0.0; // sound decoded since the start
    std::atomic<u32> volume{65535};
    // Above anything setVolume can store, so the first feedSound with sound to send sets the
    // device volume.
    u32 appliedVolume = 65536;
    bool soundOn = true;
    bool pictureOn = true;
};

bool Video::State::openContainer(std::string& error)
{
    return openMediaContainer(source.get(), io, format, allowedContainers, allowedCodecs, error);
}

bool Video::State::openCodec(int index, AVCodecContext*& context, std::string& error)
{
    return openMediaCodec(format, index, context, allowedCodecs, error);
}

// False means the video plays without sound, which open accepts. The device buffer has one or two
// channels, and a rate outside 8000 to 96000 is converted to 44100.
bool Video::State::openSound()
{
    dsound::Device* output = theSoundOutput;
    if (!output || audioStream < 0) return false;
    const u32 channels = audioCodec->ch_layout.nb_channels == 1 ? 1 : 2;
    u32 rateOut = u32(audioCodec->sample_rate);
    if (rateOut < 8000 || rateOut > 96000) rateOut = 44100;
    AVChannelLayout layoutOut;
    av_channel_layout_default(&layoutOut, int(channels));
    if (swr_alloc_set_opts2(&resampler, &layoutOut, AV_SAMPLE_FMT_S16, int(rateOut), &audioCodec->ch_layout,
                            audioCodec->sample_fmt, audioCodec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
        return false;
    soundFormat.formatTag = dsound::FormatPcm;
    soundFormat.channels = dsound::u16(channels);
    soundFormat.samplesPerSec = rateOut;
    soundFormat.bitsPerSample = 16;
    soundFormat.blockAlign = dsound::u16(2 * channels);
    // 44100 Hz in stereo gives 44100 * 4 = 176400 bytes a second.
    soundFormat.avgBytesPerSec = rateOut * soundFormat.blockAlign;
    std::string error;
    stream = output->createStreamBuffer(soundFormat, error);
    return stream != nullptr;
}

void Video::State::countFrames()
{
    if (videoStream < 0)
    {
        rate = AVRational{soundOnlyFrameRate, 1};
        if (format->duration > 0)
        {
            // The duration is in units of 1 / AV_TIME_BASE seconds: 2.5 seconds make 75 frames.
            frameCount = u32(std::llround(double(format->duration) / AV_TIME_BASE * soundOnlyFrameRate));
            countKnown = frameCount > 0;
        }
        return;
    }
    const AVStream* s = format->streams[videoStream];
    rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
    // A missing rate or one above 1000 falls back to 25, which also keeps later divisions away
    // from zero.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000.0) rate = AVRational{25, 1};
    double estimate = 0.0;
    if (s->nb_frames > 0)
        estimate = double(s->nb_frames);
    else if (s->duration > 0)
        estimate = double(s->duration) * av_q2d(s->time_base) * av_q2d(rate);
    else if (format->duration > 0)
        estimate = double(format->duration) / AV_TIME_BASE * av_q2d(rate);
    // The estimate comes from the stream's own count, else its duration, else the container's. Ten
    // seconds at 24000/1001 give 239.76, so 240 frames. Outside this range the count stays unknown
    // until doFrame meets the end.
    if (estimate >= 1.0 && estimate < 1e9)
    {
        frameCount = u32(std::llround(estimate));
        countKnown = true;
    }
}

bool Video::State::readPacket()
{
    if (endOfFile) return false;
    const int got = av_read_frame(format, packet);
    if (got < 0)
    {
        endOfFile = true;
        if (videoCodec) avcodec_send_packet(videoCodec, nullptr); // let it give what it holds
        return false;
    }
    // With pictures on, doFrame comes here only after the decoder has asked for input, so it has
    // room for the packet. With pictures off, video packets are dropped undecoded.
    if (packet->stream_index == videoStream && pictureOn)
        avcodec_send_packet(videoCodec, packet);
    else if (packet->stream_index == audioStream)
        decodeSound(packet);
    av_packet_unref(packet);
    return true;
}

void Video::State::decodeSound(const AVPacket* p)
{
    if (!audioCodec || avcodec_send_packet(audioCodec, p) < 0) return;
    while (avcodec_receive_frame(audioCodec, scratch) == 0)
    {
        // Counted even when sound is off or has no output, because doFrame uses it to measure
        // progress without pictures.
        if (audioCodec->sample_rate > 0)
            soundSeconds += double(scratch->nb_samples) / audioCodec->sample_rate;
        if (resampler && soundOn)
            appendConvertedSound(resampler, scratch, soundFormat.blockAlign, pendingSound);
        av_frame_unref(scratch);
    }
    // Sound far ahead of the output is dropped from the front.
    const std::size_t cap = std::size_t(soundFormat.avgBytesPerSec) * maxPendingMilliseconds / 1000;
    // 176400 bytes a second allow 705600 bytes to wait. A cap of zero means that no output format
    // was set, and skipping it also avoids a remainder by a zero blockAlign.
    if (cap && pendingSound.size() > cap)
    {
        std::size_t drop = pendingSound.size() - cap;
        // Only whole sample frames go, or the left and right channels would change places.
        drop -= drop % soundFormat.blockAlign;
        pendingSound.erase(pendingSound.begin(), pendingSound.begin() + std::ptrdiff_t(drop));
    }
}

void Video::State::feedSound()
{
    if (!stream || pendingSound.empty()) return;
    const u32 v = volume;
    if (v != appliedVolume)
    {
        appliedVolume = v;
        const double gain = double(v) / 65535.0;
        // The device takes hundredths of a decibel: volume 32768 is a gain of about 0.5 and gives
        // -602. Zero has no logarithm and is mapped to the lowest volume.
        stream->setVolume(gain <= 0.0 ? dsound::VolumeMin
                                      : dsound::i32(std::lround(2000.0 * std::log10(gain))));
    }
    // Sound that is not accepted stays and is offered again with the next frame.
    if (stream->submit(pendingSound.data(), u32(pendingSound.size()))) pendingSound.clear();
}

// Number and sound time restart together because doFrame compares them. The due time is left
// alone, so the pace carries on across the loop, and sound already converted still goes out.
void Video::State::rewind()
{
    av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
    if (videoCodec) avcodec_flush_buffers(videoCodec);
    if (audioCodec) avcodec_flush_buffers(audioCodec);
    endOfFile = false;
    frameNumber = 1;
    soundSeconds = 0.0;
}

// ---- Video

Video::Video(std::unique_ptr<State> s) : state(std::move(s)) {}

Video::~Video() = default;

std::unique_ptr<Video> Video::open(std::unique_ptr<ByteSource> source, std::string& error)
{
    if (!source)
    {
        error = "no file";
        return nullptr;
    }
    // Must come before State is made: its destructor uses the loaded functions.
    if (!loadVideoLibraries(error)) return nullptr;
    auto s = std::make_unique<State>();
    s->source = std::move(source);
    if (!s->openContainer(error)) return nullptr;
    s->videoStream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    s->audioStream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->videoStream < 0 && s->audioStream < 0)
    {
        error = "the file has neither pictures nor sound";
        return nullptr;
    }
    if (s->videoStream >= 0)
    {
        if (!s->openCodec(s->videoStream, s->videoCodec, error)) return nullptr;
        s->width = u32(s->videoCodec->width);
        s->height = u32(s->videoCodec->height);
        if (s->width == 0 || s->height == 0 || s->width > maxSide || s->height > maxSide)
        {
            error = "picture size " + std::to_string(s->width) + "x" + std::to_string(s->height) + " refused";
            return nullptr;
        }
    }
    if (s->audioStream >= 0 && !s->openCodec(s->audioStream, s->audioCodec, error))
    {
        if (s->videoStream < 0) return nullptr;
        // With -1 here, openSound and readPacket leave the audio decoder alone, even if a
        // half-made one remains for the destructor to free.
        s->audioStream = -1; // pictures without their sound
    }
    s->picture = av_frame_alloc();
    s->scratch = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->picture || !s->scratch || !s->packet)
    {
        error = "out of memory";
        return nullptr;
    }
    s->countFrames();
    s->openSound();
    // The first frame is due at once.
    s->due = Clock::now();
    return std::unique_ptr<Video>(new Video(std::move(s)));
}

u32 Video::getWidth() const
{
    return state->width;
}

u32 Video::getHeight() const
{
    return state->height;
}

u32 Video::getFrameCount() const
{
    return state->countKnown ? state->frameCount : 0x7FFFFFFFu;
}

u32 Video::getFrameNumber() const
{
    return state->frameNumber;
}

u32 Video::getFrameRateNumerator() const
{
    return u32(state->rate.num);
}

u32 Video::getFrameRateDenominator() const
{
    return u32(state->rate.den);
}

bool Video::hasPicture() const
{
    return state->videoStream >= 0;
}

bool Video::hasSound() const
{
    return state->stream != nullptr;
}

// True means the frame must not be shown yet; while paused that is the answer whatever the clock
// says.
bool Video::wait()
{
    if (state->paused) return true;
    return Clock::now() < state->due;
}

bool Video::doFrame()
{
    State& s = *state;
    if (s.countKnown && s.frameNumber > s.frameCount) s.rewind(); // past the last frame: from the start
    bool got = false;
    if (s.videoStream >= 0 && s.pictureOn)
    {
        for (;;)
        {
            const int r = avcodec_receive_frame(s.videoCodec, s.scratch);
            if (r == 0)
            {
                av_frame_unref(s.picture);
                // Hands the decoded buffers over without copying pixels and leaves scratch empty.
                av_frame_move_ref(s.picture, s.scratch);
                s.havePicture = got = true;
                break;
            }
            // EAGAIN means the decoder needs another packet. At the end of the file readPacket
            // tells the decoder to drain, so the loop still collects held pictures before it
            // stops.
            if (r != AVERROR(EAGAIN) || s.endOfFile) break; // drained, or a decoder failure
            s.readPacket();
        }
    }
    else
    {
        // Sound up to the end of this frame.
        const double end = double(s.frameNumber) * s.rate.den / s.rate.num;
        // Frame 30 at 30 frames a second needs sound up to 1.0 second. The empty body is enough,
        // since readPacket advances soundSeconds.
        while (s.soundSeconds < end && s.readPacket())
        {
        }
        got = s.soundSeconds >= end || !s.endOfFile;
    }
    s.feedSound();
    // With 100 pictures in the file, frame 101 gets none: the count becomes 100, replacing any
    // estimate, and the next doFrame rewinds.
    if (!got && s.endOfFile)
    {
        // The file ends before this frame: now the count is known, and this frame is past it.
        s.frameCount = s.frameNumber > 1 ? s.frameNumber - 1 : 1;
        s.countKnown = true;
    }
    return got;
}

void Video::nextFrame()
{
    State& s = *state;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(s.rate.den) / s.rate.num));
    // The period, 40 ms at 25 frames a second, is added to the due time and not to the present, so
    // small delays do not add up.
    s.due += period;
    if (Clock::now() - s.due > largestLag) s.due = Clock::now();
    ++s.frameNumber;
}

bool Video::copyToBuffer(void* dest, u32 pitch, u32 rows, CopyFormat copyFormat)
{
    State& s = *state;
    if (!dest || !s.havePicture || rows == 0) return false;
    const AVPixelFormat target = copyFormat == CopyFormat::Xrgb8888 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB565LE;
    const u32 bytesPerPixel = copyFormat == CopyFormat::Xrgb8888 ? 4 : 2;
    // A row of 640 pixels needs a pitch of at least 2560 bytes in the 32-bit format and 1280 in
    // the 16-bit one.
    if (pitch < s.width * bytesPerPixel) return false;
    const int w = s.picture->width, h = s.picture->height;
    // Reuses the scaler while size and formats stay the same. Source and target sizes are equal,
    // so only the pixel format changes.
    s.scaler = sws_getCachedContext(s.scaler, w, h, AVPixelFormat(s.picture->format), w, h, target, SWS_POINT,
                                    nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    if (rows >= u32(h))
    {
        uint8_t* planes[4] = {static_cast<uint8_t*>(dest), nullptr, nullptr, nullptr};
        int pitches[4] = {int(pitch), 0, 0, 0};
        return sws_scale(s.scaler, s.picture->data, s.picture->linesize, 0, h, planes, pitches) > 0;
    }
    // Fewer rows than the picture: convert whole, copy what fits.
    std::vector<uint8_t> whole(std::size_t(pitch) * std::size_t(h));
    // The scaler writes all h rows, which would run past a shorter dest. A picture 480 high with
    // rows 400 is converted here in full, and the first 400 rows are copied.
    uint8_t* planes[4] = {whole.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {int(pitch), 0, 0, 0};
    if (sws_scale(s.scaler, s.picture->data, s.picture->linesize, 0, h, planes, pitches) <= 0) return false;
    std::memcpy(dest, whole.data(), std::size_t(pitch) * rows);
    return true;
}

void Video::pause(bool on)
{
    State& s = *state;
    // A second pause must not move pausedAt, or part of the paused time would be lost.
    if (on == s.paused) return;
    s.paused = on;
    if (on)
        s.pausedAt = Clock::now();
    else
        s.due += Clock::now() - s.pausedAt;
    if (s.stream) s.stream->setPaused(on);
}

bool Video::isPaused() const
{
    return state->paused;
}

void Video::setVolume(u32 v)
{
    // Only stores the value, cut to 65535; feedSound passes it to the device.
    state->volume = v > 65535 ? 65535 : v;
}

void Video::setSoundOn(bool on)
{
    state->soundOn = on;
    if (!on)
    {
        // Drops the sound waiting here and then flushes the device's buffer. Decoding goes on
        // while sound is off, so soundSeconds keeps its place.
        state->pendingSound.clear();
        if (state->stream) state->stream->flush();
    }
}

void Video::setPictureOn(bool on)
{
    // When off, doFrame paces itself by decoded sound, as for a file without pictures.
    state->pictureOn = on;
}
} // namespace platform::video
