// Billboard pictures of a TreeMesh template: a tree of the template photographed from N
// directions round its vertical axis (colour, then coverage), packed side by side into one
// atlas and saved as "<billboard path>/<name>.tga", which the template then loads; and the
// pictures of every tree template the world's objects use.
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeMesh.h"
#include "geom/tree/TreePasses.h"
#include "geom/tree/TreeRenderer.h"
#include "io/GamePathCheck.h"
#include "platform/d3d8/Types.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace vesk::tyr3::geom
{
namespace d3d = platform::d3d8;

namespace
{
// Pi / 180, because std::sin and std::cos below take radians while the view angles are given in
// degrees.
constexpr float BillboardDegToRad = 0.0174532925199433f;
// Limits of a billboard view and of the number of views (the atlas is one texture).
constexpr u32 MaxBillboardViewPixels = 1024;
// This and the atlas width limit work together: views 128 pixels wide may number 64 (64 x 128 =
// 8192), but views 1024 pixels wide stop at 8.
constexpr u32 MaxBillboardViews = 64;
constexpr u32 MaxBillboardAtlasWidth = 8192;

// The camera looking at the tree's centre from angle theta (degrees) round it.
Mat4 billboardCamera(float theta, float distance, float centreHeight)
{
    // Angle 0 puts the eye on the positive z axis and 90 on the positive x axis. Eye and target
    // share one height, so for a distance above zero forward is horizontal and can't run parallel
    // to the up vector, which would leave the first cross product without a direction.
    const float a = theta * BillboardDegToRad;
    const Vec3 eye(distance * std::sin(a), centreHeight, distance * std::cos(a));
    const Vec3 target(0.0f, centreHeight, 0.0f);
    Vec3 forward = target - eye;
    forward.normalize();
    Vec3 right;
    right.cross(Vec3(0.0f, 1.0f, 0.0f), forward);
    right.normalize();
    Vec3 up;
    up.cross(forward, right);
    up.normalize();
    Mat4 m;
    m.setAxesAndPosition(right, up, forward, eye);
    return m;
}

// Stage 0 multiplies the texture by the texture factor, which TreeGeometry::draw fills from the
// lit colour, and stage 1 ends the chain. The caller must have pushed the states, since nothing
// here puts them back.
void setBillboardCaptureStates()
{
    rend::recording::setLightingEnable(false);
    rend::setSpecularEnable(false);
    rend::setFogEnable(false);
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setDepthWriteEnable(false);
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    rend::recording::setAlphaTestEnable(false);
    rend::recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
    rend::recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
}
} // namespace

IBase* BillboardAlphaPass::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == ITreePassList::IID ? static_cast<ITreePassList*>(this) : nullptr;
}

// Writes what the tree lets through rather than what it covers. The source alpha is 1 - texture
// alpha, and the blend multiplies it into the alpha already there. Starting from 255, two layers
// of texture alpha 0.5 leave about 64 (255 x 0.5 x 0.5), which copyViewToAtlas turns into a
// coverage of 191.
void BillboardAlphaPass::beginPass(u32)
{
    rend::pushStates();
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(d3d::BlendDestColor, d3d::BlendZero);
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture | d3d::TaComplement,
                                     d3d::TaDiffuse);
    // TreeGeometry::draw switches the alpha test on for leaves and sprites before this pass
    // begins. With the complemented alpha an opaque texel yields 0 and would fail a
    // greater-than-zero test, so the most solid parts of the crown would leave no coverage.
    rend::recording::setAlphaTestEnable(false);
}

void BillboardAlphaPass::endPass(u32)
{
    // Matches the push in beginPass, so the states draw has set for the part hold again before the
    // next cluster.
    rend::popStates();
}

IBase* BillboardPassProvider::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    // A request for IBase gets the same pointer as one for IGeometryRenderer, so the object shows
    // one identity whichever of its interfaces the caller came from.
    case IGeometryRenderer::IID:
        return static_cast<IGeometryRenderer*>(this);
    case ITreePassProvider::IID:
        return static_cast<ITreePassProvider*>(this);
    default:
        return nullptr;
    }
}

