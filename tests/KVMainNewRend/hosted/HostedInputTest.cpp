// The input pass of a hosting program: the shell hosts a small level through the game
// session, the game server makes the local player, and keys pushed into the headless window
// reach that player's input queue on the server once per tick; the console and the chat box
// keep what they take from the player.
#include "HostedGame.h"

#include "KVMainNewRend/services/GameService.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "io/NetworkSettings.h"
#include "net/PlayerAction.h"
#include "net/SocketLayer.h"
#include "session/server/GameServer.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace
{
namespace kvio = vesk::tyr3::io;
using apptest::InjectedInput;
using kv::game::KVPlayer;
using Snapshots = std::vector<kvio::PlayerInputSnapshot>;

class HostedInputTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        // A level of nothing but the server's camera template.
        folder.write("Kv2031/Levels/Tiny/Init.con",
                     "ObjectTemplate.create FreeCamera RidezUrezirFreeCamera\n");
        host("Tiny", true); // without a menu host the devices take the profile's control maps
        if (HasFatalFailure()) return;
        playerId = vesk::tyr3::i32(setup->localPlayers.front());
        queue = server->getPlayerInputQueues()[playerId];
        ASSERT_NE(queue, nullptr);
        menu.loadingMode = false; // the player left the loading page
    }

    // One frame of input over that many tick periods, as the frame loop runs it: what reached
    // the server's queue of the local player, before the server's update takes it.
    Snapshots inputFrame(int ticks)
    {
        InjectedInput::advance(ticks * InjectedInput::period + 1e-6);
        setup->pumpMessages();
        setup->handleInput();
        Snapshots reached(queue->begin(), queue->end());
        kv::currentGame()->update(setup->pendingTicks, setup->tickLength);
        return reached;
    }
    KVPlayer* localPlayer() { return KVPlayer::from(server->getPlayer(playerId)); }

    vesk::tyr3::i32 playerId = -1;
    std::list<kvio::PlayerInputSnapshot>* queue = nullptr;
};

TEST_F(HostedInputTest, KeysReachTheLocalPlayerOnTheServerOncePerTick)
{
    EXPECT_EQ(setup->gameMode, kv::GMServer);
    EXPECT_TRUE(queue->empty());
    input.key(SDL_SCANCODE_W, true);
    const Snapshots reached = inputFrame(3);
    EXPECT_EQ(setup->pendingTicks, 3);
    ASSERT_EQ(reached.size(), 3u);
    for (const kvio::PlayerInputSnapshot& s : reached)
        EXPECT_GT(s.values[kvio::c_PIThrottle], 0.0f);

    // The server's update turned each tick's input into one action of the player, and each
    // simulated tick took one.
    EXPECT_TRUE(queue->empty());
    const kv::game::PlayerActionQueue* actions = localPlayer()->getActionBuffer();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->empty());
    EXPECT_GT(actions->current.action.axes[kvio::c_PIThrottle], vesk::tyr3::net::PlayerAction::AxisMax / 2);
    const vesk::tyr3::i32 taken = actions->lastTakenSequence;

    // A frame within the same tick period reads nothing and hands the game nothing.
    EXPECT_TRUE(inputFrame(0).empty());
    EXPECT_EQ(setup->pendingTicks, 0);
    EXPECT_EQ(actions->lastTakenSequence, taken);
}

TEST_F(HostedInputTest, TheConsoleKeyOpensTheConsoleAndWhatIsTypedThereStaysOffThePlayer)
{
    menu.menuScreenActive = true;
    input.key(SDL_SCANCODE_GRAVE, true);
    input.type("`");
    EXPECT_TRUE(inputFrame(1).empty());
    ASSERT_TRUE(setup->consoleOpen);
    input.key(SDL_SCANCODE_GRAVE, false);

    // The throttle key types into the console; the player does not move.
    input.key(SDL_SCANCODE_W, true);
    input.type("w");
    EXPECT_TRUE(inputFrame(2).empty());
    ASSERT_TRUE(input.frameAfter(0)); // the frame loop hands the typed text to the console
    EXPECT_EQ(InjectedInput::editLine(), "> w");

    // Closed again, the held key drives the player from the closing tick on.
    input.key(SDL_SCANCODE_GRAVE, true);
    const Snapshots reached = inputFrame(1);
    EXPECT_FALSE(setup->consoleOpen);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_GT(reached[0].values[kvio::c_PIThrottle], 0.0f);
}

