/*
 * Sorts visible trees into a mesh queue and a billboard queue by their distance from the camera,
 * then draws both. queueTree gathers trees for one pair of view and renderer object, and a
 * different pair first draws what has gathered. drawQueued sends the billboards through
 * drawBillboards and then lets each mesh tree draw itself; flush ends the batch and lets go of the
 * view. The queues and the tree list hold bare pointers, so a tree must go through removeTree
 * before it is destroyed.
 */
#include "geom/tree/TreeRenderer.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeMesh.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::geom
{
namespace d3d = platform::d3d8;

namespace
{
IBase* treeRendererSingleton = nullptr;
constexpr float TreeHalfPi = 1.57079632679490f;

// A billboard vertex: position, diffuse colour, two coordinate pairs (format 0x2441).
struct BillboardVertex
{
    float x, y, z;
    u32 diffuse;
    float u0, v0, u1, v1;
};
// drawPrimitiveUser gets the format and the pointer but no stride, so the struct must match the
// format without padding: 12 bytes of position, 4 of colour, 16 of coordinates.
static_assert(sizeof(BillboardVertex) == 32);
constexpr u32 BillboardVertexFormat = 0x2441;

Vec3 batchCameraPosition(rend::IRenderView* view)
{
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    return camera ? camera->rows[3].xyz() : Vec3();
}

void removeFromTreeList(std::vector<TreeGeometry*>& list, TreeGeometry* tree)
{
    list.erase(std::remove(list.begin(), list.end(), tree), list.end());
}
} // namespace

IBase*& treeRendererVariable()
{
    return treeRendererSingleton;
}

ITreeRenderer* treeRenderer()
{
    return queryInterfaceAs<ITreeRenderer>(treeRendererSingleton);
}

TreeRenderer* standardTreeRenderer()
{
    return static_cast<TreeRenderer*>(treeRenderer());
}

// Mesh alone below D - F, both shapes from there to D, billboard alone from D on. With D = 100, F
// = 50 and d = 75, t is 0.5: the cubic curve gives billboard 0.5 and mesh 1 - 0.125 = 0.875, the
// new function gives the sine and cosine of 45 degrees, about 0.71 each.
TreeFade treeBillboardFade(float D, float F, float d, bool newFunction)
{
    TreeFade fade;
    if (D == 0.0f)
    {
        fade = {1.0f, 0.0f, false, true};
        return fade;
    }
    if (d < D - F) return fade;
    fade.drawBillboard = true;
    // With F = 0 the test above lets through only d >= D, so t is 1 and nothing is divided by
    // zero.
    const float t = F > 0.0f ? std::clamp((d - (D - F)) / F, 0.0f, 1.0f) : 1.0f;
    if (!newFunction)
    {
        fade.billboard = t;
        if (d < D)
            fade.mesh = 1.0f - t * t * t;
        else
            fade.drawMesh = false;
        return fade;
    }
    const float a = std::clamp(TreeHalfPi * t, -1000.0f, 1000.0f);
    fade.billboard = std::sin(a);
    if (d < D)
        fade.mesh = std::cos(a);
    else
        fade.drawMesh = false;
    return fade;
}

TreeRenderer::~TreeRenderer()
{
    // Trees outliving the renderer must not reach it.
    if (treeRendererSingleton == static_cast<ITreeRenderer*>(this)) treeRendererSingleton = nullptr;
}

IBase* TreeRenderer::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ITreeRenderer::IID ? static_cast<ITreeRenderer*>(this) : nullptr;
}

void TreeRenderer::init()
{
    initialised = true;
}

// The queues are searched before the tree list, so even a tree that was not registered, which only
// logs an error here, leaves no pointer in the batch.
void TreeRenderer::removeTree(TreeGeometry* tree)
{
    // A queued tree that goes away leaves the batch too.
    removeFromTreeList(meshQueue, tree);
    billboardQueue.erase(std::remove_if(billboardQueue.begin(), billboardQueue.end(),
                                        [tree](const BillboardItem& i) { return i.tree == tree; }),
                         billboardQueue.end());
    auto it = std::find(trees.begin(), trees.end(), tree);
    if (it == trees.end())
    {
        KV_LOG_ERROR << "Couldn't find treemesh in list";
        return;
    }
    trees.erase(it);
}

void TreeRenderer::setLightDirection(const Vec3& d)
{
    lightDirection = d;
    for (TreeGeometry* t : trees)
        t->updateSpriteGradient();
}

void TreeRenderer::setBillboardLightScale(const Vec3& s)
{
    billboardLightScale = s;
    for (TreeGeometry* t : trees)
        t->updateBillboardColour();
}

