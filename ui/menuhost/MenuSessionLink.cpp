/*
 * Passes the menus' requests on to the running program and its game session. Restart, reconnect
 * and join go to the global shell object; connection class and disconnect go to the network game
 * or client behind the current game object. Both are looked up again on each call, so nothing here
 * holds on to a game that may since have ended. The accessor at the end hands out the built-in
 * link unless another one has been installed.
 */
#include "ui/menuhost/MenuSessionLink.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "session/client/IGameClient.h"
#include "session/server/IGameServer.h"

namespace kv::ui
{
namespace
{
// The shell's restart and reconnect and the session's connection class and disconnect; the
// game client keeps no quiet-disconnect flag, so clearing it reports that nothing was done.
class ProgramSessionLink final : public MenuSessionLink
{
public:
    bool reconnect(const std::string& password) override
    {
        if (theSetup) return theSetup->reconnect(password);
        KV_LOG_AT(vesk::tyr3::LogLog) << "Reconnect is not available";
        return false;
    }
    bool setConnectionClass(vesk::tyr3::i32 connectionClass) override
    {
        session::IRidezurezirGame* netGame = session::netGameOf(game::currentGameObject());
        if (!netGame) return false;
        // The number is cast without a range check, so the caller must pass a valid class.
        netGame->setConnectionType(vesk::tyr3::net::ConnectionType(connectionClass));
        return true;
    }
    bool disconnectClient() override
    {
        session::IGameClient* client = session::gameClientOf(game::currentGameObject());
        if (!client) return false;
        client->disconnect();
        return true;
    }
    bool clearQuietDisconnect() override
    {
        session::IGameClient* client = session::gameClientOf(game::currentGameObject());
        if (!client) return false;
        client->clearQuietDisconnect();
        return true;
    }
    void restartProgram(const std::string& options) override
    {
        if (theSetup)
            theSetup->restart(options);
        else
            KV_LOG_ERROR << "No program to restart with " << options;
    }
    void restartProgramWith(const std::vector<std::string>& arguments) override
    {
        if (theSetup)
            theSetup->restartWith(arguments);
        else
            KV_LOG_ERROR << "No program to restart";
    }
    bool joinServer(const std::string& address, const std::string& playerName,
                    const std::string& password) override
    {
        return theSetup && theSetup->joinServer(address, playerName, 0, password);
    }
    bool hasGame() override { return game::currentGameObject() != nullptr; }
};

ProgramSessionLink programLink;
// Null stands for the built-in link, so the accessor has an object to return before anything is
// installed.
MenuSessionLink* installedLink = nullptr;
} // namespace

MenuSessionLink& menuSessionLink()
{
    return installedLink ? *installedLink : programLink;
}

// Only the pointer is kept: the caller still owns the link and must put null back before
// destroying it.
void setMenuSessionLink(MenuSessionLink* link)
{
    installedLink = link;
}
} // namespace kv::ui
