// The engine's bitmap font for text drawn straight to the screen outside the GUI: a small
// text description names a texture and the texel rectangle of each character, and print
// draws a string as pre-transformed quads from one dynamic vertex block that all fonts
// share. Made through the class registry ("vesk.tyr3.fx.Font.NewRend").
//
//   IBitmapFont* f = classRegistry().create<IBitmapFont>(Font::ClassId);
//   f->load("font/Debug.font"); f->setColour(0xFFFFFF00); f->print(10, 10, "fps 60");
//
// The description: "Texture = name", "TextureWidth = n", "TextureHeight = n",
// "BetweenWidth = n", "SpaceWidth = n", "Height = n", "AlphaTest = n", "AlphaBlend = n",
// one line that is skipped, then one line per glyph: the character, then its left, top and
// right edge in texture pixels ("A 10 20 17").
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
class VertexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::fx
{
class IBitmapFont : public IBase
{
public:
    static constexpr u32 IID = 80001;

    virtual bool load(const std::string& path) = 0;
    // x, y: screen pixels of the text's top-left corner.
    virtual void print(float x, float y, const std::string& text) = 0;
    virtual i32 getHeight() = 0;
    // Advance in pixels, unscaled.
    virtual i32 getCharWidth(u8 c) = 0;
    virtual i32 getStringWidth(const std::string& text) = 0;
    virtual void setScale(float x, float y) = 0;
    virtual Vec2 getScale() = 0;
    virtual void setColour(u32 argb) = 0;
    virtual u32 getColour() = 0;
};

struct FontGlyph
{
    float u = 0.0f, v = 0.0f, width = 0.0f;
};

class Font final : public RefCounted<IBitmapFont>
{
public:
    static constexpr u32 ClassId = 81003;
    // Characters printed at most per call: the shared block holds six vertices for each.
    static constexpr u32 MaxPrintedCharacters = 1024;
    static constexpr u32 MaxTextureName = 111;

    Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    IBase* queryInterface(u32 iid) override;
    bool load(const std::string& path) override;
    void print(float x, float y, const std::string& text) override;
    i32 getHeight() override { return height; }
    i32 getCharWidth(u8 c) override;
    i32 getStringWidth(const std::string& text) override;
    void setScale(float x, float y) override { scale = Vec2(x, y); }
    Vec2 getScale() override { return scale; }
    void setColour(u32 argb) override { colour = argb; }
    u32 getColour() override { return colour; }

    const FontGlyph& getGlyph(u8 c) const { return glyphs[c]; }
    i32 getBetweenWidth() const { return betweenWidth; }
    i32 getSpaceWidth() const { return spaceWidth; }
    bool getAlphaTest() const { return alphaTest; }
    bool getAlphaBlend() const { return alphaBlend; }
    rend::ITexture* getTexture() const { return texture; }
    // The quads of the last print, as (pen x) of each: where the pen stood for each glyph.
    const std::vector<float>& getLastPenPositions() const { return lastPens; }

    // The live fonts' shared vertex block (null without a renderer or font).
    static rend::VertexBlock* sharedVertexBlock();

private:
    ~Font() override;

    Vec2 scale{1.0f, 1.0f};
    float depth = 0.0f;
    u32 colour = 0xFF000000u;
    FontGlyph glyphs[256];
    i32 height = 0;
    i32 betweenWidth = 0;
    i32 spaceWidth = 0;
    bool alphaTest = false;
    bool alphaBlend = false;
    i32 textureWidth = 0;
    i32 textureHeight = 0;
    rend::ITexture* texture = nullptr; // one reference
    std::vector<float> lastPens;
};
} // namespace vesk::tyr3::fx
