/*
 * Holds what the texture file handlers share: one read-only description class for 2D, volume and
 * cube files, the ids a stream handler answers, and small helpers for reading, refusing and mip
 * levels. A handler returns a description from describe, and the texture manager creates a texture
 * from it before the handler loads any pixels.
 */
#include "ENGINE/RendPCDX8/TextureHandler.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "foundation/Log.h"
#include "io/Stream.h"

namespace vesk::tyr3::rend
{
namespace
{
// The kind decides which one of the three kind ids queryInterface answers. The manager picks the
// texture type by asking for those ids, not by calling getKind.
class StandardTextureDescription final : public RefCounted<TextureDescription>
{
public:
    StandardTextureDescription(u32 kind, u32 format, u32 levels, u32 width, u32 height, u32 depth)
        : kind(kind), format(format), levels(levels), width(width), height(height), depth(depth)
    {
    }
    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == TextureDescription::IID) return this;
        if (kind == IID_ITexture2D && id == TextureDescription2DId) return this;
        if (kind == IID_IVolumeTexture && id == TextureDescriptionVolumeId) return this;
        if (kind == IID_ICubeTexture && id == TextureDescriptionCubeId) return this;
        return nullptr;
    }
    u32 getKind() override { return kind; }
    u32 getFormat() override { return format; }
    u32 getLevels() override { return levels; }
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getDepth() override { return depth; }

private:
    u32 kind, format, levels, width, height, depth;
};
} // namespace

TextureDescription* makeTextureDescription2D(u32 format, u32 levels, u32 width, u32 height)
{
    return new StandardTextureDescription(IID_ITexture2D, format, levels, width, height, 1);
}

TextureDescription* makeTextureDescriptionVolume(u32 format, u32 levels, u32 width, u32 height, u32 depth)
{
    return new StandardTextureDescription(IID_IVolumeTexture, format, levels, width, height, depth);
}

TextureDescription* makeTextureDescriptionCube(u32 format, u32 levels, u32 size)
{
    return new StandardTextureDescription(IID_ICubeTexture, format, levels, size, size, 1);
}

// A non-null answer to IID_ITextureHandlerStream tells the manager that it may open the file
// itself and pass the stream to describe, load and save.
IBase* TextureHandlerBase::queryInterface(u32 id)
{
    return id == IBase::IID || id == ITextureHandler::IID || id == IID_ITextureHandlerStream ? this : nullptr;
}

namespace texturefile
{
// A size of 0 succeeds without touching the stream.
bool readExact(io::Stream& stream, void* buffer, u32 size)
{
    return size == 0 || stream.read(buffer, size) == size;
}

// The result is false in every case, so a handler can log and fail in one return statement.
bool refuse(const char* what, const std::string& why)
{
    KV_LOG_ERROR << what << ": " << why;
    return false;
}

u32 skipMipmaps()
{
    ITextureManager* manager = getTextureManager();
    return manager ? manager->getSkipMipmaps() : 0;
}

void generateMipmaps(ITexture* texture)
{
    ITextureManager* manager = getTextureManager();
    if (IScaleFilter* filter = manager ? manager->getMipmapFilter() : nullptr)
        filter->generateMipmaps(texture);
}
} // namespace texturefile
} // namespace vesk::tyr3::rend
