// A game hosted by the shell in process: a copy of the shipped data, the level the test names,
// a headless window with injected input and the shell's stand-in menu; the game server and its
// local player. Every hosted test starts and ends its game this way.
#pragma once

#include "AppTestSupport.h"
#include "InjectedInput.h"

#include "KVMainNewRend/services/GameService.h"
#include "console/IConsole.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "io/NetworkSettings.h"
#include "net/SocketLayer.h"
#include "session/server/GameServer.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace apptest
{
class HostedGame : public ::testing::Test
{
protected:
    // Hosts the level; with acquireFirst the input devices are taken before the menu is set,
    // as a program without its menu host does. The server settings lines are added to the
    // loopback address and a free port. Fatal failures when the game does not start.
    void host(const std::string& level, bool acquireFirst = false, const std::string& serverSettings = "")
    {
        if (!aiLevel) dropAiLevelMark(level);
        folder.write("Settings/maplist.con", "game.addLevel " + level + "\ngame.setCurrentLevel " + level + "\n");
        folder.write("Settings/ServerSettings.con",
                     "game.setServerIP 127.0.0.1\ngame.setServerPort 0\n" + serverSettings);
        vesk::tyr3::net::socketLayer->startup();
        setup = std::make_unique<kv::Setup>();
        ASSERT_TRUE(input.open(*setup)); // the window, its view and the input the local player needs
        if (acquireFirst)
        {
            ASSERT_TRUE(input.frameAfter(0));
        }
        // Level scripts run others by paths relative to their own folder, as in the program.
        vesk::tyr3::io::mainConsole->setUseRelativePaths(true);
        setup->menu = &menu;
        setup->startServerFromSettings();
        server = dynamic_cast<kv::session::GameServer*>(kv::game::currentGameObject());
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(setup->localPlayers.size(), 1u);
        player = kv::game::KVPlayer::from(server->getPlayer(vesk::tyr3::i32(setup->localPlayers.front())));
        ASSERT_NE(player, nullptr);
    }
    // One frame of the shell over one tick: the window's messages and the devices taken as
    // the frame loop takes them, the input, then the game.
    void frame()
    {
        InjectedInput::advance(InjectedInput::period + 1e-6);
        setup->serviceWindow();
        setup->handleInput();
        kv::currentGame()->update(setup->pendingTicks, setup->tickLength);
    }
    // A running round with tickets left, the player spawned on team 1's first group.
    bool spawnOnTeamOne()
    {
        server->setGameState(kv::game::GameState::Playing);
        // A team out of tickets would lose the round at once.
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
        player->setTeam(1);
        player->setSpawnGroup(1);
        return server->spawnPlayer(player);
    }

    // The sample level is an AI level, whose games fill free places with bots; a hosted test
    // plays it without them unless it sets aiLevel before it hosts.
    void dropAiLevelMark(const std::string& level)
    {
        const std::string init = "Kv2031/Levels/" + level + "/Init.con";
        const std::string mark = "game.isAiLevel 1\n";
        std::string text = folder.read(init);
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, mark.size());
        if (text != folder.read(init)) folder.write(init, text);
    }

    void TearDown() override
    {
        vesk::tyr3::world::setEnableFreeCamera(false);
        if (server) server->stopServer();
        if (setup)
        {
            setup->stopGame();
            setup->menu = nullptr;
        }
        input.close();
        setup.reset();
        vesk::tyr3::net::socketLayer->shutdown();
    }

    ProgramFolder folder;
    FakeMenu menu;
    std::unique_ptr<kv::Setup> setup;
    InjectedInput input;
    kv::session::GameServer* server = nullptr;
    kv::game::KVPlayer* player = nullptr;
    bool aiLevel = false;
};
} // namespace apptest
