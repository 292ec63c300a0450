#include "session/server/ServerServices.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "world/PlayerControl.h"

namespace kv::session
{
namespace
{
// ServerMessages is purely abstract, so each post needs a body here, even an empty one. Only the
// generic post can tell its caller that nothing was queued.
class NullServerMessages final : public ServerMessages
{
public:
    void postPlayerInfo(u8, vesk::tyr3::IPlayer*, u8) override {}
    void postPlayerLeft(u8, u8) override {}
    void postPlayerName(u8, u8, const std::string&) override {}
    void postMultiSpawn(u8, u32, u16, i32) override {}
    void postObjectDestroyed(u8, u16) override {}
    void postObjectCreated(u8, u32, u16, bool, const vesk::tyr3::Vec3&, const vesk::tyr3::Vec3&) override {}
    void postControlObject(u8, u8, u16) override {}
    void postPacketRate(u8, u8) override {}
    void postGameState(u8, i32) override {}
    void postTeamChange(u8, u8, u8) override {}
    void postChat(u8, i32, const std::string&, bool) override {}
    bool post(u8, const vesk::tyr3::net::NetMessage&) override { return false; }
};

// Forwards what the shell's menu host already offers.
class ShellMenuHost final : public ServerMenuHost
{
public:
    // As in the other forwards, the menu is looked up once and tested in the same statement;
    // without a menu the line is dropped, not kept for later.
    void addGameMessage(const std::wstring& line, i32 colour) override
    {
        if (IMenuService* menu = shellMenu()) menu->showGameMessage(line, colour);
    }
    void playChatSound() override
    {
        if (IMenuService* menu = shellMenu()) menu->playChatSound();
    }
    // The menu wants a player object, not an id. A negative id skips the lookup, so -1 leaves
    // sender null and nothing is shown, just as with no player manager or no menu.
    void showRadio(i32 playerId, u16 code, bool teamCall) override
    {
        IMenuService* menu = shellMenu();
        vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
        vesk::tyr3::IPlayer* sender = players && playerId >= 0 ? players->getPlayer(playerId) : nullptr;
        if (!menu || !sender) return;
        if (teamCall)
            menu->onRadioMessage(sender, code);
        else
            menu->onLocalRadioMessage(sender, code);
    }
    void setPlayerName(const std::string& name) override
    {
        if (IMenuService* menu = shellMenu()) menu->setPlayerName(name);
    }
    void saveGeneralOptions() override
    {
        if (IMenuService* menu = shellMenu()) menu->saveGeneralOptions();
    }
    void stopHostService() override
    {
        if (IMenuService* menu = shellMenu()) menu->stopHostService();
    }
    void hostStateChanged() override
    {
        if (IMenuService* menu = shellMenu()) menu->hostStateChanged();
    }
    // Asked afresh each time, so the answer follows the menu as it appears or goes away.
    bool isPresent() override { return shellMenu() != nullptr; }
    void onEnterVehicle(vesk::tyr3::world::IObject* control, bool localPlayer) override
    {
        if (IMenuService* menu = shellMenu()) menu->onEnterVehicle(control, localPlayer);
    }
    void onExitVehicle(vesk::tyr3::world::IObject* control, bool localPlayer) override
    {
        if (IMenuService* menu = shellMenu()) menu->onExitVehicle(control, localPlayer);
    }
    // The menu knows this flag under another name: the target view.
    void setRemoteViewFlag(bool on) override
    {
        if (IMenuService* menu = shellMenu()) menu->setTargetViewFlag(on);
    }
    // Clearing the menu's spot flag is all the refresh does; the remote view flag has its own
    // call.
    void refreshViewState() override
    {
        if (IMenuService* menu = shellMenu()) menu->clearSpotFlag();
    }
    // Without a menu the caller gets default-constructed options, so it cannot tell that case from
    // a menu holding the defaults; isPresent tells them apart.
    kv::CampaignOptions campaignOptions() override
    {
        IMenuService* menu = shellMenu();
        return menu ? menu->getCampaignOptions() : kv::CampaignOptions{};
    }

private:
    // Both the setup object and its menu may be missing, so each caller must test the result. It
    // is not cached, which avoids holding on to a menu that has since been replaced.
    static IMenuService* shellMenu() { return theSetup ? theSetup->getMenu() : nullptr; }
};

NullServerMessages gNullMessages;
ServerMessages* gMessages = &gNullMessages;
ShellMenuHost gShellMenuHost;
ServerMenuHost* gMenuHost = &gShellMenuHost;
} // namespace

ServerMessages& serverMessages()
{
    return *gMessages;
}

ServerMessages* setServerMessages(ServerMessages* messages)
{
    ServerMessages* previous = gMessages == &gNullMessages ? nullptr : gMessages;
    gMessages = messages ? messages : &gNullMessages;
    return previous;
}

bool serverMessagesInstalled()
{
    // Compares identity only: installed messages count even if they too queue nothing.
    return gMessages != &gNullMessages;
}

ServerMenuHost& serverMenuHost()
{
    return *gMenuHost;
}

ServerMenuHost* setServerMenuHost(ServerMenuHost* host)
{
    // Works like setServerMessages, but null brings back the forwarding host, not a silent one, so
    // a test that wants no menu calls must install its own.
    ServerMenuHost* previous = gMenuHost == &gShellMenuHost ? nullptr : gMenuHost;
    gMenuHost = host ? host : &gShellMenuHost;
    return previous;
}
} // namespace kv::session
