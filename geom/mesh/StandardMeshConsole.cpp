// The console of the StandardMesh code: the per-template settings on the active geometry
// template ("GeometryTemplate.file", "lods", "setLodRange", ...) and the console object
// "StandardMesh" (light maps, the renderer's switch, the collision debug drawing and the
// mesh simplification) and the mesh geometries' "Object.geometry.reload", with the module
// registration of the template classes (StandardMesh, AnimatedMesh with its "setSkin") and
// the renderer singleton.
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "console/ConsoleBinding.h"
#include "geom/mesh/AnimatedMeshTemplate.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryConsole.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

namespace vesk::tyr3::geom
{
namespace
{
KV_REGISTER_CLASS(geometryClasses, StandardMeshTemplate, StandardMeshTemplate::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.StandardMesh");
KV_REGISTER_CLASS(geometryClasses, AnimatedMeshTemplate, AnimatedMeshTemplate::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.AnimatedMesh");
KV_REGISTER_CLASS(geometrySingletonClasses, StandardMeshRenderer, StandardMeshRenderer::ClassId,
                  "vesk.tyr3.geom.StandardMeshRenderer.Standard");
// This object is built during static initialisation, so it is handed the address of the renderer
// variable and not a renderer. Its class id has to match the one registered with the singleton
// classes just above.
const SingletonLink meshRendererSingletonLink(geometrySingletonClasses(), "StandardMeshRenderer",
                                              &meshRendererVariable(), IStandardMeshRenderer::IID,
                                              StandardMeshRenderer::ClassId);

// Asks the geometry template manager for the active template on every call and keeps no pointer,
// so the console follows a change of template at once. The result is null when there is no
// manager, when no template is active and when the active one does not offer the mesh interface,
// so callers test it.
IStandardMeshTemplate* activeMeshTemplate()
{
    IGeometryTemplateManager* m = geometryTemplateManager();
    return queryInterfaceAs<IStandardMeshTemplate>(m ? m->getActive() : nullptr);
}

// Serves as the .active condition of the template settings. The bindings take its address, so it
// has to remain a plain function without arguments.
bool hasMeshTemplate()
{
    return activeMeshTemplate() != nullptr;
}

// Settings on this object belong to whichever template is active, so each accessor looks the
// template up again and tests it for null even though the .active condition asks the same
// question.
KV_CONSOLE_OBJECT(meshTemplateFront, geometryKindConsoleMethods, "GeometryTemplate", io::ConsoleAccess::Full);

KV_CONSOLE_PROPERTY(
    meshTemplateFront, "file",
    []() -> std::string
    {
        IStandardMeshTemplate* t = activeMeshTemplate();
        return t ? t->getFileName() : std::string();
    },
    [](std::string name)
    {
        if (IStandardMeshTemplate* t = activeMeshTemplate()) t->setFileName(name);
    },
    {.active = &hasMeshTemplate});
KV_CONSOLE_READONLY_PROPERTY(meshTemplateFront, "lods",
                             []() -> u32
                             {
                                 IStandardMeshTemplate* t = activeMeshTemplate();
                                 return t ? t->getLodCount() : 0;
                             },
                             {.active = &hasMeshTemplate});
// Sets up to three LOD distances in one call, as pairs of index and distance. The pairs are
// applied from left to right, so when an index is repeated its last distance is the last one set.
void setMeshLodRange(i32 i1, float d1, i32 i2, float d2, i32 i3, float d3)
{
    IStandardMeshTemplate* t = activeMeshTemplate();
    if (!t) return;
    const i32 indexes[3] = {i1, i2, i3};
    const float distances[3] = {d1, d2, d3};
    // A negative index is passed on as MaxMeshLods, which is 10 and one past the last entry of the
    // ten-entry distance table; a plain cast would turn -1 into 4294967295. For example (0, 50, 1,
    // 100, -1, 0) gives the calls (0, 50), (1, 100) and (10, 0).
    for (int k = 0; k < 3; ++k)
        t->setLodDistance(indexes[k] < 0 ? MaxMeshLods : u32(indexes[k]), distances[k]);
}
KV_CONSOLE_METHOD(meshTemplateFront, "setLodRange", &setMeshLodRange, {.active = &hasMeshTemplate});
// Passes the index on as it is; the mapping of negative indexes belongs to setLodRange alone.
KV_CONSOLE_METHOD(meshTemplateFront, "setLodDistance",
                  [](u32 index, float distance)
                  {
                      if (IStandardMeshTemplate* t = activeMeshTemplate()) t->setLodDistance(index, distance);
                  },
                  {.active = &hasMeshTemplate});
// An answer of 0 can also mean that there was no mesh template to ask.
KV_CONSOLE_METHOD(meshTemplateFront, "getLodDistance",
                  [](u32 index) -> float
                  {
                      IStandardMeshTemplate* t = activeMeshTemplate();
                      return t ? t->getLodDistance(index) : 0.0f;
                  },
                  {.active = &hasMeshTemplate});
// Reloads through the template itself, whereas "geometry.reload" further down starts from the
// active object's geometry.
KV_CONSOLE_METHOD(meshTemplateFront, "reload",
                  []
                  {
                      if (IStandardMeshTemplate* t = activeMeshTemplate()) t->reload();
                  },
                  {.active = &hasMeshTemplate});

// A float setting of the active template: get and set through two of its operations.
template <float (IStandardMeshTemplate::*Get)(), void (IStandardMeshTemplate::*Set)(float)>
float getMeshFloat()
{
    // Get and Set are template arguments, so each pair yields a separate function without captures
    // whose address can be given to a console property. Set is not used here; it is taken so that
    // getter and setter are named with the same argument list.
    IStandardMeshTemplate* t = activeMeshTemplate();
    return t ? (t->*Get)() : 0.0f;
}
// The member pointer types must match exactly: an interface getter that became const, or a setter
// taking something other than float, would no longer fit these parameters.
template <float (IStandardMeshTemplate::*Get)(), void (IStandardMeshTemplate::*Set)(float)>
void setMeshFloat(float value)
{
    if (IStandardMeshTemplate* t = activeMeshTemplate()) (t->*Set)(value);
}
// The parentheses around the two function addresses are needed: the preprocessor does not treat
// angle brackets as grouping, so the comma between the template arguments would otherwise split
// each address into two macro arguments.
#define KV_MESH_FLOAT_PROPERTY(name, get, set)                                                               \
    KV_CONSOLE_PROPERTY(meshTemplateFront, name,                                                             \
                        (&getMeshFloat<&IStandardMeshTemplate::get, &IStandardMeshTemplate::set>),           \
                        (&setMeshFloat<&IStandardMeshTemplate::get, &IStandardMeshTemplate::set>),           \
                        {.active = &hasMeshTemplate})

KV_MESH_FLOAT_PROPERTY("textureFadeMaxDist", getTextureFadeMaxDist, setTextureFadeMaxDist);
KV_MESH_FLOAT_PROPERTY("alphaLodDistance", getAlphaLodDistance, setAlphaLodDistance);
KV_MESH_FLOAT_PROPERTY("alphaTestValue", getAlphaTestValue, setAlphaTestValue);
KV_MESH_FLOAT_PROPERTY("triangleSortLodDistance", getTriangleSortLodDistance, setTriangleSortLodDistance);
KV_MESH_FLOAT_PROPERTY("cullFactor", getCullFactor, setCullFactor);
#undef KV_MESH_FLOAT_PROPERTY

KV_CONSOLE_PROPERTY(
    meshTemplateFront, "hasDynamicShadow",
    []() -> bool
    {
        IStandardMeshTemplate* t = activeMeshTemplate();
        return t && t->getHasDynamicShadow();
    },
    [](bool on)
    {
        if (IStandardMeshTemplate* t = activeMeshTemplate()) t->setHasDynamicShadow(on);
    },
    {.active = &hasMeshTemplate});
// The colour travels by value as one Vec3, so a script replaces all three components together.
// Without a mesh template the getter answers a default Vec3.
KV_CONSOLE_PROPERTY(
    meshTemplateFront, "shadowAmbient",
    []() -> Vec3
    {
        IStandardMeshTemplate* t = activeMeshTemplate();
        return t ? t->getShadowAmbient() : Vec3();
    },
    [](Vec3 ambient)
    {
        if (IStandardMeshTemplate* t = activeMeshTemplate()) t->setShadowAmbient(ambient);
    },
    {.active = &hasMeshTemplate});

// The skin of the active AnimatedMesh template; nothing for any other template.
KV_CONSOLE_METHOD(meshTemplateFront, "setSkin",
                  [](std::string name)
                  {
                      // Asks for the skinned interface directly instead of going through
                      // activeMeshTemplate(). This method has no .active condition, so the null
                      // test here is what makes the call do nothing for a template without a skin.
                      IGeometryTemplateManager* m = geometryTemplateManager();
                      if (auto* t = queryInterfaceAs<ISkinnedMeshTemplate>(m ? m->getActive() : nullptr))
                          t->setSkin(name);
                  });

// ---- StandardMesh ----

rend::IStandardMeshSubShaderBuilder* meshBuilder()
{
    return rend::getStandardMeshBuilder();
}

// Nothing on this object depends on the active template. Its members reach the sub-shader builder,
// the renderer or shared settings, which is why they carry no .active condition.
KV_CONSOLE_OBJECT(standardMeshObject, geometryKindConsoleMethods, "StandardMesh", io::ConsoleAccess::Full);

// The switch is stored in the builder and not here: without a builder it reads as false and a
// write is dropped, so a value set too early is not remembered.
KV_CONSOLE_PROPERTY(
    standardMeshObject, "lightmapEnable",
    []() -> bool
    {
        rend::IStandardMeshSubShaderBuilder* b = meshBuilder();
        return b && b->getLightmapEnable();
    },
    [](bool on)
    {
        if (rend::IStandardMeshSubShaderBuilder* b = meshBuilder()) b->setLightmapEnable(on);
    });
KV_CONSOLE_METHOD(standardMeshObject, "loadLightmapPalette",
                  []
                  {
                      if (IStandardMeshRenderer* r = meshRenderer()) r->loadLightmapPalette();
                  });
// False means either that the renderer is switched off or that there is none; a write without a
// renderer has no effect.
KV_CONSOLE_PROPERTY(
    standardMeshObject, "enable",
    []() -> bool
    {
        IStandardMeshRenderer* r = meshRenderer();
        return r && r->isEnabled();
    },
    [](bool on)
    {
        if (IStandardMeshRenderer* r = meshRenderer()) r->setEnabled(on);
    });
// Reads and writes the shared draw state directly, so it works without a renderer. The index is
// stored as given, with no range check at this point.
KV_CONSOLE_PROPERTY(
    standardMeshObject, "drawCollisionLods", []() -> i32 { return meshDrawState().collisionDebugIndex; },
    [](i32 index) { meshDrawState().collisionDebugIndex = index; });
// simplifyMeshesSetting() returns a reference, which lets the setter assign through the call. The
// value is an i32 and not a bool, so numbers other than 0 and 1 are kept as they are.
KV_CONSOLE_PROPERTY(
    standardMeshObject, "simplifyMeshes", []() -> i32 { return simplifyMeshesSetting(); },
    [](i32 on) { simplifyMeshesSetting() = on; });

// ---- Object.geometry of meshes ----

// The active object's mesh geometry (StandardMesh or AnimatedMesh), or null.
StandardMeshGeometry* activeMeshGeometry()
{
    // The chain can end at each step: no object manager, no active object, or a geometry component
    // that is not a mesh. Each of these has to come out as null, since hasMeshGeometry() is built
    // on it.
    world::IObjectManager* m = world::objectManager();
    world::IObject* o = m ? m->getActiveObject() : nullptr;
    return o ? asStandardMeshGeometry(
                   o->getComponent(world::ComponentId::Geometry, geom::IID_StandardMeshGeometry))
             : nullptr;
}

// The body of "geometry.reload" uses activeMeshGeometry() without a null test of its own, so it
// relies on this condition staying attached to it.
bool hasMeshGeometry()
{
    return activeMeshGeometry() != nullptr;
}

// The dot in the method name "geometry.reload" is part of the name: the method sits directly on
// "Object", with no separate geometry object in between.
KV_CONSOLE_OBJECT(meshObjectFront, geometryKindConsoleMethods, "Object", io::ConsoleAccess::Full);
// Every geometry of the template reloads with it.
KV_CONSOLE_METHOD(meshObjectFront, "geometry.reload", [] { activeMeshGeometry()->reload(); },
                  {.active = &hasMeshGeometry});
} // namespace
} // namespace vesk::tyr3::geom
