// The shared drawing of a StandardMesh geometry: level choice, the two material passes
// with the per-object colour in the texture factor, the shadow and light-map tracer
// drawings and the collision debug drawing.
#include "geom/mesh/MeshDrawing.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "foundation/Log.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
// Picks the level by scanning from the farthest distance down and taking the first one that v has
// passed; with no match, level 0 stands. With distances {0, 150, 300}, radius 10 and all scaling
// neutral, a mesh 200 units away has v = 40000 - 100 = 39900, which is not past 90000 but is past
// 22500, so level 1 is chosen.
MeshLodChoice selectMeshLod(const MeshLodInputs& in)
{
    MeshLodChoice choice;
    const Vec3 d = in.position - in.camera;
    // A scale of zero counts as 1, which keeps the division below finite.
    const float s = in.largestScale != 0.0f ? in.largestScale : 1.0f;
    // The value is negative when the camera is well inside the radius; the scan then normally
    // matches nothing and the nearest level is kept.
    choice.v = (d.x * d.x + d.y * d.y + d.z * d.z) / s - in.radius * in.radius;
    float k = 1.0f;
    const bool small = !in.animated && in.globalLodRadius > in.radius;
    if (small)
    {
        // The factor works on squared distances: k = 0.25 halves the distance at which a level
        // begins, and a k above 1 moves it outward. Animated meshes keep k = 1 whatever their
        // size.
        const float divisor = in.globalLodRadiusScaleFactor * in.cullFactor;
        k = divisor != 0.0f ? in.radius / divisor : 1.0f;
    }
    const float scaleFactor = in.globalLodPercent * k * in.viewFactor;
    const i32 count = i32(in.distances.size());
    // Scanning backwards relies on the distances rising with the level; an unsorted list would let
    // a high level win too early.
    for (i32 i = count - 1; i >= 0; --i)
        if (in.distances[std::size_t(i)] * in.distances[std::size_t(i)] * scaleFactor < choice.v)
        {
            choice.level = i;
            break;
        }
    if (small && count > 0 && choice.level == count - 1)
    {
        // The last level of a small object lasts only for a short band. With a last distance of
        // 300 and a scale factor of 1, it begins above v = 90000 and the object vanishes above
        // 92500, about 304 units. A mesh with a single level can vanish too, since level 0 is then
        // also the last.
        const float last = in.distances.back();
        choice.hidden = (last * last + 2500.0f) * scaleFactor < choice.v;
    }
    return choice;
}

// The alpha grows with distance, from 0 at the camera to its full value at fadeMaxDist. The third
// argument is expected to match the first: for a maximum of 100 and an inverse square of 0.0001, v
// = 2500 gives 0.25 * 255 = 63.75, cut to 63.
u32 translucentFadeAlpha(float v, float fadeMaxDist, float fadeInverseSquare)
{
    const float limit = fadeMaxDist * fadeMaxDist;
    const float clamped = std::clamp(v, 0.0f, limit);
    const float alpha = clamped * fadeInverseSquare * 255.0f;
    return u32(std::clamp(alpha, 0.0f, 255.0f));
}

u32 shadedChannel(float terrainAmbient, float templateAmbient, float lightLevel)
{
    const float sum = terrainAmbient + templateAmbient + lightLevel;
    // Written as a negated comparison so that NaN also ends as 0 and never reaches the integer
    // cast. The cap at 255 matters to drawMesh, which shifts the result into a packed colour where
    // a larger value would spill into the next channel.
    if (!(sum > 0.0f)) return 0;
    return sum >= 255.0f ? 255u : u32(sum);
}

