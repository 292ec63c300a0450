// Drawing one tree as a mesh: its sway within sway distance, then the trunk, the leaves at
// the ordering of the camera's direction and the camera-facing leaf sprites, all from the
// template's shared vertex and index blocks.
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "geom/mesh/MeshInterfaces.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeMatrix.h"
#include "geom/tree/TreeMesh.h"
#include "geom/tree/TreePasses.h"
#include "geom/tree/TreeRenderer.h"
#include "platform/d3d8/Device.h"

#include <algorithm>

namespace vesk::tyr3::geom
{
namespace d3d = platform::d3d8;

namespace
{
// The camera matrix places the camera in the world, so its last row is the eye position. Without a
// view or a matrix a default vector stands in.
Vec3 treeCameraPosition(rend::IRenderView* view)
{
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    return camera ? camera->rows[3].xyz() : Vec3();
}

// The matrices here are laid out for row vectors, with the translation in the last row. A shader
// that takes one dot product per output component needs the columns instead, so each constant
// holds one column.
Vec4 transposedRow(const Mat4& m, int column)
{
    return Vec4(m.rows[0][column], m.rows[1][column], m.rows[2][column], m.rows[3][column]);
}

// Constants c0 to c14 of the sprite shaders.
void sendSpriteConstants(TreeGeometry& tree, rend::IRenderView* view, const Vec4& c11, const Vec4& c12)
{
    d3d::Device* device = rend::getDevice();
    if (!device) return;
    Vec4 c[15];
    const Mat4* viewMatrix = view ? view->getViewMatrix() : nullptr;
    Mat4 worldView;
    // With row vectors the left factor applies first: the tree's world matrix, then the view. A
    // missing view or projection is replaced by the identity.
    worldView.setMul(tree.getWorld(), viewMatrix ? *viewMatrix : Mat4::identity());
    const Mat4* projection = view ? view->getProjectionMatrix() : nullptr;
    for (int i = 0; i < 4; ++i)
    {
        c[i] = transposedRow(worldView, i);
        c[4 + i] = transposedRow(projection ? *projection : Mat4::identity(), i);
    }
    const Vec3& s = tree.getScale();
    c[8] = Vec4(s.x, s.y, s.z, 0.0f);
    c[9] = tree.getSpriteGradientPoint();
    c[10] = tree.getSpriteGradientScale();
    c[11] = c11;
    c[12] = c12;
    c[13] = tree.getInverseCrownExtents();
    c[14] = Vec4(1.0f, 0.0f, 0.5f, 1.0f);
    // All 15 constants go in one call, so the array must stay contiguous and in register order.
    // The fog constant c15 isn't among them; draw sends it separately when fog is on.
    device->setVertexShaderConstant(0, c, 15);
}

void bindTreeBlocks(rend::IRenderer* r, TreeMesh& t)
{
    r->setVertexBlock(t.getVertexBlock(), 0);
    r->setIndexBlock(t.getIndexBlock(), 0);
}
} // namespace

// Takes the squared distance d2 but the plain distance D. With D = 100 and a fade scale of 0.5, k
// is 50: at distance 90 the weight is (10000 - 8100) / 2500 = 0.76, nearer than about 87 it is
// clamped to 1, and at 100 it reaches 0.
float treeSwayWeight(float d2, float D, float fadeScale)
{
    const float k = fadeScale * D;
    // Without a fade band the division would be by zero, so sway stops sharply at D instead.
    if (k == 0.0f) return d2 <= D * D ? 1.0f : 0.0f;
    return std::clamp((D * D - d2) / (k * k), 0.0f, 1.0f);
}

// Maps a part of a full turn to one of the prepared index orderings. With 8 orderings, 0.3 gives
// 2.4 and so ordering 2, while 1.0 gives 8 and is held at 7, the last. A negative fraction gives
// 0.
u32 treeOrderingFor(float fraction, u32 orderingCount)
{
    if (orderingCount == 0) return 0;
    const float scaled = fraction * float(orderingCount);
    const u32 k = scaled > 0.0f ? u32(scaled) : 0u;
    return std::min(k, orderingCount - 1);
}

// Draws each cluster of the part once, or once per pass when the renderer supplies passes for it.
// The vertex and index blocks must already be bound, which both callers do beforehand.
void TreeGeometry::drawPart(u32 part, IBase* renderer, u32 ordering)
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    auto* kind = queryInterfaceAs<IGeometryRenderer>(renderer);
    ITreePassProvider* provider = kind && kind->getRenderKind() == RenderKindPassProvider
                                      ? queryInterfaceAs<ITreePassProvider>(renderer)
                                      : nullptr;
    // Parts without orderings hold a single run of indexes, so the caller's ordering is replaced
    // by 0 for them.
    const u32 k = treePartHasOrderings(part) ? ordering : 0;
    for (const TreeMeshCluster& c : treeTemplate->getPart(part))
    {
        if (c.triangleCount == 0) continue;
        // Set before the passes begin, because a pass such as BillboardAlphaPass reads the texture
        // of stage 0.
        rend::recording::setTexture(0, c.texture.get());
        const u32 start = u32(treeOrderingStart(c, k));
        ITreePassList* passes = provider ? provider->getPasses(this, std::string(), 0) : nullptr;
        // No pass list means one plain draw under the states already set. A list that reports zero
        // passes is different: it draws nothing for this cluster.
        if (!passes)
        {
            r->drawIndexedPrimitive(rend::PK_TriangleList, start, c.triangleCount);
            continue;
        }
        for (u32 i = 0; i < passes->getPassCount(); ++i)
        {
            passes->beginPass(i);
            r->drawIndexedPrimitive(rend::PK_TriangleList, start, c.triangleCount);
            passes->endPass(i);
        }
    }
}

