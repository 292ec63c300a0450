// PCDX8TextureList: the Direct3D 8 renderer's one creator of texture objects.
//
// Made by the renderer's init and kept for the life of the device. It checks sizes, builds
// the 2D, volume, cube and depth-surface objects, keeps each in a list by kind, adds up
// their device memory, creates their device objects with the pool and usage their flags
// select, and forgets them when they go. It also decides, once at construction, which
// device format stands for each engine format on this device (a substitute when the
// device lacks the format), and converts multisample modes.
//
//   PCDX8TextureList* list = new PCDX8TextureList(renderer);
//   PCDX8Texture2D* t = list->createTexture(256, 256, 0, TF_ARGB_8888, 1, "name", nullptr);
#pragma once

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

#include <string>
#include <vector>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
class IRenderer;
class PCDX8Texture2D;
class PCDX8VolumeTexture;
class PCDX8CubeTexture;
class PCDX8DepthSurface;

class PCDX8TextureList
{
public:
    // Takes the renderer's device (one reference) and builds the format tables.
    explicit PCDX8TextureList(IRenderer* renderer);
    // Textures still listed stay alive, cut off from the list and its device.
    ~PCDX8TextureList();
    PCDX8TextureList(const PCDX8TextureList&) = delete;
    PCDX8TextureList& operator=(const PCDX8TextureList&) = delete;

    // Creation; null when a size is outside the tables or an immediate device creation fails.
    PCDX8Texture2D* createTexture(u32 width, u32 height, u32 levels, u32 format, u32 flags,
                                  const std::string& name, PCDX8Texture2D* existing);
    PCDX8VolumeTexture* createVolumeTexture(u32 width, u32 height, u32 depth, u32 levels, u32 format,
                                            u32 flags, const std::string& name);
    PCDX8CubeTexture* createCubeTexture(u32 size, u32 levels, u32 format, u32 flags, const std::string& name);
    PCDX8DepthSurface* createDepthSurface(u32 width, u32 height, u32 format, u32 multiSampleMode, u32 flags,
                                          PCDX8DepthSurface* existing);
    // A 2D texture from the six header words of a cache file; null unless the cache holds it.
    PCDX8Texture2D* createTextureFromCache(io::Stream& stream, const std::string& name);

    // Called by the textures when their last reference goes.
    void removeTexture(PCDX8Texture2D* texture);
    void removeVolumeTexture(PCDX8VolumeTexture* texture);
    void removeCubeTexture(PCDX8CubeTexture* texture);
    void removeDepthSurface(PCDX8DepthSurface* surface);

    // Process-wide totals of the listed textures.
    static u32 getTextureMemory();
    static u32 getTextureCount();

    // Device objects of a texture.
    bool createNativeTexture(PCDX8Texture2D* texture);
    bool createNativeVolumeTexture(PCDX8VolumeTexture* texture);
    bool createNativeCubeTexture(PCDX8CubeTexture* texture);
    bool createNativeSurface(PCDX8DepthSurface* surface);
    bool createSourceTexture(PCDX8Texture2D* texture);
    bool updateTexture(platform::d3d8::BaseTexture* source, platform::d3d8::BaseTexture* destination);
    void preloadTexture(ITexture* texture);
    // The 2D textures filled from a system-memory copy drop their device texture (device reset).
    void releaseDefaultPoolTextures();

    // Formats.
    u32 getDeviceFormat(u32 format) const;
    bool isTextureFormatSupported(u32 format) const;
    bool isTextureFormatUsable(u32 format, u32 flags) const;
    static u32 toD3DMultiSampleType(u32 modeBits);
    static u32 fromD3DMultiSampleType(u32 type);
    static u32 volumeLevelCount(u32 width, u32 height, u32 depth);
    // Bits per pixel of a device format (0 for formats outside the engine's table).
    static u32 deviceBitsPerPixel(u32 d3dFormat);

    // What the textures need of the renderer.
    ITextureConverter* getConverter() const { return converter; }
    platform::d3d8::Device* getDevice() const { return device; }
    u32 getFrameNumber() const;
    float getTextureDetailFactor() const;

    const std::vector<PCDX8Texture2D*>& textures2D() const { return textures; }
    const std::vector<u32>& supportedFormats() const { return supported; }

private:
    void buildFormatMap();
    void addBytes(u32 bytes);
    void subtractBytes(u32 bytes);

    platform::d3d8::Device* device = nullptr;
    IRenderer* renderer = nullptr; // the owner
    ITextureConverter* converter = nullptr;
    std::vector<PCDX8VolumeTexture*> volumeTextures;
    std::vector<PCDX8CubeTexture*> cubeTextures;
    std::vector<PCDX8DepthSurface*> depthSurfaces;
    u32 formatMap[20] = {}; // engine code -> device format (0: none)
    std::vector<u32> supported;
    std::vector<PCDX8Texture2D*> textures;
};
} // namespace vesk::tyr3::rend