// Works on the view in place, then copies it to column i of n. The captured colour was blended
// over black and so is already scaled by coverage; dividing by coverage gives back the full leaf
// colour, so that blending with the atlas later doesn't darken the edges a second time. A stored
// 100 with alpha 127 becomes coverage 128 and colour 100 * 255 / 128 = 199.
void copyViewToAtlas(u8* atlas, u32 atlasWidth, u32 atlasHeight, i32 atlasPitch, u8* view, u32 viewWidth,
                     u32 viewHeight, i32 viewPitch, u32 i, u32 n)
{
    for (u32 y = 0; y < viewHeight; ++y)
    {
        u8* row = view + std::ptrdiff_t(y) * viewPitch;
        for (u32 x = 0; x < viewWidth; ++x)
        {
            u8* texel = row + 4 * x;
            const u32 coverage = 255u - texel[3];
            texel[3] = u8(coverage);
            // An uncovered texel has no colour to recover, and the division below would be by
            // zero.
            if (coverage == 0) continue;
            // Bytes 0 to 2 are the colour and byte 3 the alpha. The cap at 255 is needed because
            // rounding in the two captures can leave a colour slightly larger than its coverage.
            for (int c = 0; c < 3; ++c)
                texel[c] = u8(std::min(u32(texel[c]) * 255u / coverage, 255u));
        }
    }
    if (n == 0) return;
    // Each view owns an equal column: in an atlas 1024 wide with 8 views, view 3 starts at texel
    // 384. The checks after this keep the copy inside the atlas when the sizes don't match.
    const u32 column = atlasWidth / n * i;
    if (column >= atlasWidth) return;
    const u32 width = std::min(viewWidth, atlasWidth - column);
    for (u32 y = 0; y < std::min(viewHeight, atlasHeight); ++y)
        std::memcpy(atlas + std::ptrdiff_t(y) * atlasPitch + 4 * std::ptrdiff_t(column),
                    view + std::ptrdiff_t(y) * viewPitch, std::size_t(width) * 4);
}

