/*
 * Walks a string byte by byte with a pen, turning font metrics into glyph rectangles or into one
 * total width. Both functions ask the font for the same metrics, but only layoutText applies the
 * frame's limits.
 */
#include "fx/GuiTextLayout.h"

#include "fx/GuiFont.h"

namespace vesk::tyr3::fx
{
void layoutText(GuiFont& font, const std::string& text, const TextFrame& frame, std::vector<PlacedGlyph>& out)
{
    const float right = frame.x + frame.width;
    const float bottom = frame.y + frame.height;
    const float lineHeight = font.getHeight();
    float x = frame.x;
    float y = frame.y + lineHeight;
    for (char c : text)
    {
        if (c == 0) break;
        if (c == '\r')
        {
            // Only the carriage return resets x; a line feed alone continues at the same x one
            // line lower.
            x = frame.x;
            continue;
        }
        if (c == '\n')
        {
            y += lineHeight;
            if (!(y < bottom)) return;
            continue;
        }
        // Through u8 first, so byte 0xE9 becomes 233 and not a negative code.
        const i32 code = i32(u8(c));
        CharMetrics m;
        if (!font.getCharMetrics(code, m)) continue;
        x += m.lead;
        out.push_back({code, x, y - m.verticalOffset, m.width, m.height});
        x += m.width + m.trail;
        // Tested after the glyph is placed: in a frame 20 wide with advances of 8, the third glyph
        // still sits at 16 and the fourth starts the next line.
        if (!(x < right))
        {
            y += lineHeight;
            x = frame.x;
            if (!(y < bottom)) return;
        }
    }
}

float measureText(GuiFont& font, const std::string& text)
{
    float width = 0.0f;
    for (char c : text)
    {
        if (c == '\r' || c == '\n') continue;
        CharMetrics m;
        if (font.getCharMetrics(i32(u8(c)), m)) width += m.lead + m.width + m.trail;
    }
    return width;
}
} // namespace vesk::tyr3::fx
