// The texture handler of video files ("BIK"): asked for a name it makes a whole video
// texture (BinkTexture) rather than loading a stream into a texture the manager made.
// Registered with the class registry as "vesk.tyr3.rend.TextureHandler.Bink" (510008); the
// application adds it to the texture manager with the other handlers.
#pragma once

#include "ENGINE/RendPCDX8/TextureHandler.h"

namespace vesk::tyr3::rend
{
class BinkTextureHandler final : public RefCounted<ITextureHandler, ITextureMakerHandler>
{
public:
    static constexpr u32 ClassId = 510008;

    IBase* queryInterface(u32 id) override;

    // ---- ITextureHandler: streams are refused
    const std::string& getExtension() override;
    bool canLoad() override { return true; }
    bool canSave() override { return false; }
    bool load(io::Stream&, IBase*) override { return false; }
    bool save(io::Stream&, IBase*) override { return false; }
    TextureDescription* describe(io::Stream&) override { return nullptr; }

    // ---- ITextureMakerHandler
    // An opened video texture with one reference for the caller, or null.
    ITexture* createTexture(const std::string& name) override;
    // One level of the video's size in the format of the last video texture that decoded a
    // frame; null when the file cannot be played.
    TextureDescription* describe(const std::string& name) override;
};
} // namespace vesk::tyr3::rend
