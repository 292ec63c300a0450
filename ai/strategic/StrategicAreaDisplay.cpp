/*
 * Draws the strategic areas over the running level as a debugging aid: text labels through a
 * bitmap font, and outlines, links and circles through a canvas. The display works out world
 * positions and leaves projection, terrain heights and the actual drawing to the canvas, which
 * ScreenAreaCanvas implements with the AI world and the debug drawers. Labels and outlines are
 * separate passes over the manager's areas, and both draw nothing while there is no manager.
 * Neither pass consults isShown, so the caller has to ask it first. Lines go through ribbon, which
 * keeps each strip within the size the line drawer was created for.
 */
#include "ai/strategic/StrategicAreaDisplay.h"

#include "AIInterfaces/AiWords.h"
#include "AIInterfaces/IAISettings.h"
#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ai/AIMain.h"
#include "ai/AiWorld.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "fx/Font.h"

#include <algorithm>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
constexpr u32 DisplayAreaColour = 0x000099FF;
constexpr u32 DisplayNeighbourColour = 0x000066FF;
constexpr u32 DisplayControlPointColour = 0xFF0000FF;
constexpr u32 DisplaySearchRadiusColour = 0xFFFFFFFF;
constexpr u32 DisplayZoneColour = 0x00007733;
constexpr u32 DisplayBeachColour = 0x00005522;
constexpr i32 DisplayControlPointFlag = 16;
constexpr i32 DisplayLineSpacing = 10;
constexpr u32 DisplayCircleVertices = 64;
const Vec3 DisplayUp(0.0f, 1.0f, 0.0f);

// The counts and status of one side: "P: 1 A: 0 D: 0 Ass: 2 St: Owned".
std::string displaySideLine(const char* team, StrategicArea& area, i32 side)
{
    std::ostringstream line;
    line << team << "P: " << area.getNumberOfPresentUnits(side)
         << " A: " << area.getNumberOfAvailableAttackers(side)
         << " D: " << area.getNumberOfAvailableDefenders(side)
         << " Ass: " << area.getNumberOfAssignedUnits(side) << " St: " << area.getStatus(side);
    return line.str();
}

std::string displayAcceptsLine(StrategicArea& area)
{
    std::string line = "Accepts: ";
    // This is tested before the settings are needed, so an unrestricted area reads "All" even
    // without them. Otherwise the names follow each other, each closed by a bar.
    if (area.getAcceptedVehicleGroups() == AIStrategicObject::AllGroups) return line + "All";
    IAISettings* settings = getAISettings();
    // A count of 0 without settings also keeps the loop below from using the null pointer.
    const i32 groups = settings ? settings->getNumberOfVehicleGroups() : 0;
    for (i32 g = 0; g < groups; ++g)
        if (area.acceptsVehicleGroup(g)) line += settings->getVehicleGroupName(g) + "|";
    return line;
}
} // namespace

ScreenAreaCanvas::ScreenAreaCanvas(rend::IRenderView* view)
    : view(view),
      lines(std::make_unique<rend::DebugLineDrawer>(u32(StrategicAreaDisplay::MaxRibbonPoints), true)),
      circles(std::make_unique<rend::DebugCircleDrawer>(DisplayCircleVertices, true))
{
}

ScreenAreaCanvas::~ScreenAreaCanvas() = default;

bool ScreenAreaCanvas::project(const Vec3& world, Vec3& screen)
{
    return rend::worldToScreen(world, screen, view);
}

f32 ScreenAreaCanvas::groundHeight(f32 x, f32 z)
{
    IAiWorld* world = aiWorld();
    return world ? world->getGroundHeight(x, z) : 0.0f;
}

f32 ScreenAreaCanvas::topHeight(f32 x, f32 z)
{
    IAiWorld* world = aiWorld();
    // The higher of ground and water keeps an outline visible where it crosses a lake or the sea.
    return world ? std::max(world->getGroundHeight(x, z), world->getWaterLevel(x, z)) : 0.0f;
}

bool ScreenAreaCanvas::controlPoint(i32 index, Vec3& position, f32& radius)
{
    IAiWorld* world = aiWorld();
    // Without a world the position and radius are left as they were, so use them only when the
    // result is true.
    return world && world->getControlPoint(index, position, radius);
}

// The width is ignored here: the strip is drawn as plain lines, and the half widths passed by the
// display matter only to a canvas that uses them.
void ScreenAreaCanvas::drawRibbon(const std::vector<Vec3>& points, u32 colour, f32)
{
    lines->drawLineStrip(points, colour);
}

void ScreenAreaCanvas::drawCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour)
{
    // The drawer takes the normal before the centre, the reverse of this method's order; both are
    // Vec3, so a swap would compile unnoticed.
    circles->draw(normal, centre, radius, colour);
}

