// Interfaces of the mesh geometries beyond the shared geometry ones: the renderer kinds of
// IGeometry::render, the own field of view of first-person models, the object light maps
// the light-map ray tracer fills and the skeleton of an animated mesh.
//
//   if (auto* fov = queryInterfaceAs<IFieldOfView>(weaponGeometry)) fov->setFieldOfView(0.9f);
//   if (auto* t = queryInterfaceAs<ILightmapTarget>(g); t && t->usesObjectLightmaps()) {
//       ILightmapSamples* s = t->createLightmapSamples();   // trace, setResults ...
//       t->lightmapFinished(s);                             // writes and shows the map
//   }
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::geom
{
class Skeleton;

// The renderer argument of IGeometry::render names its kind: the shadow-texture generator,
// the light-map ray tracer, a pass provider. Null stands for the ordinary scene.
class IGeometryRenderer : public IBase
{
public:
    static constexpr u32 IID = 0xebbb18f9;

    virtual u32 getRenderKind() = 0;
};
constexpr u32 RenderKindPassProvider = 0xebbb18fa;
constexpr u32 RenderKindShadowTexture = 0xebbb18fb;
constexpr u32 RenderKindLightmapTracer = 0xdf868dfb;

// The ids an off-screen render pass (shadow textures, light-map tiles) answers with itself.
constexpr bool isRenderPassInterface(u32 iid)
{
    return iid == IBase::IID || iid == IGeometryRenderer::IID || iid == 0x6c7299fd ||
           iid == RenderKindPassProvider || iid == RenderKindShadowTexture;
}

class IFieldOfView : public IBase
{
public:
    static constexpr u32 IID = 0xf0e2bbfa;

    // -1.0: the scene's projection.
    virtual void setFieldOfView(float value) = 0;
    virtual float getFieldOfView() = 0;
};

// One sample handed to the ray tracer; it writes the light value.
struct LightmapSample
{
    Vec3 position;
    Vec3 normal;
    float light = 0.0f; // 0.0 .. 1.0
    u32 reserved[2] = {};
    u8 flag = 0;
};

class ILightmapSamples : public IBase
{
public:
    static constexpr u32 IID = 0xb19ec2fc;

    virtual bool isValid() = 0;
    // One record: reserved[0]'s place (the first word) holds the count of valid samples as
    // an integer, the flag is 1.
    virtual void getInfo(LightmapSample* out, u32 ignored) = 0;
    // The next valid samples, at most maxCount; answers how many.
    virtual u32 getSamples(u32 ignored, u32 maxCount, LightmapSample* out) = 0;
    // Stores the light values of the last batch.
    virtual void setResults() = 0;
};

class ILightmapTarget : public IBase
{
public:
    static constexpr u32 IID = 0xb99f8efc;

    virtual bool usesObjectLightmaps() = 0;
    // The samples of the object's mesh with one reference for the caller, or null.
    virtual ILightmapSamples* createLightmapSamples() = 0;
    // Releases the samples (their last release writes the map) and shows the new map.
    virtual bool lightmapFinished(ILightmapSamples* samples) = 0;
};

// An animated mesh's instance: the skeleton that deforms it and its texture transform.
class ISkinnedGeometry : public IBase
{
public:
    static constexpr u32 IID = 0x1f246123;

    // Null is ignored; a skeleton is taken when none is set yet or when it has as many
    // bones as the current one. No reference: the owner keeps the skeleton alive.
    virtual void setSkeleton(Skeleton* skeleton) = 0;
    // Only the fourth row's x (a texture u offset) is used.
    virtual void setTextureTransform(const Mat4& matrix) = 0;
};
} // namespace vesk::tyr3::geom
