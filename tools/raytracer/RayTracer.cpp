/*
 * Registers the tracer as a module singleton and manages what it keeps between traces: textures,
 * lights, render context and caster scene. init prepares these and comes before createLight, since
 * it empties the lights. Caster queries check the stored records against the current object
 * manager, so a snapshot may outlive some of its objects.
 */
#include "tools/raytracer/RayTracer.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "tools/handler/ToolModule.h"
#include "world/IObjectManager.h"

namespace vesk::tyr3::tool
{
namespace
{
constexpr u32 TargetTextureFlags = rend::TexFlagRenderTarget | rend::TexFlagNoMipmaps;
constexpr u32 SysMemTextureFlags = rend::TexFlagSystemMemory | rend::TexFlagCreateNow;

// The registry's singleton "RayTracer".
IBase* rayTracerSingleton = nullptr;

const ClassLink rayTracerClass(toolClasses(), RayTracerClassId, "vesk.tyr3.tool.RayTracer",
                               &createClass<RayTracer>);
// The registry is given the address of rayTracerSingleton and fills it when it makes the object;
// until then rayTracer() returns null.
const SingletonLink rayTracerSingletonLink(toolClasses(), "RayTracer", &rayTracerSingleton, IBase::IID,
                                           RayTracerClassId);

rend::ITexture* createTraceTexture(rend::IRenderer& renderer, u32 flags)
{
    return renderer.createTexture(RayTracerTextureSize, RayTracerTextureSize, 1, rend::TF_ARGB_8888, flags,
                                  "", nullptr);
}
} // namespace

RayTracer* rayTracer()
{
    // The downcast is valid only because RayTracerClassId is linked to createClass<RayTracer>
    // above.
    return rayTracerSingleton ? static_cast<RayTracer*>(static_cast<RayTracerBase*>(rayTracerSingleton))
                              : nullptr;
}

TraceProgress& traceProgress()
{
    static TraceProgress progress;
    return progress;
}

void RayTracerLight::setDirection(const Vec3& v)
{
    direction = v;
    direction.normalize();
}

IBase* LightmapRenderContext::queryInterface(u32 iid)
{
    return geom::isRenderPassInterface(iid) ? this : nullptr;
}

void RayTracerBase::collectCasterObjects()
{
    // The tool:: qualifier is needed: inside the class the plain name finds this member, not the
    // free function.
    if (world::IObjectManager* manager = world::objectManager())
        tool::collectCasterObjects(*manager, casters);
    else
    {
        // Without a manager the scene is rebuilt empty, so no records of an earlier world remain.
        casters.clear();
        casters.build();
    }
}

void RayTracerBase::queryCasters(const Frustum& frustum, std::vector<const TraceRecord*>& out)
{
    casters.query(frustum, out);
    world::IObjectManager* manager = world::objectManager();
    // Without a manager no record can be checked, so all of them are dropped.
    std::erase_if(out, [manager](const TraceRecord* r) { return !manager || !isRecordLive(*manager, *r); });
}

RayTracer::~RayTracer()
{
    releaseTextures();
    lights.clear();
    if (renderContext) renderContext->release();
}

void RayTracer::releaseTextures()
{
    if (sysMemTexture) sysMemTexture->release();
    if (targetTexture) targetTexture->release();
    sysMemTexture = nullptr;
    targetTexture = nullptr;
    // The check belongs to the texture just released; a new one has to be checked again.
    tilesChecked = false;
}

IBase* RayTracer::queryInterface(u32 id)
{
    return id == IBase::IID ? static_cast<IBase*>(this) : nullptr;
}

void RayTracer::init()
{
    if (!targetTexture)
    {
        rend::IRenderer* renderer = rend::getRenderer();
        rend::ITexture* made = renderer ? createTraceTexture(*renderer, TargetTextureFlags) : nullptr;
        // Drops any leftover system-memory texture and resets tilesChecked before the new target
        // is stored; made is still held locally, so it is not released here.
        releaseTextures();
        targetTexture = made;
        if (!targetTexture)
        {
            KV_LOG_ERROR << "could not create target texture";
            return;
        }
        // renderer cannot be null here, since targetTexture is set only when a renderer made it.
        sysMemTexture = createTraceTexture(*renderer, SysMemTextureFlags);
        if (!sysMemTexture) KV_LOG_ERROR << "could not create sysMem texture";
    }
    // Pointers from getLastLight are invalid after this.
    lights.clear();
    if (!renderContext) renderContext = new LightmapRenderContext;
    casters.discardTree();
}

void RayTracer::createLight()
{
    // Growing the vector may move the lights, so fetch getLastLight again after each call.
    lights.emplace_back();
}
} // namespace vesk::tyr3::tool
