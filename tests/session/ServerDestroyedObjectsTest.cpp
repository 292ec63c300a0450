// Destroyed objects on the game server: once the time after death of a destroyed object runs
// out it leaves the world and the joined clients' ghosts, and a player who kept it as his body
// falls back to his camera; an object that comes back when removed, or stays as destroyed,
// stays in the world. A wreck takes the crew's bodies in its seats along.
#include "LoopbackServerFixture.h"

#include "game/KVPlayer.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectMessages.h"
#include "world/SimpleObject.h"

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
class ServerDestroyedObjectsTest : public servertest::LoopbackServerFixture
{
protected:
    struct Wreck
    {
        world::SimpleObject* object = nullptr;
        u16 id = 0;
    };
    // A replicated object made destroyed, with the given time after death.
    Wreck wreck(const std::string& name, f32 timeToLive, bool resetWhenRemoved, bool stayAsDestroyed)
    {
        world::SimpleObjectTemplate* t = netWreck(name);
        if (!t) return {};
        world::SimpleObjectSettings& s = t->getSettings();
        s.destroyed = true;
        s.timeToLiveAfterDeath = timeToLive;
        s.resetWhenRemoved = resetWhenRemoved;
        s.stayAsDestroyed = stayAsDestroyed;
        world::IObject* o = server->createReplicatedObject(t, Vec3(5.0f, 0.0f, 0.0f), Vec3(), true, 0);
        Wreck w;
        w.object = dynamic_cast<world::SimpleObject*>(o);
        w.id = w.object ? kv::session::GameServer::networkIdOf(o) : 0;
        return w;
    }
    // A joined client and a bot; the bot's camera.
    LoopbackClient& joinedClient()
    {
        start();
        LoopbackClient& client = connect("Viper", 1);
        EXPECT_TRUE(run([&] { return joined(client) && server->getClients().begin()->second.ready; }));
        return client;
    }
    kv::game::KVPlayer* aBot() { return player(server->createPlayer("Bot", 2, nullptr, Vec3(), true)); }
    static bool registered(u16 id)
    {
        net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
        return descriptors && descriptors->getObject(id) != nullptr;
    }
};

TEST_F(ServerDestroyedObjectsTest, AnObjectWhoseTimeAfterDeathRanOutLeavesTheWorldAndTheClients)
{
    LoopbackClient& client = joinedClient();
    ASSERT_FALSE(HasFailure());
    // A bot keeps the wreck as his body.
    kv::game::KVPlayer* bot = aBot();
    ASSERT_NE(bot, nullptr);
    world::IObject* camera = bot->getEntryPointObject();

    // The one that goes lives longest: the others' time has run out when it goes.
    const Wreck gone = wreck("Gone", 3.0f, false, false);
    const Wreck back = wreck("Back", 0.2f, true, false);
    const Wreck stays = wreck("Stays", 0.2f, false, true);
    ASSERT_NE(gone.id, 0);
    ASSERT_NE(back.id, 0);
    ASSERT_NE(stays.id, 0);
    bot->setSecondaryObject(gone.object);
    // Its state changes while it lies there: the client hears of it before its time runs out.
    auto* state = dynamic_cast<servertest::TestNetworkable*>(net::networkableOf(gone.object));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(runPaced(
        [&]
        {
            ++state->value;
            return client.ghosts().updates[gone.id] > 0;
        },
        45))
        << "the client has its ghost";

    // Gone from the registry, and from the world's next removal pass on.
    ASSERT_TRUE(run([&] { return !registered(gone.id); }));
    EXPECT_EQ(bot->getSecondaryObject(), camera) << "the bot no longer keeps the wreck as his body";
    EXPECT_TRUE(run([&] { return client.ghosts().removals[gone.id] > 0; })) << "the client's ghost goes";
    EXPECT_EQ(client.count(net::DestroyObjectMessage::TypeId), 1u);

    // Back as new, and still in the world.
    EXPECT_TRUE(registered(back.id));
    EXPECT_FALSE(back.object->isRemoved());
    EXPECT_FALSE(back.object->getIsDestroyed());
    // Destroyed for good, and still in the world.
    EXPECT_TRUE(registered(stays.id));
    EXPECT_FALSE(stays.object->isRemoved());
    EXPECT_TRUE(stays.object->getIsDestroyed());
    EXPECT_EQ(client.badPackets, 0u);
}

TEST_F(ServerDestroyedObjectsTest, AWreckTakesTheBodyInItsSeatAlong)
{
    LoopbackClient& client = joinedClient();
    ASSERT_FALSE(HasFailure());
    kv::game::KVPlayer* bot = aBot();
    ASSERT_NE(bot, nullptr);
    world::IObject* camera = bot->getEntryPointObject();
    const Wreck hull = wreck("Hull", 0.5f, false, false);
    ASSERT_NE(hull.id, 0);
    // The bot died in its seat: his body, a replicated object of its own, stays there.
    world::IObject* body = server->createReplicatedObject(netBody("Crew"), Vec3(5.0f, 0.0f, 0.0f), Vec3(), true, 0);
    ASSERT_NE(body, nullptr);
    const u16 bodyId = kv::session::GameServer::networkIdOf(body);
    ASSERT_NE(bodyId, 0);
    hull.object->addChild(body);
    bot->setSecondaryObject(body);

    ASSERT_TRUE(run([&] { return !registered(hull.id); }));
    EXPECT_FALSE(registered(bodyId)) << "no registered body is left in the removed wreck";
    EXPECT_EQ(bot->getSecondaryObject(), camera);
    EXPECT_TRUE(run([&] { return client.count(net::DestroyObjectMessage::TypeId) == 2; }))
        << "the client hears of both";
    EXPECT_EQ(client.badPackets, 0u);
}
} // namespace
