/*
 * Draws a mesh deformed by a skeleton, or as a static mesh when the skeleton, the skin or the
 * dynamic block is absent. A render call without a renderer only queues the geometry; one with a
 * renderer reaches renderSkinned at once, except for the light-map tracer, which gets nothing. The
 * skinned path picks a level, deforms the skin into a shared scratch list, writes the vertices
 * into the template's dynamic block and draws from it. Scratch list and block are shared between
 * instances, so each instance must fill and draw before the next one starts.
 */
#include "geom/mesh/AnimatedMeshGeometry.h"

#include "ENGINE/RendPCDX8/AnimatedMeshLighting.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "geom/animation/Skeleton.h"
#include "geom/animation/Skin.h"
#include "geom/mesh/AnimatedMeshTemplate.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::geom
{
namespace
{
// Zero stands for a renderer that does not answer IGeometryRenderer.
u32 animatedRenderKind(IBase* renderer)
{
    auto* kind = queryInterfaceAs<IGeometryRenderer>(renderer);
    return kind ? kind->getRenderKind() : 0;
}
} // namespace

std::vector<Vec3>& skinnedScratchPositions()
{
    // The list keeps its capacity between drawings, so a new pose seldom allocates. It is one list
    // for the whole process: two drawings must not run at the same time.
    static std::vector<Vec3> positions;
    return positions;
}

u64& skinnedVertexCounter()
{
    static u64 count = 0;
    return count;
}

AnimatedMeshGeometry::AnimatedMeshGeometry(AnimatedMeshTemplate* t) : StandardMeshGeometry(t) {}

AnimatedMeshTemplate& AnimatedMeshGeometry::animatedTemplate() const
{
    // The cast holds because the constructor takes nothing but an AnimatedMeshTemplate.
    return *static_cast<AnimatedMeshTemplate*>(meshTemplate);
}

IGeometry* createAnimatedMeshGeometry(AnimatedMeshTemplate* meshTemplate)
{
    if (!meshTemplate) return nullptr;
    return new (std::nothrow) AnimatedMeshGeometry(meshTemplate);
}

IBase* AnimatedMeshGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case ISkinnedGeometry::IID:
        return &skinnedPart;
    case ISkinnedDrawing::IID:
        return &drawingPart;
    // Answered here with null so that these requests do not reach the base class.
    case IPortalMesh::IID:
    case IPortalMeshCollision::IID:
    case ILightmapTarget::IID:
        return nullptr;
    default:
        return StandardMeshGeometry::queryInterface(iid);
    }
}

void AnimatedMeshGeometry::setSkeleton(Skeleton* s)
{
    // Null is ignored, so a skeleton once set can be replaced but not removed. The bone count is
    // compared with the current skeleton, which must therefore still exist when its successor is
    // set.
    if (!s) return;
    if (skeleton && skeleton->getBoneCount() != s->getBoneCount()) return;
    skeleton = s;
}

void AnimatedMeshGeometry::render(IBase* context, IBase* renderer)
{
    if (!renderer)
    {
        if (IStandardMeshRenderer* r = meshRenderer())
            r->queueAnimatedMesh(static_cast<IGeometry*>(this), context, renderer);
        return;
    }
    if (animatedRenderKind(renderer) == RenderKindLightmapTracer) return;
    renderSkinned(context, renderer);
}

void AnimatedMeshGeometry::renderSkinned(IBase* context, IBase* renderer)
{
    AnimatedMeshTemplate& t = animatedTemplate();
    Skin* skin = t.getSkin();
    if (!skeleton || !skin || !t.getDynamicBlock())
    {
        drawMesh(context, renderer);
        return;
    }
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;

    // The block and the level: shadows take the last level; skinned meshes change to
    // coarser levels sooner than static ones.
    const bool shadow = renderer && animatedRenderKind(renderer) == RenderKindShadowTexture;
    rend::VertexBlock* block = nullptr;
    i32 level = -1;
    float v = 0.0f;
    if (shadow)
    {
        block = t.getShadowDynamicBlock();
        // A template without levels gives -1 here, which yields no skinned table below and ends
        // the drawing.
        level = i32(t.getLods().size()) - 1;
    }
    else
    {
        block = t.getDynamicBlock();
        auto* view = queryInterfaceAs<rend::IRenderView>(context);
        const MeshLodChoice choice =
            chooseLod(context, view && view->getFieldOfView() >= 0.5f ? 0.05f : 0.5f);
        level = choice.level;
        v = choice.v;
    }
    const SkinnedLod* skinned = level >= 0 ? t.getSkinnedLod(u32(level)) : nullptr;
    if (!block || !skinned || u32(level) >= t.getLods().size() || t.getLods()[std::size_t(level)].empty())
    {
        chosenLod = -1;
        return;
    }
    const MeshLod& lod = t.getLods()[std::size_t(level)];

    // Far instances and shadows follow the first influence of each vertex alone. A level
    // whose indexes reach no skin vertex keeps its stored positions.
    std::vector<Vec3>& deformed = skinnedScratchPositions();
    deformed.clear();
    if (!skinned->usedSkinVertices.empty() &&
        !skin->deform(skeleton, deformed, &skinned->usedSkinVertices, shadow || v >= 100.0f))
    {
        drawMesh(context, renderer);
        if (!renderer) chosenLod = -1;
        return;
    }

    skinnedVertexCounter() += skinned->skinnedVertexBytes / SkinnedVertexBytes;
    void* data = nullptr;
    if (skinned->skinnedVertexBytes == 0 || !block->lock(&data, 0, skinned->skinnedVertexBytes) || !data)
    {
        if (data) block->unlock(false);
        chosenLod = -1;
        return;
    }
    // The write starts at byte 0, over the vertices of whichever instance drew last.
    const float farthest =
        assembleSkinnedVertices(*skinned, deformed, textureTransform.rows[3].x, static_cast<u8*>(data));
    block->unlock(false);
    // Squares are compared, so the root is taken only on growth: with radius 2 and farthest 9, 9 >
    // 4 makes the radius 3 and the box -3 to 3 on each axis.
    if (farthest > radius * radius)
    {
        // The radius only grows; the box becomes the cube about the sphere.
        radius = std::sqrt(farthest);
        box.min = Vec3(-radius, -radius, -radius);
        box.max = Vec3(radius, radius, radius);
        box.updateRadii();
    }

    if (shadow)
    {
        rend::setWorldMatrix(scaled ? scaledWorld : *transform);
        r->setVertexBlock(block, 0);
        // The skinned list can be shorter than the level, since remapLod stops at the first
        // material it can't use.
        for (std::size_t k = 0; k < lod.size() && k < skinned->materials.size(); ++k)
        {
            r->setIndexBlock(skinned->materials[k].shadowIndexBlock.get(), 0);
            r->drawIndexedPrimitive(lod[k].primitiveType, 0, 0);
        }
        chosenLod = -1;
        return;
    }
    chosenLod = level;
    // The factor applies to this drawing alone. Without the restore it would pile up: a factor of
    // 0.5 would leave a quarter of the light after two drawings.
    const float ownLight = lightLevel;
    lightLevel *= rend::animatedMeshDiffuseFactor();
    rend::setAmbient(rend::Color32(rend::animatedMeshAmbientArgb()));
    drawMesh(context, nullptr);
    lightLevel = ownLight;
    chosenLod = -1;
}
} // namespace vesk::tyr3::geom
