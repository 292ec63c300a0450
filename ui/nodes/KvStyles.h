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
public:
    // Whether the text, laid out in the frame as the style paints it, shows whole: no line cut
    // off at the frame's bottom and no word running past its right end. The centred styles
    // never cut their text: true.
    virtual bool textFits(System* owner, const std::u16string& text, const Frame& frame);

protected:
    struct Layout
    {
        float lineStep = 1.5f;
        bool snap = true;
        bool outline = false;
    };
    static constexpr Layout Spaced{1.5f, true, false}, Close{1.25f, false, false}, Outlined{1.5f, true, true};

    bool paintLeftAligned(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                          EffectChain* chain, const Layout& layout);
    bool fitsLeftAligned(System* owner, const std::u16string& text, const Frame& frame, const Layout& layout);
    bool paintCentred(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                      EffectChain* chain, const Layout& layout, bool wrapAtSpaces);

private:
    enum class LaidOut
    {
        Whole,  // every character placed
        Cut,    // the frame's bottom came first
        Failed, // a glyph could not be placed
    };
    // The left-aligned layout both the paint and the fit check follow: words wrap at spaces,
    // line breaks start new lines, and the text stops at the frame's bottom.
    // glyphAt(character, position, &cursor, baseline) places one glyph at the cursor on the
    // baseline and moves the cursor on; false on failure.
    template <typename GlyphAt>
    LaidOut layOutLeftAligned(System* owner, const std::u16string& text, const Frame& frame,
                              const Layout& layout, const GlyphAt& glyphAt);
    // The glyph's box with its left edge at the cursor plus its left space; the cursor moves on
    // by its advance.
    Frame placeKvGlyph(System* owner, int character, float* cursor, float baseline, float depth,
                       const Layout& layout);
    bool paintKvGlyph(System* owner, int character, int position, float* cursor, float baseline,
                      const Frame* frame, const ClipRect* clip, EffectChain* chain, const Layout& layout);
};

class KvStyle : public KvTextStyle
{
    QUIL_CLASS(KvStyle)

    bool textFits(System* owner, const std::u16string& text, const Frame& frame) override;
    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvStyle2 : public KvTextStyle
{
    QUIL_CLASS(KvStyle2)

    bool textFits(System* owner, const std::u16string& text, const Frame& frame) override;
    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class KvLeftOutlineStyle : public KvTextStyle
{
    QUIL_CLASS(KvLeftOutlineStyle)

    bool textFits(System* owner, const std::u16string& text, const Frame& frame) override;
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