void TreeRenderer::queueTree(TreeGeometry* tree, rend::IRenderView* view, IBase* renderer)
{
    if (!enable || !tree) return;
    // A batch belongs to one view and one renderer object, either of which may be null. The old
    // batch is drawn while its own view is still held, before the new pair takes its place.
    if (view != batchView.get() || renderer != batchRenderer.get())
    {
        drawQueued();
        if (view) view->addRef();
        if (renderer) renderer->addRef();
        batchView.reset(view);
        batchRenderer.reset(renderer);
    }
    TreeMesh& t = *tree->getTreeTemplate();
    float mesh = 1.0f;
    if (t.getBillboard())
    {
        const float D = t.getBillboardDistance() * tree->getLargestScale() * billboardDistanceScale;
        const float F = D * billboardFadeScale;
        const Vec3 c = batchCameraPosition(view);
        const Vec3 p = tree->getTransform().rows[3].xyz();
        const float dx = p.x - c.x, dz = p.z - c.z;
        // Height is left out of the distance. The field of view makes a zoomed-in tree count as
        // nearer: 200 units at a field of 0.5 compare as 100.
        const float d = std::sqrt(dx * dx + dz * dz) * (view ? view->getFieldOfView() : 1.0f);
        const TreeFade fade = treeBillboardFade(D, F, d, useNewBillboardFadeFunc);
        if (fade.drawBillboard && t.getBillboardTexture())
            billboardQueue.push_back({tree, u8(std::clamp(fade.billboard, 0.0f, 1.0f) * 255.0f)});
        if (!fade.drawMesh) return;
        mesh = fade.mesh;
    }
    // The alpha is kept on the tree and not in the queue, so it must stay unchanged until the
    // batch is drawn. A fade of 0.875 becomes 223, as the cast drops the fraction.
    tree->setLitAlpha(u8(std::clamp(mesh, 0.0f, 1.0f) * 255.0f));
    meshQueue.push_back(tree);
}

void TreeRenderer::flush(bool draw)
{
    if (!initialised) init();
    if (draw) drawQueued();
    meshQueue.clear();
    billboardQueue.clear();
    // The next batch starts afresh: no view is held past its frame.
    batchView.reset();
    batchRenderer.reset();
}

