// A server and a client over a real loopback connection: every tick the server samples a
// turret, a driven engine, a wheel spring, a projectile, a kit on the ground, a firearm, a
// following free camera and a control point, writes their states into one packet and
// sends it; the client reads each into its own copies. The copies match the server within
// each coding's precision, tick by tick.
#include "ObjectNetworkableSupport.h"

#include "game/items/KVKit.h"
#include "game/rules/ControlPoint.h"
#include "io/NetworkSettings.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/SocketLayer.h"
#include "net/TransportPacket.h"
#include "game/networkables/ControlPointNetworkable.h"
#include "game/networkables/EngineNetworkable.h"
#include "game/networkables/FireArmsNetworkable.h"
#include "game/networkables/FreeCameraNetworkable.h"
#include "game/networkables/KitNetworkable.h"
#include "game/networkables/ProjectileNetworkable.h"
#include "game/networkables/RotationalBundleNetworkable.h"
#include "game/networkables/SpringNetworkable.h"
#include "platform/win32/Thread.h"
#include "world/FreeCamera.h"
#include "world/RotationalBundle.h"
#include "world/RotationalBundleTemplate.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/Spring.h"
#include "world/physics/VehicleTemplates.h"

#include <vector>

using namespace objectnetworkabletest;

namespace
{
using kv::game::KVControlPoint;
using kv::game::KVFireArms;
using kv::game::KVKit;
using kv::game::KVProjectile;
using world::physics::EnginePhysicsNode;

// What the server's objects hold at one tick.
struct Tick
{
    // Degrees per axis. expectClientMatches compares only the first two axes, so a value put in
    // the third would go unchecked; the table leaves it at 0.
    Vec3 turretAngles;
    Vec3 turretSpeeds;
    bool engineRunning;
    i32 gear;
    // setServer puts yaw into x and roll into z of the engine's rotation. Values must stay inside
    // the limits makeScene gives the motor: yaw within 0.8 either way, roll within 1.
    float engineLevel, roll, yaw;
    Vec3 springAt;
    Vec3 springDisplacement;
    Vec3 shellAt;
    // Once true it has to stay true in later ticks: setServer can trigger the shell but has no way
    // to bring it back, and the client's hasEnded is compared with this flag.
    bool shellImpact;
    i32 shellOwner;
    Vec3 kitAt;
    i32 kitOwner;
    bool kitActive;
    std::vector<i32> magazines;
    Vec3 cameraAt;
    float cameraYaw;
    i32 followed;
    i32 pointTeam;
    bool pointControlled;
};

// Drives eight kinds of object through one shared packet per tick. Nothing here steps the world,
// so between ticks the server's objects change only through setServer, and the client's copies
// only through read and predict.
class ObjectNetworkableLoopbackTest : public ObjectNetworkableFixture
{
protected:
    // The order is fixed by what each step needs: the socket layer before any socket, the server
    // before the client that asks for its port, and the connection before makeScene's objects are
    // sent over it. A failed ASSERT leaves early with the later pointers still null, which
    // TearDown allows for.
    void SetUp() override
    {
        ASSERT_NE(net::socketLayer, nullptr);
        ASSERT_TRUE(net::socketLayer->startup());
        transportServer = new net::NetServer;
        // Port 0 lets the system choose a free port, so runs side by side don't collide; the
        // client gets the real one from getBoundPort.
        ASSERT_EQ(transportServer->start("127.0.0.1", 0, true), u32(net::NetDone));
        transportClient = new net::NetClient;
        ASSERT_EQ(transportClient->init(true), u32(net::NetDone));
        ASSERT_EQ(transportClient->connect("127.0.0.1", transportServer->getBoundPort(), true, "", 15000),
                  u32(net::NetDone));
        u8 buffer[net::MaxPayloadSize];
        u32 size = 0;
        // The first thing the server receives must be the connection event. The same call fills
        // connectionId, which every later send and flush needs.
        ASSERT_EQ(
            waitFor([&] { return transportServer->receive(connectionId, buffer, sizeof buffer, size); }),
            u32(net::NetConnected));
        makeScene();
    }
    // googletest runs this even after a fatal failure in SetUp, hence the null checks. Both ends
    // are shut down and released before the socket layer they work on.
    void TearDown() override
    {
        if (transportClient)
        {
            transportClient->shutdown();
            transportClient->release();
        }
        if (transportServer)
        {
            transportServer->stop();
            transportServer->release();
        }
        net::socketLayer->shutdown();
    }