// Draws in a fixed order: trunk, leaves, sprites. The trunk writes depth first, so the blended
// parts after it are hidden where they lie behind it.
void TreeGeometry::draw(rend::IRenderView* view, IBase* renderer, bool whiteLight)
{
    rend::IRenderer* r = rend::getRenderer();
    TreeRenderer* trees = standardTreeRenderer();
    if (!r || !trees) return;
    TreeMesh& t = *treeTemplate;
    const Vec3 c = treeCameraPosition(view);
    const Vec3 offset = transform->rows[3].xyz() - c;
    const float d2 = offset.dot(offset);
    const float D = trees->getSwayDistance();
    // Comparing squares avoids a square root. With a fade scale above zero the weight has already
    // fallen to 0 at this limit, so the tilt dies away before the sway is no longer worked out.
    if (d2 <= D * D)
    {
        TreeSwayParams& params = t.getSwayParams();
        // The parameters belong to the template and are shared by all its trees, so both switches
        // are written again before each compute.
        params.setEnabled(trees->getSwayEnable() && t.getSwayEnable());
        params.setForceEnabled(trees->getSwayForceEnable() && t.getSwayForceSwitch());
        world = treeScaledTransform(scale, *transform);
        const float w = treeSwayWeight(d2, D, trees->getSwayFadeScale());
        lastTilt = sway.compute(trees->getTime(), params, w);
        Mat4 rx, rz, tilt;
        rx.setRotationX(lastTilt.x);
        rz.setRotationZ(lastTilt.z);
        tilt.setMul(rx, rz);
        // The tilt is the left factor and applies first, in the tree's own space, so the tree
        // leans about its origin before it is scaled and placed in the world.
        world.setMul(tilt, world);
    }

    rend::pushStates();
    bindTreeBlocks(r, t);
    rend::setWorldMatrix(world);
    rend::recording::setTextureFactor(rend::Color32(litColour[2], litColour[1], litColour[0], litColour[3]));
    if (!t.getPart(TreePartTrunk).empty())
    {
        // Blending costs fill rate and the trunk is solid, so it is used just while the lit alpha
        // is below 255.
        const bool fading = litColour[3] != 255;
        if (fading) rend::recording::setAlphaBlendEnable(true);
        drawPart(TreePartTrunk, renderer, 0);
        if (fading) rend::recording::setAlphaBlendEnable(false);
    }
    // One ordering serves leaves and sprites alike, chosen from the direction in which the camera
    // sees the tree.
    const u32 k = treeOrderingFor(getViewAngleFraction(c), t.getOrderingCount());
    if (!t.getPart(TreePartLeaves).empty())
    {
        // Leaves are flat and have to show from both sides, so culling is off for them and set
        // back by hand below.
        rend::unrecorded::setCullMode(d3d::CullNone);
        rend::recording::setAlphaBlendEnable(true);
        // The leaves are blended, so a leaf that wrote depth could cut out others seen through its
        // soft edge. The chosen index ordering takes care of their overlap instead.
        rend::recording::setDepthWriteEnable(false);
        rend::recording::setAlphaTestEnable(true);
        drawPart(TreePartLeaves, renderer, k);
        rend::recording::setAlphaTestEnable(false);
        rend::recording::setDepthWriteEnable(true);
        rend::recording::setAlphaBlendEnable(false);
        rend::unrecorded::setCullMode(d3d::CullCcw);
    }
    if (!t.getPart(TreePartSprites).empty() && trees->getSpritesEnable())
    {
        const Vec3& lc = t.getLightColor();
        const Vec3& sc = t.getShadowColor();
        const Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
        // White for both colours takes the template's lighting out of the sprites;
        // createBillboards asks for this so that the pictures hold the texture colours alone.
        sendSpriteConstants(*this, view, whiteLight ? white : Vec4(lc, 1.0f),
                            whiteLight ? white : Vec4(sc, 1.0f));
        const rend::StateFrame& frame = rend::RenderStateCache::currentFrame();
        rend::IVertexShaderProgram* shader = t.getSpriteShader();
        // A vertex shader replaces the fixed vertex fog, so the fog variant of the sprite shader
        // gets the range in c15 and the fixed mode is set to none. For fog from 100 to 300 the
        // third component is 1 / 200 = 0.005; an empty range gives 0 instead of a division by
        // zero.
        if (frame.fogEnable)
        {
            const float range = frame.fogEnd - frame.fogStart;
            const Vec4 c15(frame.fogStart, frame.fogEnd, range != 0.0f ? 1.0f / range : 0.0f, 1.0f);
            if (d3d::Device* device = rend::getDevice()) device->setVertexShaderConstant(15, &c15, 1);
            rend::setFogVertexMode(d3d::FogNone, false);
            shader = t.getSpriteFogShader();
        }
        else
            rend::setFogEnable(false);
        rend::recording::setVertexShader(shader);
        bindTreeBlocks(r, t);
        rend::recording::setDepthWriteEnable(false);
        rend::recording::setAlphaTestEnable(true);
        rend::recording::setAlphaBlendEnable(true);
        // Texels with alpha 0 are dropped, and any others are blended.
        rend::recording::setAlphaTestFunc(d3d::CmpGreater);
        rend::recording::setAlphaRef(0);
        drawPart(TreePartSprites, renderer, k);
        // Cleared at once, so that later fixed-function drawing doesn't run through the sprite
        // shader.
        rend::recording::setVertexShader(nullptr);
        rend::recording::setDepthWriteEnable(true);
        rend::recording::setAlphaBlendEnable(false);
        rend::recording::setAlphaTestEnable(false);
    }
    rend::popStates();
}

