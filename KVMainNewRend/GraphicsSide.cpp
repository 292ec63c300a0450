#include "KVMainNewRend/GraphicsSide.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/SystemKeys.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/BinkTexture.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "foundation/LoadCounter.h"
#include "foundation/Log.h"
#include "platform/win32/Window.h"

namespace kv
{
using namespace vesk::tyr3;

namespace
{
GraphicsSide* current = nullptr;

constexpr u32 TextureHandlerInterface = 500009;
constexpr u32 TextureHandlerClasses[] = {510008, 510007, 510004, 510005};
constexpr u32 ShaderHandlerClass = 1182517247;
constexpr u32 ShaderHandlerInterface = 500040;
constexpr u32 DecalManagerClass = 50503;
constexpr u32 DecalManagerInterface = 50501;
constexpr u32 ObjectDrawerClass = 50045;
constexpr u32 ObjectDrawerInterface = 50044;
constexpr u32 SubShaderBuilderInterface = 500041;

// The renderer's window interface over the application's platform window.
class WindowAdapter final : public RefCounted<rend::IWindow, rend::IWin32Window>
{
public:
    explicit WindowAdapter(platform::win32::Window& window) : window(window) {}

    IBase* queryInterface(u32 id) override
    {
        if (id == 1 || id == rend::IWindow::IID) return static_cast<rend::IWindow*>(this);
        if (id == rend::IWin32Window::IID) return static_cast<rend::IWin32Window*>(this);
        return nullptr;
    }
    bool open(const std::string&, i32, i32, bool, bool) override { return window.isOpen(); }
    bool isOpen() override { return window.isOpen(); }
    bool hasFocus() override { return window.isOpen() && window.hasFocus(); }
    const std::string& getTitle() override { return title; }
    bool close() override { return true; } // the application owns its window
    void setVisible(bool visible) override { window.show(visible); }
    bool isVisible() override { return window.isOpen(); }
    void setHideCursor(bool hide) override { window.setHideCursor(hide); }
    bool getHideCursor() override { return false; }
    void* getHandle() override { return window.getHandle(); }
    u32 addMessageListener(rend::WindowMessageListener) override { return 0; }
    void removeMessageListener(rend::WindowMessageListener) override {}
    platform::win32::Window* getPlatformWindow() override { return &window; }

private:
    platform::win32::Window& window;
    std::string title;
};

void redrawLoadingScreen()
{
    if (current) current->drawLoadingScreen();
}

void pumpOnce()
{
    if (theSetup && theSetup->window) theSetup->pumpMessages();
}

template <class T> void releaseAndClear(T*& p)
{
    if (p) p->release();
    p = nullptr;
}
} // namespace

Vec4 GraphicsSide::savedShadowColor;

GraphicsSide* graphicsSide()
{
    return current;
}

rend::IPatchSubShaderBuilder* patchTerrainBuilder()
{
    return rend::getPatchTerrainBuilder();
}

void applyTerrainIntensityScale()
{
    rend::IPatchSubShaderBuilder* water = patchTerrainBuilder();
    if (!water || !theSetup) return;
    water->setSpecularEnable(theSetup->intensityScale >= 0.5f);
    water->setEnvMapEnable(false);
}

GraphicsSide::GraphicsSide(Setup& owner) : setup(owner), overlay(owner)
{
    current = this;
    rend::setDeviceLossListener(this);
    views.currentView = rend::getMainRenderView();
}

GraphicsSide::~GraphicsSide()
{
    if (loading.isActive())
    {
        LoadCounter::instance().redrawCallback = nullptr;
        LoadCounter::reset();
    }
    releaseGraphics();
    for (QueuedVideo& video : videoQueue)
        if (video.texture) video.texture->release();
    videoQueue.clear();
    releaseAndClear(objectDrawer);
    releaseAndClear(rendererWindow);
    if (rend::getDeviceLossListener() == this) rend::setDeviceLossListener(nullptr);
    if (current == this) current = nullptr;
}

bool GraphicsSide::createTextureHandlers()
{
    // Handlers whose class is not in this build are left out silently.
    rend::ITextureManager* textures = rend::getTextureManager();
    for (u32 id : TextureHandlerClasses)
    {
        IBase* handler = classRegistry().createInstance(id, TextureHandlerInterface);
        if (!handler) continue;
        auto* textureHandler = interfaceCast<rend::ITextureHandler>(handler);
        // A second start-up adds no second handler of a kind.
        if (textures && !textures->getHandler(textureHandler->getExtension()))
            textures->addHandler(textureHandler);
        handler->release();
    }
    return true;
}

bool GraphicsSide::createShaderHandler()
{
    rend::IShaderManager* shaders = rend::getShaderManager();
    if (IBase* handler = classRegistry().createInstance(ShaderHandlerClass, ShaderHandlerInterface))
    {
        if (shaders) shaders->addHandler(interfaceCast<rend::IShaderHandler>(handler));
        handler->release();
    }
    // The manager keeps the StandardMesh builder by its name; meshes find it there.
    if (IBase* builder = classRegistry().createInstanceByName("vesk.tyr3.rend.SubShaderBuilder.StandardMesh",
                                                              SubShaderBuilderInterface))
    {
        if (shaders) shaders->addSubShaderBuilder(interfaceCast<rend::ISubShaderBuilder>(builder));
        builder->release();
    }
    if (shaders) shaders->setMode(0);
    return true;
}

bool GraphicsSide::initRenderer(platform::win32::Window* window, const rend::DisplayModeRecord& mode)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer)
    {
        KV_LOG_AT(LogLog) << "No renderer in this run: the window stays empty";
        return true;
    }
    releaseAndClear(rendererWindow);
    if (window) rendererWindow = new WindowAdapter(*window);
    if (!renderer->init(&mode, rendererWindow)) return false;

    if (const rend::DisplayModeRecord* shown = renderer->getCurrentDisplayMode())
        if (rend::IRenderView* view = rend::getMainRenderView(); view && shown->width)
            view->setAspect(f32(shown->height) / f32(shown->width));
    if (Vec3 sun; worldScene().getSunDirection(sun)) settings.sunLight.direction = sunLightDirection(sun);
    settings.sunLight.type = 0;
    if (setup.graphicsEnabled)
    {
        rend::initStates(renderer);
        meshRendering().bindSubShaderBuilder();
        screenshots.findFirstFree();
    }
    screenshots.clearRequest();
    suspended = false;
    return true;
}

