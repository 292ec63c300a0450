#include "RayTracerTestSupport.h"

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

RayTracerWorld::RayTracerWorld()
{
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
    std::memcpy(&out->position.x, &count, 4);
    out->flag = 1;
}

u32 FixedSamples::getSamples(u32, u32 maxCount, geom::LightmapSample* out)
{
    batch = out;
    batchStart = cursor;
    batchSize = 0;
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
