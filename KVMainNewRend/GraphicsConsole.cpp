// Console members of the application's graphics: the objects `Renderer` (draw switches,
// scene colours and fog, near plane and field of view, screenshots and videos), `Shadow`
// (the dynamic shadow generator) and `Hud` (the map modes of the menu host). Each member
// forwards to the application object, its graphics side, the main render view, the shadow
// generator or the menu host, and is active only while its target exists.
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/FramePacing.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "ENGINE/RendPCDX8/AnimatedMeshLighting.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

namespace kv
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

// A named namespace of its own: the helper names recur in the other console sources of a unity batch.
namespace graphicsconsole
{
// The console objects below are all tied to this list, and the last definition of the namespace
// hands it to the registry.
KV_CONSOLE_METHOD_LIST(graphicsConsoleMethods)

bool hasSetup()
{
    // This and the other small predicates are passed by address as .active, so the target is
    // looked up whenever the question is asked and not once at registration.
    return theSetup != nullptr;
}
bool hasGraphicsSide()
{
    return graphicsSide() != nullptr;
}
bool hasMainRenderView()
{
    return rend::getMainRenderView() != nullptr;
}
ShadowTextureGenerator* shadowGenerator()
{
    // Null in two cases: there is no graphics side, or the side has no generator at the moment.
    GraphicsSide* side = graphicsSide();
    return side ? side->shadowGenerator : nullptr;
}
bool hasShadowGenerator()
{
    return shadowGenerator() != nullptr;
}
bool hasMenu()
{
    return theSetup && theSetup->menu;
}

// The graphics side's settings, or a scratch copy that absorbs writes while there is none
// (the application object exists from start to end; its graphics side may not).
GraphicsSettings& graphicsSettings()
{
    if (GraphicsSide* side = graphicsSide()) return side->settings;
    static GraphicsSettings scratch;
    // Reset on each call, so a write made without a graphics side is not read back: setting
    // fogStart to 50 and then reading it gives the default 75.
    scratch = GraphicsSettings();
    return scratch;
}

// A draw switch of the graphics side.
template <bool GraphicsSettings::*Flag> bool getSwitch()
{
    // The member pointer is a template argument, so each flag gets a plain function of its own
    // whose address can be handed to the property macro. Without a graphics side a switch reads as
    // off, whatever its default is.
    GraphicsSide* side = graphicsSide();
    return side && side->settings.*Flag;
}
template <bool GraphicsSettings::*Flag> void setSwitch(bool on)
{
    // Without a graphics side the value is dropped, not kept for later.
    if (GraphicsSide* side = graphicsSide()) side->settings.*Flag = on;
}

// ---- Renderer, full access

KV_CONSOLE_OBJECT(rendererObject, graphicsConsoleMethods, "Renderer", ConsoleAccess::Full);
KV_CONSOLE_OBJECT_AS_NAMED(rendererFreeObject, graphicsConsoleMethods, "Renderer", ConsoleAccess::Full);

// Only queues the file, so the command returns before the video has played. The body tests
// theSetup->graphics itself, since .active asks about the graphics side and not about that
// pointer.
KV_CONSOLE_METHOD(rendererObject, "playBink",
                  [](const std::string& file, f32 minimumSeconds)
                  {
                      if (theSetup && theSetup->graphics)
                          theSetup->graphics->queueVideo(file, minimumSeconds);
                  },
                  {.active = &hasGraphicsSide});
KV_CONSOLE_METHOD(rendererFreeObject, "animatedMeshDiffuseFactor",
                  [](f32 factor) { rend::setAnimatedMeshDiffuseFactor(factor); });
KV_CONSOLE_METHOD(rendererFreeObject, "animatedMeshAmbientColor",
                  [](Vec3 color) { rend::setAnimatedMeshAmbientColor(color); });
// Only places a request; renderFrame takes requested pictures between endScene and present, so a
// frame that returns early leaves the request waiting.
KV_CONSOLE_METHOD(rendererObject, "createBackBufferImage",
                  []
                  {
                      if (GraphicsSide* side = graphicsSide()) side->requestScreenshot();
                  },
                  {.active = &hasGraphicsSide});

// The flag must name a bool member of GraphicsSettings, because it becomes the template argument
// of getSwitch and setSwitch.
#define KV_DRAW_SWITCH(name, flag)                                                                           \
    KV_CONSOLE_PROPERTY(rendererObject, name, &getSwitch<&GraphicsSettings::flag>,                           \
                        &setSwitch<&GraphicsSettings::flag>, {.active = &hasGraphicsSide})
// With this off, drawWorld renders neither the player views nor the free camera view; only the
// terrain editor's camera still brings up the first player's view.
KV_DRAW_SWITCH("drawObjects", drawObjects);
KV_DRAW_SWITCH("drawTransparentObjects", drawTransparentObjects);
KV_DRAW_SWITCH("drawOpaqueObjects", drawOpaqueObjects);
KV_DRAW_SWITCH("drawTrees", drawTrees);
KV_DRAW_SWITCH("drawTerrain", drawTerrain);
KV_DRAW_SWITCH("drawTranslucent", drawTranslucent);
KV_DRAW_SWITCH("drawSky", drawSky);
// Read by drawWorld once per frame, inside its pushStates and popStates bracket.
KV_DRAW_SWITCH("wireframe", wireframe);

// Acts on the main render view directly and is not stored in the settings; without a view it reads
// 0.
KV_CONSOLE_PROPERTY(
    rendererObject, "nearPlane",
    []
    {
        rend::IRenderView* view = rend::getMainRenderView();
        return view ? view->getNearPlane() : 0.0f;
    },
    [](f32 distance)
    {
        if (rend::IRenderView* view = rend::getMainRenderView()) view->setNearPlane(distance);
    },
    {.active = &hasMainRenderView});
// The renderer reads this flag through the query installed in GraphicsModule.cpp, so a new value
// counts from the next time it asks.
KV_CONSOLE_PROPERTY(
    rendererObject, "allowAllRefreshRates", [] { return theSetup && theSetup->allowAllRefreshRates; },
    [](bool on)
    {
        if (theSetup) theSetup->allowAllRefreshRates = on;
    },
    {.active = &hasSetup});
// The AppSettingsConsole is a temporary built around theSetup for one call, so nothing may be kept
// in it between calls.
KV_CONSOLE_PROPERTY(
    rendererObject, "fullScreen", [] { return theSetup && AppSettingsConsole(*theSetup).getFullScreen(); },
    [](bool on)
    {
        if (theSetup) AppSettingsConsole(*theSetup).setFullScreen(on);
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    rendererObject, "useFrustumClipping", [] { return theSetup && theSetup->useFrustumClipping; },
    [](bool on)
    {
        if (theSetup) theSetup->useFrustumClipping = on;
    },
    {.active = &hasSetup});
// From here on, members that go through graphicsSettings() need only the setup to be active.
// Without a graphics side they read the defaults, here (1, 1, 1), and their writes end in the
// scratch copy.
KV_CONSOLE_PROPERTY(
    rendererObject, "diffuseColor", [] { return graphicsSettings().getDiffuseColor(); },
    [](Vec3 color) { graphicsSettings().setDiffuseColor(color); }, {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    rendererObject, "specularColor", [] { return graphicsSettings().getSpecularColor(); },
    [](Vec3 color) { graphicsSettings().setSpecularColor(color); }, {.active = &hasSetup});
// The ambient part of the sun light, kept as floats. It is separate from globalAmbientColor below,
// and starts at (0, 0, 0) where that one starts at white.
KV_CONSOLE_PROPERTY(
    rendererObject, "ambientColor", [] { return graphicsSettings().getAmbientColor(); },
    [](Vec3 color) { graphicsSettings().setAmbientColor(color); }, {.active = &hasSetup});
// Packed to one byte per component, so a value can come back slightly changed: 0.5 is stored as
// 127 and reads as about 0.498.
KV_CONSOLE_PROPERTY(
    rendererObject, "globalAmbientColor", [] { return graphicsSettings().getGlobalAmbientColor(); },
    [](Vec3 color) { graphicsSettings().setGlobalAmbientColor(color.x, color.y, color.z); },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    rendererObject, "vertexFogEnable", [] { return graphicsSettings().getVertexFogEnable(); },
    [](bool on) { graphicsSettings().setVertexFogEnable(on); }, {.active = &hasSetup});
// A value that is not below both the view distance and the fog end is ignored without a message.
// With the defaults of 500 for both, 600 leaves the start at 75.
KV_CONSOLE_PROPERTY(
    rendererObject, "fogStart", [] { return graphicsSettings().getFogStart(); },
    [](f32 value) { graphicsSettings().setFogStart(value); }, {.active = &hasSetup});
// The end must lie strictly below the view distance: at a distance of 500, 499 is taken and 500 is
// ignored. An accepted value also updates the AI view distance on an AI level.
KV_CONSOLE_PROPERTY(
    rendererObject, "fogEnd", [] { return graphicsSettings().getFogEnd(); },
    [](f32 value) { graphicsSettings().setFogEnd(value); }, {.active = &hasSetup});
// Stored in bytes like the global ambient colour. It also sets what renderFrame clears the screen
// to, except under a full-screen page.
KV_CONSOLE_PROPERTY(
    rendererObject, "fogColorVec", [] { return graphicsSettings().getFogColor(); },
    [](Vec3 color) { graphicsSettings().setFogColor(color); }, {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    rendererObject, "useDynamicEnvmap", [] { return graphicsSettings().useDynamicEnvmap; },
    [](bool on) { graphicsSettings().useDynamicEnvmap = on; }, {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    rendererObject, "coverPlaneRemovalHeight", [] { return graphicsSettings().coverPlaneRemovalHeight; },
    [](i32 height) { graphicsSettings().coverPlaneRemovalHeight = height; }, {.active = &hasSetup});
// The same field as Shadow.numberOfActiveShadows below, so a change through one object shows in
// the other. The count is stored without a range check.
KV_CONSOLE_PROPERTY(
    rendererObject, "numberOfActiveShadows",
    [] { return graphicsSide() ? graphicsSide()->settings.numberOfActiveShadows : 0; },
    [](i32 count)
    {
        if (GraphicsSide* side = graphicsSide()) side->settings.numberOfActiveShadows = count;
    },
    {.active = &hasGraphicsSide});
// In radians, and like nearPlane it belongs to the main render view, so it can be used only while
// that view exists.
KV_CONSOLE_PROPERTY(
    rendererObject, "fieldOfView",
    []
    {
        rend::IRenderView* view = rend::getMainRenderView();
        return view ? view->getFieldOfView() : 0.0f;
    },
    [](f32 radians)
    {
        if (rend::IRenderView* view = rend::getMainRenderView()) view->setFieldOfView(radians);
    },
    {.active = &hasMainRenderView});

// ---- Shadow

KV_CONSOLE_OBJECT(shadowObject, graphicsConsoleMethods, "Shadow", ConsoleAccess::Full);

// The generator is looked up anew on each access and never held, so replacing it needs no change
// here.
KV_CONSOLE_PROPERTY(
    shadowObject, "shadowColor",
    [] { return shadowGenerator() ? shadowGenerator()->getShadowColor() : Vec4(); },
    [](Vec4 color)
    {
        if (ShadowTextureGenerator* generator = shadowGenerator()) generator->setShadowColor(color);
    },
    {.active = &hasShadowGenerator});
// Goes to the menu host and not to the shadow generator, hence the different .active test.
KV_CONSOLE_METHOD(shadowObject, "setShadows",
                  [](bool on)
                  {
                      if (hasMenu()) theSetup->menu->setShadows(on);
                  },
                  {.active = &hasMenu});
KV_CONSOLE_PROPERTY(
    shadowObject, "numberOfActiveShadows",
    [] { return graphicsSide() ? graphicsSide()->settings.numberOfActiveShadows : 0; },
    [](i32 count)
    {
        if (GraphicsSide* side = graphicsSide()) side->settings.numberOfActiveShadows = count;
    },
    {.active = &hasGraphicsSide});
KV_CONSOLE_PROPERTY(
    shadowObject, "cullEpsilon", [] { return shadowGenerator() ? shadowGenerator()->cullEpsilon : 0.0f; },
    [](f32 epsilon)
    {
        if (ShadowTextureGenerator* generator = shadowGenerator()) generator->cullEpsilon = epsilon;
    },
    {.active = &hasShadowGenerator});
KV_CONSOLE_PROPERTY(
    shadowObject, "useFFPShadowGen", [] { return shadowGenerator() && shadowGenerator()->useFFPShadowGen; },
    [](bool on)
    {
        if (ShadowTextureGenerator* generator = shadowGenerator()) generator->useFFPShadowGen = on;
    },
    {.active = &hasShadowGenerator});

// ---- Renderer, end user

KV_CONSOLE_OBJECT(rendererUserObject, graphicsConsoleMethods, "Renderer", ConsoleAccess::EndUser);

// While this is on, renderFrame may give up a frame whose deadline has passed; while it is off,
// the deadline is not looked at.
KV_CONSOLE_PROPERTY(rendererUserObject, "extrapolateFrame", &getSwitch<&GraphicsSettings::extrapolateFrame>,
                    &setSwitch<&GraphicsSettings::extrapolateFrame>, {.active = &hasGraphicsSide});
// The current limit is handed to boundedLockFps along with the wish. In full screen the value
// lasts only until vsync changes, when renderFrame sets 60 or 100.
KV_CONSOLE_PROPERTY(
    rendererUserObject, "lockFps", [] { return theSetup ? theSetup->lockFps : 0.0f; },
    [](f32 fps)
    {
        if (theSetup) theSetup->lockFps = boundedLockFps(fps, theSetup->lockFps);
    },
    {.active = &hasSetup});
// drawWorld applies the bias to texture stages 0 to 3 each time it runs, so a change shows with
// the next world drawn.
KV_CONSOLE_PROPERTY(
    rendererUserObject, "mipMapBias", [] { return graphicsSettings().getMipMapBias(); },
    [](f32 bias) { graphicsSettings().setMipMapBias(bias); }, {.active = &hasSetup});

// ---- Hud

KV_CONSOLE_OBJECT(hudObject, graphicsConsoleMethods, "Hud", ConsoleAccess::Full);

// The Hud members are active as soon as the setup exists, even before there is a menu; until then
// properties read false and writes and commands do nothing.
KV_CONSOLE_PROPERTY(
    hudObject, "useThumbnailMap", [] { return hasMenu() && theSetup->menu->getUseThumbnailMap(); },
    [](bool on)
    {
        if (hasMenu()) theSetup->menu->setUseThumbnailMap(on);
    },
    {.active = &hasSetup});
KV_CONSOLE_METHOD(hudObject, "toggleUseThumbnailMap",
                  []
                  {
                      if (hasMenu())
                          theSetup->menu->setUseThumbnailMap(!theSetup->menu->getUseThumbnailMap());
                  },
                  {.active = &hasSetup});
// The menu host is driven here by a toggle only, so the setter compares first: setting true twice
// opens the map once and leaves it open.
KV_CONSOLE_PROPERTY(
    hudObject, "fullscreenMap", [] { return hasMenu() && theSetup->menu->isFullscreenMapShown(); },
    [](bool on)
    {
        if (hasMenu() && theSetup->menu->isFullscreenMapShown() != on) theSetup->menu->toggleFullscreenMap();
    },
    {.active = &hasSetup});
KV_CONSOLE_METHOD(hudObject, "toggleFullscreenMap",
                  []
                  {
                      if (hasMenu()) theSetup->menu->toggleFullscreenMap();
                  },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(hudObject, "toggleDebugMap",
                  []
                  {
                      if (hasMenu()) theSetup->menu->toggleDebugMap();
                  },
                  {.active = &hasSetup});

// Must stay last: initialisers in one source file run in the order of their definitions, so the
// members above are in the list before it is handed over.
const bool registered = consoleRegistry().registerMethods(graphicsConsoleMethods());
} // namespace graphicsconsole
} // namespace kv
