// Putting the video fields into force: shadows, environment maps, level of detail, light
// maps, effects intensity, the display mode the menus run in (and the window with it), the
// GUI's screen size, the menu fonts and the chat list's text images.
// Detail texture and light maps are left to the request pass, which shows the please-wait
// text while they are pending.
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvListBoxData.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "fx/GuiFont.h"
#include "geom/tree/TreeRenderer.h"
#include "gui/backend/Tyr3System.h"
#include "world/LodSwitches.h"

namespace kv::ui
{
namespace rend = vesk::tyr3::rend;
namespace fx = vesk::tyr3::fx;

namespace
{
struct QualityRow
{
    f32 billboardDistanceScale;
    f32 lodObjectDistanceFactor;
    f32 lodPercent;
};
constexpr QualityRow GraphicsQualities[] = {{1.0f, 0.3f, 0.6f}, {1.5f, 0.5f, 0.8f}, {2.0f, 1.0f, 1.0f}};
constexpr f32 EffectsIntensities[] = {0.3f, 0.5f, 1.0f};

// Our menu fonts, rescaled to the menu display width.
constexpr const char* MenuFonts[] = {"standard6.dif",          "standard6 - Latin.dif",
                                     "Trebuchet MS11.dif",     "Trebuchet MS11 - Latin.dif",
                                     "Trebuchet MS14.dif",     "Trebuchet MS14 - Latin.dif",
                                     "Trebuchet MS18.dif",     "Trebuchet MS18 - Latin.dif",
                                     "Trebuchet MS8.dif"};

void setStandardMeshLightmaps(bool on)
{
    if (rend::IStandardMeshSubShaderBuilder* builder = rend::getStandardMeshBuilder())
        builder->setLightmapEnable(on);
}
} // namespace

f32 KVMenu::getFontRatio() const
{
    const int entry = fx::DifFontData::fontRatioEntry(gameDisplayMode[0]);
    return entry < 0 ? 1.0f : fx::DifFontData::fontRatios[std::size_t(entry)];
}

void KVMenu::setFontRatio(f32 ratio)
{
    // Only the widths the entries are named for write them.
    const i32 width = gameDisplayMode[0];
    if (width != 640 && width != 1024 && width != 1152 && width != 1280) return;
    fx::DifFontData::fontRatios[std::size_t(fx::DifFontData::fontRatioEntry(width))] = ratio;
    rescaleMenuFonts();
    if (guiSystem) guiSystem->resetStartNode();
}

void KVMenu::rescaleMenuFonts()
{
    if (!guiSystem) return;
    for (const char* name : MenuFonts)
        if (auto* font = dynamic_cast<fx::GuiDifFont*>(
                vesk::tyr3::menu::Tyr3System::font(guiSystem->findLoadedFont(name))))
            font->getData().setResolution(currentDisplayMode[0], false);
}

void KVMenu::applyVideoSettings()
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !theSetup || theSetup->dedicated) return;
    if (videoApplyMask != 0) showWaitMessage("INFO_MESSAGE_PLEASE_WAIT");
    theSetup->dynamicShadows = shadows;
    AppSettingsConsole(*theSetup).setEnvironmentMaps(environmentMapping);

    if (graphicsQuality >= 1 && graphicsQuality <= 3)
    {
        const QualityRow& row = GraphicsQualities[graphicsQuality - 1];
        if (vesk::tyr3::geom::ITreeRenderer* trees = vesk::tyr3::geom::treeRenderer())
            trees->setBillboardDistanceScale(row.billboardDistanceScale);
        vesk::tyr3::world::lodObjectDistanceLodFactor = row.lodObjectDistanceFactor;
        renderer->setGlobalLodPercent(row.lodPercent);
    }
    setStandardMeshLightmaps(lightmaps);
    if (effectsQuality >= 1 && effectsQuality <= 3)
        theSetup->intensityScale = EffectsIntensities[effectsQuality - 1];
    if (guiSystem) guiSystem->setScreenSize(f32(currentDisplayMode[0]), f32(currentDisplayMode[1]));
    switchDisplayMode(*renderer);

    rescaleMenuFonts();
    if (messageList)
    {
        messageList->referenceWidth = currentDisplayMode[0];
        messageList->discardTextImages();
    }
    if (guiSystem) guiSystem->resetStartNode();
    if (graphicsSide()) applyTerrainIntensityScale();
}

void KVMenu::switchDisplayMode(rend::IRenderer& renderer)
{
    const rend::DisplayModeRecord* inForce = renderer.getCurrentDisplayMode();
    if (!inForce) return;
    // A refresh rate of 0 asks for any: the one in force is kept without a device reset.
    if (i32(inForce->width) == currentDisplayMode[0] && i32(inForce->height) == currentDisplayMode[1] &&
        i32(inForce->bitsPerPixel) == currentDisplayMode[2] &&
        (currentDisplayMode[3] == 0 || i32(inForce->refreshRate) == currentDisplayMode[3]))
    {
        currentDisplayMode[3] = i32(inForce->refreshRate);
        return;
    }
    const i32 widthBefore = i32(inForce->width), heightBefore = i32(inForce->height);
    rend::DisplayModeRecord wanted;
    wanted.width = u32(currentDisplayMode[0]);
    wanted.height = u32(currentDisplayMode[1]);
    wanted.bitsPerPixel = u32(currentDisplayMode[2]);
    wanted.refreshRate = u32(currentDisplayMode[3]);
    wanted.windowed = inForce->windowed;
    // The window follows only a mode the renderer took: a refused one leaves it as it was.
    if (renderer.setDisplayMode(&wanted))
    {
        if (theSetup->window && theSetup->window->isOpen())
        {
            platform::win32::Window& window = theSetup->window->platformWindow();
            i32 width = 0, height = 0;
            window.getClientSize(width, height);
            window.setClientSize(width + currentDisplayMode[0] - widthBefore,
                                 height + currentDisplayMode[1] - heightBefore);
        }
    }
    else
        KV_LOG_AT(vesk::tyr3::LogWarning) << "Display mode " << wanted.width << "x" << wanted.height << "x"
                                          << wanted.bitsPerPixel << " refused";
    if (const rend::DisplayModeRecord* now = renderer.getCurrentDisplayMode())
        currentDisplayMode[3] = i32(now->refreshRate);
}

void KVMenu::applyVideoSettingsAtStart()
{
    applyVideoSettings();
    // Detail texture and light maps come into force on the first frame.
    videoApplyMask = 6;
}
} // namespace kv::ui
