/*
 * Draws the silhouettes of nearby objects into textures as seen from the light, and projects those
 * textures onto the terrain around each object. After init has made the entries, update runs once
 * a frame: it gathers casters near the camera, matches each to an entry by object id, and marks an
 * entry dirty when its caster is new, skinned or has moved. renderShadowTextures then redraws the
 * dirty textures and collects their receiving terrain cells, and drawShadows blends the entries in
 * use over those cells. An unmoved caster reuses its texture, light view and cells from earlier
 * frames.
 */
#include "fx/ShadowTextureGenerator.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "geom/mesh/MeshInterfaces.h"
#include "geom/templates/GeometryInterfaces.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Types.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::fx
{
namespace d3d = platform::d3d8;

namespace
{
// The square of 0.03, because it is compared with a squared distance.
constexpr float ShadowMoveEpsilonSquared = 0.0009f; // 3 cm
constexpr float ShadowUnitEpsilon = 1.1920929e-7f;

// The render pass handed to every geometry drawn into a shadow texture.
class ShadowPass final : public RefCounted<geom::IGeometryRenderer>
{
public:
    IBase* queryInterface(u32 iid) override { return geom::isRenderPassInterface(iid) ? this : nullptr; }
    u32 getRenderKind() override { return geom::RenderKindShadowTexture; }
};

// Limits the value to a byte's range and drops the fraction: 254.9 gives 254, -3 gives 0 and 300
// gives 255.
u8 truncatedByte(float v)
{
    return u8(std::clamp(v, 0.0f, 255.0f));
}
} // namespace

// Maps clip space to texture space for row vectors: x from -1..1 to 0..1, and y likewise but
// flipped, since texture rows run downwards. Clip position (-1, 1) becomes (0, 0) and (1, -1)
// becomes (1, 1).
const Mat4& shadowTextureBias()
{
    static const Mat4 bias(Vec4(0.5f, 0.0f, 0.0f, 0.0f), Vec4(0.0f, -0.5f, 0.0f, 0.0f),
                           Vec4(0.0f, 0.0f, 0.5f, 0.0f), Vec4(0.5f, 0.5f, 0.0f, 1.0f));
    return bias;
}

// Keeps the light steep so that shadows stay short: for a unit vector, y of at least 0.8 means at
// most about 37 degrees from the vertical. The compass direction is kept, as x and z are only
// scaled. From (1, 0, 0) the passes give y = 0.634, 0.728, 0.767, 0.788, 0.799 and 0.807, ending
// near (0.591, 0.807, 0). A vector that already has y of 0.8 or more comes back unchanged and is
// not normalised.
Vec3 raisedLightDirection(const Vec3& direction)
{
    Vec3 d = direction;
    // Each pass sets y to 0.82 and renormalises; the loop ends once y reaches 0.8.
    while (!(d.y >= 0.8f))
    {
        d.y = 0.82f;
        const float squared = d.lengthSquared();
        if (squared < ShadowUnitEpsilon)
            d = Vec3();
        else if (std::fabs(squared - 1.0f) >= ShadowUnitEpsilon)
            d = d * (1.0f / std::sqrt(squared));
        // A vector spoilt by infinite or NaN parts becomes zero here; the next pass then gives it
        // y = 0.82 and normalises it to straight up, so the loop still ends. The negated loop test
        // lets a NaN y in for the same reason.
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) d = Vec3();
    }
    return d;
}

ShadowTextureGenerator::ShadowTextureGenerator()
{
    (void)shadowTextureBias();
}

ShadowTextureGenerator::~ShadowTextureGenerator() = default;

