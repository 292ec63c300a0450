// Text layout with a GUI font, as the GUI's default text style lays text out: the pen starts
// one line height below the frame's top (the baseline), each glyph sits at
// (pen + lead, baseline - vertical offset) with its width and height, and the pen moves on
// by width + trail. A carriage return goes back to the frame's left edge, a line feed down
// one line; a glyph that takes the pen past the right edge breaks the line (at any
// character: no word wrapping), and text below the frame's bottom is cut.
//
//   std::vector<PlacedGlyph> glyphs;
//   layoutText(font, "Loaded: 42 percent", {4, 4, 632, 472}, glyphs);
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::fx
{
class GuiFont;

struct TextFrame
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct PlacedGlyph
{
    i32 code = 0;   // the character as an unsigned byte
    float x = 0.0f; // top-left corner
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Appends the glyphs of the text; characters the font has no metrics for are skipped.
void layoutText(GuiFont& font, const std::string& text, const TextFrame& frame,
                std::vector<PlacedGlyph>& out);
// The advance of the text on one line (lead + width + trail of every character).
float measureText(GuiFont& font, const std::string& text);
} // namespace vesk::tyr3::fx
