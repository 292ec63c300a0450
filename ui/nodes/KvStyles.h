// The game's text styles. Left-aligned with word wrapping: KvStyle (lines 1.5 line heights
// apart), KvStyle2 (1.25, unsnapped) and KvLeftOutlineStyle (outline quads: no blending,
// alpha test "greater than 0", depth test "less" with depth writing). Centred: KvCenterStyle
// (wraps at spaces, never inside a word) and KvOutlineStyle (breaks at line feeds only,
// outline quads). Left-aligned text stops at the frame's bottom; centred text does not.
// Carriage returns start a new line on the left-aligned styles and are ignored by the centred.
#pragma once

#include "gui/core/Style.h"

#include <string>

namespace vesk::quil
{
struct QuadRecord;

// The layouts the game styles share; it has no class record of its own (each style is a
// child of Style in the class list).
class KvTextStyle : public Style
{
protected:
    struct Layout
    {
        float lineStep = 1.5f;
        bool snap = true;
        bool outline = false;
    };

    bool paintLeftAligned(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                          EffectChain* chain, const Layout& layout);
    bool paintCentred(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                      EffectChain* chain, const Layout& layout, bool wrapAtSpaces);

private:
    // Paints the glyph with its left edge at the cursor plus its left space, then moves the
    // cursor on by its advance.
    bool paintKvGlyph(System* owner, int character, int position, float* cursor, float baseline,
                      const Frame* frame, const ClipRect* clip, EffectChain* chain, const Layout& layout);
};

class KvStyle : public KvTextStyle
{
    QUIL_CLASS(KvStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvStyle2 : public KvTextStyle
{
    QUIL_CLASS(KvStyle2)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvLeftOutlineStyle : public KvTextStyle
{
    QUIL_CLASS(KvLeftOutlineStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvCenterStyle : public KvTextStyle
{
    QUIL_CLASS(KvCenterStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvOutlineStyle : public KvTextStyle
{
    QUIL_CLASS(KvOutlineStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

// Outline quad settings: blending off, alpha test "greater" against 0, depth test "less".
void setOutlineQuad(QuadRecord* quad);
} // namespace vesk::quil