// Fixes how many shadows can exist at once, as entries are not added later. Entries are reset to
// belong to no caster, so the first update draws their textures before showing them. Without a
// renderer the textures stay null and no silhouettes are drawn.
void ShadowTextureGenerator::init(i32 shadowCount)
{
    if (shadowCount < 0)
    {
        KV_LOG_ERROR << "Shadow count " << shadowCount << " refused; no dynamic shadows";
        shadowCount = 0;
    }
    entries.resize(std::size_t(shadowCount));
    pass.reset(new ShadowPass);
    rend::IRenderer* renderer = rend::getRenderer();
    for (ShadowEntry& e : entries)
    {
        e.texture.reset(renderer ? renderer->createTexture(TextureSize, TextureSize, 1, rend::TF_ARGB_8888,
                                                           rend::TexFlagRenderTarget, "", nullptr)
                                 : nullptr);
        e.caster = nullptr;
        e.casterId = 0;
        e.lastFrame = 0;
        e.inUse = e.animated = e.dirty = false;
        e.lastPosition = Vec3();
        e.view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        if (e.view) e.view->setProjectionType(1);
    }
    vertexShader.reset(renderer ? renderer->createVertexShader("Shaders/ShadowGen", {17}) : nullptr);
}

void ShadowTextureGenerator::release()
{
    for (ShadowEntry& e : entries)
    {
        if (!e.texture) continue;
        // The pointer is detached so that the count answered by the explicit release can be
        // checked; anything but zero means the texture still has another holder.
        const u32 left = e.texture.detach()->release();
        if (left != 0) KV_LOG_ERROR << "shadowTexture release error:" << left;
    }
    entries.clear();
    entries.shrink_to_fit();
    vertexShader.reset();
    pass.reset();
}

// The stored vector points from a caster towards the light. An entry takes up a new direction when
// its texture is next drawn, because setupShadowView is where it is read.
void ShadowTextureGenerator::setLightDirection(const Vec3& direction)
{
    lightDirection = raisedLightDirection(direction);
}

void ShadowTextureGenerator::update(rend::IRenderView* cameraView)
{
    update(geom::currentTerrainInterface(), cameraView);
}

// Reading empties the counter. It otherwise adds up over frames, except that renderShadowTextures
// also sets it to zero when it runs.
u32 ShadowTextureGenerator::takeAppliedCount()
{
    const u32 count = appliedCount;
    appliedCount = 0;
    return count;
}

// Picks the entry unused for the longest time, the first one on a tie, and null when all are taken
// this frame. Since update frees all entries at its start, the choice can fall on one whose caster
// comes later in the list; preferring the oldest makes that happen last to entries shown in the
// previous frame.
ShadowEntry* ShadowTextureGenerator::leastRecentlyUsedFree()
{
    ShadowEntry* best = nullptr;
    u32 bestAge = 0;
    for (ShadowEntry& e : entries)
    {
        if (e.inUse) continue;
        const u32 age = frameCounter - e.lastFrame;
        if (!best || age > bestAge)
        {
            best = &e;
            bestAge = age;
        }
    }
    return best;
}

