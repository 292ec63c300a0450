// What the video and audio-stream readers share of FFmpeg: a container opened over a
// ByteSource (only the listed container kinds), a decoder opened for one of its streams
// (only the listed codecs), and decoded sound converted onto the end of a byte buffer.
// Internal to platform/video.
#pragma once

#include "platform/video/Video.h"

#include <string>
#include <vector>

extern "C"
{
    struct AVIOContext;
    struct AVFormatContext;
    struct AVCodecContext;
    struct AVFrame;
    struct SwrContext;
}

namespace platform::video
{
// A short text for an FFmpeg error code.
std::string avText(int code);

// Opens the container of source through a custom reader; on failure error says why (io and
// format may then hold what was made: the caller frees them).
bool openMediaContainer(ByteSource* source, AVIOContext*& io, AVFormatContext*& format,
                        const char* containers, const char* codecs, std::string& error);
// Frees what openMediaContainer made.
void closeMediaContainer(AVIOContext*& io, AVFormatContext*& format);
bool openMediaCodec(AVFormatContext* format, int stream, AVCodecContext*& context, const char* codecs,
                    std::string& error);
// Converts the frame's samples through the resampler and appends them to out.
void appendConvertedSound(SwrContext* resampler, AVFrame* frame, u32 blockAlign, std::vector<u8>& out);
} // namespace platform::video
