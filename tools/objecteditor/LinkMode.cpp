/*
 * Links one object under another with two left clicks: the first hit becomes the child, the next
 * the parent, and the pair is joined as soon as both are live and different. Between clicks the
 * mode keeps object ids instead of pointers and looks them up again at each use, so an object
 * destroyed meanwhile reads as null. Drawing outlines whatever is picked so far, each in its own
 * colour.
 */
#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "tools/objecteditor/MarkerBlocks.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/PickModes.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

namespace vesk::tyr3::tool
{
namespace
{
// The live object of an id, or null (0, destroyed, or queued for it).
world::IObject* liveObject(u32 id)
{
    world::IObjectManager* manager = id ? world::objectManager() : nullptr;
    world::IObject* o = manager ? manager->getObjectById(id) : nullptr;
    return o && !o->isRemoved() ? o : nullptr;
}

bool isWithin(world::IObject* object, world::IObject* ancestor)
{
    // The walk starts at the object itself, so an object counts as within itself.
    for (world::IObject* o = object; o; o = o->getParent())
        if (o == ancestor) return true;
    return false;
}
} // namespace

void LinkMode::init()
{
    mouseX = mouseY = 0.0f;
    activate();
    childMarker = makeMarkerBlock(squareOutlineVertices(ChildColour));
    parentMarker = makeMarkerBlock(squareOutlineVertices(ParentColour));
}

void LinkMode::shutdown()
{
    releaseMarkerBlock(childMarker);
    releaseMarkerBlock(parentMarker);
}

world::IObject* LinkMode::getChild() const
{
    return liveObject(childId);
}

world::IObject* LinkMode::getParent() const
{
    return liveObject(parentId);
}

void LinkMode::draw(ObjectSelection*, kv::IFont*, rend::IRenderView* camera)
{
    if (!camera) return;
    drawMarker(parentMarker, getParent(), camera);
    drawMarker(childMarker, getChild(), camera);
}

void LinkMode::drawMarker(rend::VertexBlock* block, world::IObject* object, rend::IRenderView* camera)
{
    if (!object) return;
    // The camera's rotation, so that the square faces it, sized to the bounding sphere.
    Mat4 view = *camera->getViewMatrix();
    // With the translation gone only the rotation is left, and its transpose is its inverse: the
    // camera's axes in world space.
    view.rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    Mat4 at;
    at.transpose(view);
    const f32 size = object->getRadius() + 0.05f;
    for (i32 axis = 0; axis < 3; ++axis)
        at.rows[axis] = Vec4(at.rows[axis].xyz() * size, 0.0f);
    at.rows[3] = Vec4(object->getAbsoluteMatrix()->rows[3].xyz(), 1.0f);
    tool::drawMarker(block, at, MarkerLines::Strip, 4);
}

void LinkMode::onLeftButton(bool down, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView* camera)
{
    if (!down || !camera) return;
    // A pick that is gone since is forgotten.
    if (!getChild()) childId = 0;
    const MouseRay ray = mouseRay(camera, mouseX, mouseY);
    // The hit fills the child slot while that is empty, else the parent slot. A miss writes 0, so
    // a click on nothing after the child was picked keeps the child.
    world::IObject* hit = pickObjectOnRay(ray.origin, ray.point, camera);
    (childId ? parentId : childId) = hit ? hit->getObjectId() : 0;

    world::IObject* child = getChild();
    world::IObject* parent = getParent();
    if (!child || !parent) return;
    if (child == parent)
    {
        parentId = 0;
        return;
    }
    if (!child->queryInterface(world::IObject::IID) || !parent->queryInterface(world::IObject::IID)) return;
    if (isWithin(parent, child))
    {
        // The tree would close on itself.
        KV_LOG_AT(LogWarning) << "ObjectEditor: cannot link an object under one of its own parts";
        parentId = 0;
        return;
    }
    // Copied before addChild, because the new parent changes what the child's local placement is
    // relative to; setting it again afterwards keeps the child where it stood in the world.
    const Mat4 place = *child->getAbsoluteMatrix();
    parent->addChild(child);
    child->setAbsoluteMatrix(place);
    childId = parentId = 0;
}
} // namespace vesk::tyr3::tool
