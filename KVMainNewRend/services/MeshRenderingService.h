// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `GeometryMeshRendering` (geom/mesh/MeshRenderingLink.cpp).
//
// The StandardMesh renderer as the shell drives it: the graphics start-up has it pick up
// the "StandardMesh" sub-shader builder, each view's drawing flushes the meshes queued while
// the world was drawn (opaque, then transparent, and the near objects after the depth
// clear), a resumed display reloads the level's object light-map palette, and a loaded level
// names the folder of its object light maps. The trees are
// the geometry library's too: their billboards and sway are set before the game init script,
// their sway clock runs with the frames and their billboard pictures are made on request. The geometry
// library registers the implementation; without it nothing is queued and nothing is drawn.
//
//   meshRendering().bindSubShaderBuilder();           // after the builder is registered
//   meshRendering().flushOpaque(settings.drawOpaqueObjects);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"
#include "foundation/Types.h"

#include <string>

namespace kv
{
class IMeshRenderingService
{
public:
    virtual ~IMeshRenderingService() = default;

    virtual void bindSubShaderBuilder() = 0;
    // Each flush empties its lists; with draw false nothing of them is drawn.
    virtual void flushOpaque(bool draw) = 0;
    virtual void flushTransparent(bool draw) = 0;
    // The tree renderer's batch of the view.
    virtual void flushTrees(bool draw) = 0;
    virtual void flushNear(bool draw) = 0;
    virtual void reloadLightmapPalette() = 0;
    // The current game's level folder (empty when no game has one): traced object light maps
    // are written there; with palette its light-map palette loads, with lightmaps as well the
    // object light maps under it.
    virtual void setLevelDirectory(const std::string& folder, bool palette, bool lightmaps) = 0;
    // Tree billboards and sway, before the game init script.
    virtual void prepareTrees() = 0;
    // The geometry templates that scripts made go, once no object uses them: at shutdown and
    // before a game's scripts make them again.
    virtual void forgetGeometryTemplates() = 0;
    // The trees' sway clock advances by the frame time.
    virtual void advanceTrees(vesk::tyr3::f32 seconds) = 0;
    // The billboard pictures of every tree template the world's objects use, made and saved
    // (between frames: it takes the render target).
    virtual void createTreeBillboards() = 0;
};

class NullMeshRenderingService final : public IMeshRenderingService
{
public:
    void bindSubShaderBuilder() override {}
    void flushOpaque(bool) override {}
    void flushTransparent(bool) override {}
    void flushTrees(bool) override {}
    void flushNear(bool) override {}
    void reloadLightmapPalette() override {}
    void setLevelDirectory(const std::string&, bool, bool) override {}
    void prepareTrees() override {}
    void forgetGeometryTemplates() override {}
    void advanceTrees(vesk::tyr3::f32) override {}
    void createTreeBillboards() override {}
};

using MeshRenderingSlot = SubsystemSlot<IMeshRenderingService, NullMeshRenderingService>;
inline IMeshRenderingService& meshRendering()
{
    return MeshRenderingSlot::get();
}
} // namespace kv
