// The video page's performance levels: Low, Medium and High are shipped presets, Custom is
// the player's own settings kept in the profile's "VideoCustom.con". The level falls back
// to Custom when the settings no longer match its preset.
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "console/Console.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <cstdio>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::appendFormat;

// While this is 0 (Custom), ChangeVideoPerformance stores the page's values as the custom settings
// before a preset can replace them.
i32 KVMenu::performanceLevelLeft = 0;

namespace
{
// Indexed by performance level, so the order must stay Custom, Low, Medium, High. Entry 0 is used
// by videoPreset; ChangeVideoPerformance takes only 1 to 3 from here.
constexpr const char* PresetScripts[] = {"Settings/Default/VideoCustom.con", "Settings/Default/VideoLow.con",
                                         "Settings/Default/VideoMedium.con",
                                         "Settings/Default/VideoHigh.con"};

void runVideoScript(const std::string& path)
{
    std::string result;
    if (io::mainConsole && !io::mainConsole->run(path, io::ScriptArguments{}, result))
        KV_LOG_AT(vesk::tyr3::LogLog) << "Could not run " << path << ": " << result;
}
} // namespace

// The order of the eight values is shared with setComparedVideoSettings and with the marks in
// videoPreset. The display mode is not among them, so choosing another resolution does not turn a
// preset into Custom.
std::array<i32, 8> KVMenu::comparedVideoSettings() const
{
    return {textureDetail,   lightmaps ? 1 : 0, shadows ? 1 : 0, environmentMapping ? 1 : 0,
            graphicsQuality, viewdistance,      effectsQuality,  renderWhenSpawnMenu ? 1 : 0};
}

// Writes the fields directly, so unlike setDetailTexture it leaves appliedTextureDetail alone.
void KVMenu::setComparedVideoSettings(const std::array<i32, 8>& values)
{
    textureDetail = values[0];
    lightmaps = values[1] != 0;
    shadows = values[2] != 0;
    environmentMapping = values[3] != 0;
    graphicsQuality = values[4];
    viewdistance = values[5];
    effectsQuality = values[6];
    renderWhenSpawnMenu = values[7] != 0;
}

// Turns the selected row into a script line: "1024x768x32 @ 85" becomes "game.setGameDisplayMode
// 1024 768 32 85". Without offered rates the last number stays 0, and text that does not scan
// leaves the defaults standing.
std::string KVMenu::selectedDisplayModeLine() const
{
    i32 width = 800, height = 600, depth = 32, refresh = 0;
    const std::string selected = displayModeList ? displayModeList->getSelectedText(0) : std::string();
    if (theSetup && theSetup->allowAllRefreshRates)
        std::sscanf(selected.c_str(), "%dx%dx%d @ %d", &width, &height, &depth, &refresh);
    else
        std::sscanf(selected.c_str(), "%dx%dx%d", &width, &height, &depth);
    std::string line;
    appendFormat(line, "game.setGameDisplayMode %d %d %d %d\n", width, height, depth, refresh);
    return line;
}

// Logs a failed write and returns false, but posts no save status; that is left to the caller.
bool KVMenu::writeVideoCustomScript(bool withSpawnMenuLine)
{
    std::string text = "rem *** Video Performance Custom ***\n\n" + selectedDisplayModeLine();
    appendFormat(text,
                 "game.setDetailTexture %d\ngame.setShadows %d\ngame.setEnvironmentMapping %d\n"
                 "game.setGraphicsQuality %d\ngame.setLightmaps %d\ngame.setMenuViewdistance %d\n"
                 "game.setEffectsQuality %d\n",
                 textureDetail, shadows ? 1 : 0, environmentMapping ? 1 : 0, graphicsQuality,
                 lightmaps ? 1 : 0, viewdistance, effectsQuality);
    if (withSpawnMenuLine)
        appendFormat(text, "game.setRenderWhenSpawnMenu %d\n", renderWhenSpawnMenu ? 1 : 0);
    const std::string path = "Settings/Profiles/" + currentProfile + "/VideoCustom.con";
    if (writeSettingsFile(resolveWritePath(path), text, false)) return true;
    KV_LOG_ERROR << "Could not write " << path;
    return false;
}

