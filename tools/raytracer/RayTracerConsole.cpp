// The console object "RayTracer": the level's light-map script sets the tracer's options and
// lights and starts the trace. The "light." members act on the last light and are unavailable
// until "light.create" follows the last "init".
#include "console/ConsoleBinding.h"
#include "tools/handler/ToolModule.h"
#include "tools/raytracer/RayTracer.h"

namespace vesk::tyr3::tool
{
namespace
{
bool hasTracer()
{
    return rayTracer() != nullptr;
}

// Tests the tracer first, so the light is asked for only when there is a tracer to ask.
bool hasLight()
{
    return rayTracer() && rayTracer()->getLastLight();
}

// Dereferences without a test of its own, so a binding that calls it has to carry hasTracer, or
// the stricter hasLight, as its active condition.
RayTracer& tracer()
{
    return *rayTracer();
}

// Looks the last light up anew on each call. After a second light.create the same "light." names
// therefore address the new light, and the earlier one keeps the values it was given. Needs
// hasLight as the active condition.
RayTracerLight& light()
{
    return *rayTracer()->getLastLight();
}

KV_CONSOLE_OBJECT(rayTracerObject, toolConsoleMethods, "RayTracer", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(rayTracerObject, "traceAllObjects", [] { return tracer().traceAllObjects(); },
                  {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "traceActiveObject", [] { return tracer().traceActiveObject(); },
                  {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "traceObject",
                  [](const std::string& name) { return tracer().traceObject(name); }, {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "addIgnoreObject",
                  [](const std::string& name) { tracer().addIgnoreObject(name); }, {.active = &hasTracer});
// Passes on the result of the removal, while the matching add returns nothing to the script.
KV_CONSOLE_METHOD(rayTracerObject, "removeIgnoreObject",
                  [](const std::string& name) { return tracer().removeIgnoreObject(name); },
                  {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "addIgnoreObjectTemplate",
                  [](const std::string& name) { tracer().addIgnoreObjectTemplate(name); },
                  {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "removeIgnoreObjectTemplate",
                  [](const std::string& name) { return tracer().removeIgnoreObjectTemplate(name); },
                  {.active = &hasTracer});
// These two need only the tracer, not a light: light.create is what makes hasLight true, so
// guarding it with hasLight would lock the script out.
KV_CONSOLE_METHOD(rayTracerObject, "init", [] { tracer().init(); }, {.active = &hasTracer});
KV_CONSOLE_METHOD(rayTracerObject, "light.create", [] { tracer().createLight(); }, {.active = &hasTracer});

KV_CONSOLE_PROPERTY(
    rayTracerObject, "ambientIntensity", [] { return tracer().ambientIntensity; },
    [](f32 v) { tracer().ambientIntensity = v; }, {.active = &hasTracer});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "onlyNearest", [] { return tracer().onlyNearest; },
    [](bool v) { tracer().onlyNearest = v; }, {.active = &hasTracer});
// Counted from one by traceRecord: 0 and 1 both begin at block 0, and 3 begins at block 2. It has
// no effect while onlyNearest is set.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "startLightmap", [] { return tracer().startLightmap; },
    [](u32 v) { tracer().startLightmap = v; }, {.active = &hasTracer});
// Stored unchecked here. traceRecord refuses 0 and anything above RayTracerTextureSize when the
// trace starts, so a wrong value shows up only then.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "blockSize", [] { return tracer().blockSize; }, [](u32 v) { tracer().blockSize = v; },
    {.active = &hasTracer});
// Moves a sample along its normal in object space, before the world matrix is applied, so an
// object's scale also scales the offset.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "sampleOffset", [] { return tracer().sampleOffset; },
    [](f32 v) { tracer().sampleOffset = v; }, {.active = &hasTracer});
// A negative value turns the distance limit off. From 0 upwards, samples farther from the camera
// than this get the ambient light alone.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "shadowsNearCamera", [] { return tracer().shadowsNearCamera; },
    [](f32 v) { tracer().shadowsNearCamera = v; }, {.active = &hasTracer});

// Written through setDirection, unlike the other light properties, which assign their field
// directly.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.direction", [] { return light().direction; },
    [](const Vec3& v) { light().setDirection(v); }, {.active = &hasLight});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.intensity", [] { return light().intensity; }, [](f32 v) { light().intensity = v; },
    {.active = &hasLight});
// At exactly 0 the trace draws no shadow tiles for this light, and it counts as unshadowed.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.shadowIntensity", [] { return light().shadowIntensity; },
    [](f32 v) { light().shadowIntensity = v; }, {.active = &hasLight});
// If this or objectShadows is set on any light, the trace needs shadow tiles and fails when none
// can be made.
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.selfShadowing", [] { return light().selfShadowing; },
    [](bool v) { light().selfShadowing = v; }, {.active = &hasLight});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.objectShadows", [] { return light().objectShadows; },
    [](bool v) { light().objectShadows = v; }, {.active = &hasLight});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.fov", [] { return light().fov; }, [](f32 v) { light().fov = v; },
    {.active = &hasLight});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.viewDistance", [] { return light().viewDistance; },
    [](f32 v) { light().viewDistance = v; }, {.active = &hasLight});
KV_CONSOLE_PROPERTY(
    rayTracerObject, "light.softness", [] { return light().softness; }, [](f32 v) { light().softness = v; },
    {.active = &hasLight});
} // namespace
} // namespace vesk::tyr3::tool
