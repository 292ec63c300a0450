// Fuzz target of the GUI font readers. The first byte picks the reader: even bytes the text
// font description (".font"), odd bytes the ".dif" reader, which then also rescales the
// glyphs for every screen width. Seeds: tests/fuzz/seeds/fonts and the fonts in data/Font.
#include "fx/DifFontData.h"
#include "fx/GuiFontFiles.h"
#include "fx/GuiFontManager.h"
#include "fx/GuiTexture.h"

#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "io/FileManager.h"
#include "support/TextureManagerStub.h"

#include <cmath>

using namespace vesk::tyr3;

namespace
{
// A texture with a fixed size of 256 by 128 and no pixels: every lock is refused, so a reader can
// take only its dimensions and format answers from it.
class FuzzFontTexture final : public RefCounted<rend::ITexture2D>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return id == 1 || id == rend::ITexture::IID || id == rend::ITexture2D::IID ? this : nullptr;
    }
    u32 getKind() override { return rend::ITexture2D::IID; }
    u32 getFormat() override { return 0; }
    u32 getFlags() override { return 0; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }
    bool lock(const rend::TextureRect*, u32, u32, rend::LockInfo*, u32) override { return false; }
    bool unlock(u32) override { return false; }
    u32 getWidth() override { return 256; }
    u32 getHeight() override { return 128; }
    u32 getBitsPerPixel() override { return 32; }
    bool lockNative(u32, const rend::TextureRect*, rend::LockInfo*, u32) override { return false; }
    bool unlockNative(u32) override { return false; }
};

// Every texture name loads, except names starting with "x" (a missing texture).
class FuzzFontTextures final : public testsupport::TextureManagerStub
{
public:
    rend::ITexture* getTexture(const std::string& name) override
    {
        // An empty name loads too. Each call makes a new object instead of sharing one, so every
        // successful lookup has its own texture to release.
        return !name.empty() && name[0] == 'x' ? nullptr : new FuzzFontTexture;
    }
};

void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}
} // namespace

namespace vesk::tyr3::rend
{
ITextureManager* getTextureManager()
{
    // Kept through a static pointer and never deleted, so no destructor runs at exit while
    // something may still use it, and the object stays reachable for a leak checker.
    static FuzzFontTextures* manager = new FuzzFontTextures;
    return manager;
}
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::io
{
FileManager* fileManager()
{
    // Both readers get their bytes straight from the input, so no file manager is set up.
    return nullptr;
}
} // namespace vesk::tyr3::io

namespace vesk::tyr3::fx
{
std::string guiFontLanguage()
{
    return "English";
}
} // namespace vesk::tyr3::fx

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    // An empty input has no byte to pick a reader, and the 1 MiB limit keeps the u32 casts of the
    // size below exact.
    if (size == 0 || size > (1u << 20)) return 0;
    const u8 kind = data[0];
    // From here data and size describe the font file alone; a one-byte input gives a file of size
    // 0, whose pointer must not be read.
    ++data;
    --size;
    if ((kind & 1) == 0)
    {
        fx::TextFontDescription description;
        if (fx::parseTextFontDescription(data, u32(size), description))
        {
            // Being volatile, the sum forces the glyph fields to be really read, so a sanitizer
            // can notice a bad glyph array.
            volatile float sum = description.height;
            for (const fx::TextFontGlyph& g : description.glyphs)
                sum = sum + g.leftU + g.vSize;
            // Reached only after a successful parse, which leaves the texture to this caller.
            fx::GuiTexture::destroy(description.texture);
        }
        return 0;
    }
    // No check follows the construction, so a font made from broken data goes through all the
    // calls below as well.
    fx::DifFontData font("Fuzz14.dif", reinterpret_cast<const char*>(data), u32(size));
    // One font object takes every width in turn, so each rescale starts from the state the last
    // one left; 1366 after 2048 also makes it go back down.
    for (i32 width : {640, 800, 1024, 1152, 1280, 1600, 1920, 2048, 1366})
    {
        font.setResolution(width, false);
        // Lookup by code must give the very entry held in the active table, not a copy or one left
        // from an earlier width.
        for (const auto& [code, glyph] : font.activeGlyphs())
            if (font.getGlyph(code) != &glyph) __builtin_trap();
    }
    (void)font.getKerning(65, 86);
    return 0;
}
