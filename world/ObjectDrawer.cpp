/*
 * Draws world objects in two steps: queue handles one object at a time, rendering immediate
 * geometry on the spot and filing the rest by camera distance, and flush sorts, renders and
 * empties the two queues. The draw operations differ in where their objects come from: the
 * manager's culled lists, its grid maps, or one given tree. Queue entries are bare pointers
 * without a reference, so each operation that queues ends in flush. Only drawVisible runs the
 * shading pass.
 */
#include "world/ObjectDrawer.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectWalk.h"
#include "world/WorldConsoleModule.h"
#include "world/WorldEnvironment.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldClasses, ObjectDrawer, ObjectDrawer::ClassId, "vesk.tyr3.world.ObjectDrawer.Standard");

// Set while the game runs; during a pause only the first list handled gets a shading pass.
bool gShadingPassPending = true;

geom::IGeometry* drawerGeometry(IObject* o)
{
    return interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
}

Vec3 drawerPosition(IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}

// The visibility query reads the frame's current render view; a drawer used outside the
// frame render lends its own for the call.
class LentRenderView
{
public:
    // Lends only when no current view is set and there is one to lend. The destructor can
    // therefore reset to null and restore exactly what was there before.
    explicit LentRenderView(rend::IRenderView* view) : lent(!currentRenderView() && view)
    {
        if (lent) setCurrentRenderView(view);
    }
    ~LentRenderView()
    {
        if (lent) setCurrentRenderView(nullptr);
    }
    // A copy would carry the same flag and clear the current view a second time, possibly while
    // the original still needs it.
    LentRenderView(const LentRenderView&) = delete;
    LentRenderView& operator=(const LentRenderView&) = delete;

private:
    bool lent;
};
} // namespace

ObjectDrawer::ObjectDrawer() : view(currentRenderView())
{
    if (view) view->addRef();
}

ObjectDrawer::~ObjectDrawer()
{
    if (drawContext) drawContext->release();
    if (view) view->release();
}

void ObjectDrawer::resetShadingPass()
{
    gShadingPassPending = true;
}

IBase* ObjectDrawer::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IObjectDrawer::IID ? this : nullptr;
}

void ObjectDrawer::setRenderView(rend::IRenderView* v)
{
    // The new view gains its reference before the old one loses its own, so setting the same view
    // again cannot drop its last reference in between.
    if (v) v->addRef();
    if (view) view->release();
    view = v;
}

void ObjectDrawer::setDrawContext(IBase* context)
{
    if (context) context->addRef();
    if (drawContext) drawContext->release();
    drawContext = context;
}

std::vector<IObject*>* ObjectDrawer::getVisibleList(bool noCollision)
{
    return noCollision ? &visibleNoCollision : &visibleCollision;
}

void ObjectDrawer::drawVisible(float frameTime)
{
    // Cleared before the early return, so getVisibleList shows empty lists rather than an older
    // frame's when there is no manager or view.
    visibleCollision.clear();
    visibleNoCollision.clear();
    IObjectManager* manager = objectManager();
    if (!manager || !view) return;
    const Frustum* frustum = view->getFrustum();
    LentRenderView lend(view);
    manager->getVisibleObjects(frustum, &visibleCollision, &visibleFilter, true, 0);
    // Runs before queue because immediate geometry is rendered there, so its light must already be
    // set. The loop below queues just the listed objects; a descendant that is not in the list
    // itself is not drawn.
    shadingPass(visibleCollision, frameTime);
    for (IObject* o : visibleCollision)
        queue(o);
    manager->getVisibleNoCollisionObjects(frustum, &visibleNoCollision, &visibleFilter, true, 0);
    shadingPass(visibleNoCollision, frameTime);
    for (IObject* o : visibleNoCollision)
        queue(o);
    flush();
}

void ObjectDrawer::drawAll()
{
    IObjectManager* manager = objectManager();
    if (!manager) return;
    // No shading pass here: prepareDraw is not called and light levels stay as they were last set.
    for (auto* grid : {manager->getCollisionGridObjects(), manager->getNoCollisionGridObjects()})
        for (const auto& [id, o] : *grid)
            queueTree(o);
    flush();
}

void ObjectDrawer::drawObjectTree(IObject* o)
{
    if (o) queueTree(o);
    flush();
}

