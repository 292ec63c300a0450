// The menu host's upkeep while the menu shows: the wanted screen and the main-menu flag
// follow the join and loading state, the sound options apply, typed characters reach the
// GUI, the show delay counts down, the difficulty values follow their pages, the shown
// server's information is asked for again, and a silent add-server request times out.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/SoundService.h"
#include "gui/backend/Tyr3System.h"
#include "sound/PatchTable.h"

namespace kv::ui
{
namespace
{
constexpr f32 LanRefreshLimit = 20.0f;
constexpr f32 ServerInfoInterval = 15.0f;
constexpr f32 AddServerTimeOut = 6.0f;
// The GUI's back space and tab keys.
constexpr int GuiKeyBackSpace = 15;
constexpr int GuiKeyTab = 16;

// The page values' sum as a percentage; the factor lies just above one third.
i32 overallDifficulty(i32 lives, i32 botRatio, i32 aiSkill)
{
    const i32 sum = lives + botRatio + aiSkill;
    return i32(f32(sum) * 0.33333334f * 25.0f);
}

// Adds the frame time while the information is shown and runs the query each time the
// interval has passed; otherwise the clock is held at 0.
template <class Query> void refreshServerInfo(bool shown, f32& clock, f32 frameTime, Query query)
{
    if (!shown)
    {
        clock = 0.0f;
        return;
    }
    clock += frameTime;
    if (clock > ServerInfoInterval)
    {
        query();
        clock = 0.0f;
    }
}
} // namespace

void KVMenu::updateMenu(f32 frameTime, f32 timeScale)
{
    if (screenWanted != MenuScreenLoading && !joining) screenWanted = MenuScreenMain;
    if (theSetup && theSetup->menusActive && showPassword == 0 && !passwordPending && showFailedToJoin == 0 &&
        loadState != 1)
        screenWanted = MenuScreenMain;

    vesk::tyr3::sound::setSoundMasterVolume(disableSound ? 0.0f : f32(masterVolume) * 0.01f);

    menuSoundsMuted = theSetup && theSetup->graphics && theSetup->graphics->hasQueuedVideo();
    if (initEffect == -1 && !menuSoundsMuted) initEffect = 0;
    if (theSetup) theSetup->tickSound(frameTime * timeScale);
    if (isJoiningOrHosting()) soundSystem().setVolumeGroup("Default", 0.0f);

    // Typed characters belong to the console while it is open over the menu.
    if (!(theSetup && theSetup->consoleOpen)) postTypedCharacters();

    if (screenWanted == MenuScreenLoading && (loadState == 0 || loadState == 1)) isMainMenu = false;
    if (menuDelay > 0.0f)
    {
        if (menuDelay < 1.0f)
        {
            menuDelay = 0.0f;
            isMainMenu = true;
        }
        else
            menuDelay -= frameTime;
    }

    if (screenWanted == MenuScreenMain)
    {
        checkPerformanceLevel();
        skirmishOverallDifficulty = overallDifficulty(skirmishNrOfLives, skirmishBotRatio, skirmishAiSkill);
        campaignOverallDifficulty = overallDifficulty(campaignNrOfLives, campaignBotRatio, campaignAiSkill);
    }

    if (lanRefreshClock < LanRefreshLimit) lanRefreshClock += frameTime;
    refreshServerInfo(showServerInfo && isInRidezurezirMenu == 1, lanServerInfoClock, frameTime,
                      [this] { runAction("Join/Lan", "SelectLanServer"); });
    refreshServerInfo(showServerInfo && isInRidezurezirMenu == 2, internetServerInfoClock, frameTime,
                      [this] { runAction("Join/Internet", "SelectInternetServer"); });

    setMouseSettings(false, mouseSensitivity);

    if (addServerWaiting)
    {
        if (addServerWaitClock > AddServerTimeOut)
        {
            showPopupMessage("ADD_SERVER_TIME_OUT");
            addServerWaiting = false;
        }
        addServerWaitClock += frameTime;
    }
    else
        addServerWaitClock = 0.0f;
}

void KVMenu::postTypedCharacters()
{
    CharacterQueue& queue = characterQueue();
    u8 c = 0;
    while (queue.pop(c))
    {
        if (c == 0) break;
        if (!guiSystem) continue;
        if (c == 8 || c == 9)
        {
            const int key = c == 8 ? GuiKeyBackSpace : GuiKeyTab;
            guiSystem->buttonPress(key, 0, 1);
            guiSystem->buttonRelease(key, 0);
        }
        else
        {
            guiSystem->unicodePress(c, 0, 1);
            guiSystem->unicodeRelease(c, 0);
        }
    }
}
} // namespace kv::ui
