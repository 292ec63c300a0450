/*
 * Draws AI debugging aids: paths as flat ribbons, waypoints and targets as circles, and the AI
 * meshes of the world's objects as one lit triangle list. Path functions first collect world
 * points, lifting map cells above ground or water, and drawDebugPath turns these into triangles in
 * one of a ring of vertex blocks. Ribbons and circles need initDebugDrawing first and draw nothing
 * without it. AI mesh drawing has its own state, built by setAiMeshRendering and drawn by
 * drawAIMeshes. Point collection is kept apart from drawing, so the points can be had without a
 * renderer.
 */
#include "ai/pathfinding/PathfindingDebugDrawing.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ai/AiBot.h"
#include "ai/pathfinding/AiMeshManager.h"
#include "foundation/IBase.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectGeometry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace vesk::tyr3::ai
{
namespace d3d = platform::d3d8;

namespace
{
constexpr u32 RibbonBlockCount = 8;
constexpr u32 RibbonBlockVertices = 1024;
constexpr u32 ColourVertexFormat = 65;     // position and diffuse colour
constexpr u32 NormalVertexFormat = 17;     // position and normal
constexpr f32 TinyLength = 1.1920929e-07f; // 2^-23
constexpr f32 LiftAboveGround = 1.0f;

struct DebugDrawResources
{
    u32 next = 0;
    // One block per path drawn, used in turn; entries stay null when there is no renderer or a
    // block could not be made.
    std::array<rend::VertexBlock*, RibbonBlockCount> blocks{};
    rend::DebugCircleDrawer circle{10, false};
    rend::DebugLineDrawer lines{10, true};

    DebugDrawResources()
    {
        rend::IRenderer* renderer = rend::getRenderer();
        // The object still exists without its blocks, so initDebugDrawing will not build them
        // later; that takes shutdownDebugDrawing and a new init.
        if (!renderer) return;
        renderer->beginBlockCluster("", 0, 0, "");
        for (auto& block : blocks)
            block = renderer->createVertexBlock(rend::BF_Dynamic, ColourVertexFormat, RibbonBlockVertices);
        renderer->endBlockCluster();
    }
    ~DebugDrawResources()
    {
        for (rend::VertexBlock* block : blocks)
            if (block) block->release();
    }
};

struct NormalVertex
{
    f32 x, y, z, nx, ny, nz;
};
// The vertices are written to the block as raw bytes, so the structure must be six packed floats,
// matching position and normal in NormalVertexFormat.
static_assert(sizeof(NormalVertex) == 24);

struct AIMeshDebugGeometry
{
    // Constructing this manager makes it the process-wide one, so while AI mesh drawing is on,
    // aiMeshManager() answers it unless a newer one is made. Switching off restores the earlier
    // manager.
    AiMeshManager meshes;
    rend::VertexBlock* block = nullptr;
    u32 vertexCount = 0;

    ~AIMeshDebugGeometry()
    {
        if (block) block->release();
    }
};

std::unique_ptr<DebugDrawResources>& resources()
{
    static std::unique_ptr<DebugDrawResources> instance;
    return instance;
}

std::unique_ptr<AIMeshDebugGeometry>& meshGeometry()
{
    static std::unique_ptr<AIMeshDebugGeometry> instance;
    return instance;
}

u32 geometryBuilds = 0;

f32 groundHeight(f32 x, f32 z)
{
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    // Takes the higher of ground and water, so that paths across water are drawn above its
    // surface.
    return std::fmax(terrain.getHeight(x, z), terrain.getWaterLevel(x, z));
}

Vec3 liftedCell(const MapPos& p, f32 offset)
{
    // An offset of 0 gives the cell's corner and 0.5 its centre: cell (10, 20) with 0.5, ground at
    // 3 and water at 5 gives (10.5, 6, 20.5).
    const f32 x = f32(p.x) + offset;
    const f32 z = f32(p.z) + offset;
    return {x, groundHeight(x, z) + LiftAboveGround, z};
}

// The AI mesh of the object's own geometry, or null.
geom::ICollisionMeshData* aiMeshOf(IAiMeshManager& meshes, world::IObject* object)
{
    world::IObject* owner = nullptr;
    IBase* found = world::findObjectGeometry(object, &owner);
    // Geometry that belongs to another object is passed over here, so it is not drawn a second
    // time under this one.
    if (!found || owner != object) return nullptr;
    auto* geometry = queryInterfaceAs<geom::IGeometry>(found);
    return geometry ? meshes.getAIMeshForGeometry(geometry) : nullptr;
}

template <class Visit> void forEachObjectMesh(IAiMeshManager& meshes, Visit visit)
{
    // Objects without an absolute matrix are skipped, which lets the visitor dereference the
    // matrix without a test of its own.
    world::IObjectManager* objects = world::objectManager();
    const auto* all = objects ? objects->getObjects() : nullptr;
    if (!all) return;
    for (const auto& [id, object] : *all)
        if (object && object->getAbsoluteMatrix())
            if (geom::ICollisionMeshData* mesh = aiMeshOf(meshes, object)) visit(*object, *mesh);
}

// Triangles whose corners all lie below the vertex count; others are skipped with a log line.
u32 validTriangleCount(geom::ICollisionMeshData& mesh)
{
    const u32 vertices = mesh.getVertexCount();
    const geom::CollisionFaceRecord* faces = mesh.getFaces();
    if (!faces || !mesh.getVertices()) return 0;
    u32 valid = 0;
    for (u32 i = 0; i < mesh.getFaceCount(); ++i)
    {
        const auto& f = faces[i].vertices;
        // The same three comparisons guard the building pass in buildMeshGeometry; change them
        // together, or the count made here no longer matches what is built.
        if (f[0] < vertices && f[1] < vertices && f[2] < vertices) ++valid;
    }
    if (valid != mesh.getFaceCount())
        KV_LOG_AT(LogWarning) << "AI mesh drawing: " << mesh.getFaceCount() - valid
                              << " triangles name vertices beyond the mesh's " << vertices
                              << "; they are not drawn";
    return valid;
}

void buildMeshGeometry(AIMeshDebugGeometry& g)
{
    u32 total = 0;
    // The first of two passes: it loads the meshes and counts the vertices, three per valid
    // triangle. The second finds the meshes already kept by the manager.
    forEachObjectMesh(g.meshes, [&](world::IObject&, geom::ICollisionMeshData& mesh)
                      { total += 3 * validTriangleCount(mesh); });
    // Counted before the early return, so an attempt that finds nothing to draw also counts as a
    // build.
    ++geometryBuilds;
    rend::IRenderer* renderer = rend::getRenderer();
    if (total == 0 || !renderer) return;
    std::vector<NormalVertex> vertices;
    vertices.reserve(total);
    forEachObjectMesh(g.meshes,
                      [&](world::IObject& object, geom::ICollisionMeshData& mesh)
                      {
                          const Mat4& m = *object.getAbsoluteMatrix();
                          const geom::CollisionVertex* v = mesh.getVertices();
                          const u32 count = mesh.getVertexCount();
                          for (u32 i = 0; i < mesh.getFaceCount(); ++i)
                          {
                              const auto& f = mesh.getFaces()[i].vertices;
                              if (f[0] >= count || f[1] >= count || f[2] >= count) continue;
                              const Vec3 a = v[f[0]].position(), b = v[f[1]].position(),
                                         c = v[f[2]].position();
                              Vec3 n;
                              n.cross(b - a, c - a);
                              const f32 length2 = n.dot(n);
                              // Triangles with almost no area get a zero normal, as dividing by
                              // their length could give infinite values.
                              n = length2 < TinyLength ? Vec3() : n * (1.0f / std::sqrt(length2));
                              // Corners are not shared between triangles, so each triangle keeps
                              // one flat normal. Positions go into the block in world space, which
                              // is why drawAIMeshes sets an identity world matrix.
                              for (const Vec3& corner : {a, b, c})
                              {
                                  Vec3 w;
                                  m.transformPoint(corner, w);
                                  vertices.push_back({w.x, w.y, w.z, n.x, n.y, n.z});
                              }
                          }
                      });
    renderer->beginBlockCluster("", 0, 0, "");
    g.block = renderer->createVertexBlock(rend::BF_Static, NormalVertexFormat, u32(vertices.size()));
    renderer->endBlockCluster();
    // vertexCount stays 0 when the block could not be made, and drawAIMeshes then has nothing to
    // draw.
    if (!g.block) return;
    g.block->write(vertices.data(), 0, u32(vertices.size() * sizeof(NormalVertex)));
    g.vertexCount = u32(vertices.size());
}
} // namespace

std::vector<rend::DebugVertex> ribbonVertices(const std::list<Vec3>& points, u32 colour, f32 halfWidth)
{
    std::vector<rend::DebugVertex> out;
    if (points.empty()) return out;
    const auto quad = [&](const Vec3& p, const Vec3& c)
    {
        const Vec3 d = c - p;
        // The direction turned by 90 degrees in the ground plane, so the ribbon lies flat: a step
        // of (0, 0, 2) gives (2, 0, 0), then (1, 0, 0) after scaling. A vertical or zero step has
        // no sideways direction and gives a quad without width.
        Vec3 s(d.z, 0.0f, -d.x);
        const f32 length2 = s.dot(s);
        if (length2 < TinyLength)
            s = Vec3();
        else if (std::fabs(length2 - 1.0f) > TinyLength)
            s = s * (1.0f / std::sqrt(length2));
        s = s * halfWidth;
        // Two triangles for the quad, sharing the edge from p + s to c - s.
        for (const Vec3& v : {p - s, p + s, c - s, p + s, c + s, c - s})
            out.push_back({v.x, v.y, v.z, colour});
    };
    if (points.size() == 1)
    {
        // A single point still gives six vertices, all in one place, so a list that is not empty
        // does not lead to an empty draw.
        quad(points.front(), points.front());
        return out;
    }
    auto previous = points.begin();
    // Each pair adds six vertices, so the size test stops at exactly MaxRibbonSegments pairs and
    // the rest of a long path is cut off. The step moves previous to the current point before
    // current advances.
    for (auto current = std::next(previous); current != points.end() && out.size() < 6 * MaxRibbonSegments;
         previous = current++)
        quad(*previous, *current);
    return out;
}

void initDebugDrawing()
{
    // A repeated call keeps the existing resources.
    if (!resources()) resources() = std::make_unique<DebugDrawResources>();
}

void shutdownDebugDrawing()
{
    resources().reset();
}

bool hasDebugDrawing()
{
    return resources() != nullptr;
}

void drawDebugPath(const std::list<Vec3>& points, u32 colour, f32 halfWidth)
{
    DebugDrawResources* r = resources().get();
    rend::IRenderer* renderer = rend::getRenderer();
    if (!r || !renderer || points.empty()) return;
    rend::VertexBlock* block = r->blocks[r->next];
    // The ring moves on even when this block is null or cannot be locked. With eight blocks, the
    // ninth path reuses the first one's.
    r->next = (r->next + 1) % RibbonBlockCount;
    if (!block) return;
    const std::vector<rend::DebugVertex> vertices = ribbonVertices(points, colour, halfWidth);
    void* data = nullptr;
    if (!block->lock(&data, 0, 0) || !data) return;
    // ribbonVertices stops at 6 * MaxRibbonSegments vertices and the block has room for
    // RibbonBlockVertices, so the two constants must agree: 1024 vertices hold 170 segments, which
    // make 1020.
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(rend::DebugVertex));
    block->unlock(false);

    // The returns above come before this push, so it is matched by the popStates below.
    rend::pushStates();
    // The points are already in world space.
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setTexture(0, nullptr);
    // Stage 0 passes the vertex colour through and stage 1 is switched off, so with lighting and
    // fog off as well the ribbon shows exactly the colour given.
    rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, 0);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, 0);
    rend::recording::setLightingEnable(false);
    rend::recording::setDepthBufferMode(d3d::ZbTrue);
    rend::recording::setAlphaBlendEnable(false);
    rend::setFogEnable(false);
    // The ribbon is a single flat layer whose winding depends on nothing the caller controls, so
    // both sides are drawn.
    rend::recording::setCullMode(d3d::CullNone);
    renderer->setVertexBlock(block, 0);
    renderer->drawPrimitive(rend::PK_TriangleList, 0, u32(vertices.size() / 3));
    rend::popStates();
}

void drawDebugCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour)
{
    if (DebugDrawResources* r = resources().get()) r->circle.draw(normal, centre, radius, colour);
}

std::list<Vec3> liftMapPath(const MapPos* positions, u16 count)
{
    std::list<Vec3> points;
    // A null array gives an empty list whatever the count, and drawDebugPath ignores an empty
    // list.
    for (u16 i = 0; positions && i < count; ++i)
        points.push_back(liftedCell(positions[i], 0.0f));
    return points;
}

void drawDebugMapPath(const MapPos* positions, u16 count, u32 colour)
{
    drawDebugPath(liftMapPath(positions, count), colour, PathHalfWidth);
}

std::list<Vec3> botPlanPathPoints(const AiBot& bot)
{
    std::list<Vec3> points;
    const BAPStatement* statement = const_cast<AiBot&>(bot).getCurrentPlan();
    if (!statement) return points;
    // Only these statement types are asked for their movement points; other plans show no path.
    switch (statement->getType())
    {
    case BAPSTSerial:
    case BAPSTIf:
    case BAPSTWhile:
    case BAPSTMoveTo:
    case BAPSTMoveToDirection:
        break;
    default:
        return points;
    }
    std::vector<Vec3> moves;
    statement->listMovementPoints(moves);
    points.assign(moves.begin(), moves.end());
    // The target's present position ends the path, but only when the plan has points of its own. A
    // handle that no longer finds a unit adds nothing.
    if (!points.empty())
        if (const u32 handle = statement->getTargetObjectHandle())
            if (AiUnitEntry* target = lookupAiHandle(handle)) points.push_back(target->getPosition());
    return points;
}

