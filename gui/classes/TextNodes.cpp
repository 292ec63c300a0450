/*
 * Paints a string through its style, and adds two styles that align text to the right or to the
 * center. TextNode only checks that there is something to paint; the layout happens in the style's
 * paintData. The right-aligned style places glyphs from the last one backwards and needs no
 * measuring, while the centered one measures each line before painting it.
 */
#include "gui/classes/TextNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(TextNode, "vesk::quil::TextNode", Node, quilCreate<TextNode>)
QUIL_IMPLEMENT_CLASS(RightAlignedStyle, "vesk::quil::RightAlignedStyle", Style, quilCreate<RightAlignedStyle>)
QUIL_IMPLEMENT_CLASS(CenterAlignedStyle, "vesk::quil::CenterAlignedStyle", Style,
                     quilCreate<CenterAlignedStyle>)

bool TextNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &string, "String") &&
           s->styleProperty(owner, &style, "Style");
}

void TextNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip, EffectChain* chain)
{
    if (!string || !style || string->getStringLength(owner) <= 0) return;
    paintText(style, owner, string, 0, frame, clip, chain);
}

bool RightAlignedStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                  EffectChain* chain)
{
    if (!data) return false;
    prepare(owner);
    float right = frame->x + frame->width;
    float bottom = frame->y + frame->height;
    float lineHeight = owner->getFontHeight(font);
    float y = frame->y + lineHeight;
    float x = right;
    int n = 0;
    // The length is needed first because the loop below starts at the last character.
    while (data->getCharAt(owner, index, n) != 0)
        ++n;
    for (int i = n - 1; i >= 0; --i)
    {
        char16_t c = data->getCharAt(owner, index, i);
        if (c == 13)
        {
            x = right;
            continue;
        }
        if (c == 10)
        {
            y += lineHeight;
            if (!(y < bottom)) return true;
            continue;
        }
        GlyphInfo glyph;
        owner->getGlyph(c, font, &glyph);
        // Moving left, a glyph's right space and width come off before painting and its left space
        // after. With right at 100 and spaces 1, 8, 1, the glyph is placed at 91 and x ends at 90,
        // before any snapping.
        x -= glyph.width + glyph.rightSpace;
        float topLeft[2] = {x, y - glyph.baselineOffset};
        snapToPixels(topLeft, &glyph, &x, &y);
        if (!paintGlyph(owner, c, i, glyph, topLeft[0], topLeft[1], frame, clip, chain)) return false;
        x -= glyph.leftSpace;
        if (x < frame->x)
        {
            x = right;
            y += lineHeight;
            if (!(y < bottom)) return true;
        }
    }
    return true;
}

bool CenterAlignedStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                   EffectChain* chain)
{
    if (!data) return false;
    prepare(owner);
    float lineHeight = owner->getFontHeight(font);
    float y = frame->y + lineHeight;
    int start = 0;
    for (;;)
    {
        float width = 0.0f;
        int end = start;
        // Carriage returns are left out of the width and skipped again when painting, so the two
        // passes agree.
        for (char16_t c; (c = data->getCharAt(owner, index, end)) != 0 && c != 10; ++end)
            if (c != 13) width += getCharAdvance(owner, c);
        float x = frame->x + (frame->width - width) * 0.5f;
        for (int i = start; i < end; ++i)
        {
            char16_t c = data->getCharAt(owner, index, i);
            if (c == 13) continue;
            GlyphInfo glyph;
            owner->getGlyph(c, font, &glyph);
            x += glyph.leftSpace;
            float topLeft[2] = {x, y - glyph.baselineOffset};
            snapToPixels(topLeft, &glyph, &x, &y);
            if (!paintGlyph(owner, c, i, glyph, topLeft[0], topLeft[1], frame, clip, chain)) return false;
            x += glyph.width + glyph.rightSpace;
        }
        // end stands on a line feed or on the final 0. An empty line paints nothing but still
        // moves y down.
        if (data->getCharAt(owner, index, end) == 0) return true;
        start = end + 1;
        y += lineHeight;
    }
}
} // namespace vesk::quil
