// The object drawer ("vesk.tyr3.world.ObjectDrawer.Standard", class 50045, interface
// 50044): draws the world objects each frame. It asks the object manager for what the
// render view can see (with collision, then without), lets objects update their
// distance-dependent state and light (the shading pass), and queues every object's
// geometry by its distance from the camera: opaque geometry is drawn nearest first so
// that near surfaces hide far ones early, translucent geometry farthest first for correct
// blending, and immediate geometry (render pass 8) at once while it is queued.
//
//   drawer->setRenderView(view);
//   drawer->drawVisible(frameTime);
//   const std::vector<IObject*>& seen = *drawer->getVisibleList(false);
//
// Nothing stays queued between operations. While the game is paused the shading pass
// runs once, for the first list handled after the pause began.
#pragma once

#include "foundation/IBase.h"
#include "world/ObjectFlagFilter.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::geom
{
class IGeometry;
}

namespace vesk::tyr3::world
{
class IObject;

class IObjectDrawer : public IBase
{
public:
    static constexpr u32 IID = 50044;

    // The frame's drawing: visible objects, shading pass, queues, flush.
    virtual void drawVisible(float frameTime) = 0;
    // Every object of the grid with its descendants, without culling.
    virtual void drawAll() = 0;
    // The object and its descendants.
    virtual void drawObjectTree(IObject* o) = 0;
    // The visible StandardMesh and tree geometry only; the value is not used.
    virtual void drawMeshesAndTrees(u32 unused) = 0;
    // The visible list of the last drawVisible: without collision when true.
    virtual std::vector<IObject*>* getVisibleList(bool noCollision) = 0;
    virtual void setRenderView(rend::IRenderView* view) = 0;
    virtual rend::IRenderView* getRenderView() = 0;
    // Handed unchanged to every geometry's draw.
    virtual void setDrawContext(IBase* context) = 0;
    virtual IBase* getDrawContext() = 0;

protected:
    ~IObjectDrawer() override = default;
};

class ObjectDrawer final : public RefCounted<IObjectDrawer>
{
public:
    static constexpr u32 ClassId = 50045;

    // Takes the current render view of the moment (with a reference), if any.
    ObjectDrawer();
    ObjectDrawer(const ObjectDrawer&) = delete;
    ObjectDrawer& operator=(const ObjectDrawer&) = delete;

    IBase* queryInterface(u32 iid) override;
    void drawVisible(float frameTime) override;
    void drawAll() override;
    void drawObjectTree(IObject* o) override;
    void drawMeshesAndTrees(u32 unused) override;
    std::vector<IObject*>* getVisibleList(bool noCollision) override;
    void setRenderView(rend::IRenderView* view) override;
    rend::IRenderView* getRenderView() override { return view; }
    void setDrawContext(IBase* context) override;
    IBase* getDrawContext() override { return drawContext; }

    // The process-wide shading-pass flag back to its start (set); for tests.
    static void resetShadingPass();

private:
    ~ObjectDrawer() override;

    struct Queued
    {
        float distance;
        IObject* object;
        geom::IGeometry* geometry;
    };

    void shadingPass(std::vector<IObject*>& list, float frameTime);
    void queue(IObject* o);
    // The object and its descendants, depth first.
    void queueTree(IObject* o);
    void flush();
    // The view the visibility query reads: the frame's current view, else the drawer's.
    void queryVisible(std::vector<IObject*>& withCollision, std::vector<IObject*>& without);

    rend::IRenderView* view = nullptr;
    IBase* drawContext = nullptr;
    std::vector<Queued> opaque;
    std::vector<Queued> translucent;
    std::vector<IObject*> visibleCollision;
    std::vector<IObject*> visibleNoCollision;
    ObjectFlagFilter visibleFilter{ObjectFlags::IsVisible};
};
} // namespace vesk::tyr3::world
