// The projectile's networkable: a shell's launch, flight and impact on a client, owners
// (none stays none), what plain projectiles leave out, a new flight after sixteen
// launches, and the client's placement between and beyond the received states.
#include "ObjectNetworkableSupport.h"

#include "game/networkables/ProjectileNetworkable.h"
#include "support/LogCapture.h"

#include <cmath>

using namespace objectnetworkabletest;
using kv::game::KVProjectile;
using net::ProjectileNetworkable;
using ProjectilePart = ProjectileNetworkable::Part;

namespace
{
// Each test pairs a server projectile with a ghost of the same template, changes the server object
// and lets update() gather the changed parts into a mask. send() then writes the parts of a mask
// and has the client read them under a time stamp, returning 0 where the write is refused. The
// read can launch or end the ghost, while its place between stamps comes from predict(). pair()
// has to run before any of the four pointers is used, and a server shell stays dormant until
// launch() is called on it.
class ProjectileNetworkableTest : public ObjectNetworkableFixture
{
protected:
    // A server shell and its client ghost of a new template of the damage type.
    void pair(i32 damageType)
    {
        const std::string name = "shell" + std::to_string(damageType);
        // The second line names no template, so it has to follow the create line whose new
        // template it fills in.
        lines({"ObjectTemplate.create Projectile " + name,
               "ObjectTemplate.damageType " + std::to_string(damageType)});
        serverShell = networked(name, false);
        clientShell = networked(name, true);
        server = static_cast<ProjectileNetworkable*>(networkableOf(serverShell));
        client = static_cast<ProjectileNetworkable*>(networkableOf(clientShell));
    }
    // Networked before its init, as the game spawns it: dormant until launched.
    KVProjectile* networked(const std::string& name, bool ghost)
    {
        world::IObject* o = makeObject(findTemplate(name));
        attach<ProjectileNetworkable>(o, ghost);
        o->init();
        return KVProjectile::from(o);
    }
    static ProjectileNetworkable* networkableOf(world::IObject* o)
    {
        // The component is fetched as the general interface first; the dynamic cast gives null if
        // another kind of networkable is attached, which the first test asserts against.
        return dynamic_cast<ProjectileNetworkable*>(interfaceCast<net::INetworkable>(
            o->getComponent(world::ComponentId::Networkable, net::INetworkable::IID)));
    }
    void fly(const Vec3& at, float yaw, const Vec3& velocity)
    {
        serverShell->setAbsoluteMatrix(placed(at, yaw));
        // Without a physics node the velocity is dropped and only the matrix moves the shell.
        if (world::IPhysicsNode* n = world::physics::physicsNodeOf(serverShell)) n->setVelocity(velocity);
    }
    void expectAt(world::IObject* o, const Vec3& at)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((*o->getAbsolutePosition())[i], at[i], ProjectileNetworkable::Precision) << i;
    }

    KVProjectile* serverShell = nullptr;
    KVProjectile* clientShell = nullptr;
    ProjectileNetworkable* server = nullptr;
    ProjectileNetworkable* client = nullptr;
};

TEST_F(ProjectileNetworkableTest, AShellsLaunchFlightAndImpactMatchTheServer)
{
    pair(1);
    ASSERT_TRUE(server && client);
    // A shell never launched counts as ended, so the false expected later proves that the read
    // launched the ghost.
    EXPECT_TRUE(clientShell->hasEnded());
    // With PMNone predict() shows the newest record, so the ghost can be compared with the server
    // without an interpolation delay.
    client->setNetworkableInfo(info(world::PredictionMode::PMNone));

    serverShell->launch();
    const struct
    {
        Vec3 at;
        float yaw;
    } flight[] = {{Vec3(0.0f, 10.0f, 0.0f), 0.0f},
                  {Vec3(5.0f, 11.0f, 20.0f), 15.0f},
                  {Vec3(9.5f, 10.5f, 41.25f), 30.0f}};
    u32 stamp = 0;
    for (const auto& f : flight)
    {
        fly(f.at, f.yaw, Vec3(0.0f, 0.0f, 300.0f));
        ASSERT_NE(send(server, client, update(server), stamp += 33), 0u);
        client->predict(stamp);
        EXPECT_TRUE(clientShell->isLaunched());
        EXPECT_FALSE(clientShell->hasEnded());
        expectAt(clientShell, f.at);
        // The matrix also covers the yaw, which expectAt() leaves unchecked.
        expectNear(*clientShell->getAbsoluteMatrix(), *serverShell->getAbsoluteMatrix(), 0.01f);
    }
    // The impact: ended with its effect on both sides.
    serverShell->trigger();
    const u32 mask = update(server);
    // Only the two bits under test are compared, since the update may carry other changed parts
    // too.
    EXPECT_EQ(mask & (ProjectilePart::Ended | ProjectilePart::Impact),
              u32(ProjectilePart::Ended | ProjectilePart::Impact));
    ASSERT_NE(send(server, client, mask, stamp += 33), 0u);
    // No predict() comes before these checks: the read alone ends the ghost and leaves it at the
    // last place of the flight.
    EXPECT_TRUE(clientShell->hasEnded());
    EXPECT_TRUE(clientShell->hasEndedWithEffect());
    expectAt(clientShell, flight[2].at);
}

