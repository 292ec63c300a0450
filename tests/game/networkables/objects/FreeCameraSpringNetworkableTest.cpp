// The free camera's networkable (a following camera on a client, the followed id's field,
// smoothing) and the spring's (its short vector coding, a suspension on a client, the
// spring fix switch).
#include "ObjectNetworkableSupport.h"

#include "io/NetworkSettings.h"
#include "game/networkables/FreeCameraNetworkable.h"
#include "game/networkables/SpringNetworkable.h"
#include "world/FreeCamera.h"
#include "world/NetworkableInfoManager.h"
#include "world/physics/Spring.h"
#include "world/physics/VehicleTemplates.h"

#include <cmath>

using namespace objectnetworkabletest;
using net::FreeCameraNetworkable;
using net::SpringNetworkable;

namespace
{
// Moves a camera, and further down a suspension spring, on a server object and checks the copy
// that a second networkable keeps up to date. Both fixtures work alike: the server object is
// changed, update() records it and gives the mask of changed parts, and send() carries the named
// parts to the client under a stamp. The camera's client then places itself in predict() from the
// stamped records, whereas the spring's client acts on a read or merely stores it. The spring
// tests also depend on two global switches, which their fixture puts back.
class FreeCameraNetworkableTest : public ObjectNetworkableFixture
{
protected:
    FreeCameraNetworkableTest()
    {
        auto* t = makeTemplate<world::FreeCameraTemplate>("FreeCamera", "spectator");
        serverCamera = camera(t);
        clientCamera = camera(t);
        server = attach<FreeCameraNetworkable>(serverCamera);
        client = attach<FreeCameraNetworkable>(clientCamera, true);
    }
    static world::FreeCamera* camera(world::FreeCameraTemplate* t)
    {
        auto* o = static_cast<world::FreeCamera*>(t->createObject());
        o->init();
        return o;
    }
    // The camera at x (and the yaw) received with the stamp.
    void receive(float x, u32 stamp, float yaw = 0.0f)
    {
        serverCamera->setAbsoluteMatrix(placed(Vec3(x, 10.0f, 0.0f), yaw));
        send(server, client, update(server), stamp);
    }

    world::FreeCamera* serverCamera;
    world::FreeCamera* clientCamera;
    FreeCameraNetworkable* server;
    FreeCameraNetworkable* client;
};

TEST_F(FreeCameraNetworkableTest, AFollowingCameraMatchesTheServer)
{
    const struct
    {
        Vec3 position;
        float yaw;
        i32 followed;
        bool withBase;
    } cases[] = {
        {Vec3(0.0f, 5.0f, 0.0f), 0.0f, -1, false},
        {Vec3(120.25f, 31.5f, -64.75f), 45.0f, 3, false},
        {Vec3(10.0f, 2.0f, 9.0f), -135.0f, 127, true},
        {Vec3(-500.0f, 80.0f, 250.0f), 179.0f, -127, false},
    };
    // Only the third row is sent with this base. Its position is then 2 m or less from the base on
    // each axis, (-2, 2, -1), and the client must get the base added back to land on the same
    // place.
    const Vec3 base(12.0f, 0.0f, 10.0f);
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverCamera->setAbsoluteMatrix(placed(c.position, c.yaw));
        serverCamera->setFollowedPlayerId(c.followed);
        update(server);
        ASSERT_NE(send(server, client, 0x7, stamp += 50, true, c.withBase ? &base : nullptr), 0u);
        expectNear(*clientCamera->getAbsoluteMatrix(), *serverCamera->getAbsoluteMatrix(), 0.001f);
        EXPECT_EQ(clientCamera->getFollowedPlayerId(), c.followed);
    }
}

TEST_F(FreeCameraNetworkableTest, FollowedIdsTheFieldCannotHoldAreRefused)
{
    // The field is the sign in the lowest bit and the magnitude above it, so -1 gives 1 | 1 << 1 =
    // 3 and -127 gives 1 | 127 << 1 = 0xFF. A magnitude above 127 does not fit the 7 bits and
    // fails the write.
    const struct
    {
        i32 id;
        bool written;
        u32 field;
    } cases[] = {
        {-1, true, 0x3},    // sign 1, magnitude 1
        {0, true, 0x0},     //
        {127, true, 0xFE},  // magnitude in the high 7 bits
        {-127, true, 0xFF}, //
        {128, false, 0},    // once cut to its low bits: 0
        {-200, false, 0},   //
    };
    for (const auto& c : cases)
    {
        serverCamera->setFollowedPlayerId(c.id);
        update(server);
        net::BitStream out(64);
        EXPECT_EQ(server->write(&out, nullptr, FreeCameraNetworkable::FollowedPlayer, 3), c.written) << c.id;
        EXPECT_FALSE(out.hasFailed());
        if (!c.written) continue;
        // A changed id alone costs the mask and 8 bits.
        EXPECT_EQ(out.getWritePosition(), 3u + 8u);
        // The field starts behind the 3 mask bits and covers bits 3 to 10, so it lies across two
        // bytes. They are joined low byte first, shifted down by 3 and cut to 8 bits.
        EXPECT_EQ((u32(out.getBuffer()[0]) | u32(out.getBuffer()[1]) << 8) >> 3 & 0xFF, c.field) << c.id;
    }
}

