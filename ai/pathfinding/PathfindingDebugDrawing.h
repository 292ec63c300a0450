// Developer views of what the AI knows about space: paths and markers as flat coloured
// ribbons and circles in the 3-D scene, and the AI meshes of the level's objects as solid
// geometry. Nothing here changes the simulation. Without a renderer nothing is drawn.
//
//   initDebugDrawing();                                   // once, when the AI starts
//   drawDebugPath(points, 0xFFFFFF00, 0.2f);              // a yellow ribbon
//   setAiMeshRendering(true);                             // "AI.aiMeshRendering 1"
//   drawAIMeshes();                                       // every frame while on
//
// Main thread only.
#pragma once

#include "AIInterfaces/MapPos.h"
#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <list>
#include <optional>
#include <vector>

namespace vesk::tyr3::ai
{
class AiBot;

namespace DebugColour
{
constexpr u32 PlanPath = 0xFFFF0000u;
constexpr u32 LocalPath = 0xFFFFFF00u;
constexpr u32 StrategicPath = 0xFFFF8800u;
constexpr u32 StrategicWaypoint = 0xFFFF00FFu;
constexpr u32 MoveTarget = 0xFF00FFFFu;
constexpr u32 BotDebugPoints = 0x00FFFF00u;
} // namespace DebugColour

// A ribbon draws at most this many segments (six vertices each); further points are ignored.
constexpr u32 MaxRibbonSegments = 170;
constexpr f32 PathHalfWidth = 0.2f;

// The triangle list of a ribbon through the points: one flat quad (two triangles) of half
// width halfWidth per pair of successive points; one point gives one degenerate quad.
std::vector<rend::DebugVertex> ribbonVertices(const std::list<Vec3>& points, u32 colour, f32 halfWidth);

// The drawing resources: eight rotating ribbon blocks, a circle and a line drawer.
void initDebugDrawing();
void shutdownDebugDrawing();
bool hasDebugDrawing();

void drawDebugPath(const std::list<Vec3>& points, u32 colour, f32 halfWidth);
void drawDebugCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour);
// The map positions lifted to 1.0 above the higher of terrain and water.
std::list<Vec3> liftMapPath(const MapPos* positions, u16 count);
void drawDebugMapPath(const MapPos* positions, u16 count, u32 colour);

// A bot's drawings: the movement points of its current plan statement (red), its local path
// (yellow: its local waypoints) and strategic path (orange: its route waypoints) with circles
// round the route waypoint it steers to and its move target, and its own debug points.
std::list<Vec3> botPlanPathPoints(const AiBot& bot);
void drawBotPlanPath(const AiBot& bot);
std::list<Vec3> botLocalPathPoints(const AiBot& bot);
std::list<Vec3> botStrategicPathPoints(const AiBot& bot);
// The lifted cell centre of the route waypoint the bot steers to; none without route waypoints.
std::optional<Vec3> botStrategicWaypointCentre(const AiBot& bot);
void drawBotPaths(const AiBot& bot);
// The bot's own debug points as one ribbon, drawn with this frame's AI debug drawing.
void drawBotDebugPoints(const AiBot& bot);

// ---- AI meshes
// On builds the geometry of every object's AI mesh once (a snapshot of the objects now
// present) with an AI mesh manager of its own; off releases it and gives the process-wide AI
// mesh manager back to the one it replaced.
void setAiMeshRendering(bool on);
bool isAiMeshRendering();
// The vertices of the geometry (three a triangle); 0 while off.
u32 aiMeshRenderingVertexCount();
// How many times the geometry was built since the process started.
u32 aiMeshGeometryBuilds();
// Draws the geometry, lit and depth-tested; nothing while off.
void drawAIMeshes();
} // namespace vesk::tyr3::ai
