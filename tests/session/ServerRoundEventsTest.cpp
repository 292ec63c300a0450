// The game server's round events: score events and kill lines, pick-ups and drops, kit
// changes, entering and leaving vehicles, seat changes and spawning, with what the ready
// clients and the server's own screen hear of each.
#include "ServerTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/KVClassModule.h"
#include "game/items/ItemInterfaces.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/WeaponGame.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/ObjectTreeWalks.h"
#include "net/replication/PlayerMessages.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"
#include "support/PlayerControlStub.h"
#include "world/Armor.h"
#include "world/CompositeObject.h"
#include "world/EntryPoint.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/InertPhysicsNode.h"
#include "world/ObjectRotation.h"
#include "world/SimpleObject.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::session::GameServer;
using Lines = std::vector<std::string>;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// These are the ids under which the test templates are registered and created. The soldier, kit
// and flag templates answer getClassId with the game's own ids instead, so the server treats their
// objects as the real things.
constexpr u32 TestSoldierClass = 99841, TestKitClass = 99842, TestFlagClass = 99843, TestThingClass = 99844;
// Real vehicles seat a soldier class object as the game's soldier: the vehicle tests' players
// walk in a body of another class.
constexpr u32 TestWalkerClass = 99845;

// Soldiers are made through templates, which pass nothing but themselves, so the camera reaches
// the TestSoldier constructor through this variable. The fixture sets it before the first soldier
// is made and clears it at the end.
world::ICamera* gSoldierCamera = nullptr;

// A node that only keeps its velocity.
class MovingNode final : public RefCounted<world::InertPhysicsNode>
{
public:
    const Vec3& getVelocity() override { return velocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    // Each point of the body is given the same velocity: the node knows no rotation.
    void getPointVelocity(Vec3& out, const Vec3&) override { out = velocity; }

private:
    // The destructor is private, so the node can live only on the heap and ends when its last
    // reference is released.
    ~MovingNode() override = default;
    Vec3 velocity;
};

// Gives the object a node whose velocity the tests can set and read back. The object keeps its own
// reference, so the one from new is released at the end.
void givePhysics(world::IObject* o)
{
    auto* node = new MovingNode;
    node->setOwner(o);
    o->setComponent(world::ComponentId::PhysicsNode, static_cast<world::IPhysicsNode*>(node));
    node->release();
}

// Attaches a networkable but gives it no id yet. Registering the object is a separate step, which
// lets a test make an object that clients cannot be told about.
void giveNetworkable(world::IObject* o)
{
    auto* n = new servertest::TestNetworkable(o);
    o->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
    n->release();
}

// A soldier stand-in: the player steers it, it holds items and answers the soldier class.
class TestSoldier final : public world::PlayerObject,
                          public testsupport::PlayerControlStub,
                          public world::IItemContainer
{
public:
    explicit TestSoldier(world::IObjectTemplate* t) : PlayerObject(t)
    {
        // Without a camera set by the fixture the soldier is made with no camera of its own.
        if (gSoldierCamera) cameras.push_back(gSoldierCamera);
    }
    // The interfaces inherited beside PlayerObject have addRef and release too. Both are sent to
    // PlayerObject, so there is a single count whichever interface the caller holds.
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    // The casts matter: each interface is a base of its own at its own place in the object.
    // Anything else is answered by PlayerObject.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
        if (iid == world::IItemContainer::IID) return static_cast<world::IItemContainer*>(this);
        return PlayerObject::queryInterface(iid);
    }
    // Links both sides: the soldier remembers the player, and the player gets the soldier as his
    // vehicle at position 0. Passing null only clears the soldier's side; releasePlayer is the way
    // that tells the player as well.
    void setPlayer(IPlayer* p) override
    {
        player = p;
        if (p) p->setVehicle(static_cast<world::PlayerObject*>(this), 0);
    }
    void removePlayer() override { releasePlayer(); }
    // The player is told first, while the pointer is still there; after that the soldier forgets
    // him. With nobody in the soldier it does nothing and still answers 0.
    i32 releasePlayer() override
    {
        if (player) player->setVehicle(nullptr, -1);
        player = nullptr;
        return 0;
    }
    void handleMessage(u32 message, u32 argument) override
    {
        // The argument is recorded as a signed number, so a message sent without a player reads as
        // -1.
        messages.push_back(formatString("%u %d", message, i32(argument)));
        PlayerObject::handleMessage(message, argument);
    }
    // The container accepts any item and keeps none. A kit that was picked up is therefore still
    // lying in the world and can be taken again, which the pick-up test relies on.
    bool isAddItemOk(world::IObject*, i32) override { return true; }
    void addItem(world::IObject*, i32) override {}
    // Slot 7 holds the flag; the other slots answer empty.
    world::IObject* getItem(i32 slot) override { return slot == 7 ? carried : nullptr; }
    world::IObject* removeItemObject(world::IObject* o) override { return o; }
    world::IObject* removeItem(i32) override { return nullptr; }
    void setContainerValue(u32 value) override { containerValue = value; }
    u32 getContainerValue() override { return containerValue; }

    // Equal to the item type a TestItem starts with, so the test kits fit the test soldiers unless
    // a test changes one of the two numbers.
    u32 containerValue = 7;
    // The item in the flag slot.
    world::IObject* carried = nullptr;
    // "<message> <argument>" of each message received.
    Lines messages;

private:
    ~TestSoldier() override = default;
};

// An item stand-in: records being taken and dropped.
class TestItem final : public world::PlayerObject, public world::IItem
{
public:
    explicit TestItem(world::IObjectTemplate* t) : PlayerObject(t) {}
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == world::IItem::IID) return static_cast<world::IItem*>(this);
        return PlayerObject::queryInterface(iid);
    }
    // Notes who took the item and out of which holder's hands it is recorded, with -1 for no
    // player and an empty name for no holder.
    void onPickedUp(IPlayer* p, world::IObject* holder) override
    {
        calls.push_back(formatString("taken %d ", p ? p->getPlayerId() : -1) +
                        (holder ? holder->getName() : ""));
    }
    void onDropped(world::IObject* holder) override
    {
        calls.push_back("dropped " + (holder ? holder->getName() : std::string()));
    }
    void setHolderPlayerId(i32 id) override { holderId = id; }
    i32 getHolderPlayerId() override { return holderId; }
    void setItemType(i32 type) override { itemType = type; }
    i32 getItemType() override { return itemType; }
    bool enable() override { return true; }
    void disable() override {}
    i32 getItemIndex() override { return -1; }
    bool isReady() override { return true; }

    Lines calls;
    // The starting value differs from the -1 that a drop writes, so a test can tell an item whose
    // holder was cleared from one that was left alone.
    i32 holderId = 3;
    i32 itemType = 7;

private:
    ~TestItem() override = default;
};

template <u32 GameClass, class Object, bool Networked>
class TestTemplate final : public worldtest::TestBoxTemplate
{
public:
    u32 getClassId() override { return GameClass; }
    world::IObjectTemplate* castTo(u32 id) override
    {
        // Like the game's object templates, a simple-object template too.
        return id == GameClass || id == world::TemplateClassId::SimpleObject ? this
                                                                             : TestBoxTemplate::castTo(id);
    }
    // A failed allocation gives null before anything is attached. Physics goes to each object, so
    // that velocities can be set on soldiers, items and things alike.
    world::IObject* createObject() override
    {
        auto* o = new (std::nothrow) Object(this);
        if (!o) return nullptr;
        givePhysics(o);
        if (Networked) giveNetworkable(o);
        return o;
    }
};
using TestSoldierTemplate = TestTemplate<ClassIds::KVSoldier, TestSoldier, true>;
using TestKitTemplate = TestTemplate<ClassIds::Kit, TestItem, true>;
using TestFlagTemplate = TestTemplate<ClassIds::Flag, TestItem, true>;
using TestThingTemplate = TestTemplate<TestThingClass, TestItem, false>;
using TestWalkerTemplate = TestTemplate<TestWalkerClass, TestSoldier, true>;

// The list ties the test ids to the template types. The fixture hands it to the class registry
// before it creates templates by these ids.
KV_MODULE_CLASS_LIST(roundTestClasses)
KV_REGISTER_CLASS(roundTestClasses, TestSoldierTemplate, TestSoldierClass, "test.kv.RoundSoldier");
KV_REGISTER_CLASS(roundTestClasses, TestKitTemplate, TestKitClass, "test.kv.RoundKit");
KV_REGISTER_CLASS(roundTestClasses, TestFlagTemplate, TestFlagClass, "test.kv.RoundFlag");
KV_REGISTER_CLASS(roundTestClasses, TestThingTemplate, TestThingClass, "test.kv.RoundThing");
KV_REGISTER_CLASS(roundTestClasses, TestWalkerTemplate, TestWalkerClass, "test.kv.RoundWalker");

// The messages of the round events with their fields: "<connection> <type> <fields>".
class EventMessages final : public kv::session::ServerMessages
{
public:
    // Messages that do not belong to the tests' subject are swallowed, so that the recorded lines
    // hold the round events and the removal of objects and nothing else.
    void postPlayerInfo(u8, IPlayer*, u8) override {}
    void postPlayerLeft(u8, u8) override {}
    void postPlayerName(u8, u8, const std::string&) override {}
    void postMultiSpawn(u8, u32, u16, i32) override {}
    void postObjectDestroyed(u8 c, u16 id) override
    {
        lines.push_back(formatString("%d destroyed %d", c, id));
    }
    void postObjectCreated(u8, u32, u16, bool, const Vec3&, const Vec3&) override {}
    void postControlObject(u8, u8, u16) override {}
    void postPacketRate(u8, u8) override {}
    void postGameState(u8, i32) override {}
    void postTeamChange(u8, u8, u8) override {}
    void postChat(u8, i32, const std::string&, bool) override {}
    // Writes the receiver and the type, then the fields of the message kinds the tests compare.
    // Any other type is kept with those two numbers alone, so an unexpected message still shows up
    // when a test compares all lines.
    bool post(u8 c, const net::NetMessage& m) override
    {
        std::string text = formatString("%d %u", c, m.getTypeId());
        if (auto* kill = dynamic_cast<const net::KillMessage*>(&m))
            text += formatString(" kind %u player %d other %d weapon %u extra %d", kill->kind, kill->playerId,
                                 kill->otherPlayerId, kill->weaponTemplateId, kill->extra);
        else if (auto* object = dynamic_cast<const net::PlayerObjectMessage*>(&m))
            text += formatString(" player %d object %d", object->playerId, object->netId);
        else if (auto* exit = dynamic_cast<const net::ExitVehicleMessage*>(&m))
            text += formatString(" player %d alive %d", exit->playerId, exit->flag ? 1 : 0);
        else if (auto* hit = dynamic_cast<const net::DamageDirectionMessage*>(&m))
            text += formatString(" sector %d strength %d", hit->sector, hit->strength);
        else if (auto* flag = dynamic_cast<const net::FlagCarrierMessage*>(&m))
            text += formatString(" player %d taken %d", flag->playerId, flag->pickedUp ? 1 : 0);
        lines.push_back(text);
        return true;
    }
    // The lines of one message type.
    Lines of(u32 type) const
    {
        Lines out;
        const std::string mark = formatString(" %u", type);
        for (const std::string& l : lines)
            if (l.compare(l.find(' '), mark.size(), mark) == 0 &&
                (l.size() == l.find(' ') + mark.size() || l[l.find(' ') + mark.size()] == ' '))
                out.push_back(l);
        return out;
    }

    Lines lines;
};

class EventMenuHost final : public kv::session::ServerMenuHost
{
public:
    void addGameMessage(const std::wstring& line, i32 colour) override
    {
        calls.push_back(formatString("line %d ", colour) + toNarrowString(line));
    }
    void setPlayerName(const std::string&) override {}
    void saveGeneralOptions() override {}
    void stopHostService() override {}
    // No player is recorded as -1, which keeps such a call apart from one for a real id.
    void announce(i32 code, IPlayer* p) override
    {
        calls.push_back(formatString("announce %d %d", code, p ? p->getPlayerId() : -1));
    }
    // Records the object's name and adds "self" when the server says that the local user himself
    // is meant.
    void onEnterVehicle(world::IObject* control, bool self) override
    {
        calls.push_back("enter " + (control ? control->getName() : std::string()) + (self ? " self" : ""));
    }
    void onExitVehicle(world::IObject* control, bool self) override
    {
        calls.push_back("exit " + (control ? control->getName() : std::string()) + (self ? " self" : ""));
    }
    void showHitIndicator(i32 sector, f32 strength) override
    {
        calls.push_back(formatString("hit indicator %d %g", sector, strength));
    }

    Lines calls;
};

// Hooks with answers the test can set: ai, god and points are returned as they stand, and what the
// server reports is written to calls. They have to be installed with a ScopedServerRuleHooks, and
// they start with the AI and god mode off.
class RuleHooks final : public kv::session::ServerRuleHooks
{
public:
    bool aiActive() override { return ai; }
    void botEntered(i32 id) override { calls.push_back(formatString("bot entered %d", id)); }
    void botSpawned(i32 id) override { calls.push_back(formatString("bot spawned %d", id)); }
    void botDied(i32 id) override { calls.push_back(formatString("bot died %d", id)); }
    void removeBot(i32 id) override { calls.push_back(formatString("remove bot %d", id)); }
    bool godMode() override { return god; }
    // The position of the hit is not recorded; damage, attacker and weapon are enough for the
    // comparisons.
    void hitReported(world::IObject*, f32 damage, i32 attackerId, i32 weaponTemplateId, const Vec3&) override
    {
        calls.push_back(formatString("hit %g by %d with %d", damage, attackerId, weaponTemplateId));
    }

