// A current game for the soldier and vehicle tests: a plain game object whose input tick
// the test sets, made through the class registry and released again by the scope.
#pragma once

#include "game/Game.h"

namespace soldiertest
{
using namespace vesk::tyr3;

class TickGame final : public kv::game::Game
{
public:
    static constexpr u32 ClassId = 99168;
    u32 addRef() override { return ++refCount; }
    u32 release() override
    {
        const u32 count = --refCount;
        if (count == 0) delete this;
        return count;
    }
    IBase* queryInterface(u32 iid) override
    {
        const bool answers =
            iid == IBase::IID || iid == kv::game::IGame::IID || (server && iid == kv::game::GameServerIID);
        return answers ? static_cast<kv::game::IGame*>(this) : nullptr;
    }
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    std::string getGameLevelPath() override { return {}; }
    bool changePlayerName(const std::string&) override { return false; }
    void setPlayerTeam(IPlayer*, i32) override {}
    void setTick(i32 tick) { tickStamp = tick; }
    i32 getOutsideAreaValue() override { return outsideAreaValue; }

    // The ground material that counts as outside (-1: none).
    i32 outsideAreaValue = -1;

    // Answers the server interface: this copy of the game is the server.
    bool server = false;

private:
    ~TickGame() override = default;
    u32 refCount = 1;
};

// The current game for the scope's lifetime.
class ScopedTickGame
{
public:
    ScopedTickGame();
    ~ScopedTickGame();
    TickGame* game = nullptr;
};
} // namespace soldiertest
