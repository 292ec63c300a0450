// A texture manager that does nothing: every operation answers false, null or 0. Test and
// fuzz stand-ins derive from it and override what they serve.
#pragma once

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

#include <string>

namespace testsupport
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::rend;

// Keeps no state: the setters drop their values, so a getter answers the same whatever was set
// before. A derived class that overrides a setter needs its getter as well if callers read the
// value back.
class TextureManagerStub : public RefCounted<ITextureManager>
{
public:
    // Answers to two ids, 1 and the texture manager's own; any other id gives null. No reference
    // is added here.
    IBase* queryInterface(u32 id) override { return id == 1 || id == ITextureManager::IID ? this : nullptr; }
    bool loadInto(const std::string&, ITexture*) override { return false; }
    ITexture* getTexture(const std::string&) override { return nullptr; }
    bool saveTexture(const std::string&, ITexture*) override { return false; }
    TextureDescription* loadDescription(const std::string&) override { return nullptr; }
    bool reload(const std::string&) override { return false; }
    bool reloadTexture(ITexture*) override { return false; }
    void reloadAll() override {}
    void unload(const std::string&) override {}
    void unloadAll() override {}
    bool textureFileExists(const std::string&) override { return false; }
    // The string is left as the caller passed it.
    bool getTextureName(ITexture*, std::string&) override { return false; }
    void addHandler(ITextureHandler*) override {}
    void removeHandler(ITextureHandler*) override {}
    ITextureHandler* getHandler(const std::string&) override { return nullptr; }
    void setSkipMipmaps(u32) override {}
    u32 getSkipMipmaps() override { return 0; }
    void setSkipMipmapsOverride(i32) override {}
    // Answers -1 where getSkipMipmaps answers 0.
    i32 getSkipMipmapsOverride() override { return -1; }
    void setMipmaps(bool) override {}
    // Stays true even after setMipmaps(false).
    bool getMipmaps() override { return true; }
    void setMipmapFilter(IScaleFilter*) override {}
    IScaleFilter* getMipmapFilter() override { return nullptr; }
    void setNonPowerOfTwoMode(u32) override {}
    u32 getNonPowerOfTwoMode() override { return 0; }
    void writePreCache() override {}
    void readPreCache() override {}
    void setAlternativePath(const std::string&) override {}
    std::string getAlternativePath() override { return {}; }
    void preloadAll() override {}
    void setPreCachePath(const std::string&) override {}
    bool isDisabled() override { return false; }
    void setDisabled(bool) override {}
    void setFormatSubstitution(u32, u32) override {}
    // On this false the output argument is not written, so a caller must not read it unless it set
    // it beforehand.
    bool getFormatSubstitution(u32, u32&) override { return false; }
    void clearFormatSubstitutions() override {}
    // This and setPreCacheRecording answer true whatever they are passed, so the result does not
    // reflect the argument.
    bool setSkipMipmapsEnabled(bool) override { return true; }
    bool setPreCacheRecording(bool) override { return true; }
};
} // namespace testsupport
