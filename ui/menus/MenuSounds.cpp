// The menus' sounds: the sound scripts of the menus and the game HUD, each in a sound patch
// group of the host, and the menu sound actions, which play one sound of the menu script's
// group unless a queued video holds the menu sounds back.
#include "ui/menuhost/KVMenu.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/PatchTable.h"
#include "sound/SoundDevice.h"
#include "sound/SoundPatchGroup.h"
#include "sound/SoundScriptReader.h"
#include "sound/SoundSource.h"
#include "sound/VoiceScheduler.h"

#include <algorithm>

namespace kv::ui
{
namespace
{
// The groups of the host, in order: menu, radio, HUD alerts, capture the flag, heartbeats.
constexpr const char* SoundScripts[] = {"Menu/MenuSound.ssc", "Menu/MenuRadioSound.ssc",
                                        "kv2031/Game/GamePlay.ssc", "kv2031/Game/CTF.ssc",
                                        "kv2031/Game/Heartbeats.ssc"};
static_assert(std::size(SoundScripts) == 5);

// The sounds of the menu script's group by number.
constexpr u32 SoundCheck = 0;
constexpr u32 SoundUnCheck = 1;
constexpr u32 SoundStartGame = 2;
constexpr u32 SoundLoadOk = 3;
constexpr u32 SoundLoadCancel = 4;
constexpr u32 SoundOk = 5;
constexpr u32 SoundCancel = 6;
constexpr u32 SoundLoadHighLight = 7;
constexpr u32 SoundHighLight = 8;
constexpr u32 SoundInvalid = 9;
constexpr u32 SoundLoadStartGame = 10;
} // namespace

void KVMenu::loadMenuSounds()
{
    for (std::size_t i = 0; i < soundGroups.size(); ++i)
    {
        if (soundGroups[i]) continue;
        vesk::tyr3::sound::SoundPatchGroup* group = vesk::tyr3::sound::createSoundPatchGroup();
        // Without the sound module's pool there are no groups and the menus stay silent.
        if (!group) return;
        group->load(SoundScripts[i]);
        // A script that gave no sounds leaves the host without the group.
        if (!group->member(0))
        {
            delete group;
            continue;
        }
        soundGroups[i] = group;
    }
}

void KVMenu::releaseSoundGroups()
{
    for (auto*& group : soundGroups)
    {
        if (group) group->release();
        delete group; // its members go with it
        group = nullptr;
    }
}

const char* KVMenu::soundTemplateLevel(i32 detail)
{
    return detail == 1 ? "LOW" : detail == 3 ? "HIGH" : "MEDIUM";
}

void KVMenu::applySoundSettings()
{
    namespace snd = vesk::tyr3::sound;
    snd::setSoundMasterVolume(disableSound ? 0.0f : f32(masterVolume) * 0.01f);
    // No page sets a voice count yet: 0 keeps the limit the sound start chose.
    if (channel > 0) snd::voiceScheduler().setMaxVoices(u32(channel));
    snd::setSoundScriptTemplateLevel(soundTemplateLevel(soundDetail));
    snd::ISoundDevice* device = snd::getSoundDevice();
    const u32 hardwareVoices = hardware && device ? device->getMaxHardwareVoices() : 0;
    if (hardwareVoices > 1)
    {
        snd::setPlayInHardware();
        snd::voiceScheduler().setMaxVoices(hardwareVoices - 1);
    }
    else
        snd::setPlayInSoftware();
    // The menu and game sound scripts again, at the new detail; before the first load (the
    // profile's options at start) the load comes later.
    if (std::none_of(soundGroups.begin(), soundGroups.end(), [](auto* group) { return group != nullptr; }))
        return;
    releaseSoundGroups();
    loadMenuSounds();
}

bool KVMenu::playMenuSound(u32 sound)
{
    if (menuSoundsMuted || !soundGroups[0]) return true;
    if (vesk::tyr3::sound::SoundPlayerGroup* players = soundGroups[0]->member(0)) players->start(sound);
    return true;
}

bool KVMenu::PlayMenuOk()
{
    return playMenuSound(SoundOk);
}

bool KVMenu::PlayMenuCancel()
{
    return playMenuSound(SoundCancel);
}

bool KVMenu::PlayMenuHighLight()
{
    return playMenuSound(SoundHighLight);
}

bool KVMenu::PlayMenuInvalid()
{
    return playMenuSound(SoundInvalid);
}

bool KVMenu::PlayMenuCheck()
{
    return playMenuSound(SoundCheck);
}

bool KVMenu::PlayMenuUnCheck()
{
    return playMenuSound(SoundUnCheck);
}

bool KVMenu::PlayMenuStartGame()
{
    return playMenuSound(SoundStartGame);
}

bool KVMenu::PlayLoadMenuOk()
{
    return playMenuSound(SoundLoadOk);
}

bool KVMenu::PlayLoadMenuCancel()
{
    return playMenuSound(SoundLoadCancel);
}

bool KVMenu::PlayLoadMenuHighLight()
{
    return playMenuSound(SoundLoadHighLight);
}

bool KVMenu::PlayLoadMenuStartGame()
{
    return playMenuSound(SoundLoadStartGame);
}

void KVMenu::stopMenuSounds()
{
    for (vesk::tyr3::sound::ISoundSource* sound : menuSounds)
        if (sound) sound->stop(false);
}
} // namespace kv::ui
