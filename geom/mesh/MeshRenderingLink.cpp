// Fills the shell's mesh-rendering slot with the StandardMesh renderer, and the trees' part
// of it: the tree renderer's batch is flushed after the translucent geometry, its sway clock
// runs with the frames, and the world's trees get their billboard pictures on request.
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/tree/TreeRenderer.h"

namespace vesk::tyr3::geom
{
namespace
{
// Passes the shell's calls on to the mesh, tree and template managers, looking each one up per
// call and doing nothing when it is absent.
class GeometryMeshRendering final : public kv::IMeshRenderingService
{
public:
    void bindSubShaderBuilder() override
    {
        if (IStandardMeshRenderer* r = meshRenderer()) r->init();
    }
    // With draw false the queued opaque meshes are thrown away undrawn, so the queue is dealt with
    // on either path.
    void flushOpaque(bool draw) override
    {
        StandardMeshRenderer* r = standardMeshRenderer();
        if (!r) return;
        if (draw)
            r->drawAnimatedAndOpaque(0);
        else
            r->discardLists(StandardMeshRenderer::OpaqueLists);
    }
    void flushTransparent(bool draw) override
    {
        StandardMeshRenderer* r = standardMeshRenderer();
        if (!r) return;
        if (draw)
            r->drawTranslucent(0);
        else
            r->discardLists(StandardMeshRenderer::TranslucentLists);
    }
    void flushTrees(bool draw) override
    {
        if (ITreeRenderer* trees = treeRenderer()) trees->flush(draw);
    }
    // First-person meshes have their own lists, so they can be drawn or dropped apart from the
    // scene's opaque and translucent ones.
    void flushNear(bool draw) override
    {
        StandardMeshRenderer* r = standardMeshRenderer();
        if (!r) return;
        if (draw)
            r->drawFirstPerson(0);
        else
            r->discardLists(StandardMeshRenderer::FirstPersonLists);
    }
    void reloadLightmapPalette() override
    {
        if (IStandardMeshRenderer* r = meshRenderer()) r->loadLightmapPalette();
    }
    // The order matters: the old light maps are unloaded while the old folder is still set, and
    // the new folder is stored before anything is loaded. The folder is kept even without a
    // renderer. Light maps are loaded after the palette and never without it: palette false with
    // lightmaps true loads neither.
    void setLevelDirectory(const std::string& folder, bool palette, bool lightmaps) override
    {
        IStandardMeshRenderer* r = meshRenderer();
        if (r) r->unloadObjectLightmaps();
        meshLevelDirectory() = folder;
        if (!r || folder.empty() || !palette) return;
        r->loadLightmapPalette();
        if (lightmaps) r->loadObjectLightmaps();
    }
    void prepareTrees() override
    {
        if (ITreeRenderer* trees = treeRenderer())
        {
            trees->setBillboardPath("TreeMesh/Billboards");
            trees->setSwayEnable(true);
        }
    }
    void forgetGeometryTemplates() override
    {
        if (IGeometryTemplateManager* templates = geometryTemplateManager()) templates->deleteAll();
    }
    void advanceTrees(f32 seconds) override
    {
        if (ITreeRenderer* trees = treeRenderer()) trees->addTime(seconds);
    }
    void createTreeBillboards() override { createWorldTreeBillboards(); }
};

// Defined before the link that takes its address, because objects in one source file are
// constructed in order of definition.
GeometryMeshRendering theGeometryMeshRendering;
const kv::SubsystemLink<kv::IMeshRenderingService, kv::NullMeshRenderingService>
    geometryMeshRenderingLink(&theGeometryMeshRendering);
} // namespace
} // namespace vesk::tyr3::geom