// Draws the template's tree once per direction into a render target, reads each picture back into
// the atlas, then saves and reloads it. It does nothing unless the template has its billboard
// switched on, which is why both later exits can simply set the switch to true again.
void TreeRenderer::createBillboards(TreeMesh* t)
{
    rend::IRenderer* r = rend::getRenderer();
    rend::ITextureManager* textures = rend::getTextureManager();
    if (!t || !t->getBillboard() || !r) return;
    const std::string fileName = t->billboardTextureName() + ".tga";
    // The name comes from script text: the picture must stay inside the game folders.
    if (PathFault f = findGamePathFault(fileName); f != PathFault::None)
    {
        KV_LOG_ERROR << "TreeMesh " << t->getName() << ": billboard file \"" << fileName
                     << "\" refused: " << pathFaultText(f);
        return;
    }
    t->setBillboard(false);
    // TreeGeometry::draw needs both this switch and the template's own to enable sway. Switched
    // off here, it can't bake a momentary lean into the pictures; each exit from here on has to
    // put the saved value back.
    const bool savedSway = swayEnable;
    swayEnable = false;

    RefPtr<IGeometry> geometry(t->createGeometry());
    auto* tree = static_cast<TreeGeometry*>(geometry.get());
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    TreeBillboardResolution res = t->getBillboardResolution();
    // The width must be clamped first, because it divides the atlas limit two lines down. Being 1
    // to 1024 it can't cause a division by zero, and the quotient is at least 8, so the upper
    // bound for the view count never drops below 1.
    res.x = std::clamp(res.x, 1u, MaxBillboardViewPixels);
    res.y = std::clamp(res.y, 1u, MaxBillboardViewPixels);
    res.z = std::clamp(res.z, 1u, std::min(MaxBillboardViews, MaxBillboardAtlasWidth / res.x));
    RefPtr<rend::IMemoryTexture2D> atlas(
        classRegistry().create<rend::IMemoryTexture2D>(rend::CLSID_MemoryTexture2D));
    if (!tree || !view || !atlas || !atlas->create(res.x * res.z, res.y, 1, rend::TF_ARGB_8888))
    {
        KV_LOG_ERROR << "TreeMesh " << t->getName() << ": the billboards could not be made";
        swayEnable = savedSway;
        t->setBillboard(true);
        return;
    }
    tree->setScale(Vec3(1.0f, 1.0f, 1.0f));
    tree->setTransform(Mat4::identity());
    const Vec3& half = t->getBillboardHalfSize();
    view->setNearPlane(0.01f);
    view->setFarPlane(500.0f);
    view->setProjectionType(1);
    // The view spans twice the half size in each direction, so with a parallel projection the
    // tree's size in the picture doesn't depend on the camera distance.
    view->setOrthoWidth(2.0f * half.x);
    view->setOrthoHeight(2.0f * half.y);

    rend::pushStates();
    setBillboardCaptureStates();
    // One projection serves all the views, so it is sent once; the view matrix changes with each
    // turn of the loop.
    if (const Mat4* projection = view->getProjectionMatrix()) rend::setProjectionMatrix(*projection);
    RefPtr<rend::ITexture> target(
        r->createTexture(res.x, res.y, 1, rend::TF_ARGB_8888, rend::TexFlagRenderTarget, {}, nullptr));
    RefPtr<rend::ITexture> depth(r->createDepthSurface(res.x, res.y, rend::TF_D24S8, 0, 0, nullptr));
    rend::ITexture* savedColour = nullptr;
    rend::ITexture* savedDepth = nullptr;
    // The targets in use now are kept so that rendering can go back to them after the last view.
    r->getRenderTarget(&savedColour, &savedDepth);
    r->setRenderTarget(target.get(), depth.get());
    r->setViewport(0, 0, res.x, res.y);

    RefPtr<BillboardPassProvider> alphaPass(new BillboardPassProvider);
    const BoundingBox& box = tree->getBoundingBox();
    // Two radii keep the eye outside the tree. A bounding sphere round the target then lies
    // between one and three radii away, so a radius up to about 166 units fits in front of the far
    // plane at 500.
    const float distance = 2.0f * box.radius;
    const float centreHeight = (box.min.y + box.max.y) * 0.5f;
    rend::ITexture2D* atlasTexture = queryInterfaceAs<rend::ITexture2D>(atlas.get());
    rend::LockInfo atlasLock;
    const bool atlasLocked =
        atlasTexture && atlasTexture->lock(nullptr, rend::TF_ARGB_8888, 0, &atlasLock, 0);
    for (u32 i = 0; i < res.z; ++i)
    {
        // The half step centres each picture in its sector: with 8 views the angles are 22.5, 67.5
        // and so on up to 337.5.
        view->setCameraMatrix(
            billboardCamera((float(i) + 0.5f) * 360.0f / float(res.z), distance, centreHeight));
        // Both halves of the clear value matter: black lets copyViewToAtlas divide the coverage
        // out of the colour, and alpha 255 means that nothing is covered yet.
        r->clear(d3d::ClearTarget | d3d::ClearZBuffer, 0xFF000000u, 1.0f, 0);
        r->beginScene();
        const u8* lit = tree->getLitColour();
        // The bytes are copied before setLitColour replaces them. White at full alpha leaves the
        // texture colours unchanged by the texture factor and keeps draw from treating the trunk
        // as fading.
        const u8 saved[4] = {lit[0], lit[1], lit[2], lit[3]};
        tree->setLitColour(255, 255, 255, 255);
        // Mask 7 is red, green and blue, so this draw leaves the cleared alpha alone. Mask 8 below
        // is alpha alone, which lets the coverage draw run over the finished colour without
        // touching it; 15 opens all four channels again.
        rend::recording::setColorWrite(7);
        if (const Mat4* v = view->getViewMatrix()) rend::setViewMatrix(*v);
        tree->draw(view.get(), nullptr, true);
        rend::recording::setColorWrite(8);
        if (const Mat4* v = view->getViewMatrix()) rend::setViewMatrix(*v);
        tree->draw(view.get(), static_cast<IGeometryRenderer*>(alphaPass.get()), true);
        rend::recording::setColorWrite(15);
        // Byte 2 goes first and byte 0 third, the same order in which draw hands these bytes to
        // the texture factor.
        tree->setLitColour(saved[2], saved[1], saved[0], saved[3]);
        r->endScene();

        // The render target itself isn't lockable, so each view goes through a texture in system
        // memory that the processor can read.
        RefPtr<rend::ITexture> copy(r->createTexture(res.x, res.y, 1, rend::TF_ARGB_8888,
                                                     rend::TexFlagSystemMemory | rend::TexFlagCreateNow, {},
                                                     nullptr));
        auto* readable = queryInterfaceAs<rend::ITexture2D>(copy.get());
        rend::LockInfo viewLock;
        // The copy has to come before the lock, and the order of the tests ensures it. If one of
        // them fails, this view is left out of the atlas and the loop goes on with the next.
        if (readable && atlasLocked && r->copyTexture(0, 0, target.get(), copy.get()) &&
            readable->lock(nullptr, rend::TF_ARGB_8888, 0, &viewLock, 0))
        {
            copyViewToAtlas(static_cast<u8*>(atlasLock.bits), res.x * res.z, res.y, atlasLock.pitch,
                            static_cast<u8*>(viewLock.bits), res.x, res.y, viewLock.pitch, i, res.z);
            readable->unlock(0);
        }
    }
    // The atlas must be unlocked before it is handed to saveTexture below.
    if (atlasLocked) atlasTexture->unlock(0);
    rend::popStates();
    // When no depth surface was bound before, the renderer's own depth buffer is used in its
    // place.
    r->setRenderTarget(savedColour, savedDepth ? savedDepth : r->getDepthBuffer());

    // Into the per-user copy of the billboard folder, which the texture manager reads first.
    if (!textures || !textures->saveTexture(io::perUserPath(fileName), atlasTexture))
        KV_LOG_ERROR << "TreeMesh " << t->getName() << ": billboard file \"" << fileName
                     << "\" could not be written";
    swayEnable = savedSway;
    t->setBillboard(true);
    t->reloadBillboardTexture();
}

