/*
 * Connects a ByteSource to FFmpeg and holds the opening, closing and sound conversion steps that
 * its callers share. openMediaContainer comes first, then openMediaCodec for a chosen stream; each
 * leaves what it made in the caller's pointers even when it fails, so the caller has one cleanup
 * path. The source is kept as a bare pointer inside the reader and must outlive
 * closeMediaContainer.
 */
#include "platform/video/MediaInput.h"
#include "platform/video/FfmpegLibraries.h"

namespace platform::video
{
namespace
{
constexpr int ioBufferBytes = 32768;

// FFmpeg wants a code of its own at the end rather than 0, and a negative count becomes a general
// read error.
int readBytes(void* opaque, uint8_t* buffer, int size)
{
    const int n = static_cast<ByteSource*>(opaque)->read(buffer, size);
    if (n == 0) return AVERROR_EOF;
    return n > 0 ? n : AVERROR(EIO);
}

// AVSEEK_SIZE asks for the length and moves nothing. The force bit is removed so that the source
// sees only a plain seek origin.
int64_t seekBytes(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(opaque);
    if (whence == AVSEEK_SIZE) return source->size();
    return source->seek(offset, whence & ~AVSEEK_FORCE);
}

// The commas on both sides make only whole names match: pcm_s16 is not found in a list that holds
// pcm_s16le.
bool codecAllowed(const AVCodec* codec, const char* codecs)
{
    if (!codec) return false;
    const std::string list = std::string(",") + codecs + ",";
    return list.find(std::string(",") + codec->name + ",") != std::string::npos;
}
} // namespace

std::string avText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool openMediaContainer(ByteSource* source, AVIOContext*& io, AVFormatContext*& format,
                        const char* containers, const char* codecs, std::string& error)
{
    // The layer reports failures as values: keep the libraries' own warnings off stderr.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferBytes));
    io = buffer ? avio_alloc_context(buffer, ioBufferBytes, 0, source, &readBytes, nullptr, &seekBytes)
                : nullptr;
    if (!io)
    {
        // Without a context nothing else owns the buffer; a null one is accepted.
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    format = avformat_alloc_context();
    if (!format)
    {
        error = "out of memory";
        return false;
    }
    format->pb = io;
    // Tells the library that the reader belongs to the caller, so closing the format leaves io for
    // closeMediaContainer.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", containers, 0);
    av_dict_set(&options, "codec_whitelist", codecs, 0);
    const int opened = avformat_open_input(&format, nullptr, nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on both
    // outcomes.
    av_dict_free(&options);
    if (opened < 0)
    {
        format = nullptr; // freed by the failed open
        error = "not a file of a known kind: " + avText(opened);
        return false;
    }
    const int found = avformat_find_stream_info(format, nullptr);
    if (found < 0)
    {
        error = "cannot read the streams: " + avText(found);
        return false;
    }
    return true;
}

void closeMediaContainer(AVIOContext*& io, AVFormatContext*& format)
{
    avformat_close_input(&format);
    // The library may have replaced the buffer made at opening, so the one the context holds now
    // is freed. The format goes first because it reads through io.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
}

bool openMediaCodec(AVFormatContext* format, int index, AVCodecContext*& context, const char* codecs,
                    std::string& error)
{
    const AVCodecParameters* parameters = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codecAllowed(codec, codecs))
    {
        error = std::string("unsupported codec ") + avcodec_get_name(parameters->codec_id);
        return false;
    }
    context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, parameters) < 0)
    {
        error = "cannot set up the decoder";
        return false;
    }
    // Decoding stays on the calling thread.
    context->thread_count = 1;
    const int opened = avcodec_open2(context, codec, nullptr);
    if (opened < 0)
    {
        error = "cannot open the decoder: " + avText(opened);
        return false;
    }
    return true;
}

// Grows out by the most the resampler may give, then cuts it to what came. With blockAlign 4, room
// 1056 and made 1024, out grows by 4224 bytes and keeps 4096. A null frame drains the resampler,
// and a failed conversion leaves out at its old length. blockAlign must match the resampler's
// interleaved output.
void appendConvertedSound(SwrContext* resampler, AVFrame* frame, u32 blockAlign, std::vector<u8>& out)
{
    const int room = swr_get_out_samples(resampler, frame ? frame->nb_samples : 0);
    if (room <= 0) return;
    const std::size_t old = out.size();
    out.resize(old + std::size_t(room) * blockAlign);
    uint8_t* at = out.data() + old;
    const int made = frame ? swr_convert(resampler, &at, room,
                                         const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                           : swr_convert(resampler, &at, room, nullptr, 0);
    out.resize(old + std::size_t(made > 0 ? made : 0) * blockAlign);
}
} // namespace platform::video
