// GuiTexture: the GUI's handle on one texture file. It keeps the path, the loaded texture,
// the texture's size in texels, the size of the image in the file and the fraction of the
// texture that the image covers (images whose sides are not powers of two sit in a larger
// texture). A record made deferred loads itself on first use; its texture can be dropped
// and fetched again later with the sizes kept.
//
//   GuiTexture* t = GuiTexture::create("button.tga", "Menu/Texture/", false);
//   t->ensureLoaded();   // quad batcher, before binding
//   GuiTexture::destroy(t);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::fx
{
class GuiTexture
{
public:
    // A new record, or null for an empty name or (not deferred) a failed load.
    static GuiTexture* create(const std::string& name, const std::string& folder, bool deferred);
    // Destroys the record and the chain behind it; null is ignored.
    static void destroy(GuiTexture* texture);

    // Loads `path` with one mip level and power-of-two rounding; false without a texture.
    bool load();
    // Nothing while a texture is held; the full load the first time, else only the texture.
    void ensureLoaded();
    // Drops the texture; sizes and extents stay.
    void releaseTexture();
    bool isUnscaled() const { return unscaled; }

    bool isVideo = false;
    std::string path;
    rend::ITexture* texture = nullptr; // one reference
    std::string name;
    float uExtent = 0.0f;
    float vExtent = 0.0f;
    i32 imageWidth = 0, imageHeight = 0;
    i32 textureWidth = 0, textureHeight = 0;
    bool unscaled = false;
    bool needsFullLoad = true;
    // Draw with the vertex colour and only the texture's alpha.
    bool colourise = false;
    GuiTexture* next = nullptr; // owned

    GuiTexture(const GuiTexture&) = delete;
    GuiTexture& operator=(const GuiTexture&) = delete;

private:
    GuiTexture() = default;
    ~GuiTexture();
    // Steps shared by the full load and the texture-only fetch: the manager asked under the
    // GUI's load settings; the previous texture is released.
    void fetchTexture();
};
} // namespace vesk::tyr3::fx
