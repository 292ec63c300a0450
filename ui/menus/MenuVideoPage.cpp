// The video options page: the display-mode list (4:3 modes only), the graphics options and
// their scripts: the redirect "Settings/Video.con", the profile's "Video.con" and the
// installation's "Settings/VideoDefault.con", which is run after them.
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvListBoxData.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "console/Console.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/win32/DisplayModes.h"

#include <cstdio>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::appendFormat;

namespace
{
constexpr const char* VideoEntryScript = "Settings/Video.con";
// Single bits, so their sum in videoApplyMask still shows which changes are pending: both together
// give 2 + 4 = 6, the value applyVideoSettingsAtStart sets.
constexpr u32 ChangedTextureDetail = 2;
constexpr u32 ChangedLightmaps = 4;

bool refreshRatesOffered()
{
    return theSetup && theSetup->allowAllRefreshRates;
}

// The text is read back later: selectedDisplayModeLine scans the selected row with the same two
// patterns, so the formats must change together. With rates offered a row reads "1024x768x32 @
// 85", otherwise "1024x768x32".
std::string modeText(i32 width, i32 height, i32 depth, i32 refresh)
{
    std::string text;
    if (refreshRatesOffered())
        appendFormat(text, "%dx%dx%d @ %d", width, height, depth, refresh);
    else
        appendFormat(text, "%dx%dx%d", width, height, depth);
    return text;
}

// A script that fails leaves a log line and the caller goes on; without a main console nothing
// runs.
void runScript(const std::string& path)
{
    std::string result;
    if (io::mainConsole && !io::mainConsole->run(path, io::ScriptArguments{}, result))
        KV_LOG_AT(vesk::tyr3::LogLog) << "Could not run " << path << ": " << result;
}

// The redirect holds no settings itself. Running it runs the named profile's Video.con, so
// rewriting this small file changes which profile is read.
std::string redirectText(const std::string& profile)
{
    std::string text;
    appendFormat(text, "rem ** %s **\nrun Profiles/%s/Video.con\n", profile.c_str(), profile.c_str());
    return text;
}
} // namespace

// ---- console setters

void KVMenu::setDetailTexture(i32 level)
{
    // Both fields take the level, so SaveVideoOptions finds no difference to count as a change.
    // ChangeVideoPerformance and videoPreset therefore put the applied level back after running
    // their scripts.
    textureDetail = level;
    appliedTextureDetail = level;
}

// Without offered rates the stored rate is 0 whatever was passed; with them 0 becomes 60, so 800
// 600 32 0 is kept as 800 600 32 60. The result tells whether rates are offered, not whether the
// mode exists.
bool KVMenu::setGameDisplayMode(i32 width, i32 height, i32 depth, i32 refresh)
{
    const bool offered = refreshRatesOffered();
    if (!offered)
        refresh = 0;
    else if (refresh == 0)
        refresh = 60;
    gameDisplayMode = {width, height, depth, refresh};
    return offered;
}

// ---- the display-mode list

// 4:3 modes, and the display's own (desktop) size whatever its shape.
void KVMenu::fillDisplayModeList(const vesk::tyr3::rend::DisplayModeRecord* modes, i32 count,
                                 const vesk::tyr3::rend::DisplayModeRecord* desktop)
{
    if (!displayModeList) return;
    displayModeList->clearRows();
    const bool offered = refreshRatesOffered();
    // Counts the rows added, not the modes seen, so that skipped modes do not shift the index
    // given to setSelectedRow.
    i32 row = 0;
    for (i32 i = 0; modes && i < count; ++i)
    {
        const auto& mode = modes[i];
        const std::string text =
            modeText(i32(mode.width), i32(mode.height), i32(mode.bitsPerPixel), i32(mode.refreshRate));
        const bool desktopSize = desktop && mode.width == desktop->width && mode.height == desktop->height;
        // Multiplying crosswise tests for 4:3 without rounding: 1024x768 gives 3072 on both sides,
        // while 1280x1024 gives 4096 against 3840 and passes only as the desktop size. The 640x480
        // minimum holds for the desktop size too.
        if ((4 * mode.height != 3 * mode.width && !desktopSize) || mode.width < 640 || mode.height < 480) continue;
        // Without rates in the text, modes that differ only in refresh rate read alike, and the
        // first one stands for them.
        if (displayModeList->findRowByText(0, text) >= 0) continue;
        displayModeList->addTextCell(0, text, 1, 1, 1, 1);
        // The rate is compared only when offered; otherwise setGameDisplayMode has stored 0, which
        // would not match a mode's real rate.
        if (i32(mode.width) == gameDisplayMode[0] && i32(mode.height) == gameDisplayMode[1] &&
            i32(mode.bitsPerPixel) == gameDisplayMode[2] &&
            (!offered || i32(mode.refreshRate) == gameDisplayMode[3]))
        {
            displayModeList->setSelectedRow(row);
            displayModeList->scrollToRow(row);
        }
        ++row;
    }
}

// ---- the page's actions

