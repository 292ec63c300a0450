// The menu host and the name-tag drawer as the shell uses them, and the menu system that
// makes them. The game GUI library registers its MenuSystem; without it no menu host and
// no name-tag drawer are made, and the shell runs without menus (Setup::menu stays null,
// as after a failed allocation).
//
//   menu = menuSystem().createMenu();
//   if (menu) menu->loadMenuFiles(flags);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

class IFont;

// Menu start modes of the command-line requests.
inline constexpr i32 StartModeSkirmish = 0;
inline constexpr i32 StartModeHost = 3;
inline constexpr i32 StartModeJoinInternet = 6;
inline constexpr i32 StartModeJoinLan = 7;

// The menu host.
class KVMenu
{
public:
    virtual ~KVMenu() = default;

    // ---- start-up and profile
    // The menu files of the GUI system; bit 0 opens screen 0, else the main menu.
    virtual void loadMenuFiles(i32 flags) = 0;
    virtual void loadMenuSounds() = 0;
    // The levels folder, the fonts of the chosen language and the current profile.
    virtual void loadLevelsAndProfile() = 0;
    // General, sound and video options and the control pages of the current profile.
    virtual void loadProfileOptions() = 0;
    // An empty name takes the default player name.
    virtual void setPlayerName(const std::string& name) = 0;

    // ---- command-line requests
    virtual void setStartMode(i32 mode) = 0;
    // The menu action "Exit".
    virtual bool Exit() = 0;
    virtual void continueCampaign(const std::string& profile, i32 id, bool isNew) = 0;
    virtual void setJoinPassword(const std::string& password) = 0;
    virtual void joinInternetServer(const std::string& address) = 0;
    virtual void joinLanServer(const std::string& address) = 0;
    virtual void hostFromCommandLine() = 0;
    virtual void goToInterface(i32 page) = 0;

    // ---- frames and drawing
    virtual void updateConfirmations() = 0;
    // Whether a menu page covers the whole screen.
    virtual bool isFullScreenPage() = 0;
    virtual void drawLoadingPage(f32 percent, f32 lateness, IFont* font) = 0;
    virtual void paint(IFont* font) = 0;
    virtual void showPauseText() = 0;
    virtual void hidePauseText() = 0;

    // ---- settings the shell reads
    virtual bool isHosting() = 0;
    virtual bool isLocalizedDialog() = 0;
    virtual i32 getMasterVolume() = 0;
    // The first view distance given is remembered (-1 while none is).
    virtual void rememberViewDistance(f32 distance) = 0;
};

// The drawer of 3D player name tags.
class NameTagRenderer
{
public:
    virtual ~NameTagRenderer() = default;
    virtual void update(f32 frameTime) = 0;
};

// The game GUI library: makes the menu host and the name-tag drawer.
class MenuSystem
{
public:
    virtual ~MenuSystem() = default;
    // A new menu host, or null.
    virtual KVMenu* createMenu() = 0;
    // A new name-tag drawer for the distance and its scope, or null.
    virtual NameTagRenderer* createNameTags(f32 distance, f32 scope) = 0;
};

class NullMenuSystem final : public MenuSystem
{
public:
    KVMenu* createMenu() override { return nullptr; }
    NameTagRenderer* createNameTags(f32, f32) override { return nullptr; }
};

using MenuSystemSlot = SubsystemSlot<MenuSystem, NullMenuSystem>;
inline MenuSystem& menuSystem()
{
    return MenuSystemSlot::get();
}
} // namespace kv