TEST_F(FreeCameraNetworkableTest, APositionWithoutBaseGoesOutRaw)
{
    serverCamera->setAbsoluteMatrix(placed(Vec3(1.0f, 2.0f, 3.0f), 0.0f));
    update(server);
    net::BitStream out(64);
    ASSERT_TRUE(server->write(&out, nullptr, FreeCameraNetworkable::Position, 3));
    // The 2 bits behind the mask say which coding follows; the raw one is three floats of 32 bits,
    // which makes 101 bits in all.
    EXPECT_EQ(out.getWritePosition(), 3u + 2u + 96u);
}

TEST_F(FreeCameraNetworkableTest, PredictionSmoothsBetweenAndBeyondTheRecords)
{
    receive(0.0f, 1000);
    // One record: the newest place, whatever the time.
    client->predict(1300);
    EXPECT_NEAR(clientCamera->getAbsolutePosition()->x, 0.0f, 0.001f);
    receive(1.0f, 1100); // 10 m/s
    // The camera is shown 100 ms late: at 1150 the time looked up is 1050, midway between the
    // records at 1000 and 1100. At 2500 it is 2400, 1300 ms past the newest record, so the camera
    // falls back to that record instead of running on to x = 14. The last row steps back in time,
    // so a result must not depend on earlier calls.
    const struct
    {
        u32 now;
        float x;
    } cases[] = {
        {1150, 0.5f}, // render 1050: halfway
        {1200, 1.0f}, // on the newest
        {1250, 1.5f}, // 50 ms beyond: 0.05 x 10
        {2500, 1.0f}, // beyond the extrapolation time (1200 ms)
        {1050, 1.0f}, // before the oldest: the newest
    };
    for (const auto& c : cases)
    {
        client->predict(c.now);
        EXPECT_NEAR(clientCamera->getAbsolutePosition()->x, c.x, 0.001f) << c.now;
    }
}

TEST_F(FreeCameraNetworkableTest, RecordsOfOneStampHoldTheNewestPlace)
{
    receive(0.0f, 1000);
    receive(2.0f, 1000);
    for (u32 now : {1100u, 1150u})
    {
        client->predict(now);
        EXPECT_NEAR(clientCamera->getAbsolutePosition()->x, 2.0f, 0.001f) << now;
    }
    // Both records carry the stamp 1000, so there are 0 ms to divide the 2 m by. The velocity has
    // to be zero, or the predict() at 1150, 50 ms past the record, would leave x = 2.
    EXPECT_EQ(client->newestRecord().velocity, Vec3());
}

TEST_F(FreeCameraNetworkableTest, ATruncatedUpdateChangesNothing)
{
    serverCamera->setFollowedPlayerId(9);
    clientCamera->setFollowedPlayerId(4);
    net::BitStream in(16);
    // The mask announces an id of 8 bits and only 2 follow. The client must drop the update whole
    // and keep its 4, without the stream being marked as failed.
    loadBits(in, {{FreeCameraNetworkable::FollowedPlayer, 3}, {1, 2}});
    client->read(&in, 1, 1, nullptr);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(clientCamera->getFollowedPlayerId(), 4);
}

class SpringNetworkableTest : public ObjectNetworkableFixture
{
protected:
    SpringNetworkableTest()
        : savedCompression(net::relativeCompressionEnabled), savedFix(world::getEnableSpringFix())
    {
        net::relativeCompressionEnabled = true;
        springTemplate = makeTemplate<world::SpringTemplate>("Spring", "wheel");
        bodyTemplate = makeTemplate<world::ObjectTemplate>("Bundle", "car");
    }
    ~SpringNetworkableTest() override
    {
        // Both switches are globals that outlive the test, so values left behind would change the
        // coding and the spring behaviour in tests that run later.
        net::relativeCompressionEnabled = savedCompression;
        world::setEnableSpringFix(savedFix);
    }
    // A spring below a body of its own.
    world::Spring* spring()
    {
        world::IObject* body = bodyTemplate->createObject();
        body->init();
        auto* s = static_cast<world::Spring*>(springTemplate->createObject());
        body->addChild(s);
        s->init();
        return s;
    }
    static world::physics::SpringPhysicsNode* node(world::IObject* o)
    {
        return world::physics::SpringPhysicsNode::of(world::physics::physicsNodeOf(o));
    }

    bool savedCompression;
    bool savedFix;
    world::SpringTemplate* springTemplate;
    world::ObjectTemplate* bodyTemplate;
};

