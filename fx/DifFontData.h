// DifFontData: a parsed ".dif" font: per-glyph spacing and texel rectangles, a kerning table
// and the header, with the glyph metrics rescaled for the screen width. The file is text in
// three sections:
//
//   header 2 DejaVu Sans
//   14 14 17.0                              size A, size B (version > 1), line height
//   kerning 1  65 86 -1.0                   count, then first, second, amount
//   glyphs 1   65 0.0 9.0 0.0 13 10 0 19 14 code, lead, width, trail, vertical offset,
//                                           x0, y0, x1, y1
//
//   DifFontData font("DejaVuSans14.dif");   // "font/<language>/..." first, then "font/..."
//   font.setResolution(1024, false);
//   const DifGlyph* a = font.getGlyph('A');
#pragma once

#include "foundation/Types.h"

#include <array>
#include <map>
#include <string>

namespace vesk::tyr3::fx
{
struct DifGlyph
{
    u16 code = 0;
    float lead = 0.0f;  // space before the glyph
    float width = 0.0f; // width of the glyph
    float trail = 0.0f; // space after the glyph
    u16 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float verticalOffset = 0.0f; // from the glyph's top down to the baseline
    float height = 0.0f;         // y1 - y0 at load
};

class DifFontData
{
public:
    // Reads the font's file; without one the object stays empty.
    explicit DifFontData(const std::string& fontName);
    // A font parsed from text already in memory (tests, fuzzing).
    DifFontData(const std::string& fontName, const char* text, u32 size);

    // The level of the width (1 to 8); the active glyphs are rebuilt when it changes or when forced.
    i32 setResolution(i32 screenWidth, bool force);
    const DifGlyph* getGlyph(u32 code) const;
    float getKerning(u16 first, u16 second) const;
    // An existing pair keeps its first amount.
    void addKerning(u16 first, u16 second, float amount);

    static u32 kerningKey(u16 first, u16 second) { return u32(first) | (u32(second) << 16); }

    // The glyph scale of the width entries 640, 1024, 1152 and 1280, read at each rebuild
    // (console variable game.fontRatio); the widths 1920 and 2048 use the 1152 entry.
    static std::array<float, 4> fontRatios;
    // The entry a screen width picks, -1 for a width without one (800, 1600, any other).
    static int fontRatioEntry(i32 screenWidth);

    bool isEmpty() const { return glyphs.empty(); }
    const std::map<u16, DifGlyph>& fileGlyphs() const { return glyphs; }
    const std::map<u16, DifGlyph>& activeGlyphs() const { return active; }
    const std::map<u32, float>& kerningTable() const { return kerning; }
    i32 getLevel() const { return level; }
    float getScale() const { return scale; }
    u32 getVersion() const { return version; }
    u32 getSizeA() const { return sizeA; }
    u32 getSizeB() const { return sizeB; }
    const std::string& getFace() const { return face; }
    const std::string& getBaseName() const { return baseName; }
    float getLineHeight() const { return lineHeight; }
    // How often the active glyphs were rebuilt (statistics, tests).
    u32 getRebuildCount() const { return rebuilds; }

private:
    void parse(const char* text, u32 size);
    void rebuildActive();

    std::map<u16, DifGlyph> glyphs;
    std::map<u16, DifGlyph> active;
    i32 level = 0;
    float scale = 1.0f;
    std::map<u32, float> kerning;
    u32 version = 0;
    u32 sizeA = 0, sizeB = 0;
    std::string face;
    std::string baseName;
    float lineHeight = 0.0f;
    u32 rebuilds = 0;
};

// The rounding of rescaled metrics: up from a remainder of one half, negative values down.
float snapDifMetric(float value);
} // namespace vesk::tyr3::fx
