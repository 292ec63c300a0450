// The game tests' fixture: the player fixture with the game module started, a game of our
// own as the current game (a server-like base with the parts the server and the client
// fill), and a console member "gameTest.mark" that records what scripts mark.
#pragma once

#include "PlayerTestSupport.h"
#include "game/Game.h"

#include <string>
#include <vector>

namespace gametest
{
class TestGame final : public kv::game::Game
{
public:
    vesk::tyr3::u32 addRef() override { return ++refCount; }
    vesk::tyr3::u32 release() override;
    vesk::tyr3::IBase* queryInterface(vesk::tyr3::u32 iid) override;
    void reportDamage(const vesk::tyr3::Pos3&, const kv::game::DamageReport&) override {}
    std::string getGameLevelPath() override { return levelPath; }
    bool changePlayerName(const std::string&) override { return false; }
    void setPlayerTeam(vesk::tyr3::IPlayer*, vesk::tyr3::i32) override {}
    void setStartTickets(vesk::tyr3::i32 team, vesk::tyr3::i32 tickets) { teamStartTickets[team - 1] = tickets; }

    void setArtilleryTarget(vesk::tyr3::i32 id) override { artilleryTargets.push_back(id); }

    std::string levelPath = "Kv2031/Levels/Test/";
    // The ids setArtilleryTarget was given, in order.
    std::vector<vesk::tyr3::i32> artilleryTargets;
    // Answers the game-server interface as well.
    bool server = false;

private:
    ~TestGame() override = default;
    vesk::tyr3::u32 refCount = 1;
};

// What the scripts marked with "gameTest.mark", in order.
std::vector<std::string>& marks();

class GameFixture : public worldtest::PlayerFixture
{
protected:
    GameFixture();
    ~GameFixture() override;
    // A new game object in place of the fixture's, as the next game's start makes one.
    void replaceGame();

    TestGame* game = nullptr;

private:
    bool savedCache = true;
};
} // namespace gametest