// Runs the whole shadow frame. Entries lose their in-use mark first and must earn it again, so a
// caster that is gone or out of range stops showing its shadow at once, while its entry keeps the
// id and can be matched if it returns before being reassigned.
void ShadowTextureGenerator::update(geom::ITerrain& terrain, rend::IRenderView* cameraView)
{
    world::IObjectManager* manager = world::objectManager();
    if (!manager || !cameraView) return;
    std::vector<world::IObject*>* found = manager->getScratchObjects();
    if (!found) return;
    found->clear();
    ++frameCounter;
    // The receivers are cells of the terrain they were collected on: with another terrain
    // current they are gone, and every shadow is made again.
    const u32 terrainChanges = geom::currentTerrainChanges();
    const bool newTerrain = terrainChanges != seenTerrainChanges;
    seenTerrainChanges = terrainChanges;
    for (ShadowEntry& e : entries)
    {
        e.inUse = e.dirty = false;
        if (!newTerrain) continue;
        e.receivers.clear();
        e.casterId = 0;
    }

    const Vec3 camera = cameraView->getCameraMatrix()->rows[3].xyz();
    world::ObjectFlagFilter casters(CasterFlags);
    manager->getObjectsInSphere(&camera, CasterRange, found, &casters);
    // Adds to the same list as the query above; both use the same flag filter.
    manager->addNoCollisionObjectsInSphere(&camera, CasterRange, found, &casters);
    if (found->empty()) return;

    u32 dirtyCount = 0;
    bool freeLeft = true;
    for (world::IObject* o : *found)
    {
        if (!o) continue;
        const u32 id = o->getObjectId();
        ShadowEntry* entry = nullptr;
        // Id 0 stands for no caster and is never matched, so an object with that id takes a free
        // entry and is drawn anew each frame.
        for (ShadowEntry& e : entries)
            if (e.casterId == id && id != 0)
            {
                entry = &e;
                break;
            }
        if (entry && entry->animated) entry->dirty = true;
        if (!entry)
        {
            if (!freeLeft) continue;
            entry = leastRecentlyUsedFree();
            if (!entry)
            {
                // Entries only become used during this loop, so once none is free the search need
                // not be repeated. Casters that already own an entry are still handled.
                freeLeft = false;
                continue;
            }
            entry->caster = o;
            entry->casterId = id;
            entry->dirty = true;
        }

        const Vec3 position = *o->getAbsolutePosition();
        const float above = std::fabs(position.y - terrain.getHeight(position.x, position.z));
        // Written as a negated test so that a NaN height is refused as well.
        if (!(above <= MaxHeightAboveGround))
        {
            entry->dirty = false;
            continue;
        }
        world::IObject* root = o->getRootParent();
        // The root's radius is used so that the view takes in the whole assembly, with 5 percent
        // to spare around the edge.
        const float radius = (root ? root : o)->getRadius() * 1.05f;
        // A caster without size would give the light view no extent.
        if (!(radius > 0.0f) || !std::isfinite(radius))
        {
            entry->dirty = false;
            continue;
        }
        entry->caster = o;
        entry->radius = radius;
        // The light's eye stands two radii from the caster, so its sphere lies between one and
        // three radii away. A radius of 2.1 gives a view 4.2 wide and high, with planes at 2.1 and
        // 6.3.
        if (entry->view)
        {
            entry->view->setOrthoWidth(2.0f * entry->radius);
            entry->view->setOrthoHeight(2.0f * entry->radius);
            entry->view->setNearPlane(entry->radius);
            entry->view->setFarPlane(3.0f * entry->radius);
        }
        // Movement is measured from where the texture was last drawn, not from the last frame, so
        // slow drift adds up until it passes the limit.
        if (entry->dirty)
            ++dirtyCount;
        else if ((entry->lastPosition - position).lengthSquared() > ShadowMoveEpsilonSquared)
        {
            entry->dirty = true;
            ++dirtyCount;
        }
        // Fades the shadow with height above or below the ground: 0 gives 255, 5 gives 127, and 10
        // or more gives 0.
        entry->fade = truncatedByte(255.0f - above * 0.1f * 255.0f);
        entry->lastFrame = frameCounter;
        entry->inUse = true;
    }

    // Has to precede drawShadows, as it supplies the textures, light views and cells used there
    // and takes entries with nothing to show out of use.
    if (dirtyCount > 0) renderShadowTextures(terrain, cameraView);
    drawShadows(terrain, cameraView);
}