// Gathers the templates through the objects' geometry, from both the grid with collision and the
// one without. The pointers are borrowed: the list holds no reference to the templates.
std::vector<TreeMesh*> worldTreeMeshes()
{
    std::vector<TreeMesh*> found;
    world::IObjectManager* m = world::objectManager();
    if (!m) return found;
    for (const std::map<u32, world::IObject*>* objects :
         {m->getCollisionGridObjects(), m->getNoCollisionGridObjects()})
    {
        if (!objects) continue;
        for (const auto& entry : *objects)
        {
            world::IObject* o = entry.second;
            auto* g =
                o ? interfaceCast<IGeometry>(o->getComponent(world::ComponentId::Geometry, IGeometry::IID))
                  : nullptr;
            // The static cast relies on TreeMesh being the class behind every ITreeMeshTemplate
            // found here. A second class implementing that interface would need a different test.
            auto* tree =
                static_cast<TreeMesh*>(queryInterfaceAs<ITreeMeshTemplate>(g ? g->getTemplate() : nullptr));
            // Many objects share one template, and each template needs its pictures made once: 500
            // objects using 3 templates give 3 entries.
            if (tree && std::find(found.begin(), found.end(), tree) == found.end()) found.push_back(tree);
        }
    }
    return found;
}

void createWorldTreeBillboards()
{
    ITreeRenderer* r = treeRenderer();
    if (!r) return;
    // The list is complete before the first capture, so the object maps aren't being walked while
    // createBillboards makes geometry and reloads textures. Templates with their billboard
    // switched off are passed over there.
    for (TreeMesh* t : worldTreeMeshes())
        r->createBillboards(t);
}
} // namespace vesk::tyr3::geom