    bool god = false;
    std::vector<kv::session::ControlPointState> controlPoints() override { return points; }

    bool ai = false;
    std::vector<kv::session::ControlPointState> points;
    Lines calls;
};

// Sets up a running round with templates for soldiers, kits, flag and thing, and records what the
// server sends and shows. The helpers build players, bodies and vehicles and then clear the
// records, so that a test sees its own events.
class ServerRoundEventsTest : public servertest::ServerFixture
{
protected:
    ServerRoundEventsTest()
    {
        // The registry outlasts a test, so both modules are registered once in the whole program,
        // while the module's init below runs for each test.
        static const bool registered = []
        {
            classRegistry().registerModule(new StandardClassModule(roundTestClasses()));
            classRegistry().registerModule(kv::game::kvClassModule());
            return true;
        }();
        (void)registered;
        // The vehicle and seat template types and their console members.
        kv::game::kvClassModule()->init();
        camera = templates().createTemplateByTypeName("Camera", "round_camera")->createObject();
        camera->init();
        // This must happen before a test makes its first soldier, because the soldier's
        // constructor reads the variable.
        gSoldierCamera = queryInterfaceAs<world::ICamera>(camera);
        templates().createTemplate(TestSoldierClass, "WestSoldier");
        templates().createTemplate(TestSoldierClass, "red_soldier");
        templates().createTemplate(TestKitClass, "assault_kit");
        templates().createTemplate(TestKitClass, "scout_kit");
        templates().createTemplate(TestFlagClass, "flag");
        templates().createTemplate(TestThingClass, "thing");
        templates().createTemplate(TestWalkerClass, "walker");
        server->setServerGameMode(GameServer::HostingGameMode);
        server->setGameState(kv::game::GameState::Playing);
        // Client 1 is ready but not joined, client 2 joined but not ready. The first digit of a
        // recorded line thus tells which group the server addressed: round events go to 1, the
        // removal of an object to 2.
        server->addClient(1).ready = true;
        server->addClient(2).joined = true;
        if (kv::game::ScoreManager* scores = kv::game::scoreManager())
        {
            // The score manager is shared by the tests, so the round's counts start from zero
            // here. Ten tickets for each team let players spawn and make a lost ticket visible as
            // 9.
            scores->resetRound();
            scores->getTeamScore(1).setTickets(10);
            scores->getTeamScore(2).setTickets(10);
        }
    }
    ~ServerRoundEventsTest() override
    {
        // The spawn groups and the scores are reached through global managers and would otherwise
        // carry over into the next test. Each is cleared only if its manager exists.
        if (kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager()) spawns->clearGroups();
        if (kv::game::ScoreManager* scores = kv::game::scoreManager()) scores->resetRound();
        gSoldierCamera = nullptr;
    }

    // Creates a player without a connection. Such players get their ids from 255 downwards: the
    // first is 255, the second 254, and the expected lines count on it. With the last argument
    // true it makes a bot.
    KVPlayer* human(const std::string& name, i32 team = 1, bool bot = false)
    {
        return player(server->createPlayer(name, team, nullptr, Vec3(), bot));
    }
    // Places the object before init, and registers it for the network only if it has a networkable
    // and the caller wants that. An unregistered object works in the world, but the clients have
    // no id for it.
    world::IObject* make(const std::string& templateName, const Vec3& at = Vec3(), bool registered = true)
    {
        world::IObject* o = templates().findTemplate(templateName)->createObject();
        o->setName(templateName);
        o->setAbsolutePosition(at);
        o->init();
        if (registered && net::networkableOf(o)) net::networkableDescriptorManager()->registerObject(o);
        return o;
    }
    // A kit lying in the world where the sphere search finds it.
    world::IObject* lyingKit(const std::string& templateName, const Vec3& at)
    {
        // The grid is laid out before the kit is made and updated last, once the flags and the
        // position are set. Without its place in the grid the sphere search would not find the
        // kit.
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        world::IObject* o = make(templateName, at);
        o->setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasCollision, 0);
        o->setFlags(world::ObjectFlags::IsInGrid, 0);
        o->setAbsolutePosition(at);
        manager().updateGrid();
        return o;
    }
    // The player steering a fresh soldier at the position.
    world::IObject* soldierFor(KVPlayer* p, const Vec3& at = Vec3(), const std::string& body = "WestSoldier")
    {
        world::IObject* s = make(body, at);
        // Entering sends messages and calls the menu, so both records are cleared once the player
        // is in and alive. A test that calls this helper later loses what it had recorded until
        // then. The check needs a body that is registered.
        EXPECT_TRUE(server->enterVehicle(p, s, 1));
        p->setAlive(true);
        events.lines.clear();
        menu.calls.clear();
        return s;
    }
    // Gives null for an object that is not a TestItem.
    static TestItem* item(world::IObject* o) { return dynamic_cast<TestItem*>(o); }
    static u16 idOf(world::IObject* o) { return GameServer::networkIdOf(o); }
    kv::game::TeamScore& team(i32 n) { return kv::game::scoreManager()->getTeamScore(n); }
    // A jeep: a driver position with a seat, a camera, an entry point 2 m ahead and a gunner
    // position; networked and moving with its own physics.
    kv::game::PlayerControlObject* jeep(const Vec3& at)
    {
        // The template is built once and then found by name. The lines depend on their order,
        // since each acts on the template made last: the gunner gets its camera before the jeep is
        // created, and the position 0/0/2 belongs to jeep_entry, the child added just before it.
        if (!templates().findTemplate("jeep"))
            for (const char* text :
                 {"ObjectTemplate.create Camera jeep_cam", "ObjectTemplate.create EntryPoint jeep_entry",
                  "ObjectTemplate.create PlayerControlObject jeep_gunner",
                  "ObjectTemplate.addTemplate jeep_cam", "ObjectTemplate.create PlayerControlObject jeep",
                  "ObjectTemplate.setSoldierExitLocation -3/0/0 0/0/0", "ObjectTemplate.addTemplate jeep_cam",
                  "ObjectTemplate.addTemplate jeep_entry", "ObjectTemplate.setPosition 0/0/2",
                  "ObjectTemplate.addTemplate jeep_gunner"})
            {
                // The console answers a bad line with text instead of failing. Checking the answer
                // makes a wrong line show up here and not as a puzzling failure in a vehicle test.
                const std::string answer = line(text);
                EXPECT_TRUE(answer.find("Unknown") == std::string::npos && answer != "NoObjectTemplate")
                    << text << ": " << answer;
            }
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        world::IObject* o = templates().findTemplate("jeep")->createObject();
        giveNetworkable(o);
        o->setName("jeep");
        o->setAbsolutePosition(at);
        o->init();
        givePhysics(o);
        // The entry search finds the entry point through the grid's colliding objects; the
        // entry point learns its vehicle at its first update.
        for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (c->getTemplate()->getClassId() == world::EntryPointTemplate::ClassId) c->update(0.0f, 0);
        o->setFlags(world::ObjectFlags::HasCollision, 0);
        o->setFlags(world::ObjectFlags::IsInGrid, 0);
        manager().updateGrid();
        net::networkableDescriptorManager()->registerObject(o);
        // The gunner position is an object of its own, entered by its own network id. Without this
        // second pass over the children a change to that seat could not be told to the clients.
        for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (queryInterfaceAs<world::IPlayerControlObject>(c))
            {
                giveNetworkable(c);
                net::networkableDescriptorManager()->registerObject(c);
            }
        return static_cast<kv::game::PlayerControlObject*>(o);
    }
    // Lets time pass in frames of a tenth of a second. The number of steps follows a sum of
    // rounded floats, so the waiting times leave a margin to the limits they test, such as 1.1 for
    // a pause of one second.
    void advance(f32 seconds)
    {
        for (f32 t = 0.0f; t < seconds; t += 0.1f)
            server->simulateFrame(0.1f);
    }

    world::IObject* camera = nullptr;
    EventMessages events;
    EventMenuHost menu;
    // The recorders are declared above the two objects that install them. Members are destroyed in
    // reverse order, so the server lets go of each recorder before it is destroyed.
    kv::session::ScopedServerMessages scopedEvents{&events};
    kv::session::ScopedServerMenuHost scopedMenu{&menu};
};

// ---- score events

TEST_F(ServerRoundEventsTest, EachKindIsBookedSentToTheReadyClientsAndShownOnTheServer)
{
    // A template with a known name, so that the kill line can be checked for the weapon's name.
    // Its id is not fixed, which is why that row carries a %u.
    world::IObjectTemplate* rifle = templates().createTemplateByTypeName("TestBox", "rifle");
    // One row for each kind of event, with its message, its line on the server's screen (null for
    // none) and the counters it raises. The -1 passed as extra goes out as the byte 255 with kills
    // and team kills. The kinds that carry no weapon send 0 for weapon and extra, and a weapon id
    // without a template shows the default text in the brackets.
    struct Case
    {
        const char* name;
        i32 kind;
        bool withOther;
        i32 weapon;
        const char* message;
        const char* shown;
        i32 kills, deaths, teamKills, captures, attacks, defences;
    } cases[] = {
        {"kill", 3, true, i32(rifle->getId()), "1 42 kind 3 player 255 other 254 weapon %u extra 255",
         "line 1 Killer [rifle] Victim", 1, 0, 0, 0, 0, 0},
        {"kill by an unknown weapon", 3, true, 4000, "1 42 kind 3 player 255 other 254 weapon 4000 extra 255",
         "line 1 Killer [DEFAULT_KILL_TEXT] Victim", 1, 0, 0, 0, 0, 0},
        {"team kill", 6, true, 12, "1 42 kind 6 player 255 other 254 weapon 12 extra 255",
         "line 0 Killer TEAM_KILL", 0, 0, 1, 0, 0, 0},
        {"death", 4, false, -1, "1 42 kind 4 player 255 other 0 weapon 0 extra 0", "line 0 Killer DEATH", 0,
         1, 0, 0, 0, 0},
        {"quiet death", 5, false, -1, "1 42 kind 5 player 255 other 0 weapon 0 extra 0", nullptr, 0, 1, 0, 0,
         0, 0},
        {"capture", 0, false, -1, "1 42 kind 0 player 255 other 0 weapon 0 extra 0", "announce 2 255", 0, 0,
         0, 1, 0, 0},
        {"attack", 1, false, -1, "1 42 kind 1 player 255 other 0 weapon 0 extra 0", nullptr, 0, 0, 0, 0, 1,
         0},
        {"defence", 2, true, -1, "1 42 kind 2 player 255 other 254 weapon 0 extra 0", "announce 4 255", 0, 0,
         0, 0, 0, 1},
        {"spawn", 7, false, -1, "1 42 kind 7 player 255 other 0 weapon 0 extra 0", nullptr, 0, 0, 0, 0, 0, 0},
    };
    // The first player created gets id 255 and the second 254, as the message texts in the rows
    // expect.
    KVPlayer* killer = human("Killer", 1);
    KVPlayer* victim = human("Victim", 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counters add up over events, so they are reset for each row; the expected numbers
        // are those of a single event.
        kv::game::scoreManager()->resetRound();
        events.lines.clear();
        menu.calls.clear();
        testsupport::LogCapture log;
        server->scoreEvent(killer, c.kind, c.withOther ? victim : nullptr, c.weapon, -1);
        // A kill of another player is the server log's line.
        const bool kill = c.kind == kv::game::ScoreEvent::Kill || c.kind == kv::game::ScoreEvent::TeamKill;
        EXPECT_EQ(log.contains("Killer killed Victim"), kill && c.withOther);
        // The template id is passed for each row. A row without a %u simply leaves it unused, as
        // printf formats ignore surplus arguments.
        EXPECT_EQ(events.lines, Lines{formatString(c.message, rifle->getId())})
            << "only the ready client hears it";
        EXPECT_EQ(menu.calls, c.shown ? Lines{c.shown} : Lines{});
        // The booking goes to the team of the player the event is about. For the two death rows
        // that is Killer's own team, since he is the one reported dead.
        const kv::game::ScoreCounters& booked = team(1).round;
        EXPECT_EQ(booked.kills, c.kills);
        EXPECT_EQ(booked.deaths, c.deaths);
        EXPECT_EQ(booked.teamKills, c.teamKills);
        EXPECT_EQ(booked.captures, c.captures);
        EXPECT_EQ(booked.attacks, c.attacks);
        EXPECT_EQ(booked.defences, c.defences);
    }
}

TEST_F(ServerRoundEventsTest, AnEventAgainstOneselfIsBookedButNeitherSentNorShown)
{
    KVPlayer* p = human("Lonely", 2);
    // Attacker and other player are the same. The counter goes up, but no message and no screen
    // line comes of it.
    server->reportScoreEvent(p, kv::game::ScoreEvent::Kill, p, 5, 1);
    EXPECT_EQ(team(2).round.kills, 1);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_TRUE(menu.calls.empty());
}