// Gathers the object and geometry pairs to draw. The lambda receives itself as an argument so that
// it can recurse. A disabled object, or one without the shadow flag, ends the walk for its whole
// subtree.
void ShadowTextureGenerator::collectShadowCasters(world::IObject* object, ShadowEntry& entry)
{
    // The caster itself, then each level of children along its sibling chain.
    const auto visit = [&](world::IObject* o, auto& self) -> void
    {
        if (!o || !o->queryInterface(world::IObject::IID)) return;
        if ((o->flags & world::ObjectFlags::IsDisabled) || !(o->flags & world::ObjectFlags::HasDynamicShadow))
            return;
        geom::IGeometry* g = interfaceCast<geom::IGeometry>(
            o->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
        if (!g && (o->flags & world::ObjectFlags::HasChildren))
            g = interfaceCast<geom::IGeometry>(world::findObjectGeometry(o, nullptr));
        if (g)
        {
            // A skinned shadow is drawn again every frame.
            if (g->queryInterface(geom::ISkinnedGeometry::IID)) entry.animated = true;
            // Collision meshes of skeletons are left out of the silhouette, but the skinned check
            // above has already counted them.
            geom::IGeometryTemplate* t = g->getTemplate();
            if (!t || t->getClassId() != geom::SkeletonCollisionMesh::ClassId)
                entry.casterParts.emplace_back(o, g);
        }
        for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            self(c, self);
    };
    visit(object, visit);
}

// Aims the light view at the caster and collects the terrain cells that will receive its shadow.
// The view and centre are set first because the terrain is handed the whole entry. The cells then
// stay valid for later frames until the texture is redrawn.
void ShadowTextureGenerator::setupShadowView(ShadowEntry& entry, geom::ITerrain& terrain,
                                             rend::IRenderView* cameraView, const Vec3& position)
{
    const Vec3 eye = position + lightDirection * (2.0f * entry.radius);
    // Straight down the look-at has no right axis: take z as the rough up direction then.
    const bool vertical =
        std::fabs(lightDirection.x) < ShadowUnitEpsilon && std::fabs(lightDirection.z) < ShadowUnitEpsilon;
    const Vec3 up = vertical ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    if (entry.view) entry.view->setCameraMatrix(world::lookAtMatrix(eye, position, up));
    entry.centre = position;
    entry.receivers.clear();
    terrain.collectShadowCells(cameraView, &entry);
}

// Redraws the textures of dirty entries. It must be called inside an open scene, which it ends for
// each target change and opens again; states are pushed before the loop and popped after it.
void ShadowTextureGenerator::renderShadowTextures(geom::ITerrain& terrain, rend::IRenderView* cameraView)
{
    renderedCount = 0;
    appliedCount = 0;
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer) return;
    d3d::Device* device = renderer->getD3DDevice();
    // Without the vertex program the transforms do the work.
    const bool useShader = !useFFPShadowGen && vertexShader && device;
    u32 viewport[4] = {};
    renderer->getViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);

    // The casters' draws would otherwise put their vertex format in place of the program.
    const bool wasForced = rend::RenderStateCache::isVertexShaderForced();
    if (useShader) rend::RenderStateCache::setVertexShaderForced(true);
    rend::pushStates();
    rend::setFogEnable(false);
    // The shadow textures are bound without a depth buffer. None is needed, as all parts are drawn
    // in one colour and their order cannot show.
    rend::recording::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setColorWrite(0xF);
    if (useShader) rend::recording::setVertexShader(vertexShader.get());
    // Stage 0 passes this factor straight through, so covered pixels become opaque black while the
    // cleared rest keeps alpha 0. The silhouette that drawShadows needs is therefore in the alpha
    // channel.
    rend::recording::setTextureFactor(rend::Color32(0xFF000000u));
    rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaCurrent);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);

    for (ShadowEntry& e : entries)
    {
        if (!e.dirty) continue;
        e.dirty = false;
        if (!e.inUse) continue;
        // Cleared so that the collection below decides afresh; otherwise an entry passed on by a
        // skinned caster would be redrawn every frame for a rigid one.
        e.animated = false;
        e.casterParts.clear();
        collectShadowCasters(e.caster, e);
        if (e.casterParts.empty() || !e.view || !e.texture)
        {
            e.inUse = false;
            // Giving up the id makes the caster count as new in the next update, so it is tried
            // again then.
            e.casterId = 0;
            continue;
        }
        const Vec3 position = *e.caster->getAbsolutePosition();
        setupShadowView(e, terrain, cameraView, position);
        // Tested before the target changes, so a shadow that would fall on no cell costs no
        // drawing.
        if (e.receivers.empty())
        {
            e.inUse = false;
            e.casterId = 0;
            continue;
        }
        e.lastPosition = position;
        ++renderedCount;

        renderer->endScene();
        renderer->setRenderTarget(e.texture.get(), nullptr);
        renderer->clear(rend::CF_Target, 0x00000000u, 1.0f, 0);
        renderer->beginScene();

        // The program reads the projection from constants 4 to 7, set once per texture, and the
        // world-view matrix from 0 to 3, set for each part. Both are transposed because the
        // program takes dot products with the registers, whereas these matrices are made for row
        // vectors.
        if (useShader)
            device->setVertexShaderConstant(4, &e.view->getProjectionMatrixTransposed()->rows[0].x, 4);
        else
            rend::setProjectionMatrix(*e.view->getProjectionMatrix());

        for (auto& [object, geometry] : e.casterParts)
        {
            const Mat4& world = *object->getAbsoluteMatrix();
            // Mesh drawers set the device world transform from their own matrix.
            geometry->setTransform(world);
            if (useShader)
            {
                Mat4 worldView, registers;
                worldView.setMul(world, *e.view->getViewMatrix());
                registers.transpose(worldView);
                device->setVertexShaderConstant(0, &registers.rows[0].x, 4);
            }
            else
            {
                rend::setWorldMatrix(world);
                rend::setViewMatrix(*e.view->getViewMatrix());
            }
            geometry->render(e.view.get(), pass.get());
        }
    }

    if (useShader) rend::recording::setVertexShader(nullptr);
    rend::popStates();
    rend::RenderStateCache::setVertexShaderForced(wasForced);
    // With nothing drawn, the target and the scene were never touched, so there is nothing to put
    // back.
    if (renderedCount == 0) return;
    renderer->endScene();
    renderer->setRenderTarget(nullptr, renderer->getDepthBuffer());
    // The device takes the whole target as the viewport when the target changes.
    renderer->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    renderer->beginScene();
}

