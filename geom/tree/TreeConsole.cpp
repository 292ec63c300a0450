// The trees' console: the TreeMesh settings of the active geometry template
// ("GeometryTemplate.file", "billboard", "swayEnable", ...), the console object
// "treeRenderer" and the tree members of "Object" ("geometry.color", "geometry.applySwayForce",
// "geometry.applySway"), with the module registration of the template class and the
// renderer singleton.
#include "ENGINE/RendPCDX8/RenderView.h"
#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/GeometryConsole.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeMesh.h"
#include "geom/tree/TreeRenderer.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

namespace vesk::tyr3::geom
{
namespace
{
// These registrations run while the program's static objects are built, so the classes can be made
// by identifier without any call from here.
KV_REGISTER_CLASS(geometryClasses, TreeMesh, TreeMesh::ClassId, "vesk.tyr3.geom.GeometryTemplate.TreeMesh");
KV_REGISTER_CLASS(geometrySingletonClasses, TreeRenderer, TreeRenderer::ClassId,
                  "vesk.tyr3.geom.TreeRenderer.Standard");
// Ties the singleton's name to the variable that holds it, to the interface asked for and to the
// class that provides it. The class identifier has to be the one registered just above.
const SingletonLink treeRendererSingletonLink(geometrySingletonClasses(), "TreeRenderer",
                                              &treeRendererVariable(), ITreeRenderer::IID,
                                              TreeRenderer::ClassId);

// Looked up afresh on every call and not kept, because scripts can make another template active
// between two console lines. The result is null when there is no manager or when the active
// template isn't a tree.
ITreeMeshTemplate* activeTreeTemplate()
{
    IGeometryTemplateManager* m = geometryTemplateManager();
    return queryInterfaceAs<ITreeMeshTemplate>(m ? m->getActive() : nullptr);
}

// The condition behind every tree setting below. Their getters and setters use
// activeTreeTemplate() without testing it, so a member added here without this condition would use
// a null pointer whenever another kind of template is active.
bool hasTreeTemplate()
{
    return activeTreeTemplate() != nullptr;
}

// Follows the active object to its geometry component, and gives null when there is no manager, no
// active object or a geometry of another kind.
ITreeGeometry* currentTreeGeometry()
{
    world::IObjectManager* m = world::objectManager();
    world::IObject* o = m ? m->getActiveObject() : nullptr;
    return o ? interfaceCast<ITreeGeometry>(o->getComponent(world::ComponentId::Geometry, ITreeGeometry::IID))
             : nullptr;
}

bool hasTreeGeometry()
{
    return currentTreeGeometry() != nullptr;
}

// Plays the same part for the renderer's settings, whose accessors use treeRenderer() untested.
bool hasTreeRenderer()
{
    return treeRenderer() != nullptr;
}

// This front carries the tree members of the general "GeometryTemplate" console name; they apply
// while the active template is a tree.
KV_CONSOLE_OBJECT(treeTemplateFront, geometryKindConsoleMethods, "GeometryTemplate", io::ConsoleAccess::Full);

// A setting of the active tree template through its getter and setter.
#define KV_TREE_SETTING(member, Type, Get, Set, ...)                                                         \
    KV_CONSOLE_PROPERTY(                                                                                     \
        treeTemplateFront, member, []() -> Type { return activeTreeTemplate()->Get(); },                     \
        [](Type v) { activeTreeTemplate()->Set(v); }, {.active = &hasTreeTemplate __VA_ARGS__})

KV_TREE_SETTING("file", std::string, getFile, setFile);
KV_TREE_SETTING("alphaTestDistance", float, getAlphaTestDistance, setAlphaTestDistance);
// TreeRenderer::createBillboards skips a template whose value is false, and turns it off and on
// again itself while it takes the pictures.
KV_TREE_SETTING("billboard", bool, getBillboard, setBillboard);
// The doubled comma is intended. The macro pastes its extra arguments straight after the
// condition, so the empty first one supplies the comma that has to stand before .returnType.
// Resolution x and y are the size of one view in pixels and z is the number of views;
// createBillboards clamps all three when it uses them, not when they are set.
KV_TREE_SETTING("billboardResolution", TreeBillboardResolution, getBillboardResolution,
                setBillboardResolution, , .returnType = "BaseVector3<uint>");
KV_TREE_SETTING("billboardDistance", float, getBillboardDistance, setBillboardDistance);
KV_TREE_SETTING("color", Vec3, getColor, setColor);
// This colour and the shadow colour reach the sprite shaders as constants c11 and c12 when a tree
// is drawn, unless the draw asks for white light.
KV_TREE_SETTING("lightColor", Vec3, getLightColor, setLightColor);
KV_TREE_SETTING("shadowColor", Vec3, getShadowColor, setShadowColor);
KV_TREE_SETTING("specularColor", Vec3, getSpecularColor, setSpecularColor);
KV_TREE_SETTING("specularPower", float, getSpecularPower, setSpecularPower);
// The spelling is part of the script interface, so correcting it would break scripts that use this
// name.
KV_TREE_SETTING("gradiantFactor", float, getGradiantFactor, setGradiantFactor);
KV_CONSOLE_METHOD(treeTemplateFront, "reload", [] { activeTreeTemplate()->reload(); },
                  {.active = &hasTreeTemplate});
KV_TREE_SETTING("swayDirection", Vec2, getSwayDirection, setSwayDirection);
KV_TREE_SETTING("mergeable", bool, getMergeable, setMergeable);
KV_TREE_SETTING("shadowAmbient", Vec3, getShadowAmbient, setShadowAmbient);
KV_TREE_SETTING("swayWindFactor", float, getSwayWindFactor, setSwayWindFactor);
KV_TREE_SETTING("swayRangeDegrees", float, getSwayRangeDegrees, setSwayRangeDegrees);
KV_TREE_SETTING("swayPeriodSeconds", float, getSwayPeriodSeconds, setSwayPeriodSeconds);
KV_TREE_SETTING("swayForceRangeDegrees", float, getSwayForceRangeDegrees, setSwayForceRangeDegrees);
KV_TREE_SETTING("swayForcePeriodSeconds", float, getSwayForcePeriodSeconds, setSwayForcePeriodSeconds);
KV_TREE_SETTING("swayForceLengthSeconds", float, getSwayForceLengthSeconds, setSwayForceLengthSeconds);
// The switch of one template. TreeGeometry::draw combines it with the renderer's setting of the
// same name, and both must be true for sway to be enabled.
KV_TREE_SETTING("swayEnable", bool, getSwayEnable, setSwayEnable);
#undef KV_TREE_SETTING

// ---- treeRenderer ----

KV_CONSOLE_OBJECT(treeRendererObject, geometryKindConsoleMethods, "treeRenderer", io::ConsoleAccess::Full);

// The lambdas capture nothing and fetch the renderer at each use, so they hold no pointer that
// could outlast it.
#define KV_TREE_RENDERER_SETTING(member, Type, Get, Set)                                                     \
    KV_CONSOLE_PROPERTY(                                                                                     \
        treeRendererObject, member, []() -> Type { return treeRenderer()->Get(); },                          \
        [](Type v) { treeRenderer()->Set(v); }, {.active = &hasTreeRenderer})

KV_TREE_RENDERER_SETTING("enable", bool, getEnable, setEnable);
// Read by both ways of drawing a tree: when false the sprites are skipped, while trunk and leaves
// are still drawn.
KV_TREE_RENDERER_SETTING("spritesEnable", bool, getSpritesEnable, setSpritesEnable);
// Applies to all tree templates at once. createBillboards turns it off during a capture and then
// restores the value it found.
KV_TREE_RENDERER_SETTING("swayEnable", bool, getSwayEnable, setSwayEnable);
KV_TREE_RENDERER_SETTING("billboardDistanceScale", float, getBillboardDistanceScale,
                         setBillboardDistanceScale);
KV_TREE_RENDERER_SETTING("billboardFadeScale", float, getBillboardFadeScale, setBillboardFadeScale);
// This text can end up in the name of the picture file, which createBillboards checks with
// findGamePathFault before it makes anything.
KV_TREE_RENDERER_SETTING("billboardPath", std::string, getBillboardPath, setBillboardPath);
KV_TREE_RENDERER_SETTING("billboardLightScale", Vec3, getBillboardLightScale, setBillboardLightScale);
KV_TREE_RENDERER_SETTING("useNewBillboardFadeFunc", bool, getUseNewBillboardFadeFunc,
                         setUseNewBillboardFadeFunc);
KV_TREE_RENDERER_SETTING("mipmapBias", float, getMipmapBias, setMipmapBias);
KV_TREE_RENDERER_SETTING("textureLodBias", float, getTextureLodBias, setTextureLodBias);
#undef KV_TREE_RENDERER_SETTING

// ---- Object.geometry of trees ----

KV_CONSOLE_OBJECT(treeObjectFront, geometryKindConsoleMethods, "Object", io::ConsoleAccess::Full);

// As a property this relies on its condition, and both accessors use the tree geometry without a
// test of their own.
KV_CONSOLE_PROPERTY(
    treeObjectFront, "geometry.color", []() -> Vec3 { return currentTreeGeometry()->getColor(); },
    [](Vec3 c) { currentTreeGeometry()->setColor(c); }, {.active = &hasTreeGeometry});
// The two sway methods carry no condition and test for a tree themselves, so calling them while
// the active object is no tree, or while there is no active object, does nothing.
KV_CONSOLE_METHOD(treeObjectFront, "geometry.applySwayForce",
                  [](float force)
                  {
                      if (ITreeGeometry* g = currentTreeGeometry()) g->applySwayForce(force);
                  });
KV_CONSOLE_METHOD(treeObjectFront, "geometry.applySway",
                  [](Vec2 direction, float force)
                  {
                      if (ITreeGeometry* g = currentTreeGeometry()) g->applySway(direction, force);
                  });
} // namespace
} // namespace vesk::tyr3::geom
