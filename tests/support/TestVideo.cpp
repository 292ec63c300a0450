/*
 * Encodes a short synthetic clip and muxes it into one file. writeTestVideo sets up the container,
 * opens an encoder for each stream asked for, writes the header, then goes frame by frame, sending
 * the sound of that stretch of time before its picture. Both encoders are flushed before the
 * trailer closes the file. A local Writer owns the FFmpeg objects, among them one frame and one
 * packet that the two streams use in turn, and releases them on every return.
 */
#include "support/TestVideo.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace testsupport
{
namespace
{
struct Writer
{
    // Runs after a return at any stage: what was not yet created is still null, and FFmpeg's free
    // functions accept that. The streams are not freed here because they belong to the format
    // context.
    ~Writer()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (out)
        {
            // The file is closed first: avformat_free_context does not close it, and pb is reached
            // through the context.
            if (out->pb) avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }
    // Sends a frame (null: flush) and writes every packet that comes out.
    bool encode(AVCodecContext* c, AVStream* s, AVFrame* f)
    {
        if (avcodec_send_frame(c, f) < 0) return false;
        // One frame in does not mean one packet out: an encoder may hold frames back and deliver
        // several packets later. Any non-zero result ends the loop, such as the request for more
        // input or the end of the stream after a flush.
        while (avcodec_receive_packet(c, packet) == 0)
        {
            // The muxer may choose its own stream time base when the header is written. With
            // Matroska's milliseconds, frame 3 at 10 a second goes from 3 to 300.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            // Takes over the packet's data and leaves the packet blank, so the same one can be
            // filled again.
            if (av_interleaved_write_frame(out, packet) < 0) return false;
        }
        return true;
    }

    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
};
} // namespace

bool writeTestVideo(const std::string& path, const TestVideoSpec& spec, std::string& error)
{
    Writer w;
    if (avformat_alloc_output_context2(&w.out, nullptr, spec.container.c_str(), path.c_str()) < 0 || !w.out)
    {
        error = "no muxer " + spec.container;
        return false;
    }
    const bool globalHeader = w.out->oformat->flags & AVFMT_GLOBALHEADER;
    if (spec.picture)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        w.video = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!w.video)
        {
            error = "no FFV1 encoder";
            return false;
        }
        w.video->width = int(spec.width);
        w.video->height = int(spec.height);
        // Each pixel is one native 32-bit word with the value 0xRRGGBB, so a colour is stored
        // without reordering its bytes.
        w.video->pix_fmt = AV_PIX_FMT_0RGB32;
        w.video->time_base = AVRational{1, int(spec.framesPerSecond)};
        w.video->framerate = AVRational{int(spec.framesPerSecond), 1};
        // Has to be set before avcodec_open2, where the encoder decides whether its setup data
        // goes into the extradata for the file header.
        if (globalHeader) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        w.videoStream = avformat_new_stream(w.out, nullptr);
        if (avcodec_open2(w.video, codec, nullptr) < 0 || !w.videoStream ||
            avcodec_parameters_from_context(w.videoStream->codecpar, w.video) < 0)
        {
            error = "cannot open the FFV1 encoder";
            return false;
        }
        w.videoStream->time_base = w.video->time_base;
        w.videoStream->avg_frame_rate = w.video->framerate;
    }
    if (spec.sound)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.audio = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!w.audio)
        {
            error = "no PCM encoder";
            return false;
        }
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = int(spec.soundRate);
        av_channel_layout_default(&w.audio->ch_layout, 1);
        w.audio->time_base = AVRational{1, int(spec.soundRate)};
        if (globalHeader) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        w.audioStream = avformat_new_stream(w.out, nullptr);
        if (avcodec_open2(w.audio, codec, nullptr) < 0 || !w.audioStream ||
            avcodec_parameters_from_context(w.audioStream->codecpar, w.audio) < 0)
        {
            error = "cannot open the PCM encoder";
            return false;
        }
        w.audioStream->time_base = w.audio->time_base;
    }
    if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(w.out, nullptr) < 0)
    {
        error = "cannot write " + path;
        return false;
    }
    std::int64_t samplesWritten = 0;
    for (std::uint32_t i = 0; i < spec.frames; ++i)
    {
        if (w.audio)
        {
            // The sound of this frame's stretch of time: a 440 Hz sine.
            const std::int64_t end = std::int64_t(i + 1) * spec.soundRate / spec.framesPerSecond;
            // Drops the previous buffer and resets all fields, which is why format, size and time
            // are set again for each use. The encoder may still hold a reference to the old
            // buffer, so a new one is allocated instead of overwriting it.
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = int(spec.soundRate);
            av_channel_layout_default(&w.frame->ch_layout, 1);
            // The end is computed from the start of the clip, so rounding does not add up. At
            // 22050 Hz and 24 frames a second the ends are 918, 1837, 2756 and 3675, giving 918,
            // 919, 919 and 919 samples.
            w.frame->nb_samples = int(end - samplesWritten);
            w.frame->pts = samplesWritten;
            if (av_frame_get_buffer(w.frame, 0) < 0) return false;
            auto* samples = reinterpret_cast<std::int16_t*>(w.frame->data[0]);
            // The phase follows the sample's number in the whole clip, so the sine runs on without
            // a jump between frames. The peak of 10000 stays well inside 16 bits.
            for (int n = 0; n < w.frame->nb_samples; ++n)
                samples[n] = std::int16_t(std::lround(
                    10000.0 * std::sin(6.2831853 * 440.0 * double(samplesWritten + n) / spec.soundRate)));
            samplesWritten = end;
            if (!w.encode(w.audio, w.audioStream, w.frame)) return false;
        }
        if (w.video)
        {
            av_frame_unref(w.frame);
            w.frame->format = w.video->pix_fmt;
            w.frame->width = w.video->width;
            w.frame->height = w.video->height;
            w.frame->pts = i;
            if (av_frame_get_buffer(w.frame, 0) < 0) return false;
            for (std::uint32_t y = 0; y < spec.height; ++y)
            {
                // linesize may be larger than width x 4 because of alignment, so each row is found
                // through it.
                auto* row = reinterpret_cast<std::uint32_t*>(w.frame->data[0] +
                                                             std::ptrdiff_t(y) * w.frame->linesize[0]);
                for (std::uint32_t x = 0; x < spec.width; ++x)
                    row[x] = spec.colour ? spec.colour(i, x, y) : testVideoColour(i);
            }
            if (!w.encode(w.video, w.videoStream, w.frame)) return false;
        }
    }
    // A null frame makes the encoder give up what it still holds; those packets must be written
    // before the trailer.
    if ((w.video && !w.encode(w.video, w.videoStream, nullptr)) ||
        (w.audio && !w.encode(w.audio, w.audioStream, nullptr)))
    {
        error = "cannot finish the streams";
        return false;
    }
    if (av_write_trailer(w.out) < 0)
    {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}
} // namespace testsupport
