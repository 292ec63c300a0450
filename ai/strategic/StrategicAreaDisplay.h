// The strategic areas over the 3D view: for every area a block of text lines (identity,
// temperatures, accepted vehicle groups, per-side unit counts and status) and labels of its
// landing zones, and in 3D the outlines of the area and its landing zones, the beach sides,
// the links to neighbours, the control point's circle and the vehicle search circle. Nothing
// is kept: each frame draws from the areas as they are.
//
// The display draws on an AreaDisplayCanvas: the projection, the ground heights, the control
// points and the ribbons and circles. ScreenAreaCanvas is the frame's: the render view's
// projection, the AI world's heights (0 without one) and the debug line and circle drawers.
//
//   StrategicAreaDisplay display(canvas);
//   if (StrategicAreaDisplay::isShown(ai)) display.drawLabels(font);   // text pass
//   if (StrategicAreaDisplay::isShown(ai)) display.drawOutlines();     // 3D pass
//
// Main thread only, inside the frame render.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::fx
{
class IBitmapFont;
}
namespace vesk::tyr3::rend
{
class IRenderView;
class DebugCircleDrawer;
class DebugLineDrawer;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::ai
{
class AIMain;
class LandingZone;
class StrategicArea;

class AreaDisplayCanvas
{
public:
    virtual ~AreaDisplayCanvas() = default;
    // Screen pixels of a world point; false behind the camera.
    virtual bool project(const Vec3& world, Vec3& screen) = 0;
    virtual f32 groundHeight(f32 x, f32 z) = 0;
    // The higher of the ground and the water surface.
    virtual f32 topHeight(f32 x, f32 z) = 0;
    // Position and radius of the control point of that AI-world index; false for none.
    virtual bool controlPoint(i32 index, Vec3& position, f32& radius) = 0;
    // A flat line through the points (at most MaxRibbonPoints).
    virtual void drawRibbon(const std::vector<Vec3>& points, u32 colour, f32 halfWidth) = 0;
    virtual void drawCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour) = 0;
};

// The frame's canvas: rend::worldToScreen with the view, the AI world, the debug drawers
// (ribbons as line strips: the half width is not drawn).
class ScreenAreaCanvas final : public AreaDisplayCanvas
{
public:
    explicit ScreenAreaCanvas(rend::IRenderView* view);
    ~ScreenAreaCanvas() override;

    bool project(const Vec3& world, Vec3& screen) override;
    f32 groundHeight(f32 x, f32 z) override;
    f32 topHeight(f32 x, f32 z) override;
    bool controlPoint(i32 index, Vec3& position, f32& radius) override;
    void drawRibbon(const std::vector<Vec3>& points, u32 colour, f32 halfWidth) override;
    void drawCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour) override;

private:
    rend::IRenderView* view;
    std::unique_ptr<rend::DebugLineDrawer> lines;
    std::unique_ptr<rend::DebugCircleDrawer> circles;
};

class StrategicAreaDisplay
{
public:
    // Ribbon vertex blocks hold this many points; longer lines go in pieces.
    static constexpr size_t MaxRibbonPoints = 1018;
    // Spacing of the samples along the sides.
    static constexpr f32 SideStep = 2.0f;

    explicit StrategicAreaDisplay(AreaDisplayCanvas& canvas) : canvas(canvas) {}

    // Whether the AI main object shows the areas now (the strategic AI and the area switch on).
    static bool isShown(AIMain* ai);
    // Every area of the manager, in its order.
    void drawLabels(fx::IBitmapFont& font);
    void drawOutlines();

    void drawAreaLabel(fx::IBitmapFont& font, StrategicArea& area);
    void drawLandingZoneLabel(fx::IBitmapFont& font, const LandingZone& zone);
    void drawAreaOutline(StrategicArea& area);
    void drawLandingZoneOutline(const LandingZone& zone, const Vec3& areaPoint);

private:
    // Points every SideStep from low while below high, along x (at z = fixed) or along z.
    void drawSide(bool alongX, f32 low, f32 high, f32 fixed, u32 colour);
    // A ribbon in pieces of at most MaxRibbonPoints, each piece starting where the last ended.
    void ribbon(const std::vector<Vec3>& points, u32 colour, f32 halfWidth);
    Vec3 onGround(f32 x, f32 z, f32 above);

    AreaDisplayCanvas& canvas;
};
} // namespace vesk::tyr3::ai