TEST_F(ServerRoundEventsTest, OnlyAStartedHostingServerCountsEventsAndAKindAboveEightIsNotQueued)
{
    KVPlayer* p = human("Early", 1);
    // With another game mode than hosting, the event is dropped before it is booked as well as
    // before it is sent.
    server->setServerGameMode(1);
    server->reportScoreEvent(p, kv::game::ScoreEvent::Kill, nullptr, 1, 1);
    EXPECT_EQ(team(1).round.kills, 0);
    EXPECT_TRUE(events.lines.empty());

    server->setServerGameMode(GameServer::HostingGameMode);
    testsupport::LogCapture log;
    // Kind 9 lies one above the highest kind the message can carry, so it is logged and not sent.
    // Kind 8, sent below, is the last one that goes out.
    server->reportScoreEvent(p, 9, nullptr, 1, 1);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_TRUE(log.contains("Score event kind 9")) << "a kind the message cannot carry is logged";
    server->reportScoreEvent(p, 8, nullptr, 1, 1);
    EXPECT_EQ(events.lines, Lines{"1 42 kind 8 player 255 other 0 weapon 0 extra 0"});
}

TEST_F(ServerRoundEventsTest, ASuicideWhileTheRoundRunsCostsATeamKillAndADeath)
{
    KVPlayer* p = human("Sorry", 1);
    p->setAlive(true);
    // Before the round runs there is no suicide: the call answers false and the player stays
    // alive.
    server->setGameState(kv::game::GameState::BeforeRound);
    EXPECT_FALSE(server->suicide(p->getPlayerId()));
    EXPECT_TRUE(p->isAlive());

    server->setGameState(kv::game::GameState::Playing);
    events.lines.clear();
    // The console command names no player; it acts on the local one. He is set for this one line
    // and cleared directly after it.
    players().setLocalPlayer(p);
    line("game.suicide");
    players().setLocalPlayer(nullptr);
    EXPECT_FALSE(p->isAlive());
    // The suicide counts as a team kill and as a death, but only the death is sent and shown. The
    // type filter is needed because leaving his body sends a message of its own.
    EXPECT_EQ(team(1).round.teamKills, 1);
    EXPECT_EQ(team(1).round.deaths, 1);
    EXPECT_EQ(events.of(42), Lines{"1 42 kind 4 player 255 other 0 weapon 0 extra 0"})
        << "no team-kill message";
    ASSERT_FALSE(menu.calls.empty());
    EXPECT_EQ(menu.calls.front(), "line 0 Sorry DEATH");
    EXPECT_EQ(team(1).tickets, 9) << "out of play through the despawn";
    // The second call finds a dead player and answers false. The counter read after it is still 1,
    // so nothing is booked for the refused call.
    EXPECT_FALSE(server->suicide(p->getPlayerId())) << "the dead have no life to take";
    EXPECT_EQ(team(1).round.teamKills, 1);
}

// ---- pick-ups and drops

TEST_F(ServerRoundEventsTest, TakingAndDroppingTellTheClientsOfFlagsAndKitsOnly)
{
    // The expected lines for taking and for dropping. The codes announced for a flag depend on the
    // carrier's team: 0 and 7 for team 1, 1 and 6 for team 2. A kit is told only when taken, and
    // without an announcement. The thing has no networkable, so the clients hear nothing of it.
    struct Case
    {
        const char* templateName;
        i32 team;
        Lines taken, takenShown, dropped, droppedShown;
    } cases[] = {
        {"flag",
         1,
         {"1 30 player %d taken 1"},
         {"announce 0 %d"},
         {"1 30 player %d taken 0"},
         {"announce 7 %d"}},
        {"flag",
         2,
         {"1 30 player %d taken 1"},
         {"announce 1 %d"},
         {"1 30 player %d taken 0"},
         {"announce 6 %d"}},
        {"assault_kit", 1, {"1 35 player %d object %d"}, {}, {}, {}},
        {"thing", 1, {}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.templateName) + formatString(" team %d", c.team));
        KVPlayer* p = human(formatString("Carrier%d", c.team), c.team);
        world::IObject* holder = soldierFor(p);
        world::IObject* o = make(c.templateName);
        const i32 id = p->getPlayerId();
        // Fills the player id and the object's network id into a pattern. Patterns with one %d use
        // the player id alone.
        auto expand = [&](const Lines& pattern)
        {
            Lines out;
            for (const std::string& l : pattern)
                out.push_back(formatString(l.c_str(), id, idOf(o)));
            return out;
        };
        EXPECT_EQ(server->pickUp(o, p, holder), true);
        EXPECT_EQ(events.lines, expand(c.taken));
        EXPECT_EQ(menu.calls, expand(c.takenShown));
        events.lines.clear();
        menu.calls.clear();
        server->drop(o, p, holder);
        EXPECT_EQ(events.lines, expand(c.dropped));
        EXPECT_EQ(menu.calls, expand(c.droppedShown));
        // The item itself hears of both steps in each case, whether or not the clients were told.
        EXPECT_EQ(item(o)->calls, (Lines{formatString("taken %d WestSoldier", id), "dropped WestSoldier"}));
        // The networked items go from the starting value 3 to -1 when dropped. The thing has no
        // networkable and keeps its 3.
        EXPECT_EQ(item(o)->holderId, net::networkableOf(o) ? -1 : 3)
            << "a networked item has no holder after";
        // Removing the player leaves the next row a clean start, and the messages that come of it
        // are cleared too.
        server->removePlayer(p);
        events.lines.clear();
    }
}

// A dropped kit that expires (or a multi-spawned object a weapon lets go) leaves the game on
// the server and on every client: its id leaves the registry, so neither the ghosts nor a
// joining client meet a removed object under it.
TEST_F(ServerRoundEventsTest, AReleasedObjectLeavesTheServersRegistryAndEveryClient)
{
    world::IObject* kit =
        server->createObjectAt(templates().findTemplate("assault_kit"), Pos3(5.0f, 0.0f, 5.0f), Vec3());
    ASSERT_NE(kit, nullptr);
    const u16 id = idOf(kit);
    ASSERT_NE(id, 0);
    // An extra reference keeps the kit in memory, so that it can still be asked after the weapon
    // game has let it go. It is given back in the last line of the test.
    kit->addRef();
    events.lines.clear();
    kv::game::weaponGame().releaseSpawned(kit);
    EXPECT_TRUE(kit->isRemoved());
    // Both ways to look up the id are checked: neither the descriptor nor the object may be left
    // in the registry.
    EXPECT_EQ(net::networkableDescriptorManager()->getDescriptor(id), nullptr);
    EXPECT_EQ(net::networkableDescriptorManager()->getObject(id), nullptr);
    // The receiver is client 2, the joined one. Client 1 is ready but not joined and gets no
    // notice.
    EXPECT_EQ(events.lines, Lines{formatString("2 destroyed %d", id)}) << "the joined client hears of it";
    kit->release();
}

TEST_F(ServerRoundEventsTest, TheNearestKitIsFoundWithinTheRadiusAndNeverFarAway)
{
    world::IObject* far = lyingKit("assault_kit", Vec3(8.0f, 0.0f, 0.0f));
    world::IObject* near = lyingKit("scout_kit", Vec3(0.0f, 0.0f, 5.0f));
    // The thing lies nearest of the three, at distance 1, but is no kit and must be passed over.
    lyingKit("thing", Vec3(1.0f, 0.0f, 0.0f));
    // From the origin the kits are 5 and 8 away, so the scout kit wins, and a radius of 4 reaches
    // neither. From x = 9 the assault kit is 1 away, while the scout kit at about 10.3 lies
    // outside the radius.
    EXPECT_EQ(GameServer::findNearestKit(Vec3(), 10.0f), near);
    EXPECT_EQ(GameServer::findNearestKit(Vec3(), 4.0f), nullptr);
    EXPECT_EQ(GameServer::findNearestKit(Vec3(9.0f, 0.0f, 0.0f), 10.0f), far);
    world::IObject* distant = lyingKit("assault_kit", Vec3(400.0f, 0.0f, 0.0f));
    ASSERT_NE(distant, nullptr);
    // The kit is 320 away, well within the radius of 1000, but 320 squared is 102400 and so over
    // the fixed limit of 100000.
    EXPECT_EQ(GameServer::findNearestKit(Vec3(400.0f, 0.0f, 320.0f), 1000.0f), nullptr)
        << "a kit beyond a squared distance of 100000 is never found";
}

TEST_F(ServerRoundEventsTest, AKitPickUpNeedsAMatchingKitAndTwoSecondsSinceTheLast)
{
    KVPlayer* p = human("Scavenger", 1);
    soldierFor(p);
    auto* kit = item(lyingKit("assault_kit", Vec3(3.0f, 0.0f, 0.0f)));
    // The soldier's container value is 7, so a kit of type 8 does not fit him.
    kit->itemType = 8;
    EXPECT_FALSE(server->pickUpNearestKit(p)) << "a kit for another kind of soldier";
    kit->itemType = 7;
    // Two seconds go by first, so that the pause between pick-ups cannot be what decides the next
    // call.
    advance(2.0f);
    EXPECT_TRUE(server->pickUpNearestKit(p));
    EXPECT_EQ(kit->calls.size(), 1u);
    // 1.5 seconds after the pick-up the next one is refused; 0.6 more make 2.1 and it is allowed.
    // The same kit can be taken twice because the test soldier does not really keep it.
    advance(1.5f);
    EXPECT_FALSE(server->pickUpNearestKit(p)) << "within 2 s of the last";
    advance(0.6f);
    EXPECT_TRUE(server->pickUpNearestKit(p));
    EXPECT_EQ(kit->calls.size(), 2u);
}

// ---- kit change

TEST_F(ServerRoundEventsTest, AKitChangeGivesAFreshKitOfTheTeamsTableOnFootOnly)
{
    // The arguments are team, index and template name. Index 3 stays empty and index 4 names a
    // template that does not exist: the first is passed over in silence, the second is logged. In
    // both cases the player's kit index remains 0.
    server->setKit(1, 0, "scout_kit");
    server->setKit(1, 1, "assault_kit");
    server->setKit(1, 4, "no_such_kit");
    KVPlayer* p = human("Changer", 1);
    world::IObject* soldier = soldierFor(p);
    testsupport::LogCapture log;

    server->changeKit(p, 3);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_TRUE(log.texts().empty()) << "no entry: nothing changes, nothing is logged";
    server->changeKit(p, 4);
    EXPECT_TRUE(log.contains("Unable to create the requested kit! no_such_kit"));
    EXPECT_EQ(p->getKit(), 0);

    // From here the change is asked for through the IGameServer interface, which has to reach the
    // same behaviour as the direct calls above.
    kv::session::IGameServer* serverInterface = kv::session::gameServerOf(server);
    ASSERT_NE(serverInterface, nullptr);
    // The second round asks for the index he already has and must send a new pick-up message all
    // the same.
    for (i32 round = 0; round < 2; ++round)
    {
        events.lines.clear();
        serverInterface->changeKit(p, 1);
        EXPECT_EQ(p->getKit(), 1);
        ASSERT_EQ(events.of(net::PickupKitMessage::TypeId).size(), 1u) << "the same index gives a fresh kit";
    }

    // The walker is not of the soldier class, so he no longer counts as being on foot in a
    // soldier, and the change to index 0 is ignored.
    ASSERT_TRUE(server->enterVehicle(p, make("walker"), 0));
    events.lines.clear();
    server->changeKit(p, 0);
    EXPECT_EQ(p->getKit(), 1) << "a player steering anything but a soldier keeps his kit";
    EXPECT_TRUE(events.lines.empty());
    (void)soldier;
}

// A client's kit request (type 62) gives his soldier the kit now and keeps it for his next
// spawn; a waiting player only gets the kit he will spawn with.
TEST_F(ServerRoundEventsTest, AKitRequestGivesASoldierTheKitNowAndAWaitingPlayerHisNextOne)
{
    server->setKit(1, 0, "scout_kit");
    server->setKit(1, 1, "assault_kit");
    KVPlayer* p = human("Changer", 1);
    world::IObject* soldier = soldierFor(p);
    ASSERT_NE(soldier, nullptr);
    events.lines.clear();
    server->getRequests().selectKit(u8(p->getPlayerId()), 1);
    EXPECT_EQ(p->getKit(), 1);
    EXPECT_EQ(events.of(net::PickupKitMessage::TypeId).size(), 1u) << "a fresh kit at once";

    // This player has no soldier. The request stores the index for his spawn but creates no kit,
    // hence no message.
    KVPlayer* waiting = human("Waiting", 1);
    events.lines.clear();
    server->getRequests().selectKit(u8(waiting->getPlayerId()), 1);
    EXPECT_EQ(waiting->getKit(), 1) << "the kit he spawns with";
    EXPECT_TRUE(events.of(net::PickupKitMessage::TypeId).empty()) << "no soldier, no kit now";
    server->getRequests().selectKit(99, 0); // nobody: nothing happens
}

// ---- vehicles

