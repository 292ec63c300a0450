/*
 * Turns mouse input into changes of an object selection, by a ray through the cursor or by a
 * dragged screen box. Moves keep both corners on the cursor until a box becomes active; after that
 * the start corner stays put, so a click picks at the start corner. Releasing the left button
 * closes the box, and draw outlines it until then with the marker block that init makes and
 * shutdown releases.
 */
#include "ENGINE/RendPCDX8/RenderView.h"
#include "tools/objecteditor/MarkerBlocks.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/ObjectRays.h"
#include "tools/objecteditor/PickModes.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::tool
{
namespace
{
constexpr u32 BoxColour = 0xFFFF8000; // orange
} // namespace

void SelectMode::init()
{
    boxMarker = makeMarkerBlock(squareOutlineVertices(BoxColour));
    activate();
}

void SelectMode::shutdown()
{
    releaseMarkerBlock(boxMarker);
}

void SelectMode::draw(ObjectSelection*, kv::IFont*, rend::IRenderView* camera)
{
    if (!boxActive || !camera) return;
    const Vec3 a = screenToViewPoint(camera, boxStartX, boxStartY);
    const Vec3 b = screenToViewPoint(camera, boxEndX, boxEndY);
    // The unit square stretched over the two corners in view space, then into the world.
    Mat4 box = Mat4::identity();
    // Half the corner distance is the scale and the midpoint the offset: corners at x = -1 and 3
    // give scale 2 around 1. The absolute value lets the drag run either way.
    box.rows[0].x = std::fabs(a.x - b.x) * 0.5f;
    box.rows[1].y = std::fabs(a.y - b.y) * 0.5f;
    box.rows[3] = Vec4((a + b) * 0.5f, 1.0f);
    Mat4 world;
    world.setMulAffine(box, cameraWorldMatrix(camera));
    drawMarker(boxMarker, world, MarkerLines::Strip, 4);
}

void SelectMode::onMouseMove(f32 x, f32 y, u32 modifiers, ObjectSelection*, rend::IRenderView*)
{
    // Tested before the start corner is stored, so the first held move leaves that corner where
    // the previous move put it.
    if (modifiers & EditModifier::Held) boxActive = true;
    if (!boxActive)
    {
        boxStartX = x;
        boxStartY = y;
    }
    boxEndX = x;
    boxEndY = y;
}

void SelectMode::onLeftButton(bool down, u32 modifiers, RandomizeSettings*, ObjectSelection* selection,
                              rend::IRenderView* camera)
{
    if (down)
    {
        if (modifiers & EditModifier::VKey)
            boxActive = true;
        else if (selection && camera)
            selectByRay(modifiers, *selection, camera);
        return;
    }
    closeBox(selection, camera);
}

void SelectMode::closeBox(ObjectSelection* selection, rend::IRenderView* camera)
{
    if (!boxActive) return;
    boxActive = false;
    // Without a camera the box closes and the selection stays.
    if (!selection || !camera) return;
    // The box replaces the selection whatever the modifiers, and an empty result clears it.
    const std::vector<world::IObject*> taken =
        rootObjectsInBox(camera, boxStartX, boxStartY, boxEndX, boxEndY);
    selection->assign(taken.begin(), taken.end());
}

world::IObject* SelectMode::pickAtStart(rend::IRenderView* camera, PartHits parts) const
{
    if (!camera) return nullptr;
    const MouseRay ray = mouseRay(camera, boxStartX, boxStartY);
    return pickObjectOnRay(ray.origin, ray.point, camera, MissedGeometry::NearPosition, parts);
}

bool SelectMode::applyClick(world::IObject* target, u32 modifiers, ObjectSelection& selection)
{
    const bool toggle = modifiers & EditModifier::Ctrl;
    if (!target)
    {
        if (!toggle) selection.clear();
        return false;
    }
    if (toggle)
    {
        // The size tells whether the target was selected: Ctrl on B in {A, B} goes from 2 to 1 and
        // stops, while Ctrl on C stays at 2 and falls through to be added.
        const std::size_t before = selection.size();
        selection.remove(target);
        if (selection.size() != before) return false;
    }
    else
        selection.clear();
    selection.push_back(target);
    return true;
}

void SelectMode::selectByRay(u32 modifiers, ObjectSelection& selection, rend::IRenderView* camera)
{
    world::IObject* hit = pickAtStart(camera);
    world::IObject* root = hit ? topLevelObject(hit) : nullptr;
    // A Ctrl-click that adds a second object leaves the active object alone.
    if (applyClick(root, modifiers, selection) && selection.size() == 1)
        if (world::IObjectManager* manager = world::objectManager()) manager->setActiveObject(root);
}
} // namespace vesk::tyr3::tool
