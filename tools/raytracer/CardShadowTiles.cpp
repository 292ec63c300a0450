// The shadow tiles on the graphics card: one batch renders its tiles into the tracer's 512 x 512
// target (no depth buffer, casters black on white through the texture factor, alpha tested
// "> 0"), copies the target into the lockable texture and counts each tile's black pixels.
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/ViewFrustum.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "platform/d3d8/Types.h"
#include "tools/raytracer/LightmapTrace.h"
#include "tools/raytracer/RayTracer.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectGeometry.h"

#include <cmath>
#include <numbers>

namespace vesk::tyr3::tool
{
namespace
{
namespace d3d = platform::d3d8;

constexpr u32 White = 0x00ffffffu;
constexpr u32 LockAttempts = 8;
constexpr u32 RowPixels = RayTracerTextureSize;
// Position, colour, one texture coordinate pair.
constexpr u32 QuadFormat = 0x441;
// The software GL driver keeps a 33 KB copy of its pixel state for every tile's viewport until
// the scene is drawn: a scene of this many tiles stays within the freed heap the C library keeps
// for reuse (with a whole batch of 1024 tiles it faulted in tens of MB afresh every batch).
constexpr u32 TilesPerScene = 64;

geom::IGeometry* geometryOf(world::IObject* object)
{
    world::IObject* owner = nullptr;
    return interfaceCast<geom::IGeometry>(object ? world::findObjectGeometry(object, &owner) : nullptr);
}

class CardShadowTiles final : public IShadowTiles
{
public:
    CardShadowTiles(RayTracer& tracer, rend::IRenderer& renderer) : tracer(tracer), renderer(renderer)
    {
        renderer.getViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
        for (RayTracerLight& light : tracer.getLights())
        {
            light.view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
            if (!light.view) continue;
            light.view->setFieldOfView(light.fov * std::numbers::pi_v<f32> / 180.0f);
            light.view->setNearPlane(0.001f);
            light.view->setAspect(1.0f);
        }
    }

    bool beginBatch() override
    {
        if (renderer.isInScene()) renderer.endScene();
        renderer.setRenderTarget(tracer.getTargetTexture(), nullptr);
        renderer.clear(rend::CF_Target, White, 1.0f, 0);
        renderer.beginScene();
        tilesInScene = 0;
        ++batch;
        return true;
    }

    // Casters black through the texture factor, no depth, alpha tested "> 0"; popped by the caller.
    static void pushTileStates(rend::IRenderView& view)
    {
        rend::pushStates();
        rend::setViewMatrix(*view.getViewMatrix());
        rend::setProjectionMatrix(*view.getProjectionMatrix());
        rend::recording::setCullMode(d3d::CullNone);
        rend::recording::setLightingEnable(false);
        rend::setSpecularEnable(false);
        rend::setFogEnable(false);
        rend::recording::setDepthBufferMode(d3d::ZbFalse);
        rend::recording::setColorWrite(0xF);
        rend::recording::setAlphaBlendEnable(false);
        rend::recording::setAlphaTestEnable(true);
        rend::recording::setAlphaRef(0);
        rend::recording::setAlphaTestFunc(d3d::CmpGreater);
        rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaCurrent);
        rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaCurrent);
        rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
        rend::recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
        rend::recording::setTextureFactor(rend::Color32(0x00000000u));
    }

    // A quad that fills tile 0 must read back black: the device draws the tiles as they are read.
    bool drawsTiles()
    {
        RayTracerLight probe;
        probe.view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        if (!probe.view) return false;
        probe.view->setFieldOfView(probe.fov * std::numbers::pi_v<f32> / 180.0f);
        probe.view->setNearPlane(0.001f);
        probe.view->setFarPlane(10.0f);
        probe.view->setAspect(1.0f);
        probe.view->setCameraMatrix(Mat4::identity());
        beginBatch();
        renderer.setViewport(0, 0, tracer.blockSize, tracer.blockSize);
        pushTileStates(*probe.view);
        struct Vertex
        {
            Vec3 position;
            u32 colour = 0xffffffffu;
            f32 u = 0.0f, v = 0.0f;
        };
        const Vertex quad[4] = {{Vec3(-1, -1, 1)}, {Vec3(1, -1, 1)}, {Vec3(1, 1, 1)}, {Vec3(-1, 1, 1)}};
        rend::setWorldMatrix(Mat4::identity());
        renderer.drawPrimitiveUser(rend::PK_TriangleFan, 2, QuadFormat, quad);
        rend::popStates();
        std::vector<u32> black;
        return readBack(1, black) && black[0] == tracer.blockSize * tracer.blockSize;
    }

