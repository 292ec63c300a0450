/*
 * Runs KVPlayer against fake vehicles and checks what reaches them. The fixture defines a
 * free-look and a fixed camera template, and its helpers build players through the player manager,
 * vehicles with one camera, and children of a chosen class that can be owned. Many tests seat a
 * player with setVehicle, then read the messages and inputs the fake vehicle recorded or the owner
 * ids the networkables hold. The fixture's destructor removes all objects before it releases the
 * templates the children were made from.
 */
#include "FakePlayers.h"
#include "GameTestSupport.h"

#include "game/KVPlayer.h"
#include "input/InputVocabulary.h"
#include "world/ICamera.h"
#include "world/IObjectTemplate.h"

using namespace vesk::tyr3;
using namespace kv::game;
namespace world = vesk::tyr3::world;
using Messages = std::vector<std::pair<u32, u32>>;

namespace
{
// A networkable that takes ownership, as the replication layer's do.
class Ownership final : public RefCounted<INetworkableOwnership>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == world::ComponentId::Networkable ||
                       iid == INetworkableOwnership::IID
                   ? this
                   : nullptr;
    }
    i32 getOwningPlayerId() override { return owner; }
    void setOwningPlayerId(i32 id) override { owner = id; }
    // -1 stands for unclaimed.
    i32 owner = -1;
};

// A template of a given class, whose objects are plain composite objects.
class KindTemplate final : public world::ObjectTemplate
{
public:
    // The class id is given at run time, so a child can pass for a soldier, a flag or a class
    // KVPlayer does not claim.
    explicit KindTemplate(u32 kind) : kind(kind) {}
    u32 getClassId() override { return kind; }
    world::IObject* createObject() override { return new (std::nothrow) world::PlayerObject(this); }
    u32 kind;
};

class KVPlayerTest : public gametest::GameFixture
{
protected:
    KVPlayerTest()
    {
        lines("ObjectTemplate.create Camera freeLook\nObjectTemplate.toggleMouseLook 1\n"
              "ObjectTemplate.create Camera fixed");
    }
    ~KVPlayerTest() override
    {
        // Objects go first, because those made by child were built with a pointer to one of these
        // templates.
        manager().removeAllObjects();
        for (KindTemplate* t : kinds)
            t->release();
    }
    KVPlayer* make(const std::string& name, i32 team = -1)
    {
        KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, name, -1));
        // A new player already has team -1, so that value needs no call.
        if (p && team != -1) p->setTeam(team);
        return p;
    }
    // A vehicle with one camera (a free-look one or not).
    worldtest::FakeVehicle* vehicle(bool freeLook = false)
    {
        auto* v = new worldtest::FakeVehicle;
        IObject* cam = templates().findTemplate(freeLook ? "freeLook" : "fixed")->createObject();
        // The camera is both a child object and an entry in the camera list; setVehicle treats a
        // vehicle with an empty list as no vehicle.
        v->addChild(cam);
        v->cameras.push_back(queryInterfaceAs<world::ICamera>(cam));
        return v;
    }
    // A child of the parent made from a template of that class, with a networkable.
    Ownership* child(IObject* parent, u32 kind)
    {
        kinds.push_back(new KindTemplate(kind));
        IObject* o = kinds.back()->createObject();
        parent->addChild(o);
        auto* n = new Ownership;
        o->setComponent(world::ComponentId::Networkable, n);
        // Drops the creation reference. The object's component keeps n alive from here, so the
        // returned pointer is good only as long as that object.
        n->release();
        return n;
    }
    std::vector<KindTemplate*> kinds;
};

TEST_F(KVPlayerTest, ANewPlayerStartsWithoutTeamIdOrVehicle)
{
    // Created straight from the class registry, the player does not pass through the player
    // manager, so nothing has given him an id and the test releases him itself.
    IPlayer* created = classRegistry().create<IPlayer>(KVPlayer::ClassId);
    ASSERT_NE(created, nullptr);
    KVPlayer* p = KVPlayer::from(created);
    EXPECT_EQ(p->getClassId(), 50154u);
    EXPECT_EQ(p->getTeam(), -1);
    EXPECT_EQ(p->getPlayerId(), -1);
    EXPECT_EQ(p->getInputId(), -1);
    EXPECT_EQ(p->getKit(), 0);
    EXPECT_EQ(p->getSpawnGroup(), 0);
    EXPECT_FALSE(p->isAlive());
    EXPECT_EQ(p->getVehicleHp(), -1.0f);
    EXPECT_EQ(p->queryInterface(world::IConScriptWriter::IID) != nullptr, true);
    EXPECT_EQ(p->queryInterface(12345), nullptr);
    // The id can be set once: 7 replaces -1, and the later 9 is ignored.
    p->setPlayerId(7);
    p->setPlayerId(9);
    EXPECT_EQ(p->getPlayerId(), 7);
    created->release();
}