bool StrategicAreaDisplay::isShown(AIMain* ai)
{
    return ai && ai->isSAIEnabled() && ai->showStrategicAreas;
}

void StrategicAreaDisplay::drawLabels(fx::IBitmapFont& font)
{
    if (StrategicAreaManager* manager = StrategicAreaManager::getInstance())
        for (const auto& area : manager->getAreas())
            drawAreaLabel(font, *area);
}

void StrategicAreaDisplay::drawOutlines()
{
    if (StrategicAreaManager* manager = StrategicAreaManager::getInstance())
        for (const auto& area : manager->getAreas())
            drawAreaOutline(*area);
}

Vec3 StrategicAreaDisplay::onGround(f32 x, f32 z, f32 above)
{
    // The offset is measured from the ground at this very point, so each corner of an outline
    // follows the terrain separately.
    return Vec3(x, canvas.groundHeight(x, z) + above, z);
}

void StrategicAreaDisplay::drawAreaLabel(fx::IBitmapFont& font, StrategicArea& area)
{
    const Pos2& c = area.getCentre(1);
    Vec3 screen;
    // When the area's centre cannot be projected, the labels of its landing zones are skipped too.
    if (!canvas.project(onGround(c.x, c.y, 65.0f), screen)) return;
    const i32 x = i32(screen.x);
    const i32 y = i32(screen.y);

    std::ostringstream identity;
    identity << area.getId() << " " << area.getName();
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    // The category is checked against the manager's range before its name is fetched; an area
    // outside the range simply shows none.
    if (manager && manager->getNumberOfCategories() > 0 && area.getCategory() >= 0 &&
        area.getCategory() < manager->getNumberOfCategories())
        identity << " " << manager->getCategoryName(area.getCategory());
    if (area.hasObjectType(DisplayControlPointFlag)) identity << " [CP]";
    std::ostringstream temperatures;
    temperatures << "Temp: Red: " << area.getTemperature(1) << " Blue: " << area.getTemperature(2);

    const std::string lines[] = {identity.str(), temperatures.str(), displayAcceptsLine(area),
                                 displaySideLine("Red: ", area, 1), displaySideLine("Blue: ", area, 2)};
    // The bound must match the number of strings above. Rows lie 10 apart, so a label starting at
    // y 200 has its last row at 240.
    for (i32 k = 0; k < 5; ++k)
        font.print(f32(x), f32(y + DisplayLineSpacing * k), lines[k]);
    for (const LandingZone* zone : area.getLandingZones())
        if (zone) drawLandingZoneLabel(font, *zone);
}

void StrategicAreaDisplay::drawLandingZoneLabel(fx::IBitmapFont& font, const LandingZone& zone)
{
    // The corners keep the world's z in their y, hence the second coordinate goes into mz.
    const f32 mx = (zone.getMinCorner().x + zone.getMaxCorner().x) * 0.5f;
    const f32 mz = (zone.getMinCorner().y + zone.getMaxCorner().y) * 0.5f;
    Vec3 screen;
    if (!canvas.project(onGround(mx, mz, 45.0f), screen)) return;
    std::ostringstream label;
    label << zone.getZoneId() << " " << zone.getZoneName();
    font.print(f32(i32(screen.x)), f32(i32(screen.y)), label.str());
}

void StrategicAreaDisplay::drawAreaOutline(StrategicArea& area)
{
    const Pos2 c = area.getCentre(1);
    const Pos2& t = area.getTopLeftCorner();
    // Half extents, from which all four corners follow: corner x 100 and centre x 150 give 50, so
    // the sides lie at 100 and 200.
    const f32 hx = c.x - t.x;
    const f32 hz = c.y - t.y;
    // The first corner is repeated as the fifth point to close the loop. This frame runs straight
    // from corner to corner, while the four sides drawn after it are sampled along the surface.
    ribbon({onGround(c.x + hx, c.y + hz, 60.0f), onGround(c.x + hx, c.y - hz, 60.0f),
            onGround(c.x - hx, c.y - hz, 60.0f), onGround(c.x - hx, c.y + hz, 60.0f),
            onGround(c.x + hx, c.y + hz, 60.0f)},
           DisplayAreaColour, 0.5f);
    drawSide(true, c.x - hx, c.x + hx, c.y - hz, DisplayAreaColour);
    drawSide(false, c.y - hz, c.y + hz, c.x - hx, DisplayAreaColour);
    drawSide(true, c.x - hx, c.x + hx, c.y + hz, DisplayAreaColour);
    drawSide(false, c.y - hz, c.y + hz, c.x + hx, DisplayAreaColour);

    // One point above the centre serves as the end of both the landing zone links and the
    // neighbour links.
    const Vec3 p = onGround(c.x, c.y, 60.0f);
    for (const LandingZone* zone : area.getLandingZones())
        if (zone) drawLandingZoneOutline(*zone, p);
    if (area.getShowNeighbours())
        for (StrategicArea* neighbour : area.getNeighbours())
        {
            if (!neighbour) continue;
            const Pos2& n = neighbour->getCentre(1);
            ribbon({onGround(n.x, n.y, 60.0f), p}, DisplayNeighbourColour, 0.2f);
        }
    Vec3 q;
    f32 r = 0.0f;
    // The index is tested first, and the circle is drawn only if the canvas fills in q and r; its
    // height is taken from the ground at that spot, not from q.
    if (area.getControlPointIndex() != -1 && canvas.controlPoint(area.getControlPointIndex(), q, r))
        canvas.drawCircle(onGround(q.x, q.z, 20.0f), DisplayUp, r, DisplayControlPointColour);
    StrategicAreaManager* manager = StrategicAreaManager::getInstance();
    if (manager && manager->getDrawVehicleSearchRadius())
        canvas.drawCircle(onGround(c.x, c.y, 5.0f), DisplayUp, area.getVehicleSearchRadius(),
                          DisplaySearchRadiusColour);
}