// Expects performance to hold the newly chosen level already. Going from Custom to Medium, it
// first writes the page's values to VideoCustom.con and then runs VideoMedium.con; the other order
// would save the preset as the player's own settings.
bool KVMenu::ChangeVideoPerformance()
{
    const std::string path = "Settings/Profiles/" + currentProfile + "/VideoCustom.con";
    // The scripts below may overwrite the applied level through setDetailTexture, so it is
    // remembered here.
    const i32 applied = appliedTextureDetail;
    if (performance == 0) runVideoScript(resolveReadPath(path));
    if (performanceLevelLeft == 0)
    {
        performanceLevelLeft = performance;
        // If the custom settings could not be stored, the preset is not run and the page keeps its
        // values.
        if (!writeVideoCustomScript(true)) return true;
    }
    if (performance >= 1 && performance <= 3) runVideoScript(resolveReadPath(PresetScripts[performance]));
    // A preset's detail still counts as a change at the next save.
    appliedTextureDetail = applied;
    return true;
}

// The level must be 0 to 3, which checkPerformanceLevel ensures. The result is cached because
// updateMenu asks for it repeatedly while the main screen is wanted.
const KVMenu::VideoPreset& KVMenu::videoPreset(i32 level)
{
    VideoPreset& preset = videoPresets[std::size_t(level)];
    if (preset.loaded) return preset;
    // Each preset is read once: run from two different starting states, a setting the script
    // sets comes out the same from both.
    const std::array<i32, 8> kept = comparedVideoSettings();
    const i32 keptApplied = appliedTextureDetail;
    const i32 keptPerformance = performance;
    const std::array<i32, 4> keptMode = gameDisplayMode;
    std::array<i32, 8> first{}, second{};
    i32 firstPerformance = 0;
    for (i32 round = 0; round < 2; ++round)
    {
        // The numbers start at -1001 and then -2002, the switches at off and then on. A script
        // that sets the texture detail to 2 leaves 2 both times; one that does not leaves two
        // different marks. A script that fails to run therefore counts as setting nothing.
        const i32 mark = round == 0 ? -1001 : -2002;
        setComparedVideoSettings({mark, round, round, round, mark, mark, mark, round});
        performance = mark;
        runVideoScript(resolveReadPath(PresetScripts[level]));
        (round == 0 ? first : second) = comparedVideoSettings();
        if (round == 0) firstPerformance = performance;
        // The first round only assumes that the level is set; the second confirms it or takes it
        // back.
        preset.setsPerformance = round == 0 || (preset.setsPerformance && performance == firstPerformance);
    }
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        preset.sets[i] = first[i] == second[i];
        preset.values[i] = first[i];
    }
    preset.performance = firstPerformance;
    preset.loaded = true;
    // The trial runs worked on the live fields, so these are put back, including the game display
    // mode a preset may have changed.
    setComparedVideoSettings(kept);
    appliedTextureDetail = keptApplied;
    performance = keptPerformance;
    gameDisplayMode = keptMode;
    return preset;
}

void KVMenu::checkPerformanceLevel()
{
    if (performance < 0 || performance > 3) return;
    const VideoPreset& preset = videoPreset(performance);
    const std::array<i32, 8> current = comparedVideoSettings();
    bool differs = false;
    // Settings the preset does not set are free to differ.
    for (std::size_t i = 0; i < current.size(); ++i)
        differs = differs || (preset.sets[i] && preset.values[i] != current[i]);
    if (preset.setsPerformance) performance = preset.performance;
    // Comes after the preset's own level so that a difference wins: with level 2 chosen and
    // shadows switched off where the preset turns them on, the level becomes 0.
    if (differs) performance = 0;
}
} // namespace kv::ui