namespace
{
rend::IRenderView* viewOf(IBase* context)
{
    return queryInterfaceAs<rend::IRenderView>(context);
}

void setMeshWorldTransform(StandardMeshGeometry& g)
{
    rend::setWorldMatrix(g.isScaled() ? g.getScaledWorld() : g.getTransform());
}

// A material without a shader gets one plain draw with whatever state is already set. The blocks
// are bound once, before the passes, so beginPass and endPass bracket just the draw call.
void drawMaterialPasses(rend::IRenderer* r, const MeshMaterial& m)
{
    r->setVertexBlock(m.vertexBlock.get(), 0);
    r->setIndexBlock(m.indexBlock.get(), 0);
    rend::IShader* shader = m.shader.get();
    const u32 passes = shader ? shader->getPassCount() : 1;
    for (u32 p = 0; p < passes; ++p)
    {
        if (shader) shader->beginPass(p);
        r->drawIndexedPrimitive(m.primitiveType, 0, 0);
        if (shader) shader->endPass(p);
    }
}

// Draws the last shadow level with geometry alone: no material shader is begun, so the caller's
// render state decides how the shadow looks.
void drawShadow(StandardMeshGeometry& g, rend::IRenderer* r)
{
    StandardMeshTemplate& t = *g.getMeshTemplate();
    if (t.getVersion() <= 8 || !(t.getHasDynamicShadow() || t.isAnimated()) || t.getShadowLods().empty())
        return;
    setMeshWorldTransform(g);
    for (const MeshMaterial& m : t.getShadowLods().back())
    {
        r->setVertexBlock(m.vertexBlock.get(), 0);
        r->setIndexBlock(m.indexBlock.get(), 0);
        r->drawIndexedPrimitive(m.primitiveType, 0, 0);
    }
}

// Uses the first, most detailed level whatever the distance. Materials are sorted out by the
// translucent flag alone, so one whose shader reports itself transparent is still drawn here,
// unlike in the pass split of drawMesh.
void drawForTracer(StandardMeshGeometry& g, rend::IRenderer* r)
{
    StandardMeshTemplate& t = *g.getMeshTemplate();
    if (t.getLods().empty()) return;
    setMeshWorldTransform(g);
    for (const MeshMaterial& m : t.getLods().front())
        if ((m.flags & MeshMaterialTranslucent) == 0) drawMaterialPasses(r, m);
}

// The collision mesh n drawn in place of the geometry, from blocks kept per template.
void drawCollisionDebug(StandardMeshGeometry& g, rend::IRenderer* r, i32 n)
{
    StandardMeshTemplate& t = *g.getMeshTemplate();
    // The unsigned cast turns a negative index into a huge one, so this single test rejects both
    // ends of the range.
    if (u32(n) >= t.getCollisionMeshCount()) return;
    CollisionDebugBlocks& blocks = t.getCollisionDebugBlocks();
    // A template keeps blocks for one collision mesh at a time. Asking for another index drops the
    // old blocks, and the code below builds new ones; the same index reuses them on later draws.
    if (blocks.index != n) blocks = {};
    if (!blocks.vertices)
    {
        ICollisionMeshData* data = t.getCollisionMeshData(u32(n));
        if (!data) return;
        const u32 vertexCount = data->getVertexCount(), faceCount = data->getFaceCount();
        const CollisionVertex* vertices = data->getVertices();
        const CollisionFaceRecord* faces = data->getFaces();
        if (vertexCount == 0 || faceCount == 0 || !vertices || !faces) return;
        struct DebugVertex
        {
            Vec3 position, normal;
            float u = 0.0f, v = 0.0f;
        };
        std::vector<DebugVertex> out(vertexCount);
        std::vector<u16> indexes;
        indexes.reserve(std::size_t(faceCount) * 3);
        for (u32 i = 0; i < vertexCount; ++i)
            out[i].position = vertices[i].position();
        for (u32 f = 0; f < faceCount; ++f)
        {
            const u16* v = faces[f].vertices;
            // The indexes go straight into the vertex array, so a face pointing outside it is
            // dropped before its positions are read.
            if (v[0] >= vertexCount || v[1] >= vertexCount || v[2] >= vertexCount) continue;
            Vec3 normal;
            normal.cross(out[v[0]].position - out[v[1]].position, out[v[1]].position - out[v[2]].position);
            normal.normalize();
            // The corners go in reversed, which flips the winding of the stored face.
            indexes.insert(indexes.end(), {v[2], v[1], v[0]});
            // Normals are not averaged: a vertex shared by several faces keeps the normal of the
            // last one.
            for (int k = 0; k < 3; ++k)
                out[v[k]].normal = normal;
        }
        r->beginBlockCluster("Dynamic:256", 0, 0, "");
        blocks.vertices.reset(r->createVertexBlock(4, 0x411, vertexCount));
        blocks.indexes.reset(r->createIndexBlock(4, 0, u32(indexes.size())));
        r->endBlockCluster();
        blocks.index = n;
        if (blocks.vertices) blocks.vertices->write(out.data(), 0, u32(out.size() * sizeof(DebugVertex)));
        if (blocks.indexes && !indexes.empty())
            blocks.indexes->write(indexes.data(), 0, u32(indexes.size() * sizeof(u16)));
    }
    setMeshWorldTransform(g);
    r->setVertexBlock(blocks.vertices.get(), 0);
    r->setIndexBlock(blocks.indexes.get(), 0);
    // Blending, depth writing, lighting and the texture are set here because no material shader
    // runs to set them.
    rend::recording::setLightingEnable(true);
    rend::recording::setAlphaBlendEnable(false);
    rend::recording::setDepthWriteEnable(true);
    rend::recording::setTexture(0, nullptr);
    r->drawIndexedPrimitive(rend::PK_TriangleList, 0, 0);
}
} // namespace