    void drawTile(u32 k, u32 sampleIndex, const Vec3& p, const Vec3& target, RayTracerLight& light,
                  const TraceRecord& record, const std::vector<world::IObject*>& lamps) override
    {
        rend::IRenderView* view = light.view.get();
        if (!view) return;
        view->setCameraMatrix(tileCamera(p, target, light));
        view->setFarPlane(light.isLamp ? light.radius : light.viewDistance);
        rend::ViewFrustum volume = *view->getFrustum();
        volume.computeCorners();

        // Only what meets this tile's view can darken it: a tile with nothing to draw stays white.
        blackDraws.clear();
        if (light.objectShadows)
        {
            // An odd sample takes the list found for the even one before it; after an even sample that
            // took no tile (facing away from the light) it looks for its own.
            const bool neighbourListed = sampleIndex % 2 == 1 && listLight == &light && listBatch == batch &&
                                         listSample + 1 == sampleIndex;
            if (!neighbourListed)
            {
                tracer.queryCasters(volume, casterList);
                if (casterList.size() > light.maxCasters) keepNearestCasters(casterList, p, light.maxCasters);
                listLight = &light;
                listBatch = batch;
                listSample = sampleIndex;
            }
            world::IObject* parent = record.object->getParent();
            world::IObjectTemplate* parentTemplate = parent ? parent->getTemplate() : nullptr;
            const bool lodParent =
                parentTemplate && parentTemplate->getClassId() == world::TemplateClassId::LodObject;
            for (const TraceRecord* caster : casterList)
            {
                if (caster->geometry == record.geometry) continue;
                if (lodParent && caster->object->getParent() == parent) continue;
                if (recordMeetsView(*caster, volume)) blackDraws.push_back(caster);
            }
        }
        if (light.selfShadowing && recordMeetsView(record, volume)) blackDraws.push_back(&record);
        if (blackDraws.empty()) return;

        if (++tilesInScene > TilesPerScene)
        {
            renderer.endScene();
            renderer.beginScene();
            tilesInScene = 1;
        }
        const u32 size = tracer.blockSize;
        const u32 perRow = RayTracerTextureSize / size;
        renderer.setViewport((k % perRow) * size, (k / perRow) * size, size, size);
        pushTileStates(*view);
        for (const TraceRecord* drawn : blackDraws)
            draw(drawn->geometry, drawn->worldMatrix, *view);
        flushMeshes();
        if (light.isLamp)
        {
            rend::recording::setTextureFactor(rend::Color32(0xffffffffu));
            for (world::IObject* lamp : lamps)
                if (geom::IGeometry* g = geometryOf(lamp)) draw(g, *lamp->getAbsoluteMatrix(), *view);
            flushMeshes();
        }
        rend::popStates();
    }

    void showProgress(const std::vector<ProgressLine>& lines) override
    {
        renderer.endScene();
        toScreen();
        renderer.beginScene();
        if (kv::IFont* font = tracer.getFont())
        {
            // White at twice the size; the shell's font is handed back as it was.
            const u32 colour = font->getColor();
            const f32 scaleX = font->getScaleX(), scaleY = font->getScaleY();
            font->setColor(0xffffffffu);
            font->setScale(2.0f, 2.0f);
            for (const ProgressLine& line : lines)
                font->drawText(50, line.y, line.text);
            font->setScale(scaleX, scaleY);
            font->setColor(colour);
        }
        renderer.endScene();
        renderer.present();
    }