void ObjectDrawer::drawMeshesAndTrees(u32)
{
    IObjectManager* manager = objectManager();
    if (!manager || !view) return;
    const Frustum* frustum = view->getFrustum();
    LentRenderView lend(view);
    std::vector<IObject*> found;
    for (bool noCollision : {false, true})
    {
        if (noCollision)
            manager->getVisibleNoCollisionObjects(frustum, &found, &visibleFilter, true, 0);
        else
            manager->getVisibleObjects(frustum, &found, &visibleFilter, true, 0);
        for (IObject* o : found)
            if (geom::IGeometry* g = drawerGeometry(o))
                if (g->queryInterface(geom::IID_StandardMeshGeometry) ||
                    g->queryInterface(geom::IID_TreeGeometry))
                    queue(o);
    }
    flush();
}

void ObjectDrawer::shadingPass(std::vector<IObject*>& list, float frameTime)
{
    // On the first paused frame the collision list uses up the flag and the no-collision list
    // returns at once; later paused frames skip both. The first list handled after the pause sets
    // the flag again, ready for the next one.
    if (worldEnvironment().isGamePaused())
    {
        if (!gShadingPassPending) return;
        gShadingPassPending = false;
    }
    else
        gShadingPassPending = true;
    const Vec3 camera = view ? view->getCameraMatrix()->rows[3].xyz() : Vec3();
    for (IObject* o : list)
    {
        if (o->flags & ObjectFlags::HasPrepareDraw)
            o->prepareDraw(frameTime, (drawerPosition(o) - camera).length());
        // A child is skipped because the walk from its root sets its light, so a whole tree shares
        // one terrain sample, taken at the root's position.
        if (!(o->flags & ObjectFlags::HasDynamicShadow) || o->getParent()) continue;
        const float light = geom::currentTerrainInterface().getLightAt(drawerPosition(o));
        if (geom::IGeometry* g = drawerGeometry(o)) g->setLightLevel(light, frameTime);
        // Every descendant takes its root's light.
        walkDescendants(o,
                        [&](IObject* c)
                        {
                            if (geom::IGeometry* g = drawerGeometry(c)) g->setLightLevel(light, frameTime);
                            return true;
                        });
    }
}

void ObjectDrawer::queue(IObject* o)
{
    geom::IGeometry* g = drawerGeometry(o);
    // The current terrain is drawn once per view by the world scene, whatever the grid says.
    if (!g || g == queryInterfaceAs<geom::IGeometry>(geom::getCurrentTerrain())) return;
    // The geometry must have the object's current matrix before it renders, which for immediate
    // geometry happens a few lines below.
    o->updateGeometryTransform();
    const i32 pass = g->getRenderPass();
    if (pass == geom::RenderPassImmediate)
    {
        g->render(view, drawContext);
        return;
    }
    // drawAll and drawObjectTree come here without checking the view, so a null one is possible
    // and distances are then measured from a default Vec3.
    const Vec3 camera = view ? view->getCameraMatrix()->rows[3].xyz() : Vec3();
    const float d = (drawerPosition(o) - camera).length();
    (pass == geom::RenderPassTranslucent ? translucent : opaque).push_back({d, o, g});
}

void ObjectDrawer::queueTree(IObject* o)
{
    // Each descendant is queued with its own distance and pass, so the sorts may separate it from
    // its parent.
    queue(o);
    walkDescendants(o,
                    [this](IObject* c)
                    {
                        queue(c);
                        return true;
                    });
}

void ObjectDrawer::flush()
{
    // Stable sorts: equal distances keep the order they were queued in.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const Queued& a, const Queued& b) { return a.distance < b.distance; });
    // With distances 5, 20 and 12, the opaque queue is drawn as 5, 12, 20 and the translucent one
    // as 20, 12, 5.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const Queued& a, const Queued& b) { return a.distance > b.distance; });
    // Opaque geometry goes first so that translucent surfaces blend over what is already behind
    // them.
    for (const Queued& q : opaque)
        q.geometry->render(view, drawContext);
    for (const Queued& q : translucent)
        q.geometry->render(view, drawContext);
    opaque.clear();
    translucent.clear();
}
} // namespace vesk::tyr3::world
