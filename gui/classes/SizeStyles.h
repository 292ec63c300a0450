// Styles that scale or space text: SizeStyle paints one line with every glyph metric scaled
// by a constant (line feeds and carriage returns painted as glyphs) and stops at the right
// edge; SingleLineSizeStyle then adds three dots; RowDistanceStyle lays out like Style but a
// line feed moves down by its own row distance. None snaps glyphs to pixels.
#pragma once

#include "gui/core/Style.h"

namespace vesk::quil
{
class SizeStyle : public Style
{
    QUIL_CLASS(SizeStyle)

    bool describe(System* owner, Stream* s) override;
    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;

    float sizeConstant = 1.0f;

protected:
    // Paints one line; with dots, three "." follow the glyph that reaches the right edge.
    bool paintLine(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain, bool dots);
    // The glyph's metrics scaled by the size constant.
    GlyphInfo scaledGlyph(System* owner, int character);
};

class SingleLineSizeStyle : public SizeStyle
{
    QUIL_CLASS(SingleLineSizeStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class RowDistanceStyle : public Style
{
    QUIL_CLASS(RowDistanceStyle)

    bool describe(System* owner, Stream* s) override;
    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;

    float rowDistance = 0.0f;
};
} // namespace vesk::quil