TEST_F(ServerRoundEventsTest, EnteringAndLeavingTellTheReadyClientsAndTheServersScreen)
{
    KVPlayer* p = human("Driver", 1);
    // The body is a walker, as the real vehicle would seat an object of the soldier class as the
    // game's own soldier.
    world::IObject* soldier = soldierFor(p, Vec3(), "walker");
    kv::game::PlayerControlObject* vehicle = jeep(Vec3(0.0f, 0.0f, 2.0f));

    // The last argument is the notify choice. With 0 the message has type 10 and the soldier stays
    // stored as the player's secondary object, which is where exitVehicle puts him back. With 1,
    // further down, it has type 9 and the vehicle replaces the stored object.
    ASSERT_TRUE(server->enterVehicle(p, vehicle, 0));
    EXPECT_EQ(p->getVehicle(), vehicle);
    EXPECT_EQ(p->getSecondaryObject(), soldier) << "entering without notify keeps the soldier";
    EXPECT_EQ(vehicle->getPlayer(), p);
    EXPECT_EQ(events.lines, Lines{formatString("1 10 player 255 object %d", idOf(vehicle))});
    EXPECT_EQ(menu.calls, Lines{"enter jeep self"});
    EXPECT_TRUE(net::isObjectDeactivated(vehicle)) << "the player's input drives the tree now";

    events.lines.clear();
    menu.calls.clear();
    ASSERT_TRUE(server->exitVehicle(p));
    EXPECT_EQ(p->getVehicle(), soldier);
    // The switch set on entering must be taken back on leaving, or the vehicle's tree would stay
    // deactivated with nobody driving it.
    EXPECT_FALSE(net::isObjectDeactivated(vehicle));
    EXPECT_EQ(events.lines, Lines{"1 11 player 255 alive 1"});
    // The name shown is that of the walker, the body he controls after leaving, and not the
    // jeep's.
    EXPECT_EQ(menu.calls, Lines{"exit walker self"});

    events.lines.clear();
    ASSERT_TRUE(server->enterVehicle(p, vehicle, 1));
    EXPECT_EQ(events.lines, Lines{formatString("1 9 player 255 object %d", idOf(vehicle))});
    EXPECT_EQ(p->getSecondaryObject(), vehicle) << "notify stores the new control object";
}

TEST_F(ServerRoundEventsTest, ADeadPlayersExitClearsThePositionAndTellsLeftDead)
{
    KVPlayer* p = human("Ghost", 2);
    soldierFor(p, Vec3(), "walker");
    kv::game::PlayerControlObject* vehicle = jeep(Vec3(0.0f, 0.0f, 2.0f));
    ASSERT_TRUE(server->enterVehicle(p, vehicle, 0));
    // He dies in the seat. Leaving still works for him: the seat is freed and the message carries
    // alive 0. A second exit finds no vehicle and answers false.
    p->setAlive(false);
    events.lines.clear();
    ASSERT_TRUE(server->exitVehicle(p));
    EXPECT_EQ(events.lines, Lines{"1 11 player 255 alive 0"});
    EXPECT_EQ(vehicle->getPlayer(), nullptr);
    EXPECT_FALSE(server->exitVehicle(p)) << "nothing left to leave";
}

TEST_F(ServerRoundEventsTest, EnteringAnObjectThatIsNotNetworkedTellsNoClient)
{
    KVPlayer* p = human("Quiet", 1);
    // The soldier is made without being registered, so it has no network id. The answer false then
    // means that no client was told; the player controls the body all the same, as the next check
    // shows.
    world::IObject* soldier = make("WestSoldier", Vec3(), false);
    EXPECT_FALSE(server->enterVehicle(p, soldier, 1));
    EXPECT_EQ(p->getVehicle(), soldier) << "the player still controls it";
    EXPECT_TRUE(events.lines.empty());
    EXPECT_FALSE(server->enterVehicle(p, nullptr, 1));
    EXPECT_FALSE(server->enterVehicle(p, make("thing"), 1)) << "nothing a player can control";
}

TEST_F(ServerRoundEventsTest, UseEntersAVehicleInReachOfTheTeamOnceASecond)
{
    KVPlayer* p = human("Walker", 1);
    world::IObject* soldier = soldierFor(p, Vec3(0.0f, 0.0f, 0.0f), "walker");
    kv::game::PlayerControlObject* vehicle = jeep(Vec3(0.0f, 0.0f, 3.0f));

    // The entry point is 2 ahead of the jeep, at z = 5. From z = 10 it is 5 away and too far; from
    // z = 7 it is 2 away and in reach.
    soldier->setAbsolutePosition(Vec3(0.0f, 0.0f, 10.0f));
    server->useVehicle(p, false);
    EXPECT_EQ(p->getVehicle(), soldier) << "the entry point is 5 away: out of a human's reach";

    soldier->setAbsolutePosition(Vec3(0.0f, 0.0f, 7.0f));
    // The jeep is locked to team 2 while he is on team 1, so the reach is good and the lock alone
    // refuses him.
    vehicle->lockTeam(2);
    server->useVehicle(p, false);
    EXPECT_EQ(p->getVehicle(), soldier) << "the other team's vehicle";
    vehicle->unlockTeam();

    // This use comes right after the two refused ones and succeeds: a use that enters nothing does
    // not start the one-second pause.
    server->useVehicle(p, false);
    EXPECT_EQ(p->getVehicle(), vehicle);
    server->useVehicle(p, false);
    EXPECT_EQ(p->getVehicle(), vehicle) << "a second use within a second does nothing";

    // The pause since entering has to run out, because using the vehicle again is also the way to
    // leave it.
    advance(1.1f);
    auto* node = world::physics::physicsNodeOf(vehicle);
    ASSERT_NE(node, nullptr);
    node->setVelocity(Vec3(4.0f, 0.0f, 0.0f));
    // The soldier leaves with the vehicle's velocity times this factor: 4 along x times 0.5 gives
    // 2.
    vehicle->getPcoTemplate()->exitSpeedMod = 0.5f;
    server->useVehicle(p, false);
    EXPECT_EQ(p->getVehicle(), soldier);
    EXPECT_EQ(world::physics::physicsNodeOf(soldier)->getVelocity(), Vec3(2.0f, 0.0f, 0.0f))
        << "leaving a moving vehicle keeps its scaled velocity";
}

TEST_F(ServerRoundEventsTest, BotsReachEntryPointsFartherOffThanHumans)
{
    RuleHooks hooks;
    hooks.ai = true;
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    // The jeep stands at the origin with its entry point at z = 2. Both bodies start at z = 12 and
    // so are 10 away from it.
    kv::game::PlayerControlObject* vehicle = jeep(Vec3(0.0f, 0.0f, 0.0f));
    KVPlayer* p = human("Walker", 1);
    KVPlayer* bot = human("Bot", 1, true);
    world::IObject* legs = soldierFor(p, Vec3(0.0f, 0.0f, 12.0f), "walker");
    soldierFor(bot, Vec3(0.0f, 0.0f, 12.0f), "walker");
    hooks.calls.clear();
    // The same call with the same flag and distance fails for the human and succeeds for the bot,
    // so the longer reach belongs to bots and does not come from the flag alone.
    server->useVehicle(p, true);
    EXPECT_EQ(p->getVehicle(), legs) << "10 units are out of a human's reach";
    server->useVehicle(bot, true);
    EXPECT_EQ(bot->getVehicle(), vehicle) << "a spawning bot reaches 15";
    EXPECT_EQ(hooks.calls, Lines{formatString("bot entered %d", bot->getPlayerId())});
}

TEST_F(ServerRoundEventsTest, ASeatChangeMovesThePlayerToAFreeOtherSeat)
{
    KVPlayer* p = human("Gunner", 1);
    soldierFor(p, Vec3(), "walker");
    kv::game::PlayerControlObject* vehicle = jeep(Vec3(0.0f, 0.0f, 2.0f));
    ASSERT_TRUE(server->enterVehicle(p, vehicle, 0));
    // Which of the two positions has index 0 is not taken for granted. The test asks for the
    // driver's index and uses the other one as the free seat.
    const i32 own = vehicle->getControlIndex();
    EXPECT_FALSE(server->changeSeat(p, own)) << "the seat he already has";
    EXPECT_FALSE(server->changeSeat(p, 5)) << "no such seat";

    const i32 other = own == 0 ? 1 : 0;
    events.lines.clear();
    ASSERT_TRUE(server->changeSeat(p, other));
    world::IObject* gunner = queryInterfaceAs<world::IObject>(vehicle->getControlMap()[other]);
    EXPECT_EQ(p->getVehicle(), gunner);
    EXPECT_EQ(vehicle->getPlayer(), nullptr);
    // A seat change is told as an exit followed by an entry without notify, type 10. The object id
    // at the end of the second line is left out of the comparison.
    ASSERT_EQ(events.lines.size(), 2u);
    EXPECT_EQ(events.lines[0], "1 11 player 255 alive 1");
    EXPECT_EQ(events.lines[1].substr(0, 5), "1 10 ");
}

// ---- spawning

class ServerSpawnTest : public ServerRoundEventsTest
{
protected:
    // A spawn point of the group at the position, its group on the team.
    world::IObject* spawnPoint(i32 group, i32 team, const Vec3& at, const std::string& flag = "")
    {
        // The counter makes the name unique, so several points can be made for one group, each
        // with its own template.
        const std::string name = formatString("point_%d_%d", group, ++points);
        lines("ObjectTemplate.create SpawnPoint " + name + "\nObjectTemplate.setGroup " +
              std::to_string(group));
        // The flag switches one more property of the point on. It must follow the create line
        // directly, while this template is still the active one.
        if (!flag.empty()) line("ObjectTemplate." + flag + " 1");
        world::IObject* o = templates().findTemplate(name)->createObject();
        o->setAbsolutePosition(at);
        o->init();
        // The group is looked up after init, when the point has joined it. The team is set on the
        // group and not on the point, so the points of a group share it.
        if (kv::game::SpawnGroup* g = kv::game::getSpawnPointManager()->getGroup(u32(group))) g->team = team;
        return o;
    }
    // Creates a player who has chosen a spawn group, and clears the messages of his creation so
    // that a test sees those of the spawn.
    KVPlayer* waiting(const std::string& name, i32 team, i32 group, bool bot = false)
    {
        KVPlayer* p = human(name, team, bot);
        p->setSpawnGroup(group);
        events.lines.clear();
        return p;
    }
    i32 points = 0;
};

TEST_F(ServerSpawnTest, APlayerSpawnsAsHisTeamsSoldierAtAPointOfHisGroupWithHisKit)
{
    server->setTeamSkin(2, "red_soldier");
    server->setKit(2, 1, "assault_kit");
    spawnPoint(3, 2, Vec3(10.0f, 5.0f, 20.0f));
    KVPlayer* p = waiting("Red", 2, 3);
    p->setKit(1);
    menu.calls.clear();
    ASSERT_TRUE(server->spawnPlayer(p));
    world::IObject* soldier = p->getVehicle();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getTemplate()->getName(), "red_soldier");
    // The soldier's name is the player's name followed directly by the template's: "Red" and
    // "red_soldier".
    EXPECT_EQ(soldier->getName(), "Redred_soldier");
    EXPECT_EQ(*soldier->getAbsolutePosition(), Vec3(10.0f, 6.0f, 20.0f)) << "raised by one above the point";
    EXPECT_EQ(p->getSecondaryObject(), soldier);
    EXPECT_TRUE(p->isAlive());
    // A spawn uses up the choice: the group goes back to 0 and has to be chosen again for the next
    // life.
    EXPECT_EQ(p->getSpawnGroup(), 0);
    EXPECT_EQ(p->getSoldierTemplateName(), "red_soldier");
    // A time long past, so that no pause since a last vehicle change hangs over a fresh soldier.
    EXPECT_EQ(p->getLastVehicleChangeTime(), -10000.0f);
    // The spawn is told in three messages: the spawn event of kind 7, the kit and the entry into
    // the soldier. The kit's id is not known to the test, so only the number of kit messages is
    // checked.
    const Lines spawned = events.of(net::KillMessage::TypeId);
    EXPECT_EQ(spawned, Lines{"1 42 kind 7 player 255 other 0 weapon 0 extra 0"});
    ASSERT_EQ(events.of(net::PickupKitMessage::TypeId).size(), 1u);
    EXPECT_EQ(events.of(net::EnterVehicleMessage::TypeId),
              Lines{formatString("1 9 player 255 object %d", idOf(soldier))});
}

TEST_F(ServerSpawnTest, WithoutATeamSkinTheSoldierIsWestSoldierAndWithoutAKitThePlayerStaysSpawned)
{
    spawnPoint(4, 1, Vec3(1.0f, 0.0f, 1.0f));
    KVPlayer* p = waiting("Blue", 1, 4);
    // The answer false speaks of the missing kit here and not of the spawn: he is alive, has a
    // soldier and his chosen group is used up.
    EXPECT_FALSE(server->spawnPlayer(p)) << "no kit entry for the team";
    ASSERT_NE(p->getVehicle(), nullptr);
    EXPECT_EQ(p->getVehicle()->getTemplate()->getName(), "WestSoldier");
    EXPECT_TRUE(p->isAlive());
    EXPECT_EQ(p->getSpawnGroup(), 0);
}