void TreeRenderer::drawQueued()
{
    if (!batchView || (meshQueue.empty() && billboardQueue.empty())) return;
    rend::IRenderer* r = rend::getRenderer();
    rend::IRenderView* view = batchView.get();
    IBase* renderer = batchRenderer.get();
    // The frame around the batch gives the application's mip-map bias back afterwards.
    rend::pushStates();
    rend::recording::setTextureMipmapBias(0, mipmapBias);
    rend::recording::setTextureMipmapBias(1, mipmapBias);
    if (!billboardQueue.empty()) drawBillboards(view);
    rend::pushStates();
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    rend::recording::setLightingEnable(true);
    rend::setSpecularEnable(false);
    rend::recording::setAlphaTestFunc(d3d::CmpGreater);
    rend::recording::setAlphaRef(0);
    rend::recording::setColorCombine(0, d3d::TopModulate2x, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setColorCombine(1, d3d::TopModulate, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setAlphaCombine(1, d3d::TopModulate, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setColorCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setAlphaCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    const Vec3 c = batchCameraPosition(view);
    for (TreeGeometry* tree : meshQueue)
    {
        const Vec3 d = tree->getTransform().rows[3].xyz() - c;
        // The factor grows with the squared distance and reaches its cap at 500 units, since 500 x
        // 500 x 0.000004 = 1.
        if (r) r->setTextureDetailFactor(std::min(d.dot(d) * 0.000004f, 1.0f));
        tree->draw(view, renderer, false);
    }
    rend::popStates();
    meshQueue.clear();
    if (r) r->setTextureDetailFactor(-1.0f);
    rend::popStates();
}

void TreeRenderer::drawBillboards(rend::IRenderView* view)
{
    lastBillboardsDrawn = 0;
    lastBillboardBinds = 0;
    rend::IRenderer* r = rend::getRenderer();
    rend::pushStates();
    rend::setSpecularEnable(false);
    rend::recording::setLightingEnable(false);
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setAlphaTestEnable(true);
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    // Billboards leave no depth behind, so their transparent edges cannot cut holes into the
    // meshes drawn after them.
    rend::recording::setDepthWriteEnable(false);
    // The coordinate across the atlas wraps because the column before the first view has negative
    // coordinates and must show the last view. The upright one is clamped, so top and bottom do
    // not bleed into each other.
    for (u32 stage = 0; stage < 2; ++stage)
        rend::recording::setTextureAddressMode(stage, d3d::TaddressWrap, d3d::TaddressClamp,
                                               d3d::TaddressClamp);
    // Stage 0 takes one view of the atlas and stage 1 the next one; the texture factor's alpha is
    // the share of stage 0. Stage 2 doubles the product with the diffuse colour, so a colour of
    // 0.5 leaves the texture unchanged, and the diffuse alpha carries the distance fade.
    rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setColorCombine(1, d3d::TopBlendFactorAlpha, d3d::TaCurrent, d3d::TaTexture);
    rend::recording::setAlphaCombine(1, d3d::TopBlendFactorAlpha, d3d::TaCurrent, d3d::TaTexture);
    rend::recording::setColorCombine(2, d3d::TopModulate2x, d3d::TaCurrent, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(2, d3d::TopModulate, d3d::TaCurrent, d3d::TaDiffuse);
    rend::recording::setColorCombine(3, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setAlphaCombine(3, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);

    const Vec3 p = batchCameraPosition(view);
    const Mat4* viewMatrix = view ? view->getViewMatrix() : nullptr;
    const Mat4& V = viewMatrix ? *viewMatrix : Mat4::identity();
    // One horizontal axis from the view's heading serves the whole queue, so the billboards stand
    // parallel to each other. For an identity view matrix a is atan2(1, 0) plus a quarter turn,
    // which is pi, and q0 is (-1, 0, 0), the camera's left.
    const float a = std::clamp(std::atan2(V.rows[2][2], V.rows[2][0]) + TreeHalfPi, -1000.0f, 1000.0f);
    const Vec3 q0(std::cos(a), 0.0f, -std::sin(a));
    // The view's far plane stands for the application's view distance.
    const float reach = (view ? view->getFarPlane() : 1.0f) * textureLodBias;
    const float s = reach != 0.0f ? 1.0f / (reach * reach) : 0.0f;
    rend::ITexture* bound = nullptr;
    for (std::size_t n = 0; n < billboardQueue.size(); ++n)
    {
        const BillboardItem& item = billboardQueue[n];
        TreeGeometry& tree = *item.tree;
        TreeMesh& t = *tree.getTreeTemplate();
        const u32 views = std::max(t.getBillboardResolution().z, 1u);
        const float w = 1.0f / float(views);
        const Vec3& bc = tree.getBillboardColour();
        const rend::Color32 diffuse(u8(std::clamp(bc.x, 0.0f, 1.0f) * 255.0f),
                                    u8(std::clamp(bc.y, 0.0f, 1.0f) * 255.0f),
                                    u8(std::clamp(bc.z, 0.0f, 1.0f) * 255.0f), item.alpha);
        const Vec3 q = q0 * tree.getBillboardHalfSize().x;
        const Vec3 h = tree.getTransform().rows[1].xyz() * (2.0f * tree.getBillboardHalfSize().y);
        const Vec3& B = tree.getBasePoint();
        // Column i is centred on x = i + 0.5, and the two nearest columns are mixed. With 8 views
        // and a fraction of 0.1, x is 0.8: column 0 gets 0.7 and column 1 gets 0.3. At 0.15, x is
        // 1.2 and the shares are 0.3 and 0.7.
        const float x = tree.getViewAngleFraction(p) * float(views);
        float i0 = std::floor(x);
        const float phi = x - i0;
        float alpha = 0.0f;
        if (phi > 0.5f)
            alpha = 1.5f - phi;
        else
        {
            alpha = 0.5f - phi;
            i0 -= 1.0f;
        }
        rend::recording::setTextureFactor(rend::Color32(u32(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24));
        const float u0 = i0 * w, u1 = u0 + w, u2 = u1 + w;
        const Vec3 p0 = B - q, p1 = B + q, p2 = B + q + h, p3 = B - q + h;
        // q points to the camera's left, so B + q takes the left edge of the column and B - q the
        // right one. The first coordinate pair feeds stage 0, the second, one column further on,
        // feeds stage 1.
        const BillboardVertex v[6] = {
            {p0.x, p0.y, p0.z, diffuse.value, u1, 1, u2, 1}, {p1.x, p1.y, p1.z, diffuse.value, u0, 1, u1, 1},
            {p2.x, p2.y, p2.z, diffuse.value, u0, 0, u1, 0}, {p0.x, p0.y, p0.z, diffuse.value, u1, 1, u2, 1},
            {p2.x, p2.y, p2.z, diffuse.value, u0, 0, u1, 0}, {p3.x, p3.y, p3.z, diffuse.value, u1, 0, u2, 0}};
        const Vec3 d = tree.getTransform().rows[3].xyz() - p;
        if (r) r->setTextureDetailFactor(std::min(d.dot(d) * s, 1.0f));
        // Neighbours in the queue with the same texture share one binding. The first item binds
        // regardless, because the null in bound says nothing about what the stages hold.
        if (n == 0 || t.getBillboardTexture() != bound)
        {
            bound = t.getBillboardTexture();
            rend::recording::setTexture(0, bound);
            rend::recording::setTexture(1, bound);
            ++lastBillboardBinds;
        }
        if (r) r->drawPrimitiveUser(rend::PK_TriangleList, 2, BillboardVertexFormat, v);
        ++lastBillboardsDrawn;
    }
    billboardQueue.clear();
    if (r) r->setTextureDetailFactor(-1.0f);
    rend::popStates();
}
} // namespace vesk::tyr3::geom