TEST_F(KVPlayerTest, APlayerOwnsAFreshActionQueue)
{
    IPlayer* created = classRegistry().create<IPlayer>(KVPlayer::ClassId);
    ASSERT_NE(created, nullptr);
    PlayerActionQueue* queue = KVPlayer::from(created)->getActionBuffer();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->empty());
    EXPECT_EQ(queue->nextSequence, 0);
    EXPECT_EQ(queue->current.sequence, -1);
    // Entries still queued go with the player.
    queue->append({});
    queue->append({});
    created->release();
}

TEST_F(KVPlayerTest, ANameAnotherPlayerHasChangesNothing)
{
    KVPlayer* a = make("Alpha");
    make("Bravo");
    // This differs from the other player's "Bravo" only in case, which is enough to refuse it.
    a->setName("bravo");
    EXPECT_EQ(a->getName(), "Alpha");
    a->setName("Charlie");
    EXPECT_EQ(a->getName(), "Charlie");
    EXPECT_EQ(players().findPlayer("charlie"), a);
    EXPECT_EQ(players().findPlayer("alpha"), nullptr);
}

TEST_F(KVPlayerTest, ANewTeamResetsTheSpawnGroup)
{
    KVPlayer* p = make("Alpha", 1);
    p->setSpawnGroup(4);
    // Setting the team he already has keeps group 4; only the change to team 2 puts it back to 0.
    p->setTeam(1);
    EXPECT_EQ(p->getSpawnGroup(), 4);
    p->setTeam(2);
    EXPECT_EQ(p->getSpawnGroup(), 0);
    EXPECT_EQ(p->getTeam(), 2);
}

TEST_F(KVPlayerTest, MovingBetweenVehiclesSendsTheMessagesAndMovesTheClaims)
{
    KVPlayer* p = make("Alpha");
    const u32 id = u32(p->getPlayerId());
    worldtest::FakeVehicle* a = vehicle();
    worldtest::FakeVehicle* b = vehicle();
    auto* ownA = new Ownership;
    a->setComponent(world::ComponentId::Networkable, ownA);
    ownA->release();
    Ownership* soldier = child(a, KVPlayer::SoldierClassId);
    Ownership* flag = child(a, KVPlayer::FlagClassId);
    Ownership* other = child(a, 12345);

    // Taking the vehicle claims three networkables: its own, the soldier's and the flag's. Their
    // owner becomes the player's id, while the child of class 12345 keeps -1.
    ASSERT_TRUE(p->setVehicle(a, 2));
    EXPECT_EQ(p->getVehicle(), a);
    EXPECT_EQ(p->getInputId(), 2);
    EXPECT_NE(p->getCamera(), nullptr);
    EXPECT_EQ(ownA->owner, i32(id));
    EXPECT_EQ(soldier->owner, i32(id));
    EXPECT_EQ(flag->owner, i32(id));
    EXPECT_EQ(other->owner, -1) << "other children stay unclaimed";
    EXPECT_EQ(p->getClaimedObjects().size(), 3u);

    ASSERT_TRUE(p->setVehicle(a, 2));
    EXPECT_EQ(a->messages, (Messages{{2, id}, {4, id}})) << "the same vehicle again sends nothing";

    // On the move a hears 5 and 3 after its earlier 2 and 4, and its three owners go back to -1.
    // Then b hears 2 and 4 but adds no claim.
    ASSERT_TRUE(p->setVehicle(b, -1));
    EXPECT_EQ(a->messages, (Messages{{2, id}, {4, id}, {5, id}, {3, id}}));
    EXPECT_EQ(b->messages, (Messages{{2, id}, {4, id}}));
    EXPECT_EQ(ownA->owner, -1);
    EXPECT_EQ(soldier->owner, -1);
    EXPECT_EQ(flag->owner, -1);
    EXPECT_TRUE(p->getClaimedObjects().empty()) << "b has no networkable";

    ASSERT_TRUE(p->setVehicle(nullptr, -1));
    EXPECT_EQ(p->getVehicle(), nullptr);
    EXPECT_EQ(p->getCamera(), nullptr);
}