// The plain variant for callers that control the render states themselves: no sway, and no changes
// to blending, depth or fog for the parts. The world matrix is built again without tilt, which
// replaces any lean an earlier draw left in it.
void TreeGeometry::drawForContext(rend::IRenderView* view, IBase* renderer)
{
    rend::IRenderer* r = rend::getRenderer();
    TreeRenderer* trees = standardTreeRenderer();
    if (!r) return;
    TreeMesh& t = *treeTemplate;
    world = treeScaledTransform(scale, *transform);
    bindTreeBlocks(r, t);
    rend::pushStates();
    rend::setWorldMatrix(world);
    const u32 k = treeOrderingFor(getViewAngleFraction(treeCameraPosition(view)), t.getOrderingCount());
    // No test for empty parts is needed here, since drawPart loops over the clusters and does
    // nothing when there are none.
    drawPart(TreePartTrunk, renderer, 0);
    drawPart(TreePartLeaves, renderer, k);
    if (trees && trees->getSpritesEnable() && !t.getPart(TreePartSprites).empty())
    {
        // The lit bytes become 0 to 1 values, byte 2 first as in draw, and take the place of the
        // template's light colour in c11: a byte of 51 gives 0.2. The shadow colour in c12 is
        // plain white.
        const Vec4 lit(float(litColour[2]) / 255.0f, float(litColour[1]) / 255.0f,
                       float(litColour[0]) / 255.0f, float(litColour[3]) / 255.0f);
        sendSpriteConstants(*this, view, lit, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        rend::recording::setVertexShader(t.getSpriteShader());
        drawPart(TreePartSprites, renderer, k);
        rend::recording::setVertexShader(nullptr);
    }
    rend::popStates();
}
} // namespace vesk::tyr3::geom
