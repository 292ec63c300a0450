// Puts the geometry library into the program's module list: the template and geometry
// classes, the geometry singletons (template manager, height map, StandardMesh renderer),
// the collision meshes and the animation start-up, in that order; world objects get their
// geometry from the geometry templates.
#include "KVMainNewRend/ModuleList.h"
#include "geom/animation/AnimationModule.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "world/ObjectGeometry.h"

namespace vesk::tyr3::geom
{
namespace
{
class TemplateObjectGeometry final : public world::IGeometrySource
{
public:
    bool attachGeometry(world::IObject* o, const std::string& name) override
    {
        return geom::setObjectGeometry(o, name);
    }
};

TemplateObjectGeometry theTemplateObjectGeometry;

const bool geometryModulesInstalled = []
{
    kv::installModule(kv::ModuleSlot::Geometry, geometryClassModule(), 0);
    kv::installModule(kv::ModuleSlot::Geometry, geometrySingletonModule(), 1);
    kv::installModule(kv::ModuleSlot::Geometry, collisionModule(), 2);
    kv::installModule(kv::ModuleSlot::Geometry, animationModule(), 3);
    world::setObjectGeometrySource(&theTemplateObjectGeometry);
    return true;
}();
} // namespace
} // namespace vesk::tyr3::geom
