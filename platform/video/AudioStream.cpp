/*
 * Pulls packets from a container, decodes those of one sound stream and converts them to
 * interleaved 16-bit samples, which wait in a byte buffer until the caller takes them. open builds
 * the whole chain or returns null with a reason; read then copies from the buffer and calls
 * decodeMore when it runs empty. The end comes in two steps: the file runs out, then decoder and
 * resampler give up what they hold. rewind clears the marks of both steps, so reading can start
 * again.
 */
#include "platform/video/AudioStream.h"
#include "platform/video/FfmpegLibraries.h"
#include "platform/video/MediaInput.h"

#include <cstring>
#include <vector>

namespace platform::video
{
namespace
{
// Containers and codecs of our streamed sound files.
constexpr const char* soundContainers = "wav,ogg";
constexpr const char* soundCodecs = "pcm_s16le,pcm_u8,vorbis";
} // namespace

struct AudioStream::State
{
    // Runs before the members are destroyed, so source still exists while the container that reads
    // through it is closed. Fields still null after a failed open are accepted by these calls.
    ~State()
    {
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        closeMediaContainer(io, format);
    }

    // Decodes until some sound is pending or the file ends; false at the end.
    bool decodeMore();

    std::unique_ptr<ByteSource> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    u32 rate = 0;
    u32 channels = 0;
    std::vector<u8> pending; // converted samples not yet read
    // Byte position in pending up to which read has copied; it moves by whole sample frames.
    std::size_t readOffset = 0;
    bool fileEnded = false;
    bool drained = false;
};

bool AudioStream::State::decodeMore()
{
    while (readOffset >= pending.size())
    {
        pending.clear();
        readOffset = 0;
        if (drained) return false;
        if (!fileEnded)
        {
            if (av_read_frame(format, packet) < 0)
            {
                fileEnded = true;
                avcodec_send_packet(codec, nullptr); // let it give what it holds
            }
            else
            {
                // Packets of other streams are dropped; the loop goes on until pending has
                // something.
                if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
        const u32 blockAlign = 2 * channels;
        while (avcodec_receive_frame(codec, frame) == 0)
        {
            appendConvertedSound(resampler, frame, blockAlign, pending);
            av_frame_unref(frame);
        }
        // The decoder gave nothing more on this pass. If the resampler adds nothing either, the
        // next pass finds drained set and returns false.
        if (fileEnded && pending.empty())
        {
            appendConvertedSound(resampler, nullptr, blockAlign, pending); // what the resampler holds
            drained = true;
        }
    }
    return true;
}

AudioStream::AudioStream(std::unique_ptr<State> s) : state(std::move(s)) {}

AudioStream::~AudioStream() = default;

std::unique_ptr<AudioStream> AudioStream::open(std::unique_ptr<ByteSource> source, bool mono,
                                               std::string& error)
{
    if (!source)
    {
        error = "no file";
        return nullptr;
    }
    // The libraries must be loaded before a State exists, because its destructor calls through the
    // function pointers they fill.
    if (!loadVideoLibraries(error)) return nullptr;
    auto s = std::make_unique<State>();
    s->source = std::move(source);
    if (!openMediaContainer(s->source.get(), s->io, s->format, soundContainers, soundCodecs, error))
        return nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->stream < 0)
    {
        error = "the file has no sound";
        return nullptr;
    }
    if (!openMediaCodec(s->format, s->stream, s->codec, soundCodecs, error)) return nullptr;
    const int rate = s->codec->sample_rate;
    if (rate < 1000 || rate > 192000 || s->codec->ch_layout.nb_channels < 1)
    {
        error = "sound format refused (" + std::to_string(rate) + " Hz)";
        return nullptr;
    }
    s->rate = u32(rate);
    // A file with six channels gives 2 unless mono is asked; a file with one channel gives 1
    // either way.
    s->channels = mono || s->codec->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout layoutOut;
    av_channel_layout_default(&layoutOut, int(s->channels));
    // Input and output rate are the same, so only the sample format and the channel layout change.
    if (swr_alloc_set_opts2(&s->resampler, &layoutOut, AV_SAMPLE_FMT_S16, rate, &s->codec->ch_layout,
                            s->codec->sample_fmt, rate, 0, nullptr) < 0 ||
        swr_init(s->resampler) < 0)
    {
        error = "cannot convert the sound";
        return nullptr;
    }
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->frame || !s->packet)
    {
        error = "out of memory";
        return nullptr;
    }
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(s)));
}

u32 AudioStream::getRate() const
{
    return state->rate;
}

u32 AudioStream::getChannels() const
{
    return state->channels;
}

// If 600 stereo frames wait and 1000 are asked, the first pass copies 2400 bytes, then decodeMore
// refills pending and the next pass takes up to 400 more. Fewer than asked come back only at the
// end of the file.
u32 AudioStream::read(std::int16_t* out, u32 frames)
{
    State& s = *state;
    const std::size_t blockAlign = 2 * s.channels;
    u32 done = 0;
    while (done < frames && s.decodeMore())
    {
        const std::size_t available = (s.pending.size() - s.readOffset) / blockAlign;
        const std::size_t take = std::min<std::size_t>(available, frames - done);
        std::memcpy(reinterpret_cast<u8*>(out) + done * blockAlign, s.pending.data() + s.readOffset,
                    take * blockAlign);
        s.readOffset += take * blockAlign;
        done += u32(take);
    }
    return done;
}

bool AudioStream::rewind()
{
    State& s = *state;
    if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // After the end the decoder takes no more packets until it is flushed.
    avcodec_flush_buffers(s.codec);
    swr_init(s.resampler); // drops what it held
    s.pending.clear();
    s.readOffset = 0;
    s.fileEnded = false;
    s.drained = false;
    return true;
}
} // namespace platform::video
