/*
 * Applies delete and replace to the object under the cursor. The shared click handler turns a
 * button press into a ray, picks along it and passes a hit to the mode's apply, which keeps the
 * selection in step with what it destroys.
 */
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/PickModes.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::tool
{
// Takes over the scale, when both objects have scalable geometry, and the whole matrix, both
// before init runs. Null when there is no template or it makes nothing.
world::IObject* createInPlaceOf(world::IObjectTemplate* t, world::IObject* like)
{
    world::IObject* made = t ? t->createObject() : nullptr;
    if (!made) return nullptr;
    auto* oldScale = queryInterfaceAs<geom::IScalable>(
        like->getComponent(world::ComponentId::Geometry, geom::IScalable::IID));
    auto* newScale = queryInterfaceAs<geom::IScalable>(
        made->getComponent(world::ComponentId::Geometry, geom::IScalable::IID));
    if (oldScale && newScale) newScale->setScale(oldScale->getScale());
    world::setObjectTransformation(made, *like->getAbsoluteMatrix());
    made->setFlags(world::ObjectFlags::IsSaveable, 0);
    made->init();
    return made;
}

void ClickMode::onLeftButton(bool down, u32, RandomizeSettings*, ObjectSelection* selection,
                             rend::IRenderView* camera)
{
    if (!down || !selection || !camera) return;
    const MouseRay ray = mouseRay(camera, mouseX, mouseY);
    if (world::IObject* picked = pickObjectOnRay(ray.origin, ray.point, camera)) apply(picked, *selection);
}

void DeleteMode::apply(world::IObject* picked, ObjectSelection& selection)
{
    // Out of the selection first, so the list never holds a destroyed object.
    selection.remove(picked);
    picked->destroy();
}

void ReplaceMode::apply(world::IObject* picked, ObjectSelection& selection)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObject* made = createInPlaceOf(templates ? templates->getActiveTemplate() : nullptr, picked);
    // The picked object is untouched until its replacement exists.
    if (!made) return;
    selection.remove(picked);
    selection.push_front(made);
    picked->destroy();
}
} // namespace vesk::tyr3::tool