TEST_F(ProjectileNetworkableTest, OwnersArriveAsSentAndNoneStaysNone)
{
    pair(3);
    // Damage type 3 lets every part through; type 1 gets the narrower plain filter.
    EXPECT_EQ(server->getSendFilter(), 0xFFFFFFFFu);
    serverShell->launch();
    // Owners from -1 to 255 are 257 values, one more than 8 bits can hold, so the owner takes 9
    // bits. 256 and -2 lie just outside and make the write fail.
    const struct
    {
        i32 owner;
        bool written;
    } cases[] = {{-1, true}, {0, true}, {37, true}, {255, true}, {256, false}, {-2, false}};
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverShell->ownerPlayerId = c.owner;
        serverShell->ownerTeam = 2;
        update(server);
        // A value no case uses, so an owner left over from the case before cannot pass for one
        // that was read.
        clientShell->ownerPlayerId = 99;
        // The mask is given by hand: both parts go out even where update() finds the team
        // unchanged.
        EXPECT_EQ(send(server, client, ProjectilePart::OwnerId | ProjectilePart::OwnerTeam, ++stamp) != 0,
                  c.written)
            << c.owner;
        // After a refused write nothing reaches the client, so it still holds 99.
        if (!c.written) continue;
        EXPECT_EQ(clientShell->ownerPlayerId, c.owner);
        EXPECT_EQ(clientShell->ownerTeam, 2);
    }
    // A placed target launched by a read goes to the game's list.
    EXPECT_EQ(game.placedTargets.size(), 1u);
}

TEST_F(ProjectileNetworkableTest, PlainProjectilesLeaveOutVelocityAndOwner)
{
    pair(1);
    EXPECT_EQ(server->getSendFilter(), u32(ProjectileNetworkable::PlainFilter));
    net::BitStream out(64);
    ASSERT_TRUE(server->write(
        &out, nullptr, ProjectilePart::Velocity | ProjectilePart::OwnerId | ProjectilePart::OwnerTeam, 3));
    // The write succeeds with all three parts filtered out: what remains is the 8-bit part mask,
    // all zero.
    EXPECT_EQ(out.getWritePosition(), 8u);
    EXPECT_EQ(out.getBuffer()[0], 0);
}

TEST_F(ProjectileNetworkableTest, TheSeventeenthLaunchIsANewFlight)
{
    pair(3);
    // Each launch is ended before the next, so each one counts as a flight of its own.
    for (int i = 0; i < 15; ++i)
    {
        serverShell->launch();
        serverShell->detonate();
    }
    serverShell->launch(); // the sixteenth
    ASSERT_NE(send(server, client, update(server), 1), 0u);
    // The count is sent modulo 16: the sixteenth launch goes out as 0 and the seventeenth as 1. A
    // ghost must therefore take any change of the number as a new flight, not only a rise.
    EXPECT_EQ(client->newestRecord().launchCount, 0u);
    EXPECT_EQ(server->newestRecord().launchCount, 0u);
    serverShell->detonate();
    serverShell->launch(); // 17: sent as 1
    ASSERT_NE(send(server, client, update(server), 2), 0u);
    EXPECT_EQ(client->newestRecord().launchCount, 1u);
    EXPECT_TRUE(clientShell->isLaunched());
    // The ghost counts the launches it made itself, one for each of the two reads, not the
    // server's 17.
    EXPECT_EQ(clientShell->getLaunchCount(), 2); // detonated and launched anew
    EXPECT_EQ(game.placedTargets.size(), 2u);
}

TEST_F(ProjectileNetworkableTest, LinearPredictionPlacesTheGhost)
{
    pair(1);
    client->setNetworkableInfo(info(world::PredictionMode::PMLinear));
    serverShell->launch();
    // The shell's own velocity stays zero, so the speed used below can only come from the places:
    // 1 m in 100 ms gives 10 m/s.
    fly(Vec3(0.0f, 10.0f, 0.0f), 0.0f, Vec3());
    send(server, client, update(server), 1000);
    fly(Vec3(1.0f, 10.0f, 0.0f), 0.0f, Vec3());
    send(server, client, update(server), 1100);
    // The render time is now - 100. For 1250 it is 1150, 50 ms past the newest stamp, so x = 1 +
    // 10 * 0.05 = 1.5; for 2500 it is 1300 ms past, and the newest place is held.
    const struct
    {
        u32 now;
        float x;
    } cases[] = {
        {1150, 0.5f}, // halfway between the two
        {1200, 1.0f}, // render on the newest: t = 1
        {1250, 1.5f}, // 50 ms beyond at 10 m/s
        {2500, 1.0f}, // beyond the extrapolation time
    };
    for (const auto& c : cases)
    {
        client->predict(c.now);
        EXPECT_NEAR(clientShell->getAbsolutePosition()->x, c.x, 0.011f) << c.now;
    }
    // Two records of one stamp: no estimate, still a place.
    fly(Vec3(2.0f, 10.0f, 0.0f), 0.0f, Vec3());
    // The stamp 1100 repeats, so the interval is 0 and dividing by it would give infinity; the
    // estimate has to stay zero instead.
    send(server, client, update(server), 1100);
    client->predict(1250);
    EXPECT_TRUE(std::isfinite(clientShell->getAbsolutePosition()->x));
    EXPECT_EQ(client->newestRecord().velocityEstimate, Vec3());
}

TEST_F(ProjectileNetworkableTest, AReadOfAnOwnerNoPlayerCanBeChangesNothing)
{
    pair(3);
    testsupport::LogCapture log;
    net::BitStream in(16);
    // The bits are put together by hand because write() refuses such an owner. 400 fits the 9-bit
    // field, whose largest value is 511, so the reader itself has to check the range.
    loadBits(in, {{ProjectilePart::OwnerId, 8}, {400, 9}});
    client->read(&in, 1, 0, nullptr);
    EXPECT_TRUE(clientShell->hasEnded()); // not launched by it
    EXPECT_TRUE(log.contains("error reading data"));
}
} // namespace