void drawBotPlanPath(const AiBot& bot)
{
    drawDebugPath(botPlanPathPoints(bot), DebugColour::PlanPath, PathHalfWidth);
}

// The bot's local waypoints (the strategic search's, still ahead) are its local path; its
// route waypoints, which the follower steers along, its strategic path.
std::list<Vec3> botLocalPathPoints(const AiBot& bot)
{
    // The cast is there to call accessors that are not const; the bot is only read here.
    AiBot& b = const_cast<AiBot&>(bot);
    std::list<Vec3> points;
    if (!b.getCurrentPath()) return points;
    for (i32 i = 0; i < i32(b.getLocalWaypointCount()); ++i)
        points.push_back(liftedCell(*b.getLocalWaypoint(i), 0.0f));
    return points;
}

std::list<Vec3> botStrategicPathPoints(const AiBot& bot)
{
    AiBot& b = const_cast<AiBot&>(bot);
    std::list<Vec3> points;
    if (!b.getCurrentPath()) return points;
    for (i32 i = 0; i < i32(b.getRouteWaypointCount()); ++i)
        points.push_back(liftedCell(*b.getRouteWaypoint(i), 0.0f));
    return points;
}

std::optional<Vec3> botStrategicWaypointCentre(const AiBot& bot)
{
    AiBot& b = const_cast<AiBot&>(bot);
    if (!b.getCurrentPath()) return std::nullopt;
    // The first route waypoint still in use, which may be missing even though the bot has a path.
    const MapPos* waypoint = b.getRouteWaypoint(b.getRouteWaypointStart());
    if (!waypoint) return std::nullopt;
    return liftedCell(*waypoint, 0.5f);
}