    // Polls until the call reports anything but NetNothingToReceive, so an error ends the wait at
    // once as well. 2500 rounds of 2 ms give up after roughly five seconds; the caller's ASSERT
    // then fails on the returned NetNothingToReceive instead of the test hanging.
    template <class Call> static u32 waitFor(Call call)
    {
        for (int i = 0; i < 2500; ++i)
        {
            const u32 result = call();
            if (result != net::NetNothingToReceive) return result;
            platform::win32::Sleep(2);
        }
        return net::NetNothingToReceive;
    }

    // Two copies of each object: the server's and the client's, each with its networkable.
    template <class O, class N> struct Copies
    {
        // Plain pointers with no release here: attach drops its own reference once the object has
        // the networkable as a component, so the networkables last only as long as their objects
        // hold them.
        O* server = nullptr;
        O* client = nullptr;
        N* serverNet = nullptr;
        N* clientNet = nullptr;
    };
    // N comes first so that callers name only the networkable and O is deduced. The order of the
    // pairUp calls becomes the order of states in the packet, because tick writes and reads by
    // walking sides.
    template <class N, class O> void pairUp(Copies<O, N>& c, O* server, O* client)
    {
        c.server = server;
        c.client = client;
        c.serverNet = attach<N>(server);
        c.clientNet = attach<N>(client, true);
        // Nothing in tick marks where one state ends and the next begins, so server and client
        // must go through this one list in the same order.
        sides.push_back({c.serverNet, c.clientNet});
    }
    // The cast is unchecked: O has to be the class that the template really creates. Where that
    // isn't certain, callers ask for IObject and convert with the class's own from.
    template <class O> O* object(world::IObjectTemplate* t)
    {
        world::IObject* o = t->createObject();
        o->init();
        return static_cast<O*>(o);
    }

