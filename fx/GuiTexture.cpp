/*
 * Loads GUI textures through the renderer's texture manager and works out how much of each texture
 * the image covers. create makes a record and, unless deferred, runs load at once; ensureLoaded
 * later picks between the full load and a plain fetch. Both go through fetchTexture, which swaps
 * the manager's settings for the GUI's and puts them back.
 */
#include "fx/GuiTexture.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

namespace vesk::tyr3::fx
{
namespace
{
// Textures of the GUI: one level, sides rounded up to powers of two.
constexpr u32 GuiTextureGroup = 4;
// Bit 5 of a texture's flags: the texture is addressed in texels.
constexpr u32 TexelAddressedFlag = 0x20;

// One flag shared by all records, so it catches a load of any texture started inside another's.
bool& guiTextureLoadGuard()
{
    static bool loading = false;
    return loading;
}
} // namespace

GuiTexture* GuiTexture::create(const std::string& name, const std::string& folder, bool deferred)
{
    if (name.empty()) return nullptr;
    GuiTexture* record = new GuiTexture;
    // A name that climbs out of the folder ("../../Kv2031/Levels/...") names the file it reaches.
    record->path = normalisePath(folder + name);
    record->name = name;
    if (deferred) return record;
    if (record->load()) return record;
    delete record;
    return nullptr;
}

void GuiTexture::destroy(GuiTexture* texture)
{
    delete texture;
}

GuiTexture::~GuiTexture()
{
    // Each record deletes the one behind it, so deleting the head frees the whole chain.
    delete next;
    releaseTexture();
}

void GuiTexture::fetchTexture()
{
    rend::ITextureManager* manager = rend::getTextureManager();
    rend::ITexture* loaded = nullptr;
    if (manager)
    {
        // The manager is shared, so its mipmap and size settings are saved here and restored after
        // the request; otherwise later textures would load under the GUI's settings.
        const bool mipmaps = manager->getMipmaps();
        manager->setMipmaps(false);
        const u32 group = manager->getNonPowerOfTwoMode();
        manager->setNonPowerOfTwoMode(GuiTextureGroup);
        loaded = manager->getTexture(path);
        manager->setNonPowerOfTwoMode(group);
        manager->setMipmaps(mipmaps);
    }
    // The old texture is released only after the new one is fetched, so reloading the same file
    // does not drop its last reference in between.
    releaseTexture();
    texture = loaded;
}

bool GuiTexture::load()
{
    bool& guard = guiTextureLoadGuard();
    if (guard)
    {
        guard = false;
        KV_LOG_ERROR << "GuiTexture: nested load of " << path << " refused";
        return false;
    }
    guard = true;
    needsFullLoad = false;
    fetchTexture();
    if (!texture)
    {
        guard = false;
        return false;
    }
    textureWidth = textureHeight = 0;
    unscaled = false;
    if (rend::ITexture2D* plane = queryInterfaceAs<rend::ITexture2D>(texture))
    {
        textureWidth = i32(plane->getWidth());
        textureHeight = i32(plane->getHeight());
        unscaled = (plane->getFlags() & TexelAddressedFlag) != 0;
    }
    // Without a description of the file, the image is taken to fill the whole texture.
    imageWidth = textureWidth;
    imageHeight = textureHeight;
    if (rend::ITextureManager* manager = rend::getTextureManager())
    {
        if (rend::TextureDescription* info = manager->loadDescription(path))
        {
            imageWidth = i32(info->getWidth());
            imageHeight = i32(info->getHeight());
            info->release();
        }
    }
    // A 640x480 image in a 1024x512 texture gets extents 640 and 480 when addressed in texels,
    // otherwise 0.625 and 0.9375.
    if (unscaled)
    {
        uExtent = float(imageWidth);
        vExtent = float(imageHeight);
    }
    else
    {
        // A texture without sizes keeps extents of 0 rather than dividing by 0.
        uExtent = textureWidth ? float(imageWidth) / float(textureWidth) : 0.0f;
        vExtent = textureHeight ? float(imageHeight) / float(textureHeight) : 0.0f;
    }
    isVideo = false;
    guard = false;
    return true;
}

void GuiTexture::ensureLoaded()
{
    if (texture) return;
    if (needsFullLoad)
    {
        load();
        return;
    }
    // Reached after releaseTexture: the sizes and extents from the full load still hold, so only
    // the texture is fetched.
    fetchTexture();
}

void GuiTexture::releaseTexture()
{
    if (texture) texture->release();
    texture = nullptr;
}
} // namespace vesk::tyr3::fx