void drawBotPaths(const AiBot& bot)
{
    const BotPathRequest* path = const_cast<AiBot&>(bot).getCurrentPath();
    if (!path) return;
    drawDebugPath(botLocalPathPoints(bot), DebugColour::LocalPath, PathHalfWidth);
    drawDebugPath(botStrategicPathPoints(bot), DebugColour::StrategicPath, PathHalfWidth);
    const Vec3 up(0.0f, 1.0f, 0.0f);
    if (const std::optional<Vec3> waypoint = botStrategicWaypointCentre(bot))
        drawDebugCircle(*waypoint, up, 0.5f, DebugColour::StrategicWaypoint);
    // The target is a 2D point whose y is the map's z. It is cut down to its cell and marked at
    // the centre: (12.7, 8.2) becomes cell (12, 8), drawn at (12.5, 8.5).
    const MapPos target{i32(path->target.x), 0, i32(path->target.y)};
    drawDebugCircle(liftedCell(target, 0.5f), up, 0.5f, DebugColour::MoveTarget);
}

void drawBotDebugPoints(const AiBot& bot)
{
    const std::list<Vec3>& points = bot.getDebugPoints();
    if (points.empty()) return;
    // A duration of 0 draws the copy once, in the pass that follows the bots' drawings.
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
        draw->addPolyline(points, DebugColour::BotDebugPoints, PathHalfWidth, 0.0f);
}

void setAiMeshRendering(bool on)
{
    auto& g = meshGeometry();
    // The geometry is a snapshot taken when switched on: objects that move later keep their old
    // place in it, and a second call with true does not rebuild. Switch off and on to refresh it.
    if (on && !g)
    {
        g = std::make_unique<AIMeshDebugGeometry>();
        buildMeshGeometry(*g);
    }
    else if (!on)
        g.reset();
}

bool isAiMeshRendering()
{
    // Answers whether drawing is switched on, which can be true with no vertices to show;
    // aiMeshRenderingVertexCount tells the two apart.
    return meshGeometry() != nullptr;
}

u32 aiMeshRenderingVertexCount()
{
    return meshGeometry() ? meshGeometry()->vertexCount : 0;
}

u32 aiMeshGeometryBuilds()
{
    return geometryBuilds;
}

void drawAIMeshes()
{
    AIMeshDebugGeometry* g = meshGeometry().get();
    rend::IRenderer* renderer = rend::getRenderer();
    if (!g || !g->block || !renderer || g->vertexCount == 0) return;
    rend::pushStates();
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setTexture(0, nullptr);
    // Lighting is on here, unlike for the ribbons, because these vertices carry a normal and no
    // colour.
    rend::recording::setLightingEnable(true);
    rend::recording::setDepthBufferMode(d3d::ZbTrue);
    rend::recording::setDepthFunc(d3d::CmpLessEqual);
    // Depth is tested and written, so the meshes hide one another and mix correctly with the scene
    // drawn before them.
    rend::recording::setDepthWriteEnable(true);
    rend::recording::setCullMode(d3d::CullNone);
    rend::setFillMode(d3d::FillSolid);
    renderer->setVertexBlock(g->block, 0);
    // The count is of primitives, and the list holds three vertices for each triangle.
    renderer->drawPrimitive(rend::PK_TriangleList, 0, g->vertexCount / 3);
    rend::popStates();
}
} // namespace vesk::tyr3::ai
