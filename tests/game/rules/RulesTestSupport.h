// The game-rule object tests' fixture: the game fixture with a game of our own that hands
// items over as the server does (pick-up and drop hooks run) and records score events, a
// stand-in soldier template ("TestSoldier", the soldier's class id) whose objects hold
// items and list firearms, and game players on teams.
#pragma once

#include "GameTestSupport.h"
#include "game/KVPlayer.h"
#include "game/items/ItemInterfaces.h"
#include "support/PlayerControlStub.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

#include <map>
#include <string>
#include <vector>

namespace rulestest
{
using namespace vesk::tyr3;
using world::IObject;

// The game server as the rules reach it: items change hands through their hooks.
class RulesGame final : public kv::game::Game
{
public:
    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;
    void reportDamage(const Pos3&, const kv::game::DamageReport&) override {}
    std::string getGameLevelPath() override { return {}; }
    bool changePlayerName(const std::string&) override { return false; }
    void setPlayerTeam(IPlayer*, i32) override {}
    void pickUpItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) override;
    void dropItem(IObject* item, IPlayer* player, IObject* vehicle, bool flag) override;
    void scoreEvent(IPlayer* player, i32 kind, IPlayer*, i32, i32) override
    {
        scores.push_back({player, kind});
    }

    struct Score
    {
        IPlayer* player;
        i32 kind;
        bool operator==(const Score&) const = default;
    };
    bool server = true;
    std::vector<Score> scores;
    i32 pickUps = 0;
    i32 drops = 0;

private:
    ~RulesGame() override = default;
    u32 refCount = 1;
};

// A soldier as the rules see it: the soldier's template class, item slots, a firearm list.
class TestSoldier final : public world::SimpleObject,
                          public testsupport::PlayerControlStub,
                          public world::IItemContainer
{
public:
    using IObject = world::IObject;
    explicit TestSoldier(world::SimpleObjectTemplate* t) : SimpleObject(t) {}
    u32 addRef() override { return SimpleObject::addRef(); }
    u32 release() override { return SimpleObject::release(); }
    IBase* queryInterface(u32 iid) override;
    std::vector<IObject*>& getWeapons() override { return weapons; }

    bool isAddItemOk(IObject*, i32) override { return true; }
    void addItem(IObject* item, i32 index) override { slots[index] = item; }
    IObject* getItem(i32 index) override;
    IObject* removeItemObject(IObject* item) override;
    IObject* removeItem(i32 index) override { return removeItemObject(getItem(index)); }
    void setContainerValue(u32) override {}
    u32 getContainerValue() override { return 0; }

    std::map<i32, IObject*> slots;
    std::vector<IObject*> weapons;

protected:
    ~TestSoldier() override = default;
};

class TestSoldierTemplate final : public world::SimpleObjectTemplate
{
public:
    u32 getClassId() override;
    world::IObjectTemplate* castTo(u32 classId) override;
    IObject* createObject() override;
};

// The world's server hooks: armour changes take effect; damage is recorded.
class ServerObjectHooks final : public world::ISimpleObjectGame
{
public:
    ServerObjectHooks() : previous(world::simpleObjectGame()) { world::setSimpleObjectGame(this); }
    ~ServerObjectHooks() override { world::setSimpleObjectGame(previous); }
    bool isServer() override { return true; }
    void damageObject(IObject* target, float amount, i32, i32, i32, const Vec3&, i32, bool) override
    {
        damages.push_back({target, amount});
    }

    std::vector<std::pair<IObject*, float>> damages;

private:
    world::ISimpleObjectGame* previous;
};

class RulesFixture : public gametest::GameFixture
{
protected:
    RulesFixture();
    ~RulesFixture() override;

    // A game player on the team, alive.
    kv::game::KVPlayer* player(const std::string& name, i32 team);
    // A stand-in soldier at the position, controlled by the player (when given).
    TestSoldier* soldier(const Vec3& at, kv::game::KVPlayer* owner = nullptr);
    // The object the last "Object.create" made.
    IObject* create(const std::string& templateName, const Vec3& at = Vec3());
    template <class T> T* createAs(const std::string& templateName, const Vec3& at = Vec3())
    {
        return dynamic_cast<T*>(create(templateName, at));
    }
    static std::string vec(const Vec3& v);

    RulesGame* rules = nullptr;
    ServerObjectHooks objectHooks;
};
} // namespace rulestest
