#include "session/client/ClientServices.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "net/NetClient.h"
#include "net/ServerWaitProbe.h"

#include <cstdlib>

namespace kv::session
{
using namespace vesk::tyr3;

namespace
{
// Null while no setup exists, which is why the forwards test the pointer before using it.
IMenuService* shellMenu()
{
    return theSetup ? theSetup->getMenu() : nullptr;
}
} // namespace

// Forwards what the shell's menu host already offers.
class ShellClientMenuHost final : public ClientMenuHost
{
public:
    void addGameMessage(const std::wstring& line, i32 colour) override
    {
        if (IMenuService* menu = shellMenu()) menu->showGameMessage(line, colour);
    }
    void playChatSound() override
    {
        if (IMenuService* menu = shellMenu()) menu->playChatSound();
    }
    // The shell's menu has no counterpart used here, so the centre texts the game client sends
    // through this host show nothing. The other empty overrides drop their values in the same way.
    void setCentreMessage(const std::wstring&) override {}
    void setWelcomeLine(i32, const std::string&) override {}
    void showServerSettings(f32, f32, bool) override {}
    void showTeamRadio(IPlayer* sender, u16 code) override
    {
        if (IMenuService* menu = shellMenu()) menu->onRadioMessage(sender, code);
    }
    void showLocalRadio(IPlayer* sender, u16 code) override
    {
        if (IMenuService* menu = shellMenu()) menu->onLocalRadioMessage(sender, code);
    }
    void setHudIndicator(i32, f32) override {}
    void onEnterVehicle(world::IObject* controlObject, bool isLocalPlayer) override
    {
        if (IMenuService* menu = shellMenu()) menu->onEnterVehicle(controlObject, isLocalPlayer);
    }
    void onExitVehicle(world::IObject* controlObject, bool isLocalPlayer) override
    {
        if (IMenuService* menu = shellMenu()) menu->onExitVehicle(controlObject, isLocalPlayer);
    }
    void setTargetViewFlag(bool on) override
    {
        if (IMenuService* menu = shellMenu()) menu->setTargetViewFlag(on);
    }
    void clearSpotFlag() override
    {
        if (IMenuService* menu = shellMenu()) menu->clearSpotFlag();
    }
    void goToPage(i32 page) override
    {
        if (IMenuService* menu = shellMenu()) menu->goToInterface(page);
    }
    void showMessage(const std::string& key) override
    {
        if (IMenuService* menu = shellMenu()) menu->showPopupMessage(key);
    }
    // Without a menu the answer is false, so the client treats the player as not waiting and shows
    // its disconnect texts.
    bool isWaiting() override
    {
        IMenuService* menu = shellMenu();
        return menu && menu->isWaitingForServer();
    }
    // Nothing is stored, so isWaiting keeps reporting the shell menu's own state and not what the
    // client sets here.
    void setWaiting(bool) override {}
    void setLoadingMode(bool on) override
    {
        if (IMenuService* menu = shellMenu()) menu->setLoadingMode(on);
    }
    void setShowInGameMenu(bool) override {}
    void showLoadingBriefing(const std::string&) override {}
    void setPlayerName(const std::string& name) override
    {
        if (IMenuService* menu = shellMenu()) menu->setPlayerName(name);
    }
    void saveGeneralOptions() override
    {
        if (IMenuService* menu = shellMenu()) menu->saveGeneralOptions();
    }
    void rejoin(const std::string& serverAddress) override
    {
        // The relaunch repeats the way the current session was joined: internet flag and password
        // come from the setup, only the address from the caller. It goes through clientPlatform(),
        // so an installed test platform receives it too.
        const bool internet = theSetup && theSetup->joinIsInternet;
        const std::string password = theSetup ? theSetup->password : std::string();
        clientPlatform().restartProgram(rejoinOptions(serverAddress, internet), password);
    }
};

namespace
{
// The socket probe of the net layer; a closed probe is idle until started.
class SocketWaitProbe final : public IServerWaitProbe
{
public:
    bool start(const std::string& address, f32 timeoutSeconds) override
    {
        // The failure is remembered for the following step; a later start that succeeds clears it.
        startFailed = !probe.start(address, timeoutSeconds);
        return !startFailed;
    }
    Result step(f32 frameSeconds) override
    {
        // A probe that could not start ends the wait rather than starting again each frame.
        if (startFailed) return SendFailed;
        // Translated case by case, so the numbers of the two enums need not agree. Closed comes
        // out as Idle, which is the client's cue to call start.
        switch (probe.update(frameSeconds))
        {
        case net::ServerWaitProbe::Waiting:
            return Waiting;
        case net::ServerWaitProbe::Answered:
            return Answered;
        case net::ServerWaitProbe::TimedOut:
            return TimedOut;
        case net::ServerWaitProbe::SendFailed:
            return SendFailed;
        case net::ServerWaitProbe::Closed:
            break;
        }
        return Idle;
    }

private:
    net::ServerWaitProbe probe;
    bool startFailed = false;
};

} // namespace

class StandardClientPlatform final : public ClientPlatform
{
public:
    net::INetClient* createTransport() override
    {
        // The instance comes from the class registry by id; the caller owns the one reference and
        // gives it up with release.
        return interfaceCast<net::INetClient>(
            classRegistry().createInstance(net::NetClient::ClassId, net::INetClient::IID));
    }
    // The caller owns the probe and deletes it.
    IServerWaitProbe* createWaitProbe() override { return new SocketWaitProbe; }
    void pause(u32 milliseconds) override { sleepMilliseconds(milliseconds); }
    void restartProgram(const std::string& options, const std::string& password) override
    {
        if (!theSetup)
        {
            // The options hold the address and the internet flag but not the password, so the log
            // line does not show it.
            KV_LOG_ERROR << "No program to restart for " << options;
            return;
        }
        // The environment has to be set before the restart for the new program to find it. An
        // empty password removes the variable, or one left from an earlier join would be passed
        // on.
        if (password.empty())
            ::unsetenv(Setup::JoinPasswordVariable);
        else
            ::setenv(Setup::JoinPasswordVariable, password.c_str(), 1);
        theSetup->restart(options);
    }
};

std::wstring clientText(const char* key)
{
    return localeManager().lookupShownText(LocaleAll, key);
}

std::string rejoinOptions(const std::string& serverAddress, bool internet)
{
    return "+joinServer " + serverAddress + " +isInternet " + (internet ? "1" : "0");
}

ClientMenuHost& clientMenuHost()
{
    return kv::SubsystemSlot<ClientMenuHost, ShellClientMenuHost>::get();
}

ClientPlatform& clientPlatform()
{
    return kv::SubsystemSlot<ClientPlatform, StandardClientPlatform>::get();
}
} // namespace kv::session
