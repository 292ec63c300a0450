/*
 * Readies the engine modules in two steps, registration in a global gtest environment and init in
 * the first RayTracerWorld constructor, then supplies the geometry and light samples that tests
 * trace. FixedSamples is a forward cursor over its points: getSamples fills the caller's buffer
 * and keeps a pointer to it, and setResults copies the light values out of that same buffer. The
 * buffer must therefore stay alive between the two calls, and a batch must be stored before the
 * next is fetched.
 */
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "tools/handler/ToolModule.h"

#include <cstring>

using namespace vesk::tyr3;

namespace raytracertest
{
namespace
{
// Before any fixture starts the world: the modules must be registered before the world's
// singletons are created.
class RayTracerEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        classRegistry().registerModule(rend::rendererModule());
        classRegistry().registerModule(tool::toolModule());
    }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RayTracerEnvironment);
} // namespace

IBase* TrianglesMesh::queryInterface(u32 iid)
{
    // A mesh without points does not offer the target interface: the request falls through to the
    // base and gets null.
    if (iid == geom::ILightmapTarget::IID && !samples->points.empty())
        return static_cast<geom::ILightmapTarget*>(this);
    return BoxGeometryOf::queryInterface(iid);
}

void TrianglesMesh::render(IBase*, IBase*)
{
    struct Vertex
    {
        Vec3 position;
        u32 color = 0xffffffffu;
        float u = 0.0f, v = 0.0f;
    };
    // Counted before the renderer check, so it rises even when nothing can be drawn.
    ++draws;
    std::vector<Vertex> vertices;
    for (const Triangle& t : triangles)
        for (const Vec3& p : t)
            vertices.push_back({p});
    if (rend::IRenderer* r = rend::getRenderer(); r && !triangles.empty())
        r->drawPrimitiveUser(rend::PK_TriangleList, u32(triangles.size()), 0x441, vertices.data());
}

std::vector<Triangle> quadTriangles(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    return {Triangle{a, b, c}, Triangle{a, c, d}};
}

std::vector<Triangle> boxTriangles(const Vec3& min, const Vec3& max)
{
    // Index bits pick the max side, bit 0 for x, bit 1 for y, bit 2 for z: corner 5 is max x, min
    // y, max z.
    const Vec3 c[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {min.x, max.y, min.z},
                       {max.x, max.y, min.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z},
                       {min.x, max.y, max.z}, {max.x, max.y, max.z}};
    // Corners run round each face, so the a-c split in quadTriangles is a true diagonal; (b-a) x
    // (c-a) points into the box on all six.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                             {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    std::vector<Triangle> out;
    for (const auto& f : faces)
        for (const Triangle& t : quadTriangles(c[f[0]], c[f[1]], c[f[2]], c[f[3]]))
            out.push_back(t);
    return out;
}

RayTracerWorld::RayTracerWorld()
{
    // The static runs the inits once per process, however many fixtures are built.
    static const bool started = []
    {
        rend::rendererModule()->init();
        tool::toolModule()->init();
        return true;
    }();
    (void)started;
}

world::IObject* RayTracerWorld::place(const std::string& templateName, const Vec3& position,
                                      geom::IGeometry* geometry)
{
    world::IObjectTemplate* t = templates().findTemplate(templateName);
    if (!t) t = templates().createTemplate(worldtest::TestBoxClassId, templateName);
    if (!t) return nullptr;
    world::IObject* o = t->createObject();
    if (!o) return nullptr;
    o->setAbsolutePosition(position);
    if (geometry) o->setComponent(world::ComponentId::Geometry, geometry);
    return o;
}
} // namespace raytracertest

namespace raytracertest
{
void FixedSamples::getInfo(geom::LightmapSample* out, u32)
{
    *out = {};
    const u32 count = u32(points.size());
    // The count's bits are stored, not its value as a float, so a reader must copy them back into
    // an integer.
    std::memcpy(&out->position.x, &count, 4);
    out->flag = 1;
}

u32 FixedSamples::getSamples(u32, u32 maxCount, geom::LightmapSample* out)
{
    batch = out;
    batchStart = cursor;
    batchSize = 0;
    // Five points with maxCount 2 come out as 2, 2, 1 and then 0.
    while (cursor < points.size() && batchSize < maxCount)
    {
        out[batchSize] = {};
        out[batchSize].position = points[cursor].first;
        out[batchSize].normal = points[cursor].second;
        ++batchSize;
        ++cursor;
    }
    return batchSize;
}

void FixedSamples::setResults()
{
    ++stores;
    for (u32 i = 0; i < batchSize; ++i)
        results[batchStart + i] = batch[i].light;
}

void FixedSamples::setPoints(std::vector<std::pair<Vec3, Vec3>> positionsAndNormals)
{
    points = std::move(positionsAndNormals);
    results.assign(points.size(), -1.0f);
}
} // namespace raytracertest