TEST_F(ServerSpawnTest, RefusedSpawnsLeaveThePlayerWaiting)
{
    spawnPoint(5, 1, Vec3());
    spawnPoint(6, 2, Vec3());
    spawnPoint(7, 1, Vec3());
    spawnPoint(8, 1, Vec3());
    // Group 7 is open to bots only and group 8 to humans only. Groups 5 and 6 take both and differ
    // by team.
    kv::game::getSpawnPointManager()->getGroup(7)->onlyForAI = true;
    kv::game::getSpawnPointManager()->getGroup(8)->onlyForHuman = true;
    // The last column tells what becomes of the chosen group. It is kept at 5 when the choice
    // itself is fine and only the moment is wrong: the round has not started or no tickets are
    // left. A group that does not suit the player is cleared to 0, and so is one that was used. A
    // bot may spawn before the round runs, a human may not.
    struct Case
    {
        const char* name;
        i32 team, group, state;
        bool bot;
        i32 tickets;
        bool spawns;
        i32 groupAfter;
    } cases[] = {
        {"a human while the round waits", 1, 5, kv::game::GameState::BeforeRound, false, 10, false, 5},
        {"a bot while the round waits", 1, 5, kv::game::GameState::BeforeRound, true, 10, true, 0},
        {"no spawn group", 1, 0, kv::game::GameState::Playing, false, 10, false, 0},
        {"the other team's group", 1, 6, kv::game::GameState::Playing, false, 10, false, 0},
        {"a group that does not exist", 1, 9, kv::game::GameState::Playing, false, 10, false, 0},
        {"no tickets left", 1, 5, kv::game::GameState::Playing, false, 0, false, 5},
        {"a bot at a group for bots only", 1, 7, kv::game::GameState::Playing, true, 10, true, 0},
        {"a human at a group for bots only", 1, 7, kv::game::GameState::Playing, false, 10, false, 0},
        {"a bot at a group for humans only", 1, 8, kv::game::GameState::Playing, true, 10, false, 0},
        {"a human at a group for humans only", 1, 8, kv::game::GameState::Playing, false, 10, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->setGameState(c.state);
        // The tickets are set for each row, since one row takes them away and the following ones
        // need them back.
        team(c.team).setTickets(c.tickets);
        KVPlayer* p = waiting(c.name, c.team, c.group, c.bot);
        server->spawnPlayer(p);
        EXPECT_EQ(p->isAlive(), c.spawns);
        EXPECT_EQ(p->getSpawnGroup(), c.groupAfter);
        // A refused spawn must not send the spawn event either.
        EXPECT_EQ(events.of(net::KillMessage::TypeId).size(), c.spawns ? 1u : 0u);
        server->removePlayer(p);
    }
}

TEST_F(ServerSpawnTest, AParatrooperFallsAndAPointOnAMovingObjectPassesItsMotionOn)
{
    spawnPoint(7, 1, Vec3(0.0f, 100.0f, 0.0f), "setSpawnAsParaTroper");
    KVPlayer* jumper = waiting("Jumper", 1, 7);
    server->spawnPlayer(jumper);
    ASSERT_NE(jumper->getVehicle(), nullptr);
    // The paratrooper starts with 3 downwards and exactly at the point's height, while an ordinary
    // spawn adds one to it.
    EXPECT_EQ(world::physics::physicsNodeOf(jumper->getVehicle())->getVelocity(), Vec3(0.0f, -3.0f, 0.0f));
    EXPECT_EQ(*jumper->getVehicle()->getAbsolutePosition(), Vec3(0.0f, 100.0f, 0.0f)) << "not raised";

    world::IObject* ship = make("thing", Vec3(50.0f, 0.0f, 0.0f));
    world::physics::physicsNodeOf(ship)->setVelocity(Vec3(0.0f, 0.0f, 6.0f));
    world::IObject* deck = spawnPoint(8, 1, Vec3(0.0f, 2.0f, 0.0f));
    // As a child of the ship the point moves with it. The soldier takes over the velocity 6 along
    // z from the ship's physics node, as the point has no motion of its own.
    ship->addChild(deck);
    KVPlayer* sailor = waiting("Sailor", 1, 8);
    server->spawnPlayer(sailor);
    ASSERT_NE(sailor->getVehicle(), nullptr);
    EXPECT_EQ(world::physics::physicsNodeOf(sailor->getVehicle())->getVelocity(), Vec3(0.0f, 0.0f, 6.0f));
}

TEST_F(ServerSpawnTest, AControlPointOfTheGroupHeldByTheOtherTeamIsLoggedButTheSpawnGoesOn)
{
    RuleHooks hooks;
    // The pairs are team and spawn group. He spawns for team 1 at group 3, so only the first pair
    // is wrong: the second is held by his own team and the third belongs to another group. One log
    // line is expected.
    hooks.points = {{2, 3}, {1, 3}, {2, 4}};
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    spawnPoint(3, 1, Vec3());
    KVPlayer* p = waiting("Brave", 1, 3);
    testsupport::LogCapture log;
    server->spawnPlayer(p);
    EXPECT_TRUE(p->isAlive());
    Lines wrong;
    // The search word has to match the spelling of the logged text letter for letter.
    for (const std::string& text : log.texts())
        if (text.find("controlpoing") != std::string::npos) wrong.push_back(text);
    EXPECT_EQ(wrong, Lines{"player spawning at a controlpoing with wrong team!"});
}

TEST_F(ServerSpawnTest, TheStandardHooksAnswerTheLevelsControlPointsForTheCheck)
{
    // The yard is given team 2 and spawn group 3. The hill gets a group but no team, and is
    // answered as team 0 below.
    lines("ObjectTemplate.create ControlPoint yard\nObjectTemplate.spawnGroupId 3\nObjectTemplate.team 2");
    lines("ObjectTemplate.create ControlPoint hill\nObjectTemplate.spawnGroupId 4");
    // The points exist for the hooks once their objects are initialised, and the answer comes in
    // the order in which they were made.
    for (const char* name : {"yard", "hill"})
    {
        world::IObject* o = templates().findTemplate(name)->createObject();
        ASSERT_NE(o, nullptr);
        o->init();
    }
    kv::session::ServerRuleHooks standard;
    std::vector<std::pair<i32, i32>> answered;
    for (const kv::session::ControlPointState& point : standard.controlPoints())
        answered.emplace_back(point.team, point.spawnGroup);
    EXPECT_EQ(answered, (std::vector<std::pair<i32, i32>>{{2, 3}, {0, 4}}));

    // The stand-in hooks are the standard ones: the yard held by team 2 is named when team 1
    // spawns at its group.
    spawnPoint(3, 1, Vec3());
    KVPlayer* p = waiting("Brave", 1, 3);
    testsupport::LogCapture log;
    server->spawnPlayer(p);
    EXPECT_TRUE(p->isAlive());
    EXPECT_TRUE(log.contains("player spawning at a controlpoing with wrong team!"));
}

TEST_F(ServerSpawnTest, AtTheCameraPositionTheSoldierSpawnsWhereTheLocalPlayerLooksFrom)
{
    spawnPoint(4, 1, Vec3(1.0f, 0.0f, 1.0f));
    KVPlayer* p = waiting("Director", 1, 4);
    // The camera comes as an interface of its own, so the object behind it is asked for to be able
    // to move it.
    auto* view = queryInterfaceAs<world::IObject>(static_cast<IBase*>(p->getCamera()));
    ASSERT_NE(view, nullptr);
    view->setAbsolutePosition(Vec3(7.0f, 8.0f, 9.0f));
    // The position is taken from the local player's camera, so he has to be the local player while
    // he spawns. Both settings are taken back before the checks.
    players().setLocalPlayer(p);
    server->setSpawnAtCameraPosition(true);
    testsupport::LogCapture log;
    server->spawnPlayer(p);
    server->setSpawnAtCameraPosition(false);
    players().setLocalPlayer(nullptr);
    ASSERT_NE(p->getVehicle(), nullptr);
    // The camera is at height 8 and the soldier at 9: the usual one unit is added here too. The
    // spawn point at (1, 0, 1) plays no part in the place.
    EXPECT_EQ(*p->getVehicle()->getAbsolutePosition(), Vec3(7.0f, 9.0f, 9.0f));
    EXPECT_EQ(log.texts(), Lines{"spawnPlayer : ai SpawnAtCameraPosition "});
}

TEST_F(ServerSpawnTest, AMissingSoldierTemplateFailsTheSpawnAndClearsTheChoice)
{
    // The team skin names a template that does not exist. The spawn fails before anything is sent,
    // and the choice is cleared, so that he is not tried again until he chooses anew.
    server->setTeamSkin(1, "no_such_soldier");
    spawnPoint(4, 1, Vec3());
    KVPlayer* p = waiting("Nobody", 1, 4);
    testsupport::LogCapture log;
    EXPECT_FALSE(server->spawnPlayer(p));
    EXPECT_FALSE(p->isAlive());
    EXPECT_EQ(p->getSpawnGroup(), 0);
    EXPECT_EQ(log.texts(), Lines{"failed to spawn player"});
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(ServerSpawnTest, SpawnByIdAndRedeploy)
{
    spawnPoint(5, 1, Vec3(0.0f, 0.0f, 0.0f));
    spawnPoint(6, 1, Vec3(30.0f, 0.0f, 0.0f));
    KVPlayer* p = waiting("Mover", 1, 5);
    EXPECT_FALSE(server->spawnPlayerById(17)) << "no player of that id";
    // This answers true although team 1 has no kit here, where spawnPlayer itself answers false in
    // that case.
    EXPECT_TRUE(server->spawnPlayerById(p->getPlayerId()));
    ASSERT_TRUE(p->isAlive());
    // The spawn just before used up his choice, so the group is 0 and there is nowhere to move him
    // until he picks group 6.
    EXPECT_FALSE(server->redeployPlayer(p)) << "no group chosen";
    p->setSpawnGroup(6);
    events.lines.clear();
    ASSERT_TRUE(server->redeployPlayer(p));
    // He is put at the height of the point itself, without the one unit that a spawn adds. The
    // move is told to the clients with the same event as a spawn.
    EXPECT_EQ(*p->getVehicle()->getAbsolutePosition(), Vec3(30.0f, 0.0f, 0.0f));
    EXPECT_EQ(p->getSpawnGroup(), 0);
    EXPECT_EQ(events.of(net::KillMessage::TypeId), Lines{"1 42 kind 7 player 255 other 0 weapon 0 extra 0"});
}

TEST(ServerSpawnAnglesTest, TheAnglesOfARotationGiveItBack)
{
    // 135 and 170 lie past a right angle, where an angle taken from its sine alone would come back
    // as 45 and 10. The second angle stays inside plus and minus 90, so each rotation has one set
    // of angles to come back to.
    const Vec3 cases[] = {{0, 0, 0},      {90, 0, 0},    {-90, 0, 0}, {135, 20, 0},
                          {-45, -30, 10}, {30, 60, -20}, {170, 10, 5}};
    for (const Vec3& angles : cases)
    {
        SCOPED_TRACE(formatString("%g %g %g", angles.x, angles.y, angles.z));
        Mat4 m = Mat4::identity();
        world::setObjectRotation(m, angles);
        const Vec3 back = GameServer::spawnAnglesOf(m);
        EXPECT_NEAR(back.x, angles.x, 0.01f);
        EXPECT_NEAR(back.y, angles.y, 0.01f);
        EXPECT_NEAR(back.z, angles.z, 0.01f);
    }
}
} // namespace

// ---- despawning and respawn times

// The world's game as a server sees it: armour takes damage.
class ServerWorldGame final : public world::ISimpleObjectGame
{
public:
    bool isServer() override { return true; }
};

class ServerDespawnTest : public ServerRoundEventsTest
{
protected:
    // The previous world game is kept before the test's own is installed, since the setting is
    // global.
    ServerDespawnTest() : previousWorldGame(world::simpleObjectGame())
    {
        world::setSimpleObjectGame(&worldGame);
    }
    // This runs before the members are destroyed, so the global pointer no longer leads to
    // worldGame when that goes.
    ~ServerDespawnTest() override { world::setSimpleObjectGame(previousWorldGame); }

    // The player on foot in a fresh soldier at the position, moving at the velocity.
    world::IObject* walking(KVPlayer* p, const Vec3& at, const Vec3& velocity = Vec3())
    {
        // The velocity is set after the player has entered, so nothing that entering does can
        // change it.
        world::IObject* s = soldierFor(p, at);
        world::physics::physicsNodeOf(s)->setVelocity(velocity);
        return s;
    }
    // Gives the object armour at full strength. The returned pointer is not a reference of its
    // own: the object holds the armour, so the pointer is good as long as the object keeps it.
    // Null means that none could be made.
    static world::IArmor* armour(world::IObject* o, f32 hitPoints)
    {
        world::IArmor* armor = world::Armor::create(nullptr);
        if (!armor) return nullptr;
        armor->attach(o);
        armor->setMaxHitPoints(hitPoints);
        armor->setHitPoints(hitPoints);
        o->setComponent(world::ComponentId::Armor, armor);
        armor->release();
        return armor;
    }
    // Returns a reference into the player's camera, so it has to be read before the player is
    // removed.
    static const Mat4& cameraFrame(KVPlayer* p)
    {
        return *static_cast<world::IObject*>(p->getFreeCamera())->getAbsoluteMatrix();
    }

    ServerWorldGame worldGame;
    world::ISimpleObjectGame* previousWorldGame;
};

TEST_F(ServerDespawnTest, ADeadPlayerIsLeftAlone)
{
    KVPlayer* p = human("Ghost", 1);
    p->setAlive(false);
    events.lines.clear();
    menu.calls.clear();
    // Despawning someone already dead changes nothing: no message, no death booked, no ticket
    // lost. A second call for the same death is therefore without effect.
    server->despawnPlayer(p, false);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_TRUE(menu.calls.empty());
    EXPECT_EQ(team(1).round.deaths, 0);
    EXPECT_EQ(team(1).tickets, 10);
}

TEST_F(ServerDespawnTest, TheDeathIsBookedTheTicketLostAndTheCameraTakesOver)
{
    // Quiet or not, the death is booked and costs a ticket. The difference lies in the message,
    // kind 5 instead of 4, and in the missing line on the server's screen.
    struct Case
    {
        const char* name;
        bool quiet;
        const char* message;
        Lines shown;
    } cases[] = {
        {"death", false, "1 42 kind 4 player %d other 0 weapon 0 extra 0", {"line 0 Soldier DEATH"}},
        {"quiet death", true, "1 42 kind 5 player %d other 0 weapon 0 extra 0", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kv::game::scoreManager()->resetRound();
        // Resetting the round touches the tickets too, so they are set afterwards; the 9 expected
        // below is counted from this 10.
        team(1).setTickets(10);
        KVPlayer* p = human("Soldier", 1);
        world::IObject* s = walking(p, Vec3(5.0f, 1.0f, 5.0f));
        server->despawnPlayer(p, c.quiet);
        EXPECT_FALSE(p->isAlive());
        EXPECT_EQ(events.of(42), Lines{formatString(c.message, p->getPlayerId())});
        EXPECT_EQ(events.of(11), Lines{formatString("1 11 player %d alive 0", p->getPlayerId())})
            << "out of his soldier";
        Lines shown;
        // Leaving the soldier also calls the menu, so the text lines are picked out before the
        // comparison.
        for (const std::string& l : menu.calls)
            if (l.rfind("line", 0) == 0) shown.push_back(l);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(team(1).round.deaths, 1);
        EXPECT_EQ(team(1).tickets, 9);
        EXPECT_EQ(p->getVehicle(), static_cast<world::IObject*>(p->getFreeCamera())) << "the camera is his";
        EXPECT_TRUE(p->getFreeCamera()->getSpectatorMode());
        // The player goes first and his old body after him, as the despawn has already moved him
        // over to the camera.
        server->removePlayer(p->getPlayerId());
        s->destroy();
    }
}

TEST_F(ServerDespawnTest, TheDeathCameraSitsBehindAMovingBodyLookingAlongItsMotion)
{
    // The camera looks along the velocity and stands a quarter second of travel behind: 8 along x
    // gives 2 back, from 10 to 8, and falling at 4 puts it 1 higher. A speed of 0.04 counts as
    // standing still: the view keeps looking along z and is not moved at all, though a quarter
    // second would be 0.01.
    struct Case
    {
        const char* name;
        Vec3 velocity;
        Vec3 forward, at;
    } cases[] = {
        {"standing", Vec3(0.0f, 0.0f, 0.04f), Vec3(0.0f, 0.0f, 1.0f), Vec3(10.0f, 2.0f, 10.0f)},
        {"running", Vec3(8.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(8.0f, 2.0f, 10.0f)},
        {"falling", Vec3(0.0f, -4.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), Vec3(10.0f, 3.0f, 10.0f)},
        {"rising", Vec3(0.0f, 4.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(10.0f, 1.0f, 10.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVPlayer* p = human("Runner", 1);
        world::IObject* s = walking(p, Vec3(10.0f, 2.0f, 10.0f), c.velocity);
        server->despawnPlayer(p, false);
        const Mat4& m = cameraFrame(p);
        // Row 2 of the matrix is the viewing direction and row 3 the position.
        EXPECT_NEAR((m.rows[2].xyz() - c.forward).length(), 0.0f, 1e-5f);
        EXPECT_NEAR((m.rows[3].xyz() - c.at).length(), 0.0f, 1e-5f) << "a quarter second of travel behind";
        // A proper frame even along the up axis: unit rows at right angles.
        EXPECT_NEAR(m.rows[0].xyz().length(), 1.0f, 1e-5f);
        EXPECT_NEAR(m.rows[1].xyz().length(), 1.0f, 1e-5f);
        EXPECT_NEAR(m.rows[0].xyz().dot(m.rows[2].xyz()), 0.0f, 1e-5f);
        EXPECT_NEAR(m.rows[1].xyz().dot(m.rows[2].xyz()), 0.0f, 1e-5f);
        server->removePlayer(p->getPlayerId());
        s->destroy();
    }
}

TEST_F(ServerDespawnTest, TheRespawnTimeFollowsTheWavesOrTheDelay)
{
    // With waves, a clock of 20 is later than the delay of 3 and is the wait itself. A clock of 3
    // is not, so that wave is missed: 3 until it opens, 5 while it is open and 20 to the next make
    // 28. A wave open for 2 more gives 2 + 20 = 22, and 5 + 400 is cut to 127. Without waves the
    // delay alone counts.
    struct Case
    {
        const char* name;
        bool waves;
        f32 clock, window, length, interval, delay;
        f32 wait;
    } cases[] = {
        {"the next wave is far enough", true, 20.0f, 5.0f, 5.0f, 20.0f, 3.0f, 20.0f},
        {"the wave about to open is missed", true, 3.0f, 5.0f, 5.0f, 20.0f, 3.0f, 28.0f},
        {"an open wave is missed", true, 0.0f, 2.0f, 5.0f, 20.0f, 3.0f, 22.0f},
        {"beyond the longest wait", true, 0.0f, 5.0f, 5.0f, 400.0f, 3.0f, 127.0f},
        {"fixed delay", false, 20.0f, 5.0f, 5.0f, 20.0f, 3.0f, 3.0f},
        {"a negative delay", false, 0.0f, 5.0f, 5.0f, 20.0f, -4.0f, 0.0f},
        {"an unreadable delay", false, 0.0f, 5.0f, 5.0f, 20.0f, std::nanf(""), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->setSpawnWaves(c.waves);
        server->setSpawnWaveTime(c.length);
        server->setSpawnWaveTimeLeft(c.window);
        server->setWaveClock(c.clock);
        server->setTimeToNextWave(c.interval);
        // A negative delay and one that is not a number both end as a wait of 0. Comparisons with
        // NaN are false, so a simple check for values below zero would let it through.
        server->setSpawnDelay(c.delay);
        KVPlayer* p = human("Waiting", 2);
        p->setAlive(true);
        server->despawnPlayer(p, false);
        EXPECT_EQ(p->getRespawnDelay(), c.wait);
        server->removePlayer(p->getPlayerId());
    }
}

TEST_F(ServerDespawnTest, ACarriedFlagIsDroppedUnlessTheCarrierIsTagged)
{
    for (bool tagged : {false, true})
    {
        SCOPED_TRACE(tagged ? "tagged" : "carrier");
        KVPlayer* p = human("Carrier", 1);
        auto* s =
            static_cast<TestSoldier*>(static_cast<world::PlayerObject*>(walking(p, Vec3(1.0f, 1.0f, 1.0f))));
        world::IObject* flag = make("flag");
        // The flag is put straight into the soldier's flag slot without a pick-up, so the one call
        // the item can record is the drop. The player's own mark has to be set as well.
        s->carried = flag;
        p->setHasFlag(true);
        server->setTagPlayerId(tagged ? p->getPlayerId() : -1);
        server->despawnPlayer(p, false);
        // A tagged carrier keeps the flag when he dies: no message to the clients and no call on
        // the item.
        EXPECT_EQ(events.of(30), tagged ? Lines{} : Lines{"1 30 player 255 taken 0"});
        EXPECT_EQ(item(flag)->calls, tagged ? Lines{} : Lines{"dropped WestSoldier"});
        server->setTagPlayerId(-1);
        server->removePlayer(p->getPlayerId());
        s->destroy();
        flag->destroy();
    }
}

TEST_F(ServerDespawnTest, TheSoldiersArmourIsDestroyedAndCreditedToItsLastAttacker)
{
    KVPlayer* killer = human("Killer", 2);
    KVPlayer* p = human("Victim", 1);
    world::IObject* s = walking(p, Vec3(3.0f, 1.0f, 3.0f));
    world::IArmor* armor = armour(s, 100.0f);
    ASSERT_NE(armor, nullptr);
    // The attacker and the stored word are those of an earlier hit. Destroying the armour on the
    // despawn must not overwrite them, or the credit would be lost.
    armor->setAttacker(killer->getPlayerId());
    armor->setStoredWord(77);
    server->despawnPlayer(p, false);
    EXPECT_TRUE(armor->hasBeenDestroyed());
    EXPECT_EQ(armor->getAttacker(), killer->getPlayerId());
    EXPECT_EQ(armor->getStoredWord(), 77u);
}

TEST_F(ServerDespawnTest, AnEndedRoundCostsNoTicketAndMovesNobody)
{
    // Balancing is on and the teams stand three to none, so a death in a running round would move
    // a player. In both of these states neither that nor the loss of a ticket may happen.
    for (i32 state : {kv::game::GameState::RoundEnded, 5})
    {
        SCOPED_TRACE(state);
        server->setAutoBalanceTeam(true);
        KVPlayer* a = human("A", 1);
        KVPlayer* b = human("B", 1);
        KVPlayer* c = human("C", 1);
        c->setAlive(true);
        server->setGameState(state);
        server->despawnPlayer(c, false);
        // The state is put back before the checks, so that the players can be removed and the next
        // pass can start in a running round.
        server->setGameState(kv::game::GameState::Playing);
        server->setAutoBalanceTeam(false);
        EXPECT_FALSE(c->isAlive());
        EXPECT_EQ(team(1).tickets, 10);
        EXPECT_EQ(c->getTeam(), 1);
        for (KVPlayer* x : {a, b, c})
            server->removePlayer(x->getPlayerId());
    }
}

TEST_F(ServerDespawnTest, TeamsAreBalancedWhenTheyDifferByMoreThanOne)
{
    server->setAutoBalanceTeam(true);
    KVPlayer* a = human("A", 1);
    KVPlayer* b = human("B", 1);
    KVPlayer* c = human("C", 1);
    c->setAlive(true);
    // The teams stand three to none, a difference of more than one. The player who died is the one
    // moved, which leaves two against one, and the two others stay where they are.
    server->despawnPlayer(c, false);
    EXPECT_EQ(c->getTeam(), 2);
    EXPECT_EQ(a->getTeam(), 1);
    EXPECT_EQ(b->getTeam(), 1);
    server->setAutoBalanceTeam(false);
}

TEST_F(ServerDespawnTest, ABotDiesWithTheBotManagerAndMakesRoomOnAFullServer)
{
    RuleHooks hooks;
    hooks.ai = true;
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    // The ids count down from 255, so Bot1 is 254 and Bot2 is 253 in the lines expected below.
    KVPlayer* human1 = human("Human", 1);
    KVPlayer* bot1 = human("Bot1", 1, true);
    KVPlayer* bot2 = human("Bot2", 2, true);
    bot1->setAlive(true);
    bot1->setSpawnGroup(3);
    server->despawnPlayer(bot1, false);
    EXPECT_EQ(hooks.calls, Lines{"bot died 254"});
    EXPECT_TRUE(server->getPendingBotReplacements().empty()) << "room enough";

    // With a limit of one the three players make the server full, so a bot that dies can make room
    // for a newcomer.
    server->setMaxNrOfPlayers(1);
    hooks.calls.clear();
    // The bot died above and a dead player is left alone, so he is brought to life again before
    // the second despawn.
    bot1->setAlive(true);
    bot1->setSpawnGroup(3);
    server->despawnPlayer(bot1, false);
    // A bot is taken out only when he is not on the team a newcomer would join. He is reported
    // dead first and removed second, and is noted as waiting to be replaced. His spawn group is
    // cleared, so that he does not come back by himself.
    EXPECT_EQ(hooks.calls, (Lines{"bot died 254", "remove bot 254"})) << "team 1 is not the newcomer's";
    EXPECT_EQ(server->getPendingBotReplacements(), (std::list<KVPlayer*>{bot1}));
    EXPECT_EQ(bot1->getSpawnGroup(), 0);

    hooks.calls.clear();
    bot2->setAlive(true);
    server->despawnPlayer(bot2, false);
    EXPECT_EQ(hooks.calls, Lines{"bot died 253"}) << "team 2 is where a newcomer goes";

    hooks.calls.clear();
    human1->setAlive(true);
    human1->setSpawnGroup(3);
    server->despawnPlayer(human1, false);
    EXPECT_TRUE(hooks.calls.empty()) << "a human makes no room";
    // The human keeps his chosen group, in contrast to the bot, and the list of bots to replace
    // still holds the one bot.
    EXPECT_EQ(human1->getSpawnGroup(), 3);
    EXPECT_EQ(server->getPendingBotReplacements().size(), 1u);
    server->removePlayer(bot1->getPlayerId());
    EXPECT_TRUE(server->getPendingBotReplacements().empty()) << "a bot that leaves is no longer waited for";
    server->setMaxNrOfPlayers(16);
}

TEST_F(ServerDespawnTest, KillingByIdDespawns)
{
    EXPECT_FALSE(server->killPlayerById(77));
    KVPlayer* p = human("Target", 2);
    p->setAlive(true);
    // The console answers 1 for success, and 255 is the id of the first player created. By this
    // way the death is an ordinary one: kind 4 and one ticket.
    EXPECT_EQ(line("game.killPlayer 255"), "1");
    EXPECT_FALSE(p->isAlive());
    EXPECT_EQ(events.of(42), Lines{"1 42 kind 4 player 255 other 0 weapon 0 extra 0"});
    EXPECT_EQ(team(2).tickets, 9);
}

TEST_F(ServerDespawnTest, TheTicketADeathCostsHangsOnTheGameModeAndOnWhoDied)
{
    // The cost set below, 3, applies to a human in a single-player game, 10 - 3 = 7. In the other
    // three rows the death costs one ticket.
    struct Case
    {
        const char* name;
        kv::KVGameMode mode;
        bool bot;
        i32 ticketsLeft;
    } cases[] = {
        {"network game, human", kv::GMServer, false, 9},
        {"network game, bot", kv::GMServer, true, 9},
        {"single player, human", kv::GMSingle, false, 7},
        {"single player, bot", kv::GMSingle, true, 9},
    };
    std::optional<kv::Setup> setup;
    setup.emplace();
    // Puts the global pointer back when the test ends, also when an ASSERT leaves it early. It is
    // created before the pointer is changed, so it saves the old value, and after setup, so it
    // runs before setup is destroyed.
    struct Restore
    {
        kv::Setup* saved = kv::theSetup;
        ~Restore() { kv::theSetup = saved; }
    } restore;
    kv::theSetup = &*setup;
    server->setSinglePlayerDeathTicketCost(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setup->gameMode = c.mode;
        team(1).setTickets(10);
        KVPlayer* p = human("Fallen", 1, c.bot);
        p->setAlive(true);
        server->despawnPlayer(p, false);
        EXPECT_EQ(team(1).tickets, c.ticketsLeft);
        server->removePlayer(p->getPlayerId());
    }
}

TEST_F(ServerDespawnTest, ANetworkGameTakesTheTicketsADeathCosts)
{
    // The cost for a network game is a setting of its own: 10 - 3 leaves 7.
    server->setTicketsLostPerDeath(3);
    team(2).setTickets(10);
    KVPlayer* p = human("Fallen", 2);
    p->setAlive(true);
    server->despawnPlayer(p, false);
    EXPECT_EQ(team(2).tickets, 7);
    server->removePlayer(p->getPlayerId());
}

TEST_F(ServerDespawnTest, HisControlObjectIsLeftByNobodyBeforeTheCameraTakesOver)
{
    KVPlayer* p = human("Driver", 1);
    auto* s =
        static_cast<TestSoldier*>(static_cast<world::PlayerObject*>(walking(p, Vec3(2.0f, 1.0f, 2.0f))));
    // Messages from entering the soldier are dropped, so the list starts with what the despawn
    // sends.
    s->messages.clear();
    server->despawnPlayer(p, false);
    // The length is asserted first because the next check reads the first two entries through
    // iterators. Both carry -1, which means that no player is named.
    ASSERT_GE(s->messages.size(), 2u);
    EXPECT_EQ(Lines(s->messages.begin(), s->messages.begin() + 2), (Lines{"5 -1", "3 -1"}))
        << "engines stop, then the object is left, without a player";
    server->removePlayer(p->getPlayerId());
    s->destroy();
}

TEST_F(ServerDespawnTest, HisDeployedKitPartIsLetGoAndRemovedWhenHeWasOperatingIt)
{
    // This is a soldier of the game's real class, as kit parts are connected to that class. The
    // template is made once and gets the camera template of the fixture as its child.
    if (!templates().findTemplate("kit_soldier"))
        for (const char* text :
             {"ObjectTemplate.create KVSoldier kit_soldier", "ObjectTemplate.addTemplate round_camera"})
        {
            const std::string answer = line(text);
            EXPECT_TRUE(answer.find("Unknown") == std::string::npos && answer != "NoObjectTemplate")
                << text << ": " << answer;
        }
    // The part is removed, and the clients are told, when he was operating it at his death. If he
    // was on foot it stays in the world. A part that has already gone must not disturb the
    // despawn.
    struct Case
    {
        const char* name;
        bool operating;
        bool partKnown;
        bool removed;
    } cases[] = {
        {"on foot", false, true, false},
        {"operating it", true, true, true},
        {"a part no longer known", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log; // a bare soldier has no skeleton
        KVPlayer* p = human("Gunner", 1);
        // Without a networkable the clients are not told, but he walks in it.
        server->enterVehicle(p, make("kit_soldier", Vec3(6.0f, 0.0f, 6.0f)), 1);
        p->setAlive(true);
        auto* soldier = dynamic_cast<kv::game::KVSoldier*>(p->getSecondaryObject());
        ASSERT_NE(soldier, nullptr);
        ASSERT_EQ(p->getVehicle(), static_cast<world::IObject*>(soldier));
        world::IObject* part = make("walker", Vec3(7.0f, 0.0f, 6.0f));
        // The soldier remembers the part by its object id and not by a pointer, so a part
        // destroyed meanwhile can be noticed when the id is looked up.
        soldier->connectKitPart(part);
        EXPECT_EQ(soldier->getConnectedKitPartId(), part->getObjectId());
        if (!c.partKnown)
        {
            part->destroy();
            part = nullptr;
        }
        if (c.operating)
        {
            // Entering without notify keeps the soldier as his secondary object, so the despawn
            // still finds the soldier whose part it is.
            ASSERT_TRUE(server->enterVehicle(p, part, 0));
        }
        events.lines.clear();
        server->despawnPlayer(p, false);
        // The id goes back to -1 in all three rows, whatever happened to the part itself.
        EXPECT_EQ(soldier->getConnectedKitPartId(), u32(-1)) << "he lets it go";
        if (part)
        {
            EXPECT_EQ(part->isRemoved(), c.removed);
            const bool told =
                std::any_of(events.lines.begin(), events.lines.end(),
                            [](const std::string& l) { return l.find(" destroyed ") != std::string::npos; });
            EXPECT_EQ(told, c.removed) << "the clients hear of a removed part";
            // A part that was left in the world is cleaned up by the test; a removed one is not
            // destroyed a second time.
            if (!c.removed) part->destroy();
        }
        server->removePlayer(p->getPlayerId());
        soldier->destroy();
    }
}

// ---- hits and friendly fire

class ServerDamageTest : public ServerDespawnTest
{
protected:
    // A player of the team on foot in an armoured body of the template.
    world::IObject* armoured(KVPlayer* p, f32 hitPoints, const std::string& body = "WestSoldier")
    {
        world::IObject* s = soldierFor(p, Vec3(4.0f, 0.0f, 4.0f), body);
        armour(s, hitPoints);
        return s;
    }
    // Unlike human(), this makes a player with the id 1, that of the ready client, so messages
    // meant for the victim alone can reach connection 1.
    KVPlayer* clientPlayer(const std::string& name, i32 team)
    {
        return server->createPlayerWithCamera(name, team, 1, nullptr, nullptr, false);
    }
    static f32 hp(world::IObject* o) { return kv::game::armorOf(o)->getHitPoints(); }
};

TEST_F(ServerDamageTest, NothingIsHitWhileTheRoundIsNotRunningOrWithoutArmour)
{
    KVPlayer* shooter = human("Shooter", 2);
    KVPlayer* p = human("Target", 1);
    world::IObject* s = armoured(p, 100.0f);
    server->setGameState(kv::game::GameState::BeforeRound);
    // The arguments are the object, the damage, the attacker's id and team, the weapon's template
    // id, the place of the hit, the extra number for the kill message, and whether a friendly hit
    // may kick back.
    EXPECT_FALSE(server->damageObject(s, 10.0f, shooter->getPlayerId(), 2, 12, Vec3(), -1, false));
    EXPECT_EQ(hp(s), 100.0f);
    server->setGameState(kv::game::GameState::Playing);
    EXPECT_FALSE(server->damageObject(nullptr, 10.0f, shooter->getPlayerId(), 2, 12, Vec3(), -1, false));
    world::IObject* bare = make("thing");
    EXPECT_FALSE(server->damageObject(bare, 10.0f, shooter->getPlayerId(), 2, 12, Vec3(), -1, false));
    // None of the refused hits may count among the shooter's hits that did damage.
    EXPECT_TRUE(shooter->getRoundBulletsGivingDamage().empty());
    bare->destroy();
}

TEST_F(ServerDamageTest, ATeamMateTakesHisRatioOfTheHit)
{
    // A direct hit by a team mate is scaled to 0.3 on a soldier and 0.8 on a vehicle, so 10
    // becomes 3 or 8. Splash keeps the full 10 for both. An attacker of team 0 or of a team that
    // does not exist is no team mate and does full damage.
    struct Case
    {
        const char* name;
        const char* body;
        i32 attackerTeam;
        bool splash;
        f32 taken;
    } cases[] = {
        {"soldier, direct", "WestSoldier", 1, false, 3.0f},
        {"soldier, splash", "WestSoldier", 1, true, 10.0f},
        {"vehicle, direct", "walker", 1, false, 8.0f},
        {"vehicle, splash", "walker", 1, true, 10.0f},
        {"enemy", "WestSoldier", 2, false, 10.0f},
        {"no team", "WestSoldier", 0, false, 10.0f},
        {"no such team", "WestSoldier", 3, false, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVPlayer* p = human("Target", 1);
        world::IObject* s = armoured(p, 100.0f, c.body);
        EXPECT_FLOAT_EQ(server->scaleFriendlyFire(s, 10.0f, c.attackerTeam, c.splash), c.taken);
        server->removePlayer(p->getPlayerId());
        s->destroy();
    }
    world::IObject* bare = make("thing");
    EXPECT_EQ(server->scaleFriendlyFire(bare, 10.0f, 1, false), 10.0f) << "nobody's object";
    bare->destroy();
}

TEST_F(ServerDamageTest, GodModeSparesTheLocalPlayersSoldier)
{
    RuleHooks hooks;
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    KVPlayer* p = human("Hero", 1);
    world::IObject* s = armoured(p, 100.0f);
    // God mode looks at the local player, so the victim has to be him. The attacker is on team 2,
    // which keeps friendly fire out of it: the damage is 0 with the hook on and the full 10 with
    // it off.
    players().setLocalPlayer(p);
    hooks.god = true;
    EXPECT_EQ(server->scaleFriendlyFire(s, 10.0f, 2, false), 0.0f);
    hooks.god = false;
    EXPECT_EQ(server->scaleFriendlyFire(s, 10.0f, 2, false), 10.0f);
    players().setLocalPlayer(nullptr);
}

TEST_F(ServerDamageTest, AHitIsCountedRememberedAndShownToTheVictim)
{
    // The strength is the share of the full hit points times 255, cut to a whole number. A hit of
    // 10 from 100 gives 25.5 and is sent as 25. A team mate's is scaled to 3 first: 7.65, sent as
    // 7. The second hit of 100 stops at 0.75 for the enemy, 191, while the team mate's 30 gives
    // 76.
    struct Case
    {
        const char* name;
        i32 shooterTeam;
        f32 left;
        const char* shown;
        const char* saturated;
    } cases[] = {
        // A tenth of his hit points; strength saturates at 0.75.
        {"enemy", 2, 90.0f, "1 60 sector 0 strength 25", "1 60 sector 2 strength 191"},
        // A team mate's soldier takes the ratio of each hit, and the strength is the scaled hit's.
        {"team mate", 1, 97.0f, "1 60 sector 0 strength 7", "1 60 sector 2 strength 76"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RuleHooks hooks;
        kv::session::ScopedServerRuleHooks scoped(&hooks);
        KVPlayer* shooter = human("Shooter", c.shooterTeam);
        KVPlayer* p = clientPlayer("Target", 1);
        ASSERT_NE(p, nullptr);
        world::IObject* s = armoured(p, 100.0f);
        // The soldier stands at (4, 0, 4) and the hit lands one unit ahead of him, so the stored
        // vector is (0, 0, 1): the place of the hit relative to the target.
        EXPECT_TRUE(server->damageObject(s, 10.0f, shooter->getPlayerId(), c.shooterTeam, 12,
                                         Vec3(4.0f, 0.0f, 5.0f), -1, false));
        EXPECT_FLOAT_EQ(hp(s), c.left);
        // The shooter's hits are counted per weapon template id, here 12.
        EXPECT_EQ(shooter->getRoundBulletsGivingDamage().at(12), 1);
        world::IArmor* armor = kv::game::armorOf(s);
        EXPECT_EQ(armor->getAttacker(), shooter->getPlayerId());
        EXPECT_EQ(armor->getStoredWord(), 12u);
        EXPECT_EQ(*armor->getStoredVector(), Vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(events.of(60), Lines{c.shown}) << "from ahead";
        EXPECT_EQ(hooks.calls,
                  Lines{formatString("hit %g by %d with 12", 100.0f - c.left, shooter->getPlayerId())});

        events.lines.clear();
        // This hit lies exactly on the soldier's position, so it has no direction to take a sector
        // from.
        server->damageObject(s, 100.0f, shooter->getPlayerId(), c.shooterTeam, 12, Vec3(4.0f, 0.0f, 4.0f), -1,
                             false);
        EXPECT_EQ(events.of(60), Lines{c.saturated}) << "the centre is sector 2";
        events.lines.clear();
        server->removePlayer(p->getPlayerId());
        server->removePlayer(shooter->getPlayerId());
        s->destroy();
    }
}

TEST_F(ServerDamageTest, TheLocalPlayerSeesHisHitOnHisOwnScreen)
{
    KVPlayer* shooter = human("Shooter", 2);
    KVPlayer* p = human("Local", 1);
    world::IObject* s = armoured(p, 100.0f);
    players().setLocalPlayer(p);
    menu.calls.clear();
    // The hit is one unit to the right of the soldier at (4, 0, 4). The screen gets the plain
    // share 0.1, not the byte that goes into a message.
    server->damageObject(s, 10.0f, shooter->getPlayerId(), 2, 12, Vec3(5.0f, 0.0f, 4.0f), -1, false);
    players().setLocalPlayer(nullptr);
    EXPECT_EQ(menu.calls, Lines{"hit indicator 3 0.1"}) << "from his right: sector 2, shown as 3";
    EXPECT_TRUE(events.of(60).empty()) << "no message for a player without a connection";
}

TEST_F(ServerDamageTest, TheSectorGoesRoundTheTarget)
{
    // Eight sectors of 45 degrees are counted clockwise from straight ahead: 0 ahead, 2 right, 4
    // behind, 6 left. A hit on the centre itself counts as 2.
    struct Case
    {
        Vec3 at;
        u8 sector;
    } cases[] = {
        {Vec3(0, 0, 1), 0},   {Vec3(1, 0, 1), 1},  {Vec3(-1, 0, 1), 7},
        {Vec3(1, 0, 0), 2},   {Vec3(-1, 0, 0), 6}, {Vec3(1, 0, -1), 3},
        {Vec3(-1, 0, -1), 5}, {Vec3(0, 0, -1), 4}, {Vec3(0, 0, 0), 2},
    };
    Mat4 target = Mat4::identity();
    // The target is moved away from the origin, so the function has to subtract its position. A
    // result taken from the place of the hit alone would come out wrong.
    target.rows[3] = Vec4(10.0f, 0.0f, 10.0f, 1.0f);
    for (const Case& c : cases)
        EXPECT_EQ(GameServer::hitSector(target, c.at + Vec3(10.0f, 0.0f, 10.0f)), c.sector)
            << c.at.x << " " << c.at.z;
}

TEST_F(ServerDamageTest, AKillByAnEnemyOrATeamMate)
{
    // An enemy's kill is sent as kind 3 with a quiet death, kind 5, for the victim; a team mate's
    // as kind 6 with an ordinary death, kind 4. The team mate's victim has 3 hit points, as the
    // hit of 10 is scaled to 3. In the last row 0.0009 would be left, which counts as dead.
    struct Case
    {
        const char* name;
        i32 shooterTeam;
        f32 hitPoints;
        Lines scored;
    } cases[] = {
        {"enemy",
         2,
         10.0f,
         {"1 42 kind 3 player %d other 1 weapon 12 extra 4",
          "1 42 kind 5 player 1 other 0 weapon 0 extra 0"}},
        {"team mate",
         1,
         3.0f,
         {"1 42 kind 6 player %d other 1 weapon 12 extra 4",
          "1 42 kind 4 player 1 other 0 weapon 0 extra 0"}},
        {"a thousandth left",
         2,
         10.0009f,
         {"1 42 kind 3 player %d other 1 weapon 12 extra 4",
          "1 42 kind 5 player 1 other 0 weapon 0 extra 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVPlayer* shooter = human("Shooter", c.shooterTeam);
        KVPlayer* p = clientPlayer("Target", 1);
        ASSERT_NE(p, nullptr);
        world::IObject* s = armoured(p, c.hitPoints);
        // The shooter gets a body of his own, because the victim's camera is to follow the object
        // his killer controls. This call clears the recorded events, so it comes before the hit.
        world::IObject* gun = soldierFor(shooter, Vec3(9.0f, 0.0f, 9.0f));
        p->setAlive(true);
        // The 4 is passed on to the clients as the extra number of the kill message.
        server->damageObject(s, 10.0f, shooter->getPlayerId(), c.shooterTeam, 12, Vec3(), 4, false);
        Lines expected;
        for (const std::string& l : c.scored)
            expected.push_back(formatString(l.c_str(), shooter->getPlayerId()));
        // The order counts: the attacker's kill comes first, then the victim's death.
        EXPECT_EQ(events.of(42), expected);
        EXPECT_FALSE(p->isAlive());
        EXPECT_TRUE(kv::game::armorOf(s)->hasBeenDestroyed());
        EXPECT_EQ(p->getFreeCamera()->getTraceTargetId(), i32(gun->getObjectId())) << "he sees his killer";
        server->removePlayer(p->getPlayerId());
        server->removePlayer(shooter->getPlayerId());
        s->destroy();
        gun->destroy();
    }
}

TEST_F(ServerDamageTest, AFriendlyHitKicksBackOnTheAttacker)
{
    // The kick-back is a share of the damage that the team mate really took: half of the scaled 3
    // is 1.5, which leaves 98.5. A share of 0.003 gives 0.009, too little to be applied. With the
    // flag off the attacker keeps his full hit points.
    struct Case
    {
        const char* name;
        f32 kickBack;
        bool flag;
        f32 shooterLeft;
    } cases[] = {
        {"half", 0.5f, true, 98.5f},
        {"off by flag", 0.5f, false, 100.0f},
        {"too little", 0.003f, true, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->setKickBack(c.kickBack, 0.0f);
        KVPlayer* shooter = human("Shooter", 1);
        KVPlayer* p = human("Target", 1);
        world::IObject* s = armoured(p, 100.0f);
        world::IObject* own = armoured(shooter, 100.0f);
        server->damageObject(s, 10.0f, shooter->getPlayerId(), 1, 12, Vec3(), -1, c.flag);
        EXPECT_FLOAT_EQ(hp(s), 97.0f);
        EXPECT_FLOAT_EQ(hp(own), c.shooterLeft);
        // The shooter hurt himself, so no attacker is stored, and he would not be credited with
        // his own death.
        EXPECT_EQ(kv::game::armorOf(own)->getAttacker(), -1) << "kick-back credits nobody";
        server->removePlayer(p->getPlayerId());
        server->removePlayer(shooter->getPlayerId());
        s->destroy();
        own->destroy();
    }
    // The share is set back to zero at the end.
    server->setKickBack(0.0f, 0.0f);
}

// ---- the running round's rules on soldiers

TEST_F(ServerSpawnTest, EveryThirdFrameOneWaitingPlayerComesBack)
{
    server->setKit(1, 0, "scout_kit");
    spawnPoint(5, 1, Vec3(4.0f, 0.0f, 4.0f));
    KVPlayer* first = waiting("First", 1, 5);
    KVPlayer* second = waiting("Second", 1, 5);
    server->setSpawnWaves(false);
    // Both could come back at once as far as their waiting time goes, so the spacing seen below is
    // due to the passes alone.
    first->setRespawnDelay(0.0f);
    second->setRespawnDelay(0.0f);
    const auto aliveCount = [&] { return i32(first->isAlive()) + i32(second->isAlive()); };
    // The pass comes with every third call: none in the first two, the first player in the third,
    // and the second not before the sixth.
    server->updateRound(0.1f);
    server->updateRound(0.1f);
    EXPECT_EQ(aliveCount(), 0) << "no pass in the first two frames";
    server->updateRound(0.1f);
    EXPECT_EQ(aliveCount(), 1) << "a pass stops after the first player back";
    server->updateRound(0.1f);
    server->updateRound(0.1f);
    EXPECT_EQ(aliveCount(), 1);
    server->updateRound(0.1f);
    EXPECT_EQ(aliveCount(), 2);
}

TEST_F(ServerSpawnTest, ADeadPlayerWaitsHisRespawnTimeInTheDeathCameraThenSpawnsAgain)
{
    // The kit is needed for the ASSERT on the first spawn, because spawnPlayer answers false for a
    // team without one.
    server->setKit(1, 0, "scout_kit");
    spawnPoint(5, 1, Vec3(4.0f, 0.0f, 4.0f));
    KVPlayer* p = waiting("Again", 1, 5);
    ASSERT_TRUE(server->spawnPlayer(p));
    server->setSpawnWaves(false);
    server->setSpawnDelay(1.0f);
    server->despawnPlayer(p, false);
    world::IObject* camera = p->getFreeCamera();
    // While he waits he controls the death camera, and the end of the test checks that he has left
    // it again.
    EXPECT_EQ(p->getVehicle(), camera);
    // Chosen again on his spawn screen.
    p->setSpawnGroup(5);
    f32 waited = 0.0f;
    // The loop is limited to 3 seconds, so a player who never returns fails the test instead of
    // hanging it. After the delay of one second the next pass can be up to three frames away,
    // which the upper bound of 1.45 leaves room for.
    for (; !p->isAlive() && waited < 3.0f; waited += 0.1f)
        server->updateRound(0.1f);
    EXPECT_TRUE(p->isAlive());
    EXPECT_GT(waited, 0.95f) << "not before his respawn time";
    EXPECT_LT(waited, 1.45f) << "at the first spawn pass after it";
    EXPECT_NE(p->getVehicle(), camera);
}

TEST_F(ServerDespawnTest, ThePlayerOfADestroyedSoldierIsTakenOutByTheRound)
{
    KVPlayer* p = human("Victim", 1);
    world::IObject* s = walking(p, Vec3(3.0f, 1.0f, 3.0f));
    world::IArmor* armor = armour(s, 10.0f);
    ASSERT_NE(armor, nullptr);
    server->updateRound(0.1f);
    EXPECT_TRUE(p->isAlive());
    // The armour is damaged directly and not through damageObject, so nobody has told the server
    // about the death. The round's own update has to notice the destroyed armour and despawn the
    // player.
    armor->damage(50.0f);
    ASSERT_TRUE(armor->hasBeenDestroyed());
    server->updateRound(0.1f);
    EXPECT_FALSE(p->isAlive());
    EXPECT_EQ(team(1).round.deaths, 1);
}

TEST_F(ServerDespawnTest, QueuedHitsLandOnTheNextFrameOnObjectsStillKnown)
{
    KVPlayer* p = human("Target", 1);
    world::IObject* s = walking(p, Vec3(3.0f, 1.0f, 3.0f));
    world::IArmor* armor = armour(s, 100.0f);
    ASSERT_NE(armor, nullptr);
    // The hit names its target by object id and waits until the next update. An object that has
    // gone by then is simply not found, as the next line tries with an id that nothing has.
    server->queueHit(s->getObjectId(), 30.0f, -1, 2, -1, Vec3(3.0f, 1.0f, 3.0f));
    server->queueHit(0xFFFFFF0u, 30.0f, -1, 2, -1, Vec3()); // no such object: dropped
    // This update applies the waiting hit and takes it off the queue: 100 - 30 = 70, and the
    // second update finds nothing more to do.
    server->updateRound(0.1f);
    EXPECT_EQ(armor->getHitPoints(), 70.0f);
    server->updateRound(0.1f);
    EXPECT_EQ(armor->getHitPoints(), 70.0f) << "each hit lands once";
}

TEST_F(ServerDespawnTest, OutsideThePlayingAreaDamageComesAfterTheAllowedTime)
{
    server->setActiveCombatArea(0.0f, 0.0f, 100.0f, 100.0f);
    // A player may be outside for 2 seconds; after that he loses 10 hit points per update.
    server->setOutOfAreaRules(2, 10.0f, 7);
    KVPlayer* p = human("Walker", 1);
    world::IObject* s = walking(p, Vec3(100.0f, 0.0f, 100.0f));
    world::IArmor* armor = armour(s, 100.0f);
    ASSERT_NE(armor, nullptr);
    struct Case
    {
        const char* name;
        Vec3 at;
        f32 outsideAfter;
    };
    // Both borders belong to the area, so someone exactly at 0 or 100 is inside. The height of 5
    // in the second row does not matter. Half a unit beyond the border is outside, and the timer
    // grows by the frame's one second.
    const Case cases[] = {
        {"on the far border", Vec3(100.0f, 0.0f, 100.0f), 0.0f},
        {"on the near border", Vec3(0.0f, 5.0f, 0.0f), 0.0f},
        {"just outside", Vec3(100.5f, 0.0f, 50.0f), 1.0f},
    };
    for (const Case& c : cases)
    {
        s->setAbsolutePosition(c.at);
        p->setOutsideTime(0.0f);
        server->updateRound(1.0f);
        EXPECT_EQ(p->getOutsideTime(), c.outsideAfter) << c.name;
    }
    EXPECT_EQ(armor->getHitPoints(), 100.0f);
    // He has been outside for 1 second from the last row. This update makes it 2, which is still
    // allowed. The next one is past the limit and takes 10 hit points, and the time stays at 2
    // instead of growing.
    server->updateRound(1.0f);
    EXPECT_EQ(armor->getHitPoints(), 100.0f) << "2 s allowed";
    server->updateRound(1.0f);
    EXPECT_EQ(armor->getHitPoints(), 90.0f);
    EXPECT_EQ(p->getOutsideTime(), 2.0f) << "held at the allowed time";
    server->updateRound(1.0f);
    EXPECT_EQ(armor->getHitPoints(), 80.0f) << "every frame past it";
}
