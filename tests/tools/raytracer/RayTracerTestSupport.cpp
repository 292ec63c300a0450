#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "tools/handler/ToolModule.h"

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
