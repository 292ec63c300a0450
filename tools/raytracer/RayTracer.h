// The light-map ray tracer ("vesk.tyr3.tool.RayTracer", class 1819919101): computes the
// light maps of world objects and terrain inside the running program. It is one module
// singleton ("RayTracer"), made at start-up and kept until shutdown; it answers only the base
// interface, so the tool handler never takes it for an editor tool.
//
//   RayTracer* tracer = rayTracer();
//   tracer->init();                       // textures made once, lights emptied, casters forgotten
//   tracer->createLight();
//   tracer->getLastLight()->setDirection(Vec3(0, 1, 0));
//
// The shell hands it its first display font whenever it remakes its fonts (and null before it
// deletes them): the tracer keeps the pointer, it does not own the font.
#pragma once

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "foundation/StringHelpers.h"
#include "foundation/Types.h"
#include "geom/mesh/MeshInterfaces.h"
#include "tools/raytracer/CasterScene.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kv
{
class IFont;
}
namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::tool
{
class IShadowTiles;

constexpr u32 RayTracerClassId = 1819919101;
constexpr u32 RayTracerTextureSize = 512;

// One configured light, or a lamp light of one object's trace.
struct RayTracerLight
{
    Vec3 position{1360.0f, 118.0f, 700.0f}; // lamps only
    f32 radius = 10.0f;                     // lamps only: the light's reach
    bool isLamp = false;
    // Unit vector from the lit surface towards a directional light.
    Vec3 direction{0.0f, 0.0f, 1.0f};
    f32 intensity = 1.0f; // 0: a pure shadow light
    f32 shadowIntensity = 1.0f;
    f32 fov = 2.0f; // degrees
    f32 viewDistance = 75.0f;
    bool selfShadowing = true;
    bool objectShadows = true;
    f32 softness = 0.0f;
    u32 maxCasters = 100;
    // The light's shadow camera (one reference, shared by copies).
    RefPtr<rend::IRenderView> view;

    // Stores the vector normalized; a vector of nearly zero length becomes (0, 0, 0).
    void setDirection(const Vec3& v);
};

// The render pass handed to every geometry drawn into a shadow tile.
class LightmapRenderContext final : public RefCounted<geom::IGeometryRenderer>
{
public:
    IBase* queryInterface(u32 iid) override;
    u32 getRenderKind() override { return geom::RenderKindLightmapTracer; }
};

// The state the trace and its progress display share.
struct TraceProgress
{
    bool abort = false;
    u32 objectIndex = 0;
    u32 objectCount = 0;
};
TraceProgress& traceProgress();

using NoCaseNameSet = std::set<std::string, NoCaseLess>;

// The shadow-caster scene, the ignore lists and the font.
class RayTracerBase : public IBase
{
public:
    void setFont(kv::IFont* newFont) { font = newFont; }
    kv::IFont* getFont() const { return font; }

    void addIgnoreObject(const std::string& name) { ignoreObjects.insert(name); }
    void addIgnoreObjectTemplate(const std::string& name) { ignoreTemplates.insert(name); }
    // True when the name (in any letter case) was on the list.
    bool removeIgnoreObject(const std::string& name) { return ignoreObjects.erase(name) != 0; }
    bool removeIgnoreObjectTemplate(const std::string& name) { return ignoreTemplates.erase(name) != 0; }
    const NoCaseNameSet& getIgnoreObjects() const { return ignoreObjects; }
    const NoCaseNameSet& getIgnoreTemplates() const { return ignoreTemplates; }

    // Rebuilds the caster scene from the current world.
    void collectCasterObjects();
    bool hasCasterTree() const { return casters.hasTree(); }
    CasterScene& getCasterScene() { return casters; }
    // The live records inside the frustum: records of objects deleted since the snapshot are
    // left out.
    void queryCasters(const Frustum& frustum, std::vector<const TraceRecord*>& out);

protected:
    ~RayTracerBase() override = default;

    CasterScene casters;
    NoCaseNameSet ignoreObjects;
    NoCaseNameSet ignoreTemplates;
    kv::IFont* font = nullptr;
};

class RayTracer final : public RefCounted<RayTracerBase>
{
public:
    RayTracer() = default;
    RayTracer(const RayTracer&) = delete;
    RayTracer& operator=(const RayTracer&) = delete;

    // Only the base interface.
    IBase* queryInterface(u32 id) override;

    // Makes the textures when they are missing, empties the lights, makes the render context
    // when it is missing and forgets the caster scene's tree.
    void init();
    void createLight();
    // The light the "light." settings act on, or null without lights.
    RayTracerLight* getLastLight() { return lights.empty() ? nullptr : &lights.back(); }
    std::vector<RayTracerLight>& getLights() { return lights; }

    f32 ambientIntensity = 0.0f;
    // 0 or more: only samples this near the camera are traced.
    f32 shadowsNearCamera = -1.0f;
    bool onlyNearest = false;
    u32 startLightmap = 1; // 1-based
    u32 blockSize = 16;    // a trace needs 1 .. 512
    f32 sampleOffset = 0.05f;

    // Traces every object that takes light maps, minus the ignored ones; true when each was
    // traced and its light map completed.
    bool traceAllObjects();
    // The object manager's active object; false without one or when it cannot be traced.
    bool traceActiveObject();
    // The named object (no case); false without one or when it cannot be traced.
    bool traceObject(const std::string& name);
    // One object: its samples lit, shadowed and handed back; the receiver's finish result,
    // false when the object cannot be traced or the trace is refused (logged).
    bool traceRecord(const TraceRecord& record);

    // Makes the source of the shadow tiles of one trace; empty: the graphics card.
    using ShadowTilesMaker = std::function<std::unique_ptr<IShadowTiles>(RayTracer&)>;
    void setShadowTilesMaker(ShadowTilesMaker maker) { shadowTilesMaker = std::move(maker); }

    rend::ITexture* getTargetTexture() const { return targetTexture; }
    rend::ITexture* getSysMemTexture() const { return sysMemTexture; }
    // Whether the graphics card was seen drawing shadow tiles into the current target texture
    // (checked once per texture: the check renders and reads back a whole batch).
    bool getTilesChecked() const { return tilesChecked; }
    void setTilesChecked() { tilesChecked = targetTexture != nullptr; }
    LightmapRenderContext* getRenderContext() const { return renderContext; }

private:
    ~RayTracer() override;
    void releaseTextures();
    bool traceSingle(world::IObject* object);

    std::vector<RayTracerLight> lights;
    ShadowTilesMaker shadowTilesMaker;
    LightmapRenderContext* renderContext = nullptr;
    rend::ITexture* targetTexture = nullptr;
    rend::ITexture* sysMemTexture = nullptr;
    bool tilesChecked = false;
};

// The shadow tiles of the graphics card for one trace (the tracer's textures and casters).
std::unique_ptr<IShadowTiles> makeCardShadowTiles(RayTracer& tracer);

// The module's singleton, or null before the registry made it.
RayTracer* rayTracer();
} // namespace vesk::tyr3::tool
