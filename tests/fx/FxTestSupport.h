// Helpers of the 2D drawing tests: textures of a given size without a device, a texture
// manager that hands them out by name and counts what it is asked, and the draws of the
// quad batcher collected.
#pragma once

#include "fx/QuadBatcher.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "support/TextureManagerStub.h"

#include <map>
#include <string>
#include <vector>

namespace fxtest
{
using namespace vesk::tyr3;

// Answers questions about size and flags only. There are no pixels behind it, so every lock fails
// and code under test that needs texel data cannot use it.
class SizedTexture final : public RefCounted<rend::ITexture2D>
{
public:
    SizedTexture(u32 width, u32 height, u32 flags) : width(width), height(height), flags(flags) {}
    IBase* queryInterface(u32 id) override
    {
        // Any other id gives null, so asking for a volume texture fails as it would on a real 2D
        // one. No reference is added here.
        return id == 1 || id == rend::ITexture::IID || id == rend::ITexture2D::IID ? this : nullptr;
    }
    u32 getKind() override { return rend::ITexture2D::IID; }
    u32 getFormat() override { return 0; }
    u32 getFlags() override { return flags; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }
    bool lock(const rend::TextureRect*, u32, u32, rend::LockInfo*, u32) override { return false; }
    bool unlock(u32) override { return false; }
    u32 getWidth() override { return width; }
    u32 getHeight() override { return height; }
    u32 getBitsPerPixel() override { return 32; }
    bool lockNative(u32, const rend::TextureRect*, rend::LockInfo*, u32) override { return false; }
    bool unlockNative(u32) override { return false; }

private:
    u32 width, height, flags;
};

// Hands out textures by exact name; installs itself as the texture manager for its lifetime.
class NamedTextureManager final : public testsupport::TextureManagerStub
{
public:
    // Texture and image size are kept apart because they are answered by different calls:
    // getTexture() uses the first pair, loadDescription() the second. An entry of {128, 64, 100,
    // 50, 0} thus stands for a 100 by 50 image in a 128 by 64 texture.
    struct Entry
    {
        u32 textureWidth, textureHeight, imageWidth, imageHeight, flags;
    };

    // The manager found in the variable is remembered and put back by the destructor. Nested
    // managers must therefore end in reverse order of creation, or the variable would be left
    // pointing at a destroyed one.
    NamedTextureManager() : previous(rend::textureManagerSingletonVariable())
    {
        rend::textureManagerSingletonVariable() = this;
    }
    ~NamedTextureManager() override { rend::textureManagerSingletonVariable() = previous; }

    void add(const std::string& name, Entry entry) { entries[name] = entry; }

    // Each call makes a new texture, so asking twice for a name gives two objects. Requests for
    // unknown names are counted too.
    rend::ITexture* getTexture(const std::string& name) override
    {
        ++textureRequests;
        // The settings are copied now because a caller may change them just for this request and
        // restore them afterwards; a test reading them later would see only the restored values.
        mipmapsAtRequest = mipmaps;
        groupAtRequest = group;
        skipOverrideAtRequest = skipOverride;
        auto found = entries.find(name);
        if (found == entries.end()) return nullptr;
        return new SizedTexture(found->second.textureWidth, found->second.textureHeight, found->second.flags);
    }
    rend::TextureDescription* loadDescription(const std::string& name) override
    {
        ++descriptionRequests;
        auto found = entries.find(name);
        if (found == entries.end()) return nullptr;
        return rend::makeTextureDescription2D(0, 1, found->second.imageWidth, found->second.imageHeight);
    }
    void setMipmaps(bool on) override { mipmaps = on; }
    bool getMipmaps() override { return mipmaps; }
    void setNonPowerOfTwoMode(u32 mode) override { group = mode; }
    u32 getNonPowerOfTwoMode() override { return group; }
    void setSkipMipmapsOverride(i32 count) override { skipOverride = count; }
    i32 getSkipMipmapsOverride() override { return skipOverride; }

    int textureRequests = 0;
    int descriptionRequests = 0;
    bool mipmaps = true;
    u32 group = 0;
    bool mipmapsAtRequest = true;
    u32 groupAtRequest = 0;
    i32 skipOverride = -1;
    i32 skipOverrideAtRequest = -1;

private:
    std::map<std::string, Entry> entries;
    // Not owned: this is only the pointer to put back.
    IBase* previous;
};

// Collects the quad batcher's draws while it lives.
class DrawLog
{
public:
    struct Draw
    {
        u32 type, primitives;
        // A copy of the vertices, so a collected draw does not change with the batcher's own
        // memory.
        std::vector<fx::BatchVertex> vertices;
    };
    // Only one log may live at a time, since current() holds a single pointer and the destructor
    // clears it.
    DrawLog() : previous(fx::QuadBatcher::setDrawObserver(&record)) { current() = this; }
    ~DrawLog()
    {
        // The observer is replaced before the pointer is cleared, so draws stop coming here first.
        fx::QuadBatcher::setDrawObserver(previous);
        current() = nullptr;
    }
    std::vector<Draw> draws;

private:
    // record() is static and receives nothing but the draw, so this is how it finds the log. A
    // static inside the function needs no definition in a source file, which suits a header.
    static DrawLog*& current()
    {
        static DrawLog* log = nullptr;
        return log;
    }
    static void record(const fx::QuadDraw& draw)
    {
        // With no log alive the draw is dropped.
        if (DrawLog* log = current())
            log->draws.push_back(
                {draw.primitiveType, draw.primitiveCount,
                 std::vector<fx::BatchVertex>(draw.vertices, draw.vertices + draw.vertexCount)});
    }
    fx::QuadDrawObserver previous;
};
} // namespace fxtest