void StrategicAreaDisplay::drawLandingZoneOutline(const LandingZone& zone, const Vec3& areaPoint)
{
    const Pos2& a = zone.getMinCorner();
    const Pos2& b = zone.getMaxCorner();
    ribbon({onGround(a.x, a.y, 40.0f), onGround(a.x, b.y, 40.0f), onGround(b.x, b.y, 40.0f),
            onGround(b.x, a.y, 40.0f), onGround(a.x, a.y, 40.0f)},
           DisplayZoneColour, 0.5f);
    drawSide(true, a.x, b.x, a.y, DisplayZoneColour);
    drawSide(false, a.y, b.y, a.x, DisplayZoneColour);
    drawSide(true, a.x, b.x, b.y, DisplayZoneColour);
    drawSide(false, a.y, b.y, b.x, DisplayZoneColour);

    Pos2 from, to;
    bool beach = true;
    // The direction names the edge of the zone that is the beach: LZXMin is the edge at the
    // smaller x, running from the smaller to the larger z. For any other value from and to stay
    // unused.
    switch (zone.getBeachDirection())
    {
    case LZXMin:
        from = Pos2(a.x, a.y), to = Pos2(a.x, b.y);
        break;
    case LZZMin:
        from = Pos2(a.x, a.y), to = Pos2(b.x, a.y);
        break;
    case LZXMax:
        from = Pos2(b.x, a.y), to = Pos2(b.x, b.y);
        break;
    case LZZMax:
        from = Pos2(a.x, b.y), to = Pos2(b.x, b.y);
        break;
    default:
        beach = false;
        break;
    }
    // Placed one unit below the zone's frame, so the two do not coincide along the shared edge.
    if (beach)
        ribbon({onGround(from.x, from.y, 39.0f), onGround(to.x, to.y, 39.0f)}, DisplayBeachColour, 1.0f);
    const f32 mx = (a.x + b.x) * 0.5f;
    const f32 mz = (a.y + b.y) * 0.5f;
    ribbon({onGround(mx, mz, 40.0f), areaPoint}, DisplayBeachColour, 0.2f);
}

void StrategicAreaDisplay::drawSide(bool alongX, f32 low, f32 high, f32 fixed, u32 colour)
{
    std::vector<Vec3> points;
    // The upper end is not sampled: from 0 to 100 with a step of 40 the points are 0, 40 and 80.
    // If low is not below high there are no points, and ribbon then draws nothing.
    for (f32 v = low; v < high; v += SideStep)
    {
        const f32 x = alongX ? v : fixed;
        const f32 z = alongX ? fixed : v;
        points.emplace_back(x, canvas.topHeight(x, z) + 1.0f, z);
    }
    ribbon(points, colour, 0.5f);
}

void StrategicAreaDisplay::ribbon(const std::vector<Vec3>& points, u32 colour, f32 halfWidth)
{
    if (points.empty()) return;
    if (points.size() <= MaxRibbonPoints)
    {
        canvas.drawRibbon(points, colour, halfWidth);
        return;
    }
    // Consecutive pieces share one point so that the line has no gaps. With a limit of 4, eight
    // points become 0 to 3, 3 to 6 and 6 to 7; with seven points the loop stops after the second
    // piece, since a single leftover point makes no line. The limit must be at least 2, or start
    // would never advance.
    for (size_t start = 0; start + 1 < points.size(); start += MaxRibbonPoints - 1)
    {
        const size_t end = std::min(points.size(), start + MaxRibbonPoints);
        canvas.drawRibbon(std::vector<Vec3>(points.begin() + long(start), points.begin() + long(end)), colour,
                          halfWidth);
    }
}
} // namespace vesk::tyr3::ai