    bool readBack(u32 tileCount, std::vector<u32>& black) override
    {
        if (renderer.isInScene()) renderer.endScene();
        rend::ITexture* copyTexture = tracer.getSysMemTexture();
        auto* copy = queryInterfaceAs<rend::ITexture2D>(copyTexture);
        if (!copy || !renderer.copyTexture(0, 0, tracer.getTargetTexture(), copyTexture))
        {
            KV_LOG_ERROR << "copy fail";
            return false;
        }
        rend::LockInfo info;
        bool locked = false;
        for (u32 attempt = 0; attempt < LockAttempts && !locked; ++attempt)
            locked = copy->lock(nullptr, rend::TF_ARGB_8888, 0, &info, rend::TextureLockReadOnly);
        if (!locked || !info.bits)
        {
            if (locked) copy->unlock(0);
            KV_LOG_ERROR << "ray tracer: the shadow tiles could not be locked";
            return false;
        }
        const u32 size = tracer.blockSize;
        const u32 perRow = RayTracerTextureSize / size;
        const auto* bytes = static_cast<const u8*>(info.bits);
        const std::size_t pitch = std::size_t(RowPixels) * 4;
        black.assign(tileCount, 0);
        for (u32 k = 0; k < tileCount; ++k)
        {
            const u32 x0 = (k % perRow) * size, y0 = (k / perRow) * size;
            u32 count = 0;
            for (u32 y = 0; y < size; ++y)
            {
                const auto* row = reinterpret_cast<const u32*>(bytes + (y0 + y) * pitch) + x0;
                for (u32 x = 0; x < size; ++x)
                    if ((row[x] & 0x00ffffffu) == 0) ++count;
            }
            black[k] = count;
        }
        copy->unlock(0);
        return true;
    }

    void endTrace() override
    {
        if (renderer.isInScene()) renderer.endScene();
        toScreen();
        renderer.beginScene();
        renderer.clear(rend::CF_Target | rend::CF_Depth, 0, 1.0f, 0);
        renderer.endScene();
        renderer.present();
    }

private:
    void toScreen()
    {
        renderer.setRenderTarget(nullptr, renderer.getDepthBuffer());
        renderer.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        renderer.clear(rend::CF_Target | rend::CF_Depth, 0, 1.0f, 0);
    }

    // Meshes that put their drawing off to the StandardMesh renderer are drawn into the tile now.
    static void flushMeshes()
    {
        if (geom::IStandardMeshRenderer* meshes = geom::meshRenderer()) meshes->drawAllStatic();
    }

    void draw(geom::IGeometry* geometry, const Mat4& world, rend::IRenderView& view)
    {
        if (!geometry) return;
        geometry->setTransform(world);
        rend::setWorldMatrix(world);
        geometry->render(&view, tracer.getRenderContext());
    }

    RayTracer& tracer;
    rend::IRenderer& renderer;
    u32 viewport[4] = {};
    std::vector<const TraceRecord*> casterList;
    std::vector<const TraceRecord*> blackDraws;
    u32 tilesInScene = 0;
    // The light, batch and sample casterList was found for.
    const RayTracerLight* listLight = nullptr;
    u32 listBatch = 0, listSample = 0;
    u32 batch = 0;
};
} // namespace

std::unique_ptr<IShadowTiles> makeCardShadowTiles(RayTracer& tracer)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !tracer.getTargetTexture() || !tracer.getSysMemTexture() || !tracer.getRenderContext())
        return nullptr;
    auto tiles = std::make_unique<CardShadowTiles>(tracer, *renderer);
    if (tracer.getTilesChecked()) return tiles;
    if (!tiles->drawsTiles())
    {
        KV_LOG_ERROR << "ray tracer: the graphics device does not draw the shadow tiles";
        tiles->endTrace();
        return nullptr;
    }
    tracer.setTilesChecked();
    return tiles;
}
} // namespace vesk::tyr3::tool