// Special cases come before the distance test, in order: a forced level, then level 0 for a mesh
// with its own field of view, then -1 when there is no renderer. In these cases v stays 0, so
// drawMesh treats the mesh as being at the camera for its distance effects.
MeshLodChoice StandardMeshGeometry::chooseLod(IBase* context, float lodPercentFactor)
{
    MeshLodChoice choice;
    choice.level = chosenLod;
    if (chosenLod != -1) return choice;
    if (fieldOfView != -1.0f)
    {
        choice.level = 0;
        return choice;
    }
    rend::IRenderer* r = rend::getRenderer();
    if (!r)
    {
        choice.level = -1;
        return choice;
    }
    StandardMeshTemplate& t = *meshTemplate;
    MeshLodInputs in;
    for (u32 i = 0; i < t.getLods().size(); ++i)
        in.distances.push_back(t.lodDistanceEntry(i));
    // The translation sits in the fourth row of the matrix, for the object and the camera alike.
    in.position = transform->rows[3].xyz();
    rend::IRenderView* view = viewOf(context);
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    in.camera = camera ? camera->rows[3].xyz() : Vec3();
    in.largestScale = largestScale;
    in.radius = radius;
    in.animated = meshTemplate->isAnimated();
    // This percentage scales squared distances, so a lodPercentFactor of 4 doubles the distance at
    // which each level begins.
    in.globalLodPercent = r->getGlobalLodPercent() * lodPercentFactor;
    in.globalLodRadius = r->getGlobalLodRadius();
    in.globalLodRadiusScaleFactor = r->getGlobalLodRadiusScaleFactor();
    in.cullFactor = t.getCullFactor();
    return selectMeshLod(in);
}