// A vehicle's positions tell a player's messages apart by his input id: the object he
// leaves hears him with the id he had there, the one he takes with the id he gets.
TEST_F(KVPlayerTest, EachVehicleHearsThePlayerWithTheInputIdOfItsPosition)
{
    KVPlayer* p = make("Alpha");
    worldtest::FakeVehicle* from = vehicle();
    worldtest::FakeVehicle* to = vehicle();
    std::vector<std::pair<u32, i32>> heardFrom, heardTo;
    // The input id is read while the message is being delivered, so the lists show when setVehicle
    // changes it: after 5 and 3 to the old vehicle, before 2 and 4 to the new one. Changing it
    // earlier would make the old vehicle hear 3 instead of 0.
    from->onMessage = [&](u32 message, u32) { heardFrom.push_back({message, p->getInputId()}); };
    to->onMessage = [&](u32 message, u32) { heardTo.push_back({message, p->getInputId()}); };
    ASSERT_TRUE(p->setVehicle(from, 0));
    ASSERT_TRUE(p->setVehicle(to, 3));
    EXPECT_EQ(heardFrom, (std::vector<std::pair<u32, i32>>{{2, 0}, {4, 0}, {5, 0}, {3, 0}}));
    EXPECT_EQ(heardTo, (std::vector<std::pair<u32, i32>>{{2, 3}, {4, 3}}));
}

TEST_F(KVPlayerTest, AnObjectOutsideAnyVehicleOrWithoutCamerasLeavesNone)
{
    KVPlayer* p = make("Alpha");
    auto* bare = new worldtest::FakeVehicle; // no cameras
    // The call succeeds and still leaves the player without a vehicle.
    EXPECT_TRUE(p->setVehicle(bare, -1));
    EXPECT_EQ(p->getVehicle(), nullptr);
    EXPECT_TRUE(bare->messages.empty());
    EXPECT_TRUE(p->setVehicle(makeObject("rock"), -1));
    EXPECT_EQ(p->getVehicle(), nullptr);
}

TEST_F(KVPlayerTest, AFreeLookCameraSplitsTheMouseBetweenViewAndVehicle)
{
    struct Case
    {
        bool freeLook;
        f32 mouseLook;
        f32 yaw, lookX;
    };
    // Yaw goes in as 0.3 and look X as 0.7. With a free-look camera one of them reaches the
    // vehicle as given and the other becomes 0. The limit is strict, so a mouse look of 0.5 counts
    // as not held.
    const Case cases[] = {
        {true, 1.0f, 0.0f, 0.7f},  // mouse look held: the view turns, the vehicle does not
        {true, 0.5f, 0.3f, 0.0f},  // not above one half: the vehicle turns
        {false, 1.0f, 0.3f, 0.7f}, // no free look: unchanged
    };
    int index = 0;
    for (const Case& c : cases)
    {
        KVPlayer* p = make("player" + std::to_string(index++));
        ASSERT_NE(p, nullptr);
        worldtest::FakeVehicle* v = vehicle(c.freeLook);
        p->setVehicle(v, -1);
        io::PlayerInputSnapshot in;
        in.mappedMask = (1ull << io::c_PIYaw) | (1ull << io::c_PIMouseLook) | (1ull << io::c_PIMouseLookX);
        in.values[io::c_PIYaw] = 0.3f;
        in.values[io::c_PIMouseLook] = c.mouseLook;
        in.values[io::c_PIMouseLookX] = 0.7f;
        p->handleInput(in, 0.1f);
        ASSERT_EQ(v->inputs.size(), 1u);
        EXPECT_EQ(v->inputs[0].values[io::c_PIYaw], c.yaw) << c.freeLook << " " << c.mouseLook;
        EXPECT_EQ(v->inputs[0].values[io::c_PIMouseLookX], c.lookX) << c.freeLook << " " << c.mouseLook;
        // Only the values are changed; a yaw set to 0 still counts as mapped.
        EXPECT_EQ(v->inputs[0].mappedMask, in.mappedMask);
        p->setVehicle(nullptr, -1);
    }
}

TEST_F(KVPlayerTest, TheBodyTakesInputUnfiltered)
{
    KVPlayer* p = make("Alpha");
    worldtest::FakeVehicle* v = vehicle(true);
    p->setVehicle(v, -1);
    // The vehicle is also the secondary object, which switches the split off: yaw stays 0.3,
    // although a free-look camera with mouse look at 1 gives 0 in the test before.
    p->setSecondaryObject(v);
    io::PlayerInputSnapshot in;
    in.mappedMask = 1ull << io::c_PIYaw | (1ull << io::c_PIMouseLook);
    in.values[io::c_PIYaw] = 0.3f;
    in.values[io::c_PIMouseLook] = 1.0f;
    p->handleInput(in, 0.1f);
    ASSERT_EQ(v->inputs.size(), 1u);
    EXPECT_EQ(v->inputs[0].values[io::c_PIYaw], 0.3f);
}