void GraphicsSide::destroyShadowGenerator(bool saveColor)
{
    if (!shadowGenerator) return;
    if (saveColor) savedShadowColor = shadowGenerator->getShadowColor();
    shadowGenerator->release();
    delete shadowGenerator;
    shadowGenerator = nullptr;
}

bool GraphicsSide::createShadowGenerator()
{
    destroyShadowGenerator(true);
    shadowGenerator = fxServices().createShadowGenerator();
    if (!shadowGenerator) return true; // no shadow generator in this build
    shadowGenerator->init(settings.numberOfActiveShadows);
    shadowGenerator->setShadowColor(savedShadowColor);
    return true;
}

bool GraphicsSide::createDecalManager()
{
    // A build without the world's decal manager goes on without one.
    std::string name;
    if (!classRegistry().getClassName(DecalManagerClass, name)) return true;
    IBase* created = classRegistry().createInstance(DecalManagerClass, DecalManagerInterface);
    releaseAndClear(decalManager);
    decalManager = created;
    return decalManager != nullptr;
}

bool GraphicsSide::createPatchSubShaderBuilder()
{
    rend::IShaderManager* shaders = rend::getShaderManager();
    if (IBase* builder = classRegistry().createInstanceByName("vesk.tyr3.rend.SubShaderBuilder.Patch",
                                                              SubShaderBuilderInterface))
    {
        if (shaders) shaders->addSubShaderBuilder(interfaceCast<rend::ISubShaderBuilder>(builder));
        builder->release();
    }
    releaseAndClear(patchBuilder);
    if (rend::IPatchSubShaderBuilder* found = patchTerrainBuilder())
    {
        found->addRef();
        patchBuilder = found;
    }
    return true;
}

