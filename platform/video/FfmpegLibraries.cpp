/*
 * Opens five shared libraries in order of dependence and fills the function pointers declared in
 * the header from them. loadVideoLibraries does this on its first call and keeps the outcome, so
 * later calls give the same answer, failed or not. Some pointers may be set even after a failure,
 * so callers must go by the answer and not by a pointer.
 */
#include "platform/video/FfmpegLibraries.h"

#include "platform/win32/ResidentLibrary.h"

namespace platform::video
{
namespace
{
struct Loaded
{
    bool ok = false;
    std::string error;
};

// The library of the major version the layer was built against, kept loaded for good.
void* openLibrary(const char* name, int major, std::string& error)
{
    // For avutil and major N the file is libavutil.so.N.
    std::string file = "lib";
    file.append(name).append(".so.").append(std::to_string(major));
    std::string why;
    void* handle = platform::win32::residentLibrary(file.c_str(), &why);
    if (!handle) error = "the video library " + file + " cannot be loaded: " + why;
    return handle;
}

Loaded load()
{
    Loaded r;
    void* avutil = openLibrary("avutil", LIBAVUTIL_VERSION_MAJOR, r.error);
    // A failure leaves the rest of the chain null, so the error names the first library that did
    // not load.
    void* swresample = avutil ? openLibrary("swresample", LIBSWRESAMPLE_VERSION_MAJOR, r.error) : nullptr;
    void* swscale = swresample ? openLibrary("swscale", LIBSWSCALE_VERSION_MAJOR, r.error) : nullptr;
    void* avcodec = swscale ? openLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR, r.error) : nullptr;
    void* avformat = avcodec ? openLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR, r.error) : nullptr;
    if (!avformat) return r;
    bool all = true;
// The library argument is also the name of a local handle above, so those variables must be called
// as in the list. Only the first missing function is reported.
#define KV_FFMPEG_RESOLVE(library, name)                                                                         \
    if (void* found = platform::win32::getProcAddress(library, #name))                                           \
        name = reinterpret_cast<decltype(name)>(found);                                                          \
    else if (all)                                                                                                \
    {                                                                                                            \
        all = false;                                                                                             \
        r.error = "the video library lib" #library " has no " #name;                                           \
    }
    KV_FFMPEG_FUNCTIONS(KV_FFMPEG_RESOLVE)
#undef KV_FFMPEG_RESOLVE
    r.ok = all;
    return r;
}
} // namespace

bool loadVideoLibraries(std::string& error)
{
    static const Loaded loaded = load();
    if (!loaded.ok) error = loaded.error;
    return loaded.ok;
}
} // namespace platform::video
