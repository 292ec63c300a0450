#include "game/ShellGameLink.h"

#include "KVMainNewRend/Game.h"
#include "game/Game.h"
#include "world/PlayerControl.h"

namespace kv::game
{
namespace
{
class ShellGameLink final : public kv::Game
{
public:
    explicit ShellGameLink(IGame& game) : game(game) {}
    ~ShellGameLink() override
    {
        // The shell let go of the game: it ends here unless another one took its place.
        if (currentGameObject() == &game) releaseGameInstance();
    }

    void update(i32 ticks, f32 tickLength) override { game.update(ticks, tickLength); }
    i32 getState() override { return game.getGameState(); }
    void setState(i32 state) override { game.setGameState(state); }
    bool endGame() override { return game.detachAllPlayers(); }
    bool afterEndGame() override { return game.shutdown(); }
    bool isServer() override { return game.queryInterface(GameServerIID) != nullptr; }
    bool isAiLevel() override { return game.isAiLevel(); }
    u32 getPlayerCount() override
    {
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        return m ? u32(m->getNumberOfPlayers()) : 0u;
    }
    // The players' views come with the game session's players; until then none is drawn.
    kv::IPlayer* getPlayer(u32) override { return nullptr; }
    kv::IPlayer* getLocalPlayer() override { return nullptr; }
    bool getScoreResult(u8&) override { return false; }
    void setPlayerInput(u32 id, const vesk::tyr3::io::PlayerInputSnapshot& input) override
    {
        game.addPlayerInput(i32(id), input);
    }

private:
    IGame& game;
};
} // namespace

void linkShellGame(IGame* game)
{
    kv::setCurrentGame(game ? new ShellGameLink(*game) : nullptr);
}
} // namespace kv::game
