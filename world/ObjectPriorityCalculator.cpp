#include "world/ObjectPriorityCalculator.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/ResourcePriority.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/WorldConsoleModule.h"
#include "world/WorldEnvironment.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldClasses, ObjectPriorityCalculator, ObjectPriorityCalculator::ClassId,
                  "vesk.tyr3.world.ObjectPriorityCalculator.Standard");

// An object at the camera counts as this near, so that it gets the largest finite priority.
constexpr float NearestPriorityDistance = 0.001f;
} // namespace

IBase* ObjectPriorityCalculator::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IObjectPriorityCalculator::IID ? this : nullptr;
}

void ObjectPriorityCalculator::calculatePriorities()
{
    rend::IRenderView* view = currentRenderView();
    IObjectManager* manager = objectManager();
    if (!view || !manager) return;
    const float r = 2.0f * view->getFarPlane();
    const Vec3 camera = view->getCameraMatrix()->rows[3].xyz();
    std::vector<IObject*> near;
    manager->getObjectsInSphere(&camera, r, &near, nullptr);
    for (IObject* o : near)
    {
        auto* priority = interfaceCast<rend::IResourcePriority>(
            o->getComponent(ComponentId::Geometry, rend::IResourcePriority::IID));
        if (!priority) continue;
        const float d = (*o->getAbsolutePosition() - camera).length();
        if (!(d < r)) continue; // beyond the sphere, or not a number
        priority->setPriority(r / std::max(d, NearestPriorityDistance));
    }
}
} // namespace vesk::tyr3::world