TEST_F(KVPlayerTest, MarkersRiseOnlyForTheLocalPlayersTeam)
{
    KVPlayer* local = make("Local", 1);
    KVPlayer* mate = make("Mate", 1);
    KVPlayer* enemy = make("Enemy", 2);
    players().setLocalPlayer(local);
    // The local player is on team 1, so a request from team 2 is dropped and its time stays at -1.
    enemy->markMedicRequest(true);
    EXPECT_FALSE(enemy->hasMedicRequest());
    EXPECT_EQ(enemy->getMedicRequestTime(), -1.0);
    mate->markMedicRequest(true);
    mate->markRepairRequest(true);
    EXPECT_TRUE(mate->hasMedicRequest());
    EXPECT_TRUE(mate->hasRepairRequest());
    mate->markMedicRequest(false);
    EXPECT_FALSE(mate->hasMedicRequest());
    // A withdrawn request has time 0, unlike the -1 of one that was never raised. The repair
    // request is kept apart and stays up.
    EXPECT_EQ(mate->getMedicRequestTime(), 0.0);
    EXPECT_TRUE(mate->hasRepairRequest());
}

TEST_F(KVPlayerTest, JoiningStampsTheTime)
{
    KVPlayer* p = make("Alpha");
    EXPECT_EQ(p->getJoinedTime(), -1.0);
    p->setJoined(true);
    const f64 stamp = p->getJoinedTime();
    EXPECT_GE(stamp, 0.0);
    // Leaving clears the flag but not the stamp, so a time of -1 is found only before the first
    // join.
    p->setJoined(false);
    EXPECT_FALSE(p->isJoined());
    EXPECT_EQ(p->getJoinedTime(), stamp);
}

TEST_F(KVPlayerTest, TheEntryPointObjectHandsItsVehicleThePlayer)
{
    KVPlayer* p = make("Alpha");
    worldtest::FakeVehicle* v = vehicle();
    IObject* seat = makeObject("seat");
    v->addChild(seat);
    // The seat is no vehicle itself; the player is handed to the vehicle it is a child of. An
    // object outside any vehicle is still stored as the entry point.
    p->setEntryPointObject(seat);
    EXPECT_EQ(v->player, p);
    EXPECT_EQ(p->getEntryPointObject(), seat);
    p->setEntryPointObject(makeObject("loose"));
    EXPECT_EQ(p->getEntryPointObject()->getName(), "loose");
}

TEST_F(KVPlayerTest, TheSavedPlayersRunBack)
{
    KVPlayer* a = make("Alpha");
    a->setFlags(PlayerFlags::isAi);
    KVPlayer* b = make("Bravo");
    b->setFlags(PlayerFlags::isNetwork);
    EXPECT_EQ(line("Player.saveAll players.con"), "1");
    EXPECT_EQ(readUser("players.con"), "KVPlayer.create KVPlayer Alpha\nKVPlayer.isAi 1\n"
                                       "KVPlayer.create KVPlayer Bravo\nKVPlayer.isNetwork 1\n");
    // Iterates over a copy because removePlayer takes entries out of the manager's list. The
    // release afterwards drops the reference that removal leaves with the caller.
    for (IPlayer* p : std::vector<IPlayer*>(players().getPlayers()))
    {
        players().removePlayer(p);
        p->release();
    }
    std::string result;
    // A player's create line is followed by his flags, so running the file sets isAi on Alpha
    // alone and isNetwork on Bravo alone.
    ASSERT_TRUE(console.run("user:/players.con", {}, result)) << result;
    ASSERT_EQ(players().getNumberOfPlayers(), 2);
    IPlayer* alpha = players().findPlayer("Alpha");
    ASSERT_NE(KVPlayer::from(alpha), nullptr);
    EXPECT_TRUE(alpha->testFlags(PlayerFlags::isAi));
    EXPECT_FALSE(alpha->testFlags(PlayerFlags::isNetwork));
    EXPECT_TRUE(players().findPlayer("Bravo")->testFlags(PlayerFlags::isNetwork));
}

TEST_F(KVPlayerTest, RankingReadsTheRoundsCounters)
{
    KVPlayer* a = make("Alpha");
    KVPlayer* b = make("Bravo");
    KVPlayer* c = make("Charlie");
    a->roundCounters().score = 5;
    b->roundCounters().score = 5;
    b->roundCounters().kills = 2;
    c->roundCounters().score = 9;
    // The score decides first, so Charlie's 9 leads. Alpha and Bravo tie at 5, and Bravo's 2 kills
    // against 0 put him ahead.
    const std::vector<IPlayer*>& ranked = players().getRankedPlayers();
    EXPECT_EQ(ranked, (std::vector<IPlayer*>{c, b, a}));
}
} // namespace