// Lays each shadow over its terrain cells by drawing them again with the silhouette projected from
// the light. Texture coordinates are generated from camera-space positions, so the cells need none
// of their own for this.
void ShadowTextureGenerator::drawShadows(geom::ITerrain& terrain, rend::IRenderView* cameraView)
{
    rend::pushStates();
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    rend::recording::setAlphaTestEnable(true);
    rend::recording::setAlphaTestFunc(d3d::CmpGreater);
    rend::recording::setAlphaRef(0);
    // The repeated cells lie at the depth already in the buffer, and a strict less test would
    // reject them.
    rend::recording::setDepthFunc(d3d::CmpLessEqual);
    // Clamping keeps the silhouette from repeating on cells that reach beyond the light view.
    rend::recording::setTextureAddressMode(0, d3d::TaddressClamp, d3d::TaddressClamp, d3d::TaddressClamp);
    rend::recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
    rend::recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    rend::recording::setTextureTransformFlags(0, d3d::TtffCount2);
    rend::recording::setTexCoordIndex(0, d3d::TciCameraSpacePosition);

    const Mat4& cameraToWorld = *cameraView->getCameraMatrix();
    const Vec3 camera = cameraToWorld.rows[3].xyz();
    for (ShadowEntry& e : entries)
    {
        if (!e.inUse || !e.view) continue;
        Mat4 lightClip, textureMatrix;
        lightClip.setMul(*e.view->getViewMatrix(), *e.view->getProjectionMatrix());
        // Read from left to right: camera space to world, then to the light's clip space, and
        // finally to texture coordinates through the bias.
        textureMatrix.setMul(cameraToWorld, lightClip);
        textureMatrix.setMul(textureMatrix, shadowTextureBias());
        rend::recording::setTexture(0, e.texture.get());
        rend::setTextureMatrix(0, textureMatrix);

        // Objects carry no opacity of their own yet: every caster is opaque.
        const float opacity = 255.0f;
        const float strength = opacity * (1.0f / 255.0f) * shadowColor.w * float(e.fade);
        // Fades the shadow out over the last 5 units of range: with 5 or more left the factor is
        // 1, with 2 left it is 0.4, and at the limit 0. The caster's radius extends that limit.
        const float distanceFade =
            std::clamp(((e.radius + CasterRange) - (camera - e.lastPosition).length()) * 0.2f, 0.0f, 1.0f);
        // With a shadowColor.w of 0.5, a fade of 127 and a distance factor of 0.4, the strength is
        // 63.5 and the alpha 25.4, stored as 25.
        const u32 alpha = truncatedByte(distanceFade * strength);
        const u32 red = truncatedByte(float(e.fade) * shadowColor.x);
        const u32 green = truncatedByte(float(e.fade) * shadowColor.y);
        const u32 blue = truncatedByte(float(e.fade) * shadowColor.z);
        rend::recording::setTextureFactor(rend::Color32((alpha << 24) | (red << 16) | (green << 8) | blue));

        terrain.drawCellList(e.receivers, cameraView);
        ++appliedCount;
    }
    rend::popStates();
}
} // namespace vesk::tyr3::fx
