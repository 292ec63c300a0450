#include "game/ShellGameLink.h"

#include "KVMainNewRend/Game.h"
#include "game/Game.h"
#include "world/IPlayer.h"
#include "world/PlayerControl.h"

#include <map>
#include <memory>

namespace kv::game
{
namespace
{
// A player of the game as the shell's input pass reads it. It holds only the id and finds
// the player again on every call, so a player the game removed reads as absent.
class ShellPlayerLink final : public kv::IPlayer
{
public:
    ShellPlayerLink(IGame& game, i32 id) : game(game), id(id) {}

    // The player views take the player's view and objects in a later step.
    vesk::tyr3::rend::IRenderView* getRenderView() override { return nullptr; }
    ViewObject* getControlObject() override { return nullptr; }
    ViewObject* getCameraObject() override { return nullptr; }
    bool getCameraMatrix(f32, vesk::tyr3::Mat4&) override { return false; }
    bool isAlive() override
    {
        vesk::tyr3::IPlayer* player = game.getPlayer(id);
        return player && player->isSpawned();
    }
    // No object kind asks for the mouse-look filter yet: 0 with a control object.
    i32 getControlKind() override
    {
        vesk::tyr3::IPlayer* player = game.getPlayer(id);
        return player && player->getVehicle() ? 0 : -1;
    }

private:
    IGame& game;
    i32 id;
};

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
    kv::IPlayer* getPlayer(u32 id) override { return linkOf(game.getPlayer(i32(id))); }
    kv::IPlayer* getLocalPlayer() override
    {
        vesk::tyr3::world::IPlayerManager* m = vesk::tyr3::world::playerManager();
        return linkOf(m ? m->getLocalPlayer() : nullptr);
    }
    bool getScoreResult(u8&) override { return false; }
    void setPlayerInput(u32 id, const vesk::tyr3::io::PlayerInputSnapshot& input) override
    {
        game.addPlayerInput(i32(id), input);
    }

private:
    kv::IPlayer* linkOf(vesk::tyr3::IPlayer* player)
    {
        if (!player) return nullptr;
        std::unique_ptr<ShellPlayerLink>& link = playerLinks[player->getPlayerId()];
        if (!link) link = std::make_unique<ShellPlayerLink>(game, player->getPlayerId());
        return link.get();
    }

    IGame& game;
    std::map<i32, std::unique_ptr<ShellPlayerLink>> playerLinks;
};
} // namespace

void linkShellGame(IGame* game)
{
    kv::setCurrentGame(game ? new ShellGameLink(*game) : nullptr);
}
} // namespace kv::game
