/*
 * Lays text out as glyph quads inside a frame and hands them one at a time to an effect chain.
 * paintText picks the style and calls its paintData, which leads to the shared layOut; that asks
 * the System for each glyph's metrics and lets paintGlyph build and send the quad. The pixel scale
 * and its inverse are cached from the font, so prepare has to run between a font change and any
 * snapping. Measuring adds up the same advances as drawing, but without lines or snapping.
 */
#include "gui/core/Style.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cmath>
#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Style, "vesk::quil::Style", Object, quilCreate<Style>)
QUIL_IMPLEMENT_CLASS(SingleLineStyle, "vesk::quil::SingleLineStyle", Style, quilCreate<SingleLineStyle>)

bool Style::describe(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    return s->fontProperty(owner, &font, "Font handle");
}

bool Style::describeForLoad(System* owner, Stream* s)
{
    // The font has to be read before prepare, which derives the scale from it.
    if (!describe(owner, s)) return false;
    prepare(owner);
    return true;
}

float Style::getCharAdvance(System* owner, int character)
{
    GlyphInfo glyph;
    if (!owner->getGlyph(character, font, &glyph)) return 0.0f;
    return glyph.leftSpace + glyph.width + glyph.rightSpace;
}

float Style::measureData(System* owner, Data* data, int index)
{
    if (!data) return 0.0f;
    float width = 0.0f;
    // No character is treated specially here, so text of several lines gives one running sum, not
    // the width of its widest line.
    for (int i = 0;; ++i)
    {
        char16_t c = data->getCharAt(owner, index, i);
        if (!c) return width;
        width += getCharAdvance(owner, c);
    }
}

float Style::measureString(System* owner, const char* text)
{
    if (!text) return 0.0f;
    float width = 0.0f;
    // The cast keeps bytes above 127 positive; with a signed char, byte 233 would ask for
    // character -23.
    for (const char* c = text; *c; ++c)
        width += getCharAdvance(owner, static_cast<unsigned char>(*c));
    return width;
}

void Style::prepare(System* owner)
{
    const char* fontName = owner ? owner->getFontName(font) : nullptr;
    pixelScale = fontName && std::strstr(fontName, ".dif") ? owner->getFontPixelScale(font) : 1.0f;
    // Written as a negation so that NaN is caught along with zero and negatives, before the
    // division.
    if (!(pixelScale > 0.0f)) pixelScale = 1.0f;
    inversePixelScale = 1.0f / pixelScale;
}

void Style::snapToPixels(float* out, const GlyphInfo* glyph, float* x, float* y)
{
    if (pixelScale == 1.0f)
    {
        out[0] = *x;
        out[1] = *y - glyph->baselineOffset;
        return;
    }
    auto snap = [this](float value)
    {
        float v = value * pixelScale;
        // Rounds a positive value to the nearest pixel step, halves upward. With scale 2, 10.3
        // becomes 20.6, then 21.6, is floored to 21 and returns as 10.5.
        if (std::fmod(v, 1.0f) >= 0.5f) v += 1.0f;
        return std::floor(v) * inversePixelScale;
    };
    out[0] = snap(*x);
    // The baseline is snapped before the glyph's offset comes off, so glyphs of different heights
    // on one line share one baseline.
    out[1] = snap(*y) - glyph->baselineOffset;
    *x = out[0];
}

void Style::snapToPixelsInt(int* x, int* y)
{
    float fx = float(*x);
    float fy = float(*y);
    float out[2];
    GlyphInfo none;
    snapToPixels(out, &none, &fx, &fy);
    *x = int(out[0]);
    *y = int(out[1]);
}

void Style::setFont(System* owner, Font* newFont)
{
    font = newFont;
    prepare(owner);
}

bool Style::paintGlyph(System* owner, int character, int position, const GlyphInfo& glyph, float left,
                       float top, const Frame* frame, const ClipRect* clip, EffectChain* chain)
{
    Frame box;
    box.x = left;
    box.y = top;
    box.width = glyph.width;
    box.height = glyph.height;
    box.depth = frame->depth;
    QuadRecord quad(box, clip);
    return EffectChain::paintGlyph(chain, owner, character, font, position, &quad);
}

bool Style::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                      EffectChain* chain)
{
    // Refreshed at each paint, because the scale comes from the backend and may differ from the
    // cached one.
    prepare(owner);
    return layOut(owner, data, index, frame, clip, chain, false);
}

bool Style::layOut(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain, bool singleLine)
{
    if (!data) return false;
    float right = frame->x + frame->width;
    float bottom = frame->y + frame->height;
    float lineHeight = owner->getFontHeight(font);
    float x = frame->x;
    float y = frame->y + lineHeight;
    for (int i = 0;; ++i)
    {
        char16_t c = data->getCharAt(owner, index, i);
        if (!c) return true;
        // A carriage return moves only x and a line feed only y: after a lone line feed, text goes
        // on at the same column one line down.
        if (c == 13)
        {
            if (!singleLine) x = frame->x;
            continue;
        }
        if (c == 10)
        {
            if (singleLine)
                c = 32;
            else
            {
                y += lineHeight;
                if (!(y < bottom)) return true;
                continue;
            }
        }
        GlyphInfo glyph;
        owner->getGlyph(c, font, &glyph);
        x += glyph.leftSpace;
        float topLeft[2] = {x, y - glyph.baselineOffset};
        if (!singleLine) snapToPixels(topLeft, &glyph, &x, &y);
        if (!paintGlyph(owner, c, i, glyph, topLeft[0], topLeft[1], frame, clip, chain)) return false;
        x += glyph.width + glyph.rightSpace;
        // Tested after drawing, so a line's last glyph may stick out: with the right edge at 100,
        // a glyph from 95 to 105 is still drawn, and the next one starts a new line.
        if (!(x < right))
        {
            y += lineHeight;
            x = frame->x;
            if (!(y < bottom)) return true;
        }
    }
}

bool SingleLineStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                EffectChain* chain)
{
    // No prepare is needed, since a single line never reads the pixel scale.
    return layOut(owner, data, index, frame, clip, chain, true);
}

bool paintText(Style* style, System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
               EffectChain* chain)
{
    if (!data) return false;
    // The default style is null until the System's init has made it; the result is then false.
    if (!style) style = owner->getDefaultStyle();
    return style && style->paintData(owner, data, index, frame, clip, chain);
}
} // namespace vesk::quil
