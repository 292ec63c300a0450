// Shared pieces of the texture file tests: a texture manager stand-in that serves files from
// memory to the handlers (and is installed as the "TextureManager" singleton while it
// lives), and memory streams over byte vectors.
#pragma once

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "io/MemoryStream.h"
#include "support/TextureManagerStub.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::rend::test
{
// A stream holding the bytes, at position 0 (the caller releases it).
io::MemoryStream* streamOf(const std::vector<u8>& bytes);

class FakeTextureManager final : public testsupport::TextureManagerStub
{
public:
    FakeTextureManager();
    ~FakeTextureManager() override;

    bool loadInto(const std::string& name, ITexture* texture) override;
    TextureDescription* loadDescription(const std::string& name) override;
    void setSkipMipmaps(u32 count) override { skip = count; }
    u32 getSkipMipmaps() override { return skip; }
    void setMipmapFilter(IScaleFilter* f) override;
    IScaleFilter* getMipmapFilter() override { return filter; }

    std::map<std::string, std::vector<u8>> files;
    u32 skip = 0;
    IScaleFilter* filter = nullptr;
    IBase* previous = nullptr;
};

// Installs a fresh stand-in for the life of a test (release it at the end).
struct ScopedTextureManager
{
    ScopedTextureManager() : manager(new FakeTextureManager) {}
    ~ScopedTextureManager() { manager->release(); }
    FakeTextureManager* operator->() const { return manager; }
    FakeTextureManager* manager;
};
} // namespace vesk::tyr3::rend::test
