// The FFmpeg libraries, loaded when the first video or streamed sound opens rather than with
// the program (they bring about half of its shared libraries). Each FFmpeg function this
// layer calls is a pointer of the same name in platform::video, so the code reads as plain
// calls; loadVideoLibraries() (Video.h) must have answered true before any of them is used.
// Internal to platform/video.
#pragma once

// Brings in the FFmpeg declarations and sets up one function pointer for each call named in a
// single list. The headers are plain C, so they need C linkage around them; they give the types,
// the version numbers and the prototypes from which the pointer types are taken. The list is
// expanded twice: below to define the pointers, which start null, and in FfmpegLibraries.cpp to
// look each name up in its library. A function the layer starts to call must be added to the list
// under the library that exports it. Inline helpers of the headers, such as av_q2d, need no entry.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/video/Video.h"

// X(library, function) for every function called: the libraries in loading order.
#define KV_FFMPEG_FUNCTIONS(X)                                                                                   \
    X(avutil, av_channel_layout_default)                                                                         \
    X(avutil, av_dict_free)                                                                                      \
    X(avutil, av_dict_set)                                                                                       \
    X(avutil, av_frame_alloc)                                                                                    \
    X(avutil, av_frame_free)                                                                                     \
    X(avutil, av_frame_move_ref)                                                                                 \
    X(avutil, av_frame_unref)                                                                                    \
    X(avutil, av_free)                                                                                           \
    X(avutil, av_freep)                                                                                          \
    X(avutil, av_log_set_level)                                                                                  \
    X(avutil, av_malloc)                                                                                         \
    X(avutil, av_strerror)                                                                                       \
    X(swresample, swr_alloc_set_opts2)                                                                           \
    X(swresample, swr_convert)                                                                                   \
    X(swresample, swr_free)                                                                                      \
    X(swresample, swr_get_out_samples)                                                                           \
    X(swresample, swr_init)                                                                                      \
    X(swscale, sws_freeContext)                                                                                  \
    X(swscale, sws_getCachedContext)                                                                             \
    X(swscale, sws_scale)                                                                                        \
    X(avcodec, av_packet_alloc)                                                                                  \
    X(avcodec, av_packet_free)                                                                                   \
    X(avcodec, av_packet_unref)                                                                                  \
    X(avcodec, avcodec_alloc_context3)                                                                           \
    X(avcodec, avcodec_find_decoder)                                                                             \
    X(avcodec, avcodec_flush_buffers)                                                                            \
    X(avcodec, avcodec_free_context)                                                                             \
    X(avcodec, avcodec_get_name)                                                                                 \
    X(avcodec, avcodec_open2)                                                                                    \
    X(avcodec, avcodec_parameters_to_context)                                                                    \
    X(avcodec, avcodec_receive_frame)                                                                            \
    X(avcodec, avcodec_send_packet)                                                                              \
    X(avformat, av_find_best_stream)                                                                             \
    X(avformat, av_read_frame)                                                                                   \
    X(avformat, av_seek_frame)                                                                                   \
    X(avformat, avformat_alloc_context)                                                                          \
    X(avformat, avformat_close_input)                                                                            \
    X(avformat, avformat_find_stream_info)                                                                       \
    X(avformat, avformat_open_input)                                                                             \
    X(avformat, avio_alloc_context)                                                                              \
    X(avformat, avio_context_free)

namespace platform::video
{
// A pointer variable, not a function: a call names it and never the library's own symbol.
#define KV_FFMPEG_POINTER(library, function) inline decltype(&::function) function = nullptr;
// Each entry becomes a variable whose type is that of the global function, so a call is checked
// against the header's prototype. Code inside platform::video finds this variable before the
// global name, and because it is not a function, the argument types cannot bring the global one
// back in. A function left out of the list would still compile, but would then need its library
// when the program is linked. The variables are inline so that all source files share one copy:
// the pointers that loadVideoLibraries fills are the ones that the readers call.
KV_FFMPEG_FUNCTIONS(KV_FFMPEG_POINTER)
#undef KV_FFMPEG_POINTER
} // namespace platform::video
