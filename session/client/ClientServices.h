// What the game client reaches outside itself: the menu host's in-game lines, centre text,
// pages and radio displays (ClientMenuHost), and the machine (ClientPlatform): the transport
// it connects through, the probe that waits for a restarting server and the relaunch of the
// program that rejoins it. Stand-ins answer until the program installs its own: the menu
// stand-in forwards what the shell's menu host offers, the platform stand-in makes the
// registry's NetClient, the socket wait probe and a relaunch through the shell.
//
//   clientMenuHost().addGameMessage(L"Viper joined", 1);
//   ScopedClientPlatform fake(&recordingPlatform);     // tests
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"
#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::net
{
class INetClient;
}
namespace vesk::tyr3::world
{
class IObject;
}

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u16;

// The menu host as the game client uses it.
class ClientMenuHost
{
public:
    virtual ~ClientMenuHost() = default;

    // ---- lines and texts
    // An in-game message line in a colour (0 none, 1 and 2 the teams, team + 2 for chat).
    virtual void addGameMessage(const std::wstring& line, i32 colour) = 0;
    virtual void playChatSound() = 0;
    // The centre text; empty clears it.
    virtual void setCentreMessage(const std::wstring& text) = 0;
    virtual void setWelcomeLine(i32 index, const std::string& line) = 0;
    virtual void showServerSettings(f32 friendlyFirePercent, f32 ticketPercent, bool noseCamOff) = 0;
    virtual void showTeamRadio(vesk::tyr3::IPlayer* sender, u16 code) = 0;
    virtual void showLocalRadio(vesk::tyr3::IPlayer* sender, u16 code) = 0;
    // The HUD indicator (1-based) to a value of 0 to 1.
    virtual void setHudIndicator(i32 index, f32 value) = 0;
    // A player (the local one, or one in the local player's vehicle) entered or left the object.
    virtual void onEnterVehicle(vesk::tyr3::world::IObject* controlObject, bool isLocalPlayer) = 0;
    virtual void onExitVehicle(vesk::tyr3::world::IObject* controlObject, bool isLocalPlayer) = 0;
    // The target view's flag, and the scout and artillery pending flag.
    virtual void setTargetViewFlag(bool on) = 0;
    virtual void clearSpotFlag() = 0;

    // ---- pages and states
    virtual void goToPage(i32 page) = 0;
    // A message box of the menus with the lexicon text of the key.
    virtual void showMessage(const std::string& key) = 0;
    virtual bool isWaiting() = 0;
    virtual void setWaiting(bool on) = 0;
    virtual void setLoadingMode(bool on) = 0;
    virtual void setShowInGameMenu(bool on) = 0;
    // The loading briefing of the level folder.
    virtual void showLoadingBriefing(const std::string& levelPath) = 0;

    // ---- profile
    virtual void setPlayerName(const std::string& name) = 0;
    virtual void saveGeneralOptions() = 0;

    // ---- rejoin: the menu's join options for the server's address, then the relaunch
    virtual void rejoin(const std::string& serverAddress) = 0;
};

// The probe that waits for a restarting server to answer.
class IServerWaitProbe
{
public:
    enum Result : i32
    {
        Waiting = 0,
        Answered = 1,
        TimedOut = 2,
        Idle = 3,
        SendFailed = 4,
    };
    virtual ~IServerWaitProbe() = default;
    // Probes "host:port" until it answers or the time-out passes; false when it cannot start.
    virtual bool start(const std::string& address, f32 timeoutSeconds) = 0;
    // One frame of the probe.
    virtual Result step(f32 frameSeconds) = 0;
};

// The machine as the game client uses it.
class ClientPlatform
{
public:
    virtual ~ClientPlatform() = default;

    // A new transport (count 1), or null.
    virtual vesk::tyr3::net::INetClient* createTransport() = 0;
    // A new probe, or null.
    virtual IServerWaitProbe* createWaitProbe() = 0;
    // Lets the main thread wait while the client waits for the server's answer.
    virtual void pause(vesk::tyr3::u32 milliseconds) = 0;
    // Starts the program again with the options; the password reaches the new program
    // through its environment (empty: none), never its command line.
    virtual void restartProgram(const std::string& options, const std::string& password) = 0;
};

// The lexicon's text of a key.
std::wstring clientText(const char* key);
// "+joinServer <address> +isInternet <0|1>".
std::string rejoinOptions(const std::string& serverAddress, bool internet);

// The stand-ins (ClientServices.cpp).
class ShellClientMenuHost;
class StandardClientPlatform;

ClientMenuHost& clientMenuHost();
ClientPlatform& clientPlatform();
// Tests install their own for a scope; null puts the stand-in back.
using ScopedClientMenuHost = kv::ScopedSubsystem<ClientMenuHost, ShellClientMenuHost>;
using ScopedClientPlatform = kv::ScopedSubsystem<ClientPlatform, StandardClientPlatform>;
} // namespace kv::session