    void makeScene()
    {
        auto* turretTemplate = makeTemplate<world::RotationalBundleTemplate>("RotationalBundle", "turret");
        turretTemplate->getRotationSettings().inputToYaw = 4;
        turretTemplate->getRotationSettings().inputToPitch = 5;
        turretTemplate->getRotationSettings().maxSpeed = Vec3(2.0f, 2.0f, 2.0f);
        pairUp<net::RotationalBundleNetworkable>(turret, object<world::RotationalBundle>(turretTemplate),
                                                 object<world::RotationalBundle>(turretTemplate));
        // The angles are checked after a predict 100 past the stamp, while the turret has a speed,
        // and must still be the ones sent. The copy therefore gets mode PMNone.
        turret.clientNet->setNetworkableInfo(info(world::PredictionMode::PMNone));

        auto* motor = makeTemplate<world::EngineTemplate>("Engine", "motor");
        // The ranges span 1.6 in x and 2 in z, just under the 2.0 and 2.5 that the yaw and roll
        // tolerances divide by 65535. Widening them here means looking at those tolerances too.
        // The ticks go right to the ends, with roll -1 and yaw 0.8 and -0.8.
        motor->getRotationSettings().minRotation = Vec3(-0.8f, 0.0f, -1.0f);
        motor->getRotationSettings().maxRotation = Vec3(0.8f, 0.0f, 1.0f);
        motor->setNumberOfGears(3);
        pairUp<net::EngineNetworkable>(engine, object<world::Engine>(motor), object<world::Engine>(motor));

        auto* wheel = makeTemplate<world::SpringTemplate>("Spring", "wheel");
        auto* car = makeTemplate<world::ObjectTemplate>("Bundle", "car");
        // Each copy hangs below a car of its own, so moving the server's spring can't move the
        // client's.
        pairUp<net::SpringNetworkable>(spring, springBelow(car, wheel), springBelow(car, wheel));
        // Every read of a physics-predicted object applies at once.
        spring.clientNet->setNetworkableInfo(info(world::PredictionMode::PMUsePhysics));

        lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.damageType 3"});
        pairUp<net::ProjectileNetworkable>(shell, dormantShell(), dormantShell());
        shell.clientNet->setNetworkableInfo(info(world::PredictionMode::PMNone));
        // Only the server's shell is launched. The client's copy stays as created, so what it
        // shows later has come through its networkable.
        shell.server->launch();

        lines({"ObjectTemplate.create Kit assault"});
        pairUp<net::KitNetworkable>(kit, object<KVKit>(findTemplate("assault")),
                                    object<KVKit>(findTemplate("assault")));
        kit.server->getItemTemplate()->teamChange = true;

        // Settings go to the template created last, so the round is made first: it then exists
        // when the rifle names it, and the lines after the rifle's creation apply to the rifle.
        lines({"ObjectTemplate.create Projectile round", "ObjectTemplate.create FireArms rifle",
               "ObjectTemplate.projectileTemplate round", "ObjectTemplate.magSize 30",
               "ObjectTemplate.numOfMag 4"});
        pairUp<net::FireArmsNetworkable>(rifle, makeFireArms("rifle"), makeFireArms("rifle"));

        auto* spectator = makeTemplate<world::FreeCameraTemplate>("FreeCamera", "spectator");
        pairUp<net::FreeCameraNetworkable>(camera, object<world::FreeCamera>(spectator),
                                           object<world::FreeCamera>(spectator));

        lines({"ObjectTemplate.create ControlPoint yard"});
        pairUp<net::ControlPointNetworkable>(
            point, KVControlPoint::from(object<world::IObject>(findTemplate("yard"))),
            KVControlPoint::from(object<world::IObject>(findTemplate("yard"))));
    }
    // The spring joins the car before its own init, so it is already a child when init runs.
    // object has initialised the car by then, but not the spring, which is created here directly.
    world::Spring* springBelow(world::IObjectTemplate* body, world::IObjectTemplate* wheel)
    {
        world::IObject* b = object<world::IObject>(body);
        auto* s = static_cast<world::Spring*>(wheel->createObject());
        b->addChild(s);
        s->init();
        return s;
    }
    // Unlike object, this leaves out init; the server's shell is started by launch once its
    // networkable is attached.
    KVProjectile* dormantShell() { return KVProjectile::from(findTemplate("shell")->createObject()); }

    // The server's objects take the tick's values.
    void setServer(const Tick& t)
    {
        turret.server->getRotation() = t.turretAngles;
        turret.server->setRotationSpeed(t.turretSpeeds);
        engine.server->setRunning(t.engineRunning);
        engine.server->getRotation() = Vec3(t.yaw, 0.0f, t.roll);
        // Gear and engine level are kept in the physics node, not in the engine object, so both
        // setting and checking go through engineNodeOf.
        EnginePhysicsNode* node = world::physics::engineNodeOf(engine.server);
        node->currentGear = t.gear;
        node->engineLevel = t.engineLevel;
        spring.server->setLocalPosition(t.springAt);
        world::physics::SpringPhysicsNode::of(world::physics::physicsNodeOf(spring.server))
            ->setPreviousDisplacement(t.springDisplacement);
        shell.server->setAbsoluteMatrix(placed(t.shellAt, 10.0f));
        shell.server->ownerPlayerId = t.shellOwner;
        // Triggered after the place and owner are set, so the shell ends with this tick's values.
        if (t.shellImpact) shell.server->trigger();
        kit.server->setAbsoluteMatrix(placed(t.kitAt, 0.0f));
        kit.server->holderPlayerId = t.kitOwner;
        if (t.kitActive)
            kit.server->enable();
        else
            kit.server->disable();
        // Replaces the whole list, so its length may change between ticks: three magazines at
        // first, four in the last tick.
        rifle.server->getMagazineList() = t.magazines;
        camera.server->setAbsoluteMatrix(placed(t.cameraAt, t.cameraYaw));
        camera.server->setFollowedPlayerId(t.followed);
        point.server->setTeam(t.pointTeam);
        point.server->setActiveFlag(t.pointControlled);
    }