bool GraphicsSide::createObjectDrawer()
{
    releaseAndClear(objectDrawer);
    // A build without the world's object drawer draws no objects through it, silently.
    std::string name;
    if (!classRegistry().getClassName(ObjectDrawerClass, name)) return true;
    objectDrawer = classRegistry().createInstance(ObjectDrawerClass, ObjectDrawerInterface);
    if (!objectDrawer) KV_LOG_ERROR << "Failed to create the object drawer";
    return true;
}

bool GraphicsSide::createFonts()
{
    if (!setup.graphicsEnabled) return true;
    IFxService& fx = fxServices();
    if (!FxServicesSlot::isInstalled()) return true; // no fonts in this build: text is not drawn
    rend::ITextureManager* textures = rend::getTextureManager();
    if (textures) textures->setMipmaps(false);
    const char* createErrors[2] = {"Error creating font, aborting", "Error creating font, aborting."};
    bool ok = true;
    kv::toolHandler().setRayTracerFont(nullptr); // the old fonts go
    for (int i = 0; i < 2 && ok; ++i)
    {
        delete fonts[i];
        fonts[i] = fx.createFont();
        if (!fonts[i])
        {
            KV_LOG_ERROR << createErrors[i];
            ok = false;
        }
        else if (i == 0)
            kv::toolHandler().setRayTracerFont(fonts[0]);
        else if (!fonts[i]->load("font/KV2031.font"))
        {
            KV_LOG_ERROR << "Failed to load font \"font/KV2031.font\", aborting.";
            ok = false;
        }
    }
    if (textures) textures->setMipmaps(true);
    return ok;
}

void GraphicsSide::releaseVideoVertexBlock()
{
    if (!videoVertexBlock) return;
    if (u32 left = videoVertexBlock->release())
        KV_LOG_ERROR << "could not release bink vertexBlock, refCnt=" << left;
    videoVertexBlock = nullptr;
}

void GraphicsSide::setSuspended(bool on)
{
    if (on == suspended) return;
    suspended = on;
    if (on)
    {
        releaseVideoVertexBlock();
        destroyShadowGenerator(true);
        return;
    }
    createShadowGenerator();
    if (currentGame()) meshRendering().reloadLightmapPalette();
}

bool GraphicsSide::resetDevice()
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !renderer->getD3DDevice()) return true;
    if (renderer->resetDevice(true)) return true;
    KV_LOG_AT(LogLog) << "The display device cannot be reset yet: drawing stays suspended";
    return false;
}

bool GraphicsSide::releaseGraphics()
{
    releaseVideoVertexBlock();
    releaseAndClear(decalManager);
    destroyShadowGenerator(false);
    console.releaseBand();
    releaseAndClear(patchBuilder);
    kv::toolHandler().setRayTracerFont(nullptr);
    for (IFont*& font : fonts)
    {
        delete font;
        font = nullptr;
    }
    return true;
}

bool GraphicsSide::stopGraphics()
{
    rend::IRenderer* renderer = rend::getRenderer();
    return renderer ? renderer->shutdown() : true;
}

LoadingScreen::Context GraphicsSide::loadingContext()
{
    LoadingScreen::Context c;
    c.graphicsEnabled = setup.graphicsEnabled;
    c.menu = setup.useMenu ? setup.menu : nullptr;
    c.suspended = suspended;
    c.windowOpen = setup.window && setup.window->isOpen();
    c.font = fonts[0];
    c.window = &console;
    c.levelFolder = setup.gameLevelPath;
    c.setSystemKeysEnabled = [](bool enable)
    {
        if (theSetup) setSystemKeysEnabled(*theSetup, enable);
    };
    c.pumpMessages = &pumpOnce;
    return c;
}

void GraphicsSide::setLoadingScreen(bool on)
{
    loading.setActive(on, loadingContext(), &redrawLoadingScreen);
}

void GraphicsSide::drawLoadingScreen()
{
    loading.draw(loadingContext());
}
} // namespace kv
