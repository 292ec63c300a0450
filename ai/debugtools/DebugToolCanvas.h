// Where the AI debug tools draw: text lines over the view and lines, circles and cell paths
// in the 3-D scene. The renderer's canvas draws with the debug drawers and the shell's font;
// tests hand a tool a canvas of their own and read what it was asked to draw.
//
//   RendererCanvas canvas(font, circles, lines);
//   canvas.text(200, "Strategicsearch");
//   canvas.circle(Vec3(0, 1, 0), centre, 0.5f, 0xFFFFFF);
#pragma once

#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv
{
class IFont;
}
namespace vesk::tyr3::rend
{
class DebugCircleDrawer;
class DebugLineDrawer;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::ai
{
// Colours are 0xRRGGBB.
class DebugToolCanvas
{
public:
    virtual ~DebugToolCanvas() = default;
    // A text line at x = 0.
    virtual void text(i32 y, const std::string& line) = 0;
    virtual void circle(const Vec3& normal, const Vec3& centre, f32 radius, u32 colour) = 0;
    virtual void line(const Vec3& from, const Vec3& to, u32 colour) = 0;
    virtual void lineStrip(const std::vector<Vec3>& points, u32 colour) = 0;
    // Map cells drawn as a path over the ground.
    virtual void cellPath(const std::vector<MapPos>& cells, u32 colour) = 0;
};

// Draws with the given font and drawers; a null one draws nothing of its kind.
class RendererCanvas final : public DebugToolCanvas
{
public:
    RendererCanvas(kv::IFont* font, rend::DebugCircleDrawer* circles, rend::DebugLineDrawer* lines)
        : font(font), circles(circles), lines(lines)
    {
    }
    void text(i32 y, const std::string& line) override;
    void circle(const Vec3& normal, const Vec3& centre, f32 radius, u32 colour) override;
    void line(const Vec3& from, const Vec3& to, u32 colour) override;
    void lineStrip(const std::vector<Vec3>& points, u32 colour) override;
    void cellPath(const std::vector<MapPos>& cells, u32 colour) override;

private:
    kv::IFont* font;
    rend::DebugCircleDrawer* circles;
    rend::DebugLineDrawer* lines;
};

// "x/y/z" in the streams' default format.
std::string formatToolVector(const Vec3& v);
} // namespace vesk::tyr3::ai