    // One server tick and its packet over the connection into the client's copies.
    void tick(u32 stamp, bool first)
    {
        // All the states share one payload, so another pair or a larger state must still fit in
        // MaxPayloadSize.
        net::BitStream out(net::MaxPayloadSize);
        for (const Side& s : sides)
        {
            u32 mask = 0;
            s.server->collectChangedMask(&mask);
            // The client's copies have received nothing yet, so the first packet adds the default
            // parts to the changed ones. Later packets carry what collectChangedMask reports, and
            // the copies must keep the rest: the kit's place is the same in ticks one and two.
            if (first) mask |= s.server->defaultMask();
            ASSERT_TRUE(s.server->write(&out, nullptr, mask, 3));
        }
        ASSERT_EQ(transportServer->sendBitStream(connectionId, &out, 0), u32(net::NetDone));
        transportServer->flush(connectionId);
        net::BitStream in(net::MaxPayloadSize);
        ASSERT_EQ(waitFor([&] { return transportClient->receiveBitStream(in); }), u32(net::NetDone));
        // Checked before reading, so a cut or padded packet shows up here and not as wrong values
        // in some object.
        ASSERT_EQ(in.getByteSize(), out.getByteSize());
        for (const Side& s : sides)
            s.client->read(&in, stamp, 0, nullptr);
        EXPECT_FALSE(in.hasFailed());
        // Every reader together must use exactly the bits the writers produced. One that takes a
        // bit too many or too few shifts all the states after it, so the object with wrong values
        // may not be the one at fault.
        EXPECT_EQ(in.getReadPosition(), out.getWritePosition());
        // Prediction runs ahead of the next state as well: the first tick is stamped 1033 and
        // predicted to 1133, while the second is stamped 1066. Values are compared after this
        // step, not straight after the read.
        for (const Side& s : sides)
            s.client->predict(stamp + 100);
    }

    // Compares with the table's values, not the server's objects, so a server object that failed
    // to take a value is caught too. Only the camera's full matrix is compared with the server's,
    // since the table holds just its place and yaw.
    void expectClientMatches(const Tick& t)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            // About 0.0055 degrees, a full turn divided into 65535 steps; the speed below is
            // allowed about 0.001.
            EXPECT_NEAR(turret.client->getRotation()[axis], t.turretAngles[axis], 360.0f / 65535.0f);
            EXPECT_NEAR(turret.client->getRotationSpeed()[axis], t.turretSpeeds[axis], 64.0f / 65535.0f);
        }
        EXPECT_EQ(engine.client->isRunning(), t.engineRunning);
        EnginePhysicsNode* node = world::physics::engineNodeOf(engine.client);
        EXPECT_EQ(node->currentGear, t.gear);
        EXPECT_NEAR(node->engineLevel, t.engineLevel, 2.5f / 4095.0f);
        EXPECT_NEAR(engine.client->getRotation().z, t.roll, 2.5f / 65535.0f);
        EXPECT_NEAR(engine.client->getRotation().x, t.yaw, 2.0f / 65535.0f);
        const Mat4& springPlace = *spring.client->getLocalMatrix();
        const Vec3 displacement =
            world::physics::SpringPhysicsNode::of(world::physics::physicsNodeOf(spring.client))
                ->getPreviousDisplacement();
        for (int i = 0; i < 3; ++i)
        {
            // Row 3 of the matrix holds the translation, as in placed. The spring's place is local
            // to its car, while the shell and camera are compared in world space.
            EXPECT_NEAR(springPlace.rows[3][i], t.springAt[i], net::SpringNetworkable::Precision);
            EXPECT_NEAR(displacement[i], t.springDisplacement[i], net::SpringNetworkable::Precision);
            EXPECT_NEAR((*shell.client->getAbsolutePosition())[i], t.shellAt[i],
                        net::ProjectileNetworkable::Precision);
            EXPECT_NEAR((*camera.client->getAbsolutePosition())[i], t.cameraAt[i], 0.0005f);
        }
        EXPECT_EQ(shell.client->hasEnded(), t.shellImpact);
        EXPECT_EQ(shell.client->ownerPlayerId, t.shellOwner);
        // Exact, with no tolerance. The table's kit positions, such as 0.25 and 12, are exact as
        // floats.
        EXPECT_EQ(*kit.client->getAbsolutePosition(), t.kitAt);
        EXPECT_EQ(kit.client->holderPlayerId, t.kitOwner);
        EXPECT_EQ(kit.client->isEnabled(), t.kitActive);
        EXPECT_EQ(rifle.client->getMagazineList(), t.magazines);
        expectNear(*camera.client->getAbsoluteMatrix(), *camera.server->getAbsoluteMatrix(), 0.001f);
        EXPECT_EQ(camera.client->getFollowedPlayerId(), t.followed);
        EXPECT_EQ(point.client->getTeam(), t.pointTeam);
        EXPECT_EQ(point.client->isActive(), t.pointControlled);
    }

    // Holds the base type so that tick can treat every kind of object alike; the typed pointers
    // stay in Copies.
    struct Side
    {
        net::NetworkableBase* server;
        net::NetworkableBase* client;
    };
    std::vector<Side> sides;
    Copies<world::RotationalBundle, net::RotationalBundleNetworkable> turret;
    Copies<world::Engine, net::EngineNetworkable> engine;
    Copies<world::Spring, net::SpringNetworkable> spring;
    Copies<KVProjectile, net::ProjectileNetworkable> shell;
    Copies<KVKit, net::KitNetworkable> kit;
    Copies<KVFireArms, net::FireArmsNetworkable> rifle;
    Copies<world::FreeCamera, net::FreeCameraNetworkable> camera;
    Copies<KVControlPoint, net::ControlPointNetworkable> point;

    net::NetServer* transportServer = nullptr;
    net::NetClient* transportClient = nullptr;
    i32 connectionId = -1;
};