TEST_F(HostedInputTest, ThePauseKeyPausesTheRoundWithItsTextAndResumesIt)
{
    kv::IGameService* game = kv::currentGame();
    ASSERT_NE(game, nullptr);
    // Before the round starts there is nothing to pause.
    input.key(SDL_SCANCODE_PAUSE, true);
    ASSERT_TRUE(input.frameAfter(1));
    input.key(SDL_SCANCODE_PAUSE, false);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_EQ(game->getState(), kv::game::GameState::BeforeRound);

    // A round with tickets to play for: without them it ends at once as a draw.
    for (int team = 1; team <= 2; ++team)
        kv::game::scoreManager()->getTeamScore(team).setTickets(10);
    game->setState(kv::game::GameState::Playing);
    input.key(SDL_SCANCODE_PAUSE, true);
    ASSERT_TRUE(input.frameAfter(1)); // carried out at the end of the frame
    EXPECT_EQ(game->getState(), kv::GameStatePaused);
    EXPECT_EQ(menu.count("pause text"), 1);
    input.key(SDL_SCANCODE_PAUSE, false);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_EQ(game->getState(), kv::GameStatePaused) << "once per press";

    input.key(SDL_SCANCODE_PAUSE, true);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_EQ(game->getState(), kv::game::GameState::Playing);
    EXPECT_EQ(menu.count("no pause text"), 1);
}

TEST_F(HostedInputTest, ADeadPlayersChatKeyOpensTheBoxAndASentLineDropsTheNextTicks)
{
    menu.startMode = 3; // hosting
    menu.chatAvailable = true;
    menu.onOpenChat = [this] { setup->chatTyping = true; };
    menu.onChatSent = [this] { setup->chatTyping = false; };
    ASSERT_FALSE(localPlayer()->isAlive());

    input.key(SDL_SCANCODE_W, true);
    input.key(SDL_SCANCODE_T, true);
    Snapshots reached = inputFrame(1);
    // The game keys of the player who has not spawned opened the box; the player's own
    // chat key in the same tick was already filtered out with the rest.
    EXPECT_EQ(menu.count("say all"), 1);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].values[kvio::c_PISayAll], 0.0f);
    EXPECT_EQ(reached[0].values[kvio::c_PIThrottle], 0.0f);
    input.key(SDL_SCANCODE_T, false);

    // The next pass drops what the opening key typed; the editor runs from the one after.
    EXPECT_EQ(inputFrame(1).size(), 1u);
    EXPECT_EQ(menu.count("edit chat"), 0);

    // Sent on the first of four ticks: the player input of that tick and the next two and
    // the game input of the next two are dropped; the fourth tick is handled normally.
    menu.sendChatLine = true;
    const std::size_t guiTicks = menu.guiInputs.size();
    reached = inputFrame(4);
    EXPECT_EQ(menu.count("edit chat"), 1);
    EXPECT_FALSE(setup->chatTyping);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_GT(reached[0].values[kvio::c_PIThrottle], 0.0f);
    EXPECT_EQ(menu.guiInputs.size(), guiTicks + 1);
    EXPECT_EQ(setup->inputSuppressTicks, 0);
}

TEST_F(HostedInputTest, TheHostedLocalPlayerIsTheShellsUntilTheServerRemovesHim)
{
    kv::IGameService* game = kv::currentGame();
    ASSERT_NE(game, nullptr);
    kv::IPlayer* local = game->getLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(game->getPlayer(vesk::tyr3::u32(playerId)), local);
    EXPECT_FALSE(local->isAlive());
    localPlayer()->setAlive(true);
    EXPECT_TRUE(game->getLocalPlayer()->isAlive());

    static_cast<kv::game::IGame*>(server)->removePlayer(playerId);
    queue = nullptr;
    EXPECT_EQ(game->getLocalPlayer(), nullptr);
    EXPECT_EQ(game->getPlayer(vesk::tyr3::u32(playerId)), nullptr);

    // The shell still lists the player: its ticks go nowhere and the frame goes on.
    input.key(SDL_SCANCODE_W, true);
    InjectedInput::advance(2 * InjectedInput::period + 1e-6);
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(setup->pendingTicks, 2);
}
} // namespace
