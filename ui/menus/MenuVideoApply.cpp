// Putting the video fields into force: shadows, level of detail, effects intensity, the
// display mode the menus run in, the GUI's screen size and the chat list's text images.
// Detail texture and light maps are left to the request pass, which shows the please-wait
// text while they are pending.
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvListBoxData.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "geom/tree/TreeRenderer.h"
#include "gui/backend/Tyr3System.h"
#include "world/LodSwitches.h"

namespace kv::ui
{
namespace rend = vesk::tyr3::rend;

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

// Widths 640, 1024, 1152 (also 1920 and 2048) and 1280; -1 for a width without an entry.
int fontRatioEntry(i32 width)
{
    switch (width)
    {
    case 640:
        return 0;
    case 1024:
        return 1;
    case 1152:
    case 1920:
    case 2048:
        return 2;
    case 1280:
        return 3;
    default:
        return -1;
    }
}
} // namespace

std::array<f32, 4> KVMenu::fontRatios{0.95f, 1.25f, 1.5f, 1.5f};

f32 KVMenu::getFontRatio() const
{
    const int entry = fontRatioEntry(gameDisplayMode[0]);
    return entry < 0 ? 1.0f : fontRatios[std::size_t(entry)];
}

void KVMenu::setFontRatio(f32 ratio)
{
    // Only the widths the entries are named for write them.
    const i32 width = gameDisplayMode[0];
    if (width != 640 && width != 1024 && width != 1152 && width != 1280) return;
    fontRatios[std::size_t(fontRatioEntry(width))] = ratio;
}

void KVMenu::applyVideoSettings()
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !theSetup || theSetup->dedicated) return;
    if (videoApplyMask != 0) showWaitMessage("INFO_MESSAGE_PLEASE_WAIT");
    theSetup->dynamicShadows = shadows;

    if (graphicsQuality >= 1 && graphicsQuality <= 3)
    {
        const QualityRow& row = GraphicsQualities[graphicsQuality - 1];
        if (vesk::tyr3::geom::ITreeRenderer* trees = vesk::tyr3::geom::treeRenderer())
            trees->setBillboardDistanceScale(row.billboardDistanceScale);
        vesk::tyr3::world::lodObjectDistanceLodFactor = row.lodObjectDistanceFactor;
        renderer->setGlobalLodPercent(row.lodPercent);
    }
    if (effectsQuality >= 1 && effectsQuality <= 3)
        theSetup->intensityScale = EffectsIntensities[effectsQuality - 1];
    if (guiSystem) guiSystem->setScreenSize(f32(currentDisplayMode[0]), f32(currentDisplayMode[1]));

    const rend::DisplayModeRecord* inForce = renderer->getCurrentDisplayMode();
    if (inForce &&
        (i32(inForce->width) != currentDisplayMode[0] || i32(inForce->height) != currentDisplayMode[1] ||
         i32(inForce->bitsPerPixel) != currentDisplayMode[2] ||
         i32(inForce->refreshRate) != currentDisplayMode[3]))
    {
        rend::DisplayModeRecord wanted;
        wanted.width = u32(currentDisplayMode[0]);
        wanted.height = u32(currentDisplayMode[1]);
        wanted.bitsPerPixel = u32(currentDisplayMode[2]);
        wanted.refreshRate = u32(currentDisplayMode[3]);
        wanted.windowed = inForce->windowed;
        if (!renderer->setDisplayMode(&wanted))
            KV_LOG_AT(vesk::tyr3::LogWarning) << "Display mode " << wanted.width << "x" << wanted.height
                                              << "x" << wanted.bitsPerPixel << " refused";
        if (const rend::DisplayModeRecord* now = renderer->getCurrentDisplayMode())
            currentDisplayMode[3] = i32(now->refreshRate);
    }

    if (messageList)
    {
        messageList->referenceWidth = currentDisplayMode[0];
        messageList->discardTextImages();
    }
    if (graphicsSide()) applyTerrainIntensityScale();
}

void KVMenu::applyVideoSettingsAtStart()
{
    applyVideoSettings();
    // Detail texture and light maps come into force on the first frame.
    videoApplyMask = 6;
}
} // namespace kv::ui