// Handles the special renderers and the collision view first, each with its own early return, then
// draws the chosen level in two passes: opaque materials, then translucent or transparent ones.
// All early returns come before the detail factor and projection are changed, so the resets at the
// end are not skipped.
void StandardMeshGeometry::drawMesh(IBase* context, IBase* renderer)
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    if (renderer)
    {
        auto* kind = queryInterfaceAs<IGeometryRenderer>(renderer);
        const u32 id = kind ? kind->getRenderKind() : 0;
        if (id == RenderKindShadowTexture)
            drawShadow(*this, r);
        else if (id == RenderKindLightmapTracer)
            drawForTracer(*this, r);
        else
            KV_LOG_ERROR << id << " Context not implemented";
        return;
    }
    StandardMeshTemplate& t = *meshTemplate;
    MeshDrawState& state = meshDrawState();
    if (state.collisionDebugIndex >= 0 && t.getCollisionMeshCount() > 0)
    {
        drawCollisionDebug(*this, r, state.collisionDebugIndex);
        return;
    }

    // The level.
    rend::IRenderView* view = viewOf(context);
    const MeshLodChoice choice = chooseLod(context, 1.0f);
    if (choice.hidden) return;
    i32 level = choice.level;
    const float v = choice.v;
    if (level < 0) return;
    // An object light map pins the mesh to level 0. This follows the hidden test, so a small
    // object can still vanish, and v keeps its real distance for the fades.
    if (objectLightmap) level = 0;
    lastDrawnLod = level;
    if (u32(level) >= t.getLods().size()) return;
    const MeshLod& lod = t.getLods()[std::size_t(level)];

    // The factor reaches its cap of 1 at v = 250000, which is about 500 units for an unscaled mesh
    // of small radius.
    r->setTextureDetailFactor(std::min(1.0f, v * 0.000004f));
    if (fieldOfView != -1.0f) rend::setProjectionMatrix(ownProjection);
    setMeshWorldTransform(*this);
    rend::IStandardMeshSubShaderBuilder* builder = t.getSubShaderBuilder();
    // The builder comes from the template, not from this geometry, so its light map and
    // transparency are set again on each draw, even when the light map is null.
    if (builder)
    {
        builder->setTransparencyEnable(true);
        builder->setLightmapTexture(objectLightmap);
    }
    state.objectAlpha = alpha != 255;
    state.shaded = lightLevel < 255.0f;
    // This flag is static and shared by all meshes, so it is written on each draw, true or false.
    rend::StandardMeshShader::blendForFade = state.objectAlpha;

    const float alphaLimit = t.getAlphaLodDistance() * t.getAlphaLodDistance();
    const Vec3 terrainAmbient = currentTerrainInterface().getShadowAmbient();
    const Vec3& ownAmbient = t.getShadowAmbient();
    // Packed as alpha, red, green, blue from the top byte down: alpha 255 with three channels of
    // 160 gives 0xFFA0A0A0.
    const u32 shadedColour = (u32(alpha) << 24) |
                             (shadedChannel(terrainAmbient.x, ownAmbient.x, lightLevel) << 16) |
                             (shadedChannel(terrainAmbient.y, ownAmbient.y, lightLevel) << 8) |
                             shadedChannel(terrainAmbient.z, ownAmbient.z, lightLevel);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Mode 0 stops after the opaque pass. Mode 1 skips the opaque materials of a fully opaque
        // object, but draws them when the object's alpha is below 255.
        if (pass == 1 && state.mode == 0) break;
        for (const MeshMaterial& m : lod)
        {
            const bool translucent = (m.flags & MeshMaterialTranslucent) != 0;
            const bool transparent = m.shader && m.shader->isTransparent();
            // Either the flag or the shader sends a material to the second pass, but only the flag
            // gives it the distance-fade colour below; a merely shader-transparent one keeps the
            // shaded colour.
            const int materialPass = translucent || transparent ? 1 : 0;
            if (materialPass != pass) continue;
            if (pass == 0 && state.mode == 1 && alpha == 255) continue;
            // Past the template's alpha distance, transparency is turned off. Both sides of the
            // comparison are squared, so no root is needed.
            if (pass == 1 && builder) builder->setTransparencyEnable(v <= alphaLimit);
            const u32 colour =
                translucent && pass == 1
                    ? (translucentFadeAlpha(v, t.getTextureFadeMaxDist(), t.getTextureFadeInverseSquare())
                       << 24) |
                          0x00FFFFFFu
                    : shadedColour;
            rend::recording::setTextureFactor(rend::Color32(colour));
            drawMaterialPasses(r, m);
        }
    }
    // Puts the view's projection back after a mesh with its own field of view, so later draws do
    // not inherit it.
    if (fieldOfView != -1.0f && view && view->getProjectionMatrix())
        rend::setProjectionMatrix(*view->getProjectionMatrix());
    r->setTextureDetailFactor(-1.0f);
}
} // namespace vesk::tyr3::geom
