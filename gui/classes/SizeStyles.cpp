/*
 * Lays out text glyph by glyph from the left edge of the frame, reading characters until the 0
 * that ends them. Both line styles share paintLine and differ only in its dots flag, while
 * RowDistanceStyle has a loop of its own that wraps and obeys control characters. In each loop a
 * glyph that fails to paint ends the text with false, and running out of room counts as success.
 */
#include "gui/classes/SizeStyles.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(SizeStyle, "vesk::quil::SizeStyle", Style, quilCreate<SizeStyle>)
QUIL_IMPLEMENT_CLASS(SingleLineSizeStyle, "vesk::quil::SingleLineSizeStyle", SizeStyle,
                     quilCreate<SingleLineSizeStyle>)
QUIL_IMPLEMENT_CLASS(RowDistanceStyle, "vesk::quil::RowDistanceStyle", Style, quilCreate<RowDistanceStyle>)

bool SizeStyle::describe(System* owner, Stream* s)
{
    return Style::describe(owner, s) && s->floatProperty(&sizeConstant, "Size constant");
}

GlyphInfo SizeStyle::scaledGlyph(System* owner, int character)
{
    GlyphInfo glyph;
    owner->getGlyph(character, font, &glyph);
    glyph.leftSpace *= sizeConstant;
    glyph.width *= sizeConstant;
    glyph.rightSpace *= sizeConstant;
    glyph.height *= sizeConstant;
    glyph.baselineOffset *= sizeConstant;
    return glyph;
}

bool SizeStyle::paintLine(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                          EffectChain* chain, bool dots)
{
    if (!data) return false;
    const float right = frame->x + frame->width;
    // The baseline uses the same factor as the glyphs: a font height of 20 at size 0.5 puts it 10
    // below the top of the frame.
    const float baseline = frame->y + owner->getFontHeight(font) * sizeConstant;
    float x = frame->x;
    auto paintOne = [&](int character, int position)
    {
        GlyphInfo glyph = scaledGlyph(owner, character);
        bool painted = paintGlyph(owner, character, position, glyph, x + glyph.leftSpace,
                                  baseline - glyph.baselineOffset, frame, clip, chain);
        x += glyph.leftSpace + glyph.width + glyph.rightSpace;
        return painted;
    };
    for (int i = 0;; ++i)
    {
        char16_t c = data->getCharAt(owner, index, i);
        if (!c) return true;
        if (!paintOne(c, i)) return false;
        // The edge is tested after painting, so the glyph that reaches it is still drawn. In a
        // frame 100 wide with advances of 30, x goes 30, 60, 90, 120 and the fourth glyph is the
        // last before the dots.
        if (x < right) continue;
        if (dots)
            for (int k = 0; k < 3; ++k)
                if (!paintOne('.', i + 1 + k)) return false;
        return true;
    }
}

bool SizeStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                          EffectChain* chain)
{
    return paintLine(owner, data, index, frame, clip, chain, false);
}

bool SingleLineSizeStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                    EffectChain* chain)
{
    return paintLine(owner, data, index, frame, clip, chain, true);
}

bool RowDistanceStyle::describe(System* owner, Stream* s)
{
    return Style::describe(owner, s) && s->floatProperty(&rowDistance, "Row distance");
}

bool RowDistanceStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                 EffectChain* chain)
{
    if (!data) return false;
    const float right = frame->x + frame->width;
    const float bottom = frame->y + frame->height;
    const float lineHeight = owner->getFontHeight(font);
    float x = frame->x;
    float y = frame->y + lineHeight;
    for (int i = 0;; ++i)
    {
        char16_t c = data->getCharAt(owner, index, i);
        if (!c) return true;
        if (c == 13)
        {
            // Only a carriage return goes back to the left edge; a line feed alone moves down and
            // keeps x.
            x = frame->x;
            continue;
        }
        if (c == 10)
        {
            y += rowDistance;
            if (!(y < bottom)) return true;
            continue;
        }
        GlyphInfo glyph;
        owner->getGlyph(c, font, &glyph);
        if (!paintGlyph(owner, c, i, glyph, x + glyph.leftSpace, y - glyph.baselineOffset, frame, clip,
                        chain))
            return false;
        x += glyph.leftSpace + glyph.width + glyph.rightSpace;
        if (!(x < right))
        {
            x = frame->x;
            // Wrapping uses the font's line height, not rowDistance. With a height of 20, a
            // distance of 30 and the frame at 0, the first baseline is 20, the next one 40 after a
            // wrap or 50 after a line feed.
            y += lineHeight;
            if (!(y < bottom)) return true;
        }
    }
}
} // namespace vesk::quil
