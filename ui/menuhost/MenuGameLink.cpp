/*
 * Carries radio calls, chat lines, kit picks and the artillery target from the menus to the
 * running game. The built-in link keeps no state: each call looks up the current game object's
 * client or server anew, so it follows a change of game. A call for a side that is not there does
 * nothing, which is why callers ask side() first. An installed link replaces the built-in one for
 * every caller of menuGameLink().
 */
#include "ui/menuhost/MenuGameLink.h"

#include "game/Game.h"
#include "session/client/IGameClient.h"
#include "session/server/IGameServer.h"
#include "world/IPlayer.h"

namespace kv::ui
{
namespace
{
session::IGameClient* linkedClient()
{
    return session::gameClientOf(game::currentGameObject());
}

session::IGameServer* linkedServer()
{
    return session::gameServerOf(game::currentGameObject());
}

class ProgramGameLink final : public MenuGameLink
{
public:
    Side side() override
    {
        // The client is asked first, so a game that answers both interfaces counts as a client.
        if (linkedClient()) return Client;
        return linkedServer() ? Server : None;
    }
    void sendTeamRadio(vesk::tyr3::u16 id) override
    {
        if (session::IGameClient* client = linkedClient()) client->sendTeamRadio(id);
    }
    void sendLocalRadio(vesk::tyr3::u16 id) override
    {
        if (session::IGameClient* client = linkedClient()) client->sendLocalRadio(id);
    }
    void sendChatAll(const std::string& text) override
    {
        if (session::IGameClient* client = linkedClient()) client->sendChat(text);
    }
    void sendChatTeam(const std::string& text) override
    {
        if (session::IGameClient* client = linkedClient()) client->sendTeamChat(text);
    }
    void broadcastRadio(vesk::tyr3::i32 playerId, vesk::tyr3::i32 id, bool teamRadio) override
    {
        if (session::IGameServer* server = linkedServer())
            server->sendRadio(playerId, vesk::tyr3::u16(id), teamRadio);
    }
    void broadcastChat(vesk::tyr3::i32 playerId, const std::string& text, bool teamOnly) override
    {
        if (session::IGameServer* server = linkedServer()) server->sendChat(playerId, text, teamOnly);
    }
    void requestKit(vesk::tyr3::IPlayer* player, vesk::tyr3::i32 kit) override
    {
        // The range is checked before the cast to u8 below, where 256 would turn into kit 0.
        if (!player || kit < 0 || kit > 0xFF) return;
        if (session::IGameClient* client = linkedClient())
            client->requestKit(player->getPlayerId(), kit);
        else if (session::IGameServer* server = linkedServer())
            server->changeKit(player, vesk::tyr3::u8(kit));
    }
    bool setArtilleryTarget(vesk::tyr3::i32 requestId) override
    {
        // The cast gives null both without a game object and for one that is not a game::Game;
        // both answer false.
        auto* current = dynamic_cast<game::Game*>(game::currentGameObject());
        if (!current) return false;
        current->setArtilleryTarget(requestId);
        return true;
    }
};

ProgramGameLink programGameLink;
// Not owned: whoever installs a link must keep it alive until another link or null is set.
MenuGameLink* installedGameLink = nullptr;
} // namespace

MenuGameLink& menuGameLink()
{
    return installedGameLink ? *installedGameLink : programGameLink;
}

void setMenuGameLink(MenuGameLink* link)
{
    installedGameLink = link;
}
} // namespace kv::ui
