// Styles: a font and the way a data's text is laid out into glyph quads. Styles are
// usually named and shared by many text nodes; the System's default style is "System".
//
// Layout: the pen starts at the frame's top left, one line height down (y is the baseline);
// a carriage return goes back to the left edge, a line feed one line down; a glyph that
// passes the right edge moves the pen to the next line (no word wrapping) and the text is
// cut at the bottom. Glyphs of a ".dif" font are snapped to its pixel steps.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
class Data;
class Font;
struct ClipRect;
struct EffectChain;
struct Frame;
struct GlyphInfo;

class Style : public Object
{
    QUIL_CLASS(Style)

    Style() = default;

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }
    // "Font handle", the style's only property.
    bool describe(System* owner, Stream* s) override;
    bool describeForLoad(System* owner, Stream* s) override;

    // Left space + width + right space of the character's glyph.
    virtual float getCharAdvance(System* owner, int character);
    // Sum of the advances of a data element's characters, or of a C string's bytes.
    virtual float measureData(System* owner, Data* data, int index);
    virtual float measureString(System* owner, const char* text);
    // Lays out and draws the data element's text in the frame.
    virtual bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                           EffectChain* chain);
    // The pixel scale from the font (1.0 unless the font is a ".dif" font).
    virtual void prepare(System* owner);
    // The glyph's top left for the pen at (x, y); x moves to the snapped x.
    virtual void snapToPixels(float* out, const GlyphInfo* glyph, float* x, float* y);
    virtual void snapToPixelsInt(int* x, int* y);

    Font* getFont() const { return font; }
    void setFont(System* owner, Font* newFont);
    float getPixelScale() const { return pixelScale; }

protected:
    // The layout of paintData; a single line skips carriage returns, draws line feeds as
    // spaces and does not snap.
    bool layOut(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip, EffectChain* chain,
                bool singleLine);
    // One glyph quad at (left, top) through the chain.
    bool paintGlyph(System* owner, int character, int position, const GlyphInfo& glyph, float left, float top,
                    const Frame* frame, const ClipRect* clip, EffectChain* chain);

    Font* font = nullptr;
    QuilName name;
    float pixelScale = 1.0f;
    float inversePixelScale = 1.0f;
};

// A style that keeps to one line of text: line feeds draw as spaces, carriage returns are
// skipped and glyphs are not snapped.
class SingleLineStyle : public Style
{
    QUIL_CLASS(SingleLineStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

// Draws with the style, or with the System's default style when it is null; nothing for null data.
bool paintText(Style* style, System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
               EffectChain* chain);
} // namespace vesk::quil
