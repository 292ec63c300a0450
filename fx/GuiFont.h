// GUI fonts: the abstract GuiFont through which GUI text is measured and drawn, and its two
// kinds: GuiTextureFont (a ".font" text description) and GuiDifFont (a ".dif" font whose
// glyphs take the colour of the quad and only the alpha of the texture). Fonts come from
// the font manager (GuiFontManager.h); drawChar hands the glyph's quad to the QuadBatcher.
//
//   CharMetrics m;
//   if (font->getCharMetrics('A', m)) x += m.lead;
//   font->drawChar('A', quad);   // the quad's corners are where the glyph goes
#pragma once

#include "fx/DifFontData.h"
#include "fx/GuiFontFiles.h"

#include "foundation/Types.h"

#include <memory>
#include <string>

namespace vesk::tyr3::fx
{
class GuiTexture;
struct GuiQuad;

struct CharMetrics
{
    float lead = 0.0f, width = 0.0f, trail = 0.0f, height = 0.0f, verticalOffset = 0.0f;
};

class GuiFont
{
public:
    explicit GuiFont(std::string name) : name(std::move(name)) {}
    virtual ~GuiFont() = default;
    GuiFont(const GuiFont&) = delete;
    GuiFont& operator=(const GuiFont&) = delete;

    // Adds the glyph's quad to the batcher; false when the font has no such glyph.
    virtual bool drawChar(i32 code, const GuiQuad& quad);
    virtual float getHeight();
    virtual bool getCharMetrics(i32 code, CharMetrics& out);
    virtual float getKerning(i32 first, i32 second);

    const std::string& getName() const { return name; }

private:
    std::string name;
};

class GuiTextureFont final : public GuiFont
{
public:
    // Takes over the description's texture.
    GuiTextureFont(std::string name, TextFontDescription& description);
    ~GuiTextureFont() override;

    // Codes outside 0 to 255 have no glyph.
    bool drawChar(i32 code, const GuiQuad& quad) override;
    float getHeight() override { return height; }
    bool getCharMetrics(i32 code, CharMetrics& out) override;
    float getKerning(i32, i32) override { return 0.0f; }

    GuiTexture* getTexture() const { return texture; }
    const TextFontGlyph& glyph(u8 code) const { return glyphs[code]; }

private:
    GuiTexture* texture = nullptr;
    float height = 0.0f;
    TextFontGlyph glyphs[256];
    float uPerPixel = 0.0f, vPerPixel = 0.0f;
};

class GuiDifFont final : public GuiFont
{
public:
    // Takes over the texture and the data.
    GuiDifFont(std::string name, GuiTexture* texture, std::unique_ptr<DifFontData> data);
    ~GuiDifFont() override;

    // A negative code is taken as its low byte; a space draws nothing and answers true.
    bool drawChar(i32 code, const GuiQuad& quad) override;
    float getHeight() override { return data->getLineHeight(); }
    bool getCharMetrics(i32 code, CharMetrics& out) override;
    float getKerning(i32 first, i32 second) override;

    GuiTexture* getTexture() const { return texture; }
    DifFontData& getData() { return *data; }

private:
    GuiTexture* texture = nullptr;
    std::unique_ptr<DifFontData> data;
};
} // namespace vesk::tyr3::fx
