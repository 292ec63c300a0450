// What the HUD's radio, chat and artillery hand to the running game: radio calls and chat
// lines through the game client or, on the hosting machine, the game server, and the
// artillery target. The program's link answers for the current game object; tests put a
// link of their own in its place.
//
//   MenuGameLink& link = menuGameLink();
//   if (link.side() == MenuGameLink::Client) link.sendTeamRadio(9);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}

namespace kv::ui
{
class MenuGameLink
{
public:
    enum Side
    {
        None,
        Client,
        Server,
    };
    virtual ~MenuGameLink() = default;
    // Whether the current game answers the game-client or the game-server interface.
    virtual Side side() = 0;
    // ---- the game client
    virtual void sendTeamRadio(vesk::tyr3::u16 id) = 0;
    virtual void sendLocalRadio(vesk::tyr3::u16 id) = 0;
    virtual void sendChatAll(const std::string& text) = 0;
    virtual void sendChatTeam(const std::string& text) = 0;
    // ---- the game server (player id -1: the server itself)
    virtual void broadcastRadio(vesk::tyr3::i32 playerId, vesk::tyr3::i32 id, bool teamRadio) = 0;
    virtual void broadcastChat(vesk::tyr3::i32 playerId, const std::string& text, bool teamOnly) = 0;
    // Aims the local player's artillery at the request (-1: none); false without a game.
    virtual bool setArtilleryTarget(vesk::tyr3::i32 requestId) = 0;
    // The kit of the menus' pick for the player: a client asks its server (the kit request),
    // the hosting server changes the kit of a living soldier at once.
    virtual void requestKit(vesk::tyr3::IPlayer* player, vesk::tyr3::i32 kit) = 0;
};

// The link in force: the one set last, else the program's own.
MenuGameLink& menuGameLink();
// Null puts the program's own link back.
void setMenuGameLink(MenuGameLink* link);
} // namespace kv::ui