TEST_F(ObjectNetworkableLoopbackTest, TheClientsObjectsFollowTheServerTickByTick)
{
    // Filled by position, so the order must follow Tick's fields. The turret goes from 170 to -170
    // degrees, across the half turn, and must arrive as -170 and not 190. Owner and followed ids
    // go to -1 and back, and the shell ends only in the last tick.
    const Tick ticks[] = {
        {Vec3(30.0f, -5.0f, 0.0f),
         Vec3(1.0f, 0.5f, 0.0f),
         true,
         1,
         0.3f,
         0.2f,
         0.1f,
         Vec3(1.0f, -0.5f, 1.5f),
         Vec3(0.0f, 0.02f, 0.0f),
         Vec3(0.0f, 10.0f, 0.0f),
         false,
         -1,
         Vec3(10.0f, 0.0f, 5.0f),
         -1,
         true,
         {30, 30, 30},
         Vec3(0.0f, 20.0f, -10.0f),
         0.0f,
         3,
         0,
         false},
        {Vec3(170.0f, 12.5f, 0.0f),
         Vec3(-2.0f, 0.0f, 0.0f),
         true,
         3,
         1.0f,
         -1.0f,
         0.8f,
         Vec3(1.0f, -0.42f, 1.5f),
         Vec3(0.01f, -0.05f, 0.0f),
         Vec3(5.0f, 11.0f, 20.0f),
         false,
         255,
         Vec3(10.0f, 0.0f, 5.0f),
         4,
         false,
         {12, 30, 30},
         Vec3(5.0f, 20.0f, -5.0f),
         45.0f,
         -1,
         2,
         true},
        {Vec3(-170.0f, 0.0f, 0.0f),
         Vec3(0.0f, 0.0f, 0.0f),
         false,
         0,
         0.0f,
         0.0f,
         -0.8f,
         Vec3(1.0f, -0.5f, 1.5f),
         Vec3(),
         Vec3(9.5f, 10.5f, 41.25f),
         true,
         255,
         Vec3(12.0f, 0.25f, 6.0f),
         -1,
         true,
         {30, 30, 30, 30},
         Vec3(5.0f, 25.0f, -5.0f),
         90.0f,
         7,
         1,
         true},
    };
    u32 stamp = 1000;
    bool first = true;
    for (const Tick& t : ticks)
    {
        setServer(t);
        // The stamp is raised before use, giving 1033, 1066 and 1099, so each state is newer than
        // the one before.
        tick(stamp += 33, first);
        first = false;
        expectClientMatches(t);
    }
}
} // namespace
