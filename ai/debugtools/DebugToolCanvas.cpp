/*
 * Passes drawing calls on to the font and drawers it was given, and formats vectors for the tools'
 * text lines. Cell paths go straight to the pathfinding debug drawing, so they appear without a
 * line drawer.
 */
#include "ai/debugtools/DebugToolCanvas.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "KVMainNewRend/services/FxService.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"

#include <sstream>

namespace vesk::tyr3::ai
{
void RendererCanvas::text(i32 y, const std::string& line)
{
    if (font) font->drawText(0, y, line);
}

void RendererCanvas::circle(const Vec3& normal, const Vec3& centre, f32 radius, u32 colour)
{
    if (circles) circles->draw(normal, centre, radius, colour);
}

void RendererCanvas::line(const Vec3& from, const Vec3& to, u32 colour)
{
    if (lines) lines->drawLine(from, to, colour);
}

void RendererCanvas::lineStrip(const std::vector<Vec3>& points, u32 colour)
{
    if (lines) lines->drawLineStrip(points, colour);
}

void RendererCanvas::cellPath(const std::vector<MapPos>& cells, u32 colour)
{
    if (cells.empty()) return;
    // The count is 16 bits wide: 70000 cells are cut to 65535 instead of wrapping to 4464. The top
    // byte is set, so 0x00FF00 becomes 0xFF00FF00.
    drawDebugMapPath(cells.data(), u16(std::min<size_t>(cells.size(), UINT16_MAX)), 0xFF000000u | colour);
}

std::string formatToolVector(const Vec3& v)
{
    std::ostringstream out;
    out << v.x << '/' << v.y << '/' << v.z;
    return out.str();
}
} // namespace vesk::tyr3::ai
