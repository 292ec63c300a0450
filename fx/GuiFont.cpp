/*
 * Measures and draws single glyphs for GUI text. The base class answers as a font without glyphs,
 * and the two kinds override it with a table of 256 entries or a lookup in the parsed font data.
 * Both own their texture and pass finished quads to the shared QuadBatcher.
 */
#include "fx/GuiFont.h"

#include "fx/GuiTexture.h"
#include "fx/QuadBatcher.h"

namespace vesk::tyr3::fx
{
bool GuiFont::drawChar(i32, const GuiQuad&)
{
    return false;
}

float GuiFont::getHeight()
{
    return 0.0f;
}

bool GuiFont::getCharMetrics(i32, CharMetrics&)
{
    return false;
}

float GuiFont::getKerning(i32, i32)
{
    return 0.0f;
}

GuiTextureFont::GuiTextureFont(std::string fontName, TextFontDescription& description)
    : GuiFont(std::move(fontName)), texture(description.texture), height(description.height),
      uPerPixel(description.uPerPixel), vPerPixel(description.vPerPixel)
{
    // Cleared so that the font alone destroys the texture.
    description.texture = nullptr;
    for (int i = 0; i < 256; ++i)
        glyphs[i] = description.glyphs[i];
}

GuiTextureFont::~GuiTextureFont()
{
    GuiTexture::destroy(texture);
}

bool GuiTextureFont::drawChar(i32 code, const GuiQuad& quad)
{
    if (code < 0 || code > 0xFF) return false;
    const TextFontGlyph& g = glyphs[code];
    QuadBatcher::instance().addQuadUV(texture, quad, g.leftU, g.topV, g.leftU + g.uSize, g.topV + g.vSize);
    return true;
}

bool GuiTextureFont::getCharMetrics(i32 code, CharMetrics& out)
{
    if (code < 0 || code > 0xFF) return false;
    out = CharMetrics{};
    // Turns the texture span back into pixels: a uSize of 0.03125 at 1/256 per pixel is 8. Without
    // a step the width is 0.
    out.width = uPerPixel != 0.0f ? glyphs[code].uSize / uPerPixel : 0.0f;
    out.height = height;
    return true;
}

GuiDifFont::GuiDifFont(std::string fontName, GuiTexture* texture, std::unique_ptr<DifFontData> data)
    : GuiFont(std::move(fontName)), texture(texture), data(std::move(data))
{
}

GuiDifFont::~GuiDifFont()
{
    GuiTexture::destroy(texture);
}

bool GuiDifFont::drawChar(i32 code, const GuiQuad& quad)
{
    if (code < 0) code &= 0xFF;
    const DifGlyph* g = data->getGlyph(u32(code));
    if (!g) return false;
    // Tested after the lookup, so a font without a space glyph answers false for a space.
    if (code == 32) return true;
    float uLeft = g->x0, vTop = g->y0, uRight = g->x1, vBottom = g->y1;
    // The glyph edges are texels and are divided by the texture size, except for an unscaled
    // texture, which takes them as they are.
    if (!texture->isUnscaled() && texture->textureWidth > 0 && texture->textureHeight > 0)
    {
        const float w = float(texture->textureWidth), h = float(texture->textureHeight);
        uLeft /= w;
        uRight /= w;
        vTop /= h;
        vBottom /= h;
    }
    QuadBatcher::instance().addQuadUV(texture, quad, uLeft, vTop, uRight, vBottom);
    return true;
}

bool GuiDifFont::getCharMetrics(i32 code, CharMetrics& out)
{
    const DifGlyph* g = code < 0 ? nullptr : data->getGlyph(u32(code));
    if (!g) return false;
    out.lead = g->lead;
    out.width = g->width;
    out.trail = g->trail;
    out.height = g->height;
    out.verticalOffset = g->verticalOffset;
    return true;
}

float GuiDifFont::getKerning(i32 first, i32 second)
{
    // Checked before the narrowing, which would turn 0x10041 into 0x41 and kern the wrong pair.
    if (first < 0 || first > 0xFFFF || second < 0 || second > 0xFFFF) return 0.0f;
    return data->getKerning(u16(first), u16(second));
}
} // namespace vesk::tyr3::fx
