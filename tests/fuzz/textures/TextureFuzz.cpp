// Fuzz target of a texture file handler: the input is a texture file. It is described, a
// memory texture of the description is made and the file loaded into it; it is also loaded
// into a texture of a fixed size and format, and a loaded Targa or RTX texture is written
// back. Built once per handler (KV_FUZZ_TGA, _DDS, _BMP, _RCM, _RTX). The seeds are the
// files kept in tests/fuzz/seeds/textures.
#include "ENGINE/RendPCDX8/BmpTextureHandler.h"
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "foundation/Log.h"
#include "io/MemoryStream.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::rend;

namespace
{
void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

ITextureHandler& fuzzedHandler()
{
#if defined(KV_FUZZ_TGA)
    static TargaTextureHandler handler;
#elif defined(KV_FUZZ_DDS)
    static DdsTextureHandler handler;
#elif defined(KV_FUZZ_BMP)
    static BmpTextureHandler handler;
#elif defined(KV_FUZZ_RCM)
    static CubeTextureHandler handler;
#else
    static RtxTextureHandler handler;
#endif
    return handler;
}

void writeBack(ITextureHandler& handler, IBase* texture)
{
    if (!handler.canSave()) return;
    io::MemoryStream* out = io::newMemoryStream();
    handler.save(*out, texture);
    out->release();
}

void loadDescribed(ITextureHandler& handler, io::MemoryStream& stream, TextureDescription& d)
{
    const u32 levels = d.getLevels() ? d.getLevels() : 1;
    if (d.getWidth() > 1024 || d.getHeight() > 1024 || d.getDepth() > 64 || levels > 12) return;
    if (d.getKind() == IID_ITexture2D)
    {
        for (u32 format : {d.getFormat(), u32(TF_RGB_888)})
        {
            RefPtr<MemoryTexture2D> t(new MemoryTexture2D);
            if (!t->create(d.getWidth(), d.getHeight(), levels, format)) continue;
            stream.seek(0, 0);
            if (handler.load(stream, static_cast<ITexture2D*>(t.get())))
                writeBack(handler, static_cast<ITexture2D*>(t.get()));
        }
    }
    else if (d.getKind() == IID_IVolumeTexture)
    {
        RefPtr<MemoryTexture3D> t(new MemoryTexture3D);
        if (!t->create(d.getWidth(), d.getHeight(), d.getDepth(), levels, d.getFormat())) return;
        stream.seek(0, 0);
        if (handler.load(stream, static_cast<IVolumeTexture*>(t.get())))
            writeBack(handler, static_cast<IVolumeTexture*>(t.get()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    ITextureHandler& handler = fuzzedHandler();
    io::MemoryStream* stream = io::newMemoryStream();
    if (size) stream->write(data, u32(size));
    stream->seek(0, 0);
    if (TextureDescription* d = handler.describe(*stream))
    {
        loadDescribed(handler, *stream, *d);
        d->release();
    }
    // A texture of a fixed size, whatever the file says.
    RefPtr<MemoryTexture2D> fixed(new MemoryTexture2D);
    if (fixed->create(16, 16, 2, TF_RGB_888))
    {
        stream->seek(0, 0);
        handler.load(*stream, static_cast<ITexture2D*>(fixed.get()));
    }
    RefPtr<MemoryTexture3D> volume(new MemoryTexture3D);
    if (volume->create(4, 4, 4, 1, TF_L_8))
    {
        stream->seek(0, 0);
        handler.load(*stream, static_cast<IVolumeTexture*>(volume.get()));
    }
    stream->release();
    return 0;
}