bool KVMenu::LoadVideoOptions()
{
    vesk::tyr3::rend::IRenderer* renderer = vesk::tyr3::rend::getRenderer();
    if (!renderer) return true;
    // The scripts run before the list is filled, because the row to select is found from the game
    // display mode they may set.
    runScript(resolveReadPath(VideoEntryScript));
    runScript("Settings/VideoDefault.con");
    platform::win32::DisplayMode shown;
    vesk::tyr3::rend::DisplayModeRecord desktop{};
    const bool known = platform::win32::getDesktopDisplayMode(shown);
    if (known) desktop = {shown.width, shown.height, shown.bitsPerPixel, shown.refreshRate, 0};
    // If the desktop mode could not be read, a null pointer leaves just the 4:3 modes.
    fillDisplayModeList(renderer->getDisplayModes(), renderer->getDisplayModeCount(), known ? &desktop : nullptr);
    if (graphicsSide()) applyTerrainIntensityScale();
    return true;
}

// The redirect is written after leaveDefaultProfile, so it names the profile that receives the
// settings. The selected mode and the changes are collected before LoadVideoOptions, which clears
// the list and runs the scripts again; applying comes last and finds the mask ready.
bool KVMenu::SaveVideoOptions()
{
    leaveDefaultProfile();
    if (!writeSettingsFile(resolveWritePath(VideoEntryScript), redirectText(currentProfile), false))
    {
        KV_LOG_ERROR << "Could not write " << VideoEntryScript;
        postSaveStatus(false);
        return true;
    }
    std::string text = "rem *** Generated ***\n\n";
    videoApplyMask = 0;

    const std::string modeLine = selectedDisplayModeLine();
    i32 width = 800, height = 600, depth = 32, refresh = 0;
    // Values the scan does not reach keep the defaults above, 800x600x32 at rate 0.
    std::sscanf(modeLine.c_str(), "game.setGameDisplayMode %d %d %d %d", &width, &height, &depth, &refresh);
    setGameDisplayMode(width, height, depth, refresh);
    text += modeLine;

    // Compared before the applied level is overwritten below, or the change would go unnoticed.
    if (textureDetail != appliedTextureDetail) videoApplyMask += ChangedTextureDetail;
    appendFormat(text, "game.setDetailTexture %d\n", textureDetail);
    appliedTextureDetail = textureDetail;
    appendFormat(text, "game.setShadows %d\ngame.setEnvironmentMapping %d\ngame.setGraphicsQuality %d\n",
                 shadows ? 1 : 0, environmentMapping ? 1 : 0, graphicsQuality);
    if (lightmaps != appliedLightmaps) videoApplyMask += ChangedLightmaps;
    appendFormat(text, "game.setLightmaps %d\ngame.setRenderWhenSpawnMenu %d\n", lightmaps ? 1 : 0,
                 renderWhenSpawnMenu ? 1 : 0);
    // A base of -1 leaves the view distance alone. Otherwise the page value is a percentage of it:
    // 80 with a base of 500 gives 400.
    if (baseViewDistance != -1.0f && theSetup)
        AppSettingsConsole(*theSetup).setViewDistance(f32(viewdistance) * 0.01f * baseViewDistance);
    appendFormat(text, "game.setMenuViewdistance %d\ngame.setEffectsQuality %d\ngame.setPerformance %d\n",
                 viewdistance, effectsQuality, performance);

    const std::string path = "Settings/Profiles/" + currentProfile + "/Video.con";
    if (!writeSettingsFile(resolveWritePath(path), text, false))
    {
        KV_LOG_ERROR << "Could not write " << path;
        postSaveStatus(false);
        return true;
    }
    LoadVideoOptions();
    if (performance == 0 && !writeVideoCustomScript(false)) return true;
    postSaveStatus(true);
    applyVideoSettings();
    return true;
}

// Runs only the redirect, without refilling the mode list or applying anything.
bool KVMenu::ResetVideoOptions()
{
    runScript(resolveReadPath(VideoEntryScript));
    return true;
}

// The redirect points at the Default profile just long enough for LoadVideoOptions to read its
// values. SaveVideoOptions then points it back at the current profile and stores those values
// there, so it has to come last.
bool KVMenu::DefaultVideoOptions()
{
    if (!writeSettingsFile(resolveWritePath(VideoEntryScript), redirectText("Default"), false))
        KV_LOG_ERROR << "Could not write " << VideoEntryScript;
    LoadVideoOptions();
    applyVideoSettings();
    SaveVideoOptions();
    return true;
}

// The depth display of a submarine has run its course: the full-screen map takes over.
bool KVMenu::ShowDepthHudDone()
{
    // Toggling an open map would close it, hence the check.
    if (!fullscreenMap) toggleFullscreenMap();
    return true;
}

bool KVMenu::ScrollUpDisplayModeList()
{
    if (displayModeList) displayModeList->scrollUp();
    return true;
}

bool KVMenu::ScrollDownDisplayModeList()
{
    if (displayModeList) displayModeList->scrollDown();
    return true;
}

void KVMenu::saveVideoOptionsNoStatus()
{
    SaveVideoOptions();
    // Cleared after the save, since the save posts its status on the way.
    showConfirmText = 0;
}
} // namespace kv::ui
