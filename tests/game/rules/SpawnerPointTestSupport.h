// The fixture of the spawner and control point tests: the game fixture with the test game
// as a server in a playing round, a fresh spawn point manager, rule hooks that record the
// removals, spawn effects, score events and HUD lines (and take the player counts the test
// sets), players placed by hand and armoured vehicle templates.
#pragma once

#include "FakePlayers.h"
#include "GameTestSupport.h"
#include "game/rules/RuleObjectGame.h"
#include "world/IArmor.h"
#include "world/IObject.h"

#include <string>
#include <vector>

namespace ruletest
{
using namespace vesk::tyr3;
using world::IObject;

struct Capture
{
    i32 oldTeam;
    i32 newTeam;
    i32 pointId;
    bool operator==(const Capture&) const = default;
};

class RecordingRuleGame final : public kv::game::RuleObjectGame
{
public:
    i32 getPlayerCount() override { return playerCount; }
    i32 getMaxPlayers() override { return maxPlayers; }
    bool removeObject(IObject* o) override
    {
        removed.push_back(o->getObjectId());
        o->remove();
        return true;
    }
    void announceSpawnEffect(u32 spawnerId) override
    {
        effects.push_back(spawnerId);
        RuleObjectGame::announceSpawnEffect(spawnerId);
    }
    void scoreEvent(IPlayer* player, i32 kind, IPlayer*, i32, i32) override
    {
        scores.push_back({player ? player->getPlayerId() : -1, kind});
    }
    void announceControlPointCapture(i32 oldTeam, i32 newTeam, i32 pointId) override
    {
        captures.push_back({oldTeam, newTeam, pointId});
    }

    i32 playerCount = 0;
    i32 maxPlayers = 20;
    std::vector<u32> removed;
    std::vector<u32> effects;
    std::vector<std::pair<i32, i32>> scores;
    std::vector<Capture> captures;
};

class RuleFixture : public gametest::GameFixture
{
protected:
    RuleFixture();
    ~RuleFixture() override;

    // A player of the team whose soldier stands at p (a plain object), in the manager.
    worldtest::FakePlayer* playerAt(i32 team, const Vec3& p);
    // An armoured vehicle template (player control object) with 10 hit points.
    void vehicleTemplate(const std::string& name, const std::string& extra = {});
    // The object the last "Object.create" made, placed at p.
    IObject* place(const std::string& templateName, const Vec3& p = Vec3());
    static world::IArmor* armorOf(IObject* o);
    // Destroys the object's armour as the server's damage would.
    static void wreck(IObject* o);
    // The object of that id while it is live, else null.
    static IObject* live(i32 id);

    RecordingRuleGame rules;

private:
    i32 nextPlayerId = 0;
};
} // namespace ruletest