TEST_F(SpringNetworkableTest, ShortVectorsTakeTheSmallestClass)
{
    // The lengths are counted in steps of Precision, 0.002 m: 0.1 / 0.002 = 50. The shortest class
    // that holds the length is taken, 8, 10 or 12 bits for each component behind a 2 bit class
    // number. Signed 12 bits end at 2047, so 2500 steps go out as raw floats, as does any vector
    // while compression is off.
    const struct
    {
        Vec3 v;
        bool compression;
        u32 bits;
    } cases[] = {
        {Vec3(0.1f, 0.0f, 0.0f), true, 2 + 3 * 8},   // len 50
        {Vec3(1.0f, 0.0f, 0.0f), true, 2 + 3 * 10},  // len 500
        {Vec3(0.0f, -3.0f, 2.0f), true, 2 + 3 * 12}, // len 1803
        {Vec3(5.0f, 0.0f, 0.0f), true, 2 + 96},      // len 2500
        {Vec3(0.1f, 0.0f, 0.0f), false, 2 + 96},     //
    };
    for (const auto& c : cases)
    {
        net::relativeCompressionEnabled = c.compression;
        net::BitStream out(64);
        SpringNetworkable::writeShortVector(&out, c.v, Vec3(), SpringNetworkable::Precision);
        EXPECT_EQ(out.getWritePosition(), c.bits) << c.v.x;
        net::BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        const Vec3 back = SpringNetworkable::readShortVector(&in, Vec3(), SpringNetworkable::Precision);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.v[i], SpringNetworkable::Precision) << i;
    }
}

TEST_F(SpringNetworkableTest, ASuspensionMatchesTheServer)
{
    world::Spring* serverSpring = spring();
    world::Spring* clientSpring = spring();
    ASSERT_TRUE(node(serverSpring));
    auto* server = attach<SpringNetworkable>(serverSpring);
    auto* client = attach<SpringNetworkable>(clientSpring, true);
    const struct
    {
        Vec3 position;
        Vec3 displacement;
    } cases[] = {
        {Vec3(1.0f, -0.5f, 1.5f), Vec3(0.0f, 0.02f, 0.0f)},
        {Vec3(-1.0f, -0.45f, -1.5f), Vec3(0.01f, -0.1f, 0.003f)},
        {Vec3(6.0f, 0.0f, 0.0f), Vec3()},
    };
    for (const auto& c : cases)
    {
        serverSpring->setLocalPosition(c.position);
        node(serverSpring)->setPreviousDisplacement(c.displacement);
        const u32 mask = update(server);
        EXPECT_EQ(mask, SpringNetworkable::Moved);
        // The last argument asks for a reset, which makes the client place its spring at once.
        // Without it the second and third rows would only be stored, as the stamp stays 1 and the
        // client has read before.
        ASSERT_NE(send(server, client, mask, 1, true), 0u);
        const Mat4& m = *clientSpring->getLocalMatrix();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(m.rows[3][i], c.position[i], SpringNetworkable::Precision) << i;
            EXPECT_NEAR(node(clientSpring)->getPreviousDisplacement()[i], c.displacement[i],
                        SpringNetworkable::Precision)
                << i;
        }
    }
    // An empty mask is one 0 bit.
    net::BitStream out(8);
    ASSERT_TRUE(server->write(&out, nullptr, 0, 3));
    EXPECT_EQ(out.getWritePosition(), 1u);
}

TEST_F(SpringNetworkableTest, WithoutTheFixOrAResetClientsOnlyStore)
{
    world::Spring* serverSpring = spring();
    world::Spring* clientSpring = spring();
    auto* server = attach<SpringNetworkable>(serverSpring);
    auto* client = attach<SpringNetworkable>(clientSpring, true);
    serverSpring->setLocalPosition(Vec3(1.0f, 0.0f, 0.0f));
    update(server);
    // This read moves the client spring to 1 although no reset is asked for, which gives the
    // checks below a known place to compare with.
    send(server, client, SpringNetworkable::Moved, 1); // the first read resets
    serverSpring->setLocalPosition(Vec3(2.0f, 0.0f, 0.0f));
    update(server);
    send(server, client, SpringNetworkable::Moved, 2);
    // The second update reaches the record and not the spring: the matrix stays at 1 while the
    // newest record says 2.
    EXPECT_NEAR(clientSpring->getLocalMatrix()->rows[3].x, 1.0f, 0.002f);
    EXPECT_NEAR(client->newestRecord().position.x, 2.0f, 0.002f);
    world::setEnableSpringFix(false);
    // This time a reset is asked for, and the spring still stays at 1: with the fix off a reset
    // has no effect on its place.
    send(server, client, SpringNetworkable::Moved, 3, true);
    EXPECT_NEAR(clientSpring->getLocalMatrix()->rows[3].x, 1.0f, 0.002f);
}
} // namespace
