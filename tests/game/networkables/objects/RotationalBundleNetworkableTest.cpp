// The turning part's networkable: which axes a template sends, a turret's angles and speeds
// on a client within the 16-bit coding, wrapped angles, the dead zone, refused values, the
// client's smoothing across 180 degrees and the saved state's room.
#include "ObjectNetworkableSupport.h"

#include "game/networkables/RotationalBundleNetworkable.h"
#include "world/RotationalBundle.h"
#include "world/RotationalBundleTemplate.h"

#include <cmath>

using namespace objectnetworkabletest;
using net::RotationalBundleNetworkable;
using BundlePart = RotationalBundleNetworkable::Part;

namespace
{
// Tests set angles or speeds on a server bundle, let update() take them into a record and a
// changed mask, and send chosen parts to a client bundle of the same template. A reset read puts
// the values on the client bundle at once; other reads after the first only add a record, which
// predict() later turns into a place. Angles are kept within -180 to 180 in the records, while the
// server bundle may hold any value. Tests that need the two bundles call pair() first.
constexpr i32 MouseX = 4;
constexpr i32 MouseY = 5;

// pair() is left to the tests instead of SetUp, as the test of the axes makes a template for each
// of its cases.
class RotationalBundleNetworkableTest : public ObjectNetworkableFixture
{
protected:
    // A turret template: yaw and pitch on inputs, speeds up to 2 per axis.
    world::RotationalBundleTemplate* turretTemplate(const std::string& name = "turret")
    {
        auto* t = makeTemplate<world::RotationalBundleTemplate>("RotationalBundle", name);
        world::RotationalBundleSettings& s = t->getRotationSettings();
        // Roll gets no input, so a turret sends yaw and pitch only and the checks below stop after
        // two axes.
        s.inputToYaw = MouseX;
        s.inputToPitch = MouseY;
        // The speed coding spans 16 times this maximum, so a turret can send speeds from -32 to
        // 32.
        s.maxSpeed = Vec3(2.0f, 2.0f, 2.0f);
        return t;
    }
    world::RotationalBundle* bundle(world::RotationalBundleTemplate* t)
    {
        auto* o = static_cast<world::RotationalBundle*>(t->createObject());
        o->init();
        return o;
    }
    // A server turret and its client copy.
    void pair()
    {
        world::RotationalBundleTemplate* t = turretTemplate();
        // Both bundles share one template, which keeps the axes the server writes and those the
        // client expects the same.
        serverBundle = bundle(t);
        clientBundle = bundle(t);
        server = attach<RotationalBundleNetworkable>(serverBundle);
        client = attach<RotationalBundleNetworkable>(clientBundle, true);
    }

    world::RotationalBundle* serverBundle = nullptr;
    world::RotationalBundle* clientBundle = nullptr;
    RotationalBundleNetworkable* server = nullptr;
    RotationalBundleNetworkable* client = nullptr;
};

TEST_F(RotationalBundleNetworkableTest, TheTemplateChoosesTheAxesSent)
{
    const struct
    {
        // An axis is sent once it has an input, and 0 is an input like any other: the row 0, 1, 2
        // sends three angles and three speeds, the six bits of 0x3F.
        i32 yaw, pitch, roll;
        // Automatic reset leaves the speeds out, as the third row shows. Remembering excess input
        // adds the pitch excess part even where pitch itself has no input, as in the fourth.
        bool automaticReset, remember;
        u32 axisMask;
    } cases[] = {
        {world::NoPlayerInput, world::NoPlayerInput, world::NoPlayerInput, false, false, 0},
        {MouseX, world::NoPlayerInput, world::NoPlayerInput, false, false,
         BundlePart::YawAngle | BundlePart::YawSpeed},
        {MouseX, MouseY, world::NoPlayerInput, true, false, BundlePart::YawAngle | BundlePart::PitchAngle},
        {world::NoPlayerInput, world::NoPlayerInput, 7, false, true,
         BundlePart::RollAngle | BundlePart::RollSpeed | BundlePart::PitchExcessInput},
        {0, 1, 2, false, false, 0x3F},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        // The counter moves on here, so the messages below number the cases from 1.
        const std::string name = std::string("b").append(std::to_string(i++));
        auto* t = makeTemplate<world::RotationalBundleTemplate>("RotationalBundle", name);
        world::RotationalBundleSettings& s = t->getRotationSettings();
        s.inputToYaw = c.yaw;
        s.inputToPitch = c.pitch;
        s.inputToRoll = c.roll;
        s.automaticReset = c.automaticReset;
        s.rememberExcessInput = c.remember;
        auto* n = attach<RotationalBundleNetworkable>(bundle(t));
        EXPECT_EQ(n->getAxisMask(), c.axisMask) << i;
        // Parts the template does not send are dropped from any mask.
        net::BitStream out(64);
        ASSERT_TRUE(n->write(&out, nullptr, 0x7F, 3));
        // The part mask takes 7 bits and each part kept takes 16: yaw angle and yaw speed give 7 +
        // 32 = 39, all six angles and speeds 7 + 96 = 103.
        EXPECT_EQ(out.getWritePosition(), 7u + 16u * u32(std::popcount(c.axisMask))) << i;
    }
}

TEST_F(RotationalBundleNetworkableTest, ATurretsAnglesAndSpeedsMatchTheServer)
{
    pair();
    // Precision of the 16-bit codings: 2 x range / 65535 (and truncation).
    const float angleStep = 360.0f / 65535.0f;
    // About 0.001, with 32 as the end of the range on either side.
    const float speedStep = 2.0f * 32.0f / 65535.0f;
    // The third row sits on both ends of both ranges, where a coding that overflows or wraps would
    // show as a wrong sign.
    const struct
    {
        Vec3 angles;
        Vec3 speeds;
    } cases[] = {
        {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f)},
        {Vec3(45.5f, -12.25f, 0.0f), Vec3(1.5f, -0.75f, 0.0f)},
        {Vec3(180.0f, -180.0f, 0.0f), Vec3(32.0f, -32.0f, 0.0f)},
        {Vec3(-179.9f, 89.0f, 0.0f), Vec3(0.01f, 0.0f, 0.0f)},
    };
    u32 stamp = 100;
    for (const auto& c : cases)
    {
        serverBundle->getRotation() = c.angles;
        serverBundle->setRotationSpeed(c.speeds);
        const u32 mask = update(server);
        // InitialMask adds the parts that update() found unchanged, so each row is sent whole. The
        // last argument makes it a reset read, which moves the client bundle without a predict().
        ASSERT_NE(send(server, client, mask | RotationalBundleNetworkable::InitialMask, stamp += 100, true),
                  0u);
        for (int axis = 0; axis < 2; ++axis)
        {
            EXPECT_NEAR(clientBundle->getRotation()[axis], c.angles[axis], angleStep) << axis;
            EXPECT_NEAR(clientBundle->getRotationSpeed()[axis], c.speeds[axis], speedStep) << axis;
        }
    }
}

TEST_F(RotationalBundleNetworkableTest, AHeldAngleBeyond180IsSentOnceAsItsWrappedValue)
{
    pair();
    serverBundle->getRotation() = Vec3(190.0f, 0.0f, 0.0f);
    EXPECT_EQ(update(server), u32(BundlePart::YawAngle));
    // 190 - 360 = -170.
    EXPECT_FLOAT_EQ(server->newestRecord().angles.x, -170.0f);
    // The bundle keeps its own 190.
    EXPECT_FLOAT_EQ(serverBundle->getRotation().x, 190.0f);
    // The comparison has to use the wrapped angle. The bundle's raw 190 never equals the recorded
    // -170, so comparing those would send the yaw again on each update.
    EXPECT_EQ(update(server), 0u);
    // The mask is given by hand, as update() has just reported no change.
    ASSERT_NE(send(server, client, BundlePart::YawAngle, 1, true), 0u);
    EXPECT_NEAR(clientBundle->getRotation().x, -170.0f, 0.01f);
}

TEST_F(RotationalBundleNetworkableTest, SmallDecodedValuesAreZero)
{
    pair();
    // On 65535 steps from -32 to 32 zero falls on 32767.5 and has no code of its own. 0.0004 is
    // truncated to 32767, which decodes to about -0.0005; the read has to turn that into an exact
    // zero, or a resting turret would creep.
    serverBundle->setRotationSpeed(Vec3(0.0004f, 0.0f, 0.0f));
    update(server);
    ASSERT_NE(send(server, client, BundlePart::YawSpeed, 1, true), 0u);
    EXPECT_EQ(client->newestRecord().rotationSpeeds.x, 0.0f);
    EXPECT_EQ(clientBundle->getRotationSpeed().x, 0.0f);
}

TEST_F(RotationalBundleNetworkableTest, ASpeedBeyondItsRangeFailsTheWrite)
{
    pair();
    serverBundle->setRotationSpeed(Vec3(32.5f, 0.0f, 0.0f)); // range 2 x 16
    update(server);
    net::BitStream out(64);
    EXPECT_FALSE(server->write(&out, nullptr, BundlePart::YawSpeed, 3));
    // The stream still has room and no error: the refusal comes from the range check and not from
    // a full buffer.
    EXPECT_FALSE(out.hasFailed());
}

TEST_F(RotationalBundleNetworkableTest, OnlyResetReadsMoveTheClientOutsideItsPrediction)
{
    pair();
    serverBundle->getRotation() = Vec3(10.0f, 0.0f, 0.0f);
    update(server);
    // Not sent as a reset, yet it moves the bundle because it is the client's first read.
    send(server, client, BundlePart::YawAngle, 1);
    EXPECT_NEAR(clientBundle->getRotation().x, 10.0f, 0.01f); // the first read resets
    serverBundle->getRotation() = Vec3(20.0f, 0.0f, 0.0f);
    update(server);
    send(server, client, BundlePart::YawAngle, 2);
    // The 20 is now in the newest record only; the bundle waits for a prediction or a reset.
    EXPECT_NEAR(clientBundle->getRotation().x, 10.0f, 0.01f);
    EXPECT_NEAR(client->newestRecord().angles.x, 20.0f, 0.01f);
    EXPECT_EQ(client->getRecordCount(), 2u);
    // Cubic prediction leaves the bundle to reset reads.
    client->setNetworkableInfo(info(world::PredictionMode::PMCubic));
    client->predict(5000);
    EXPECT_NEAR(clientBundle->getRotation().x, 10.0f, 0.01f);
    client->setNetworkableInfo(info(world::PredictionMode::PMNone));
    // With PMNone the time does not matter: the newest record is shown even though 5000 is far
    // past its stamp of 2.
    client->predict(5000);
    EXPECT_NEAR(clientBundle->getRotation().x, 20.0f, 0.01f);
}

TEST_F(RotationalBundleNetworkableTest, LinearPredictionInterpolatesAndExtrapolates)
{
    pair();
    client->setNetworkableInfo(info(world::PredictionMode::PMLinear));
    const auto receive = [&](float yaw, u32 stamp)
    {
        serverBundle->getRotation() = Vec3(yaw, 0.0f, 0.0f);
        update(server);
        send(server, client, BundlePart::YawAngle, stamp);
    };
    receive(170.0f, 1000);
    // The short way from 170 to -170 is 20 degrees through 180, whereas a plain difference of the
    // numbers is -340.
    receive(-170.0f, 1100);
    // Interpolation time 100: render = now - 100.
    const struct
    {
        // For 1125 the render time is 1025, a quarter of the 100 ms between the records, and a
        // quarter of 20 degrees is 5: 175.
        u32 now;
        float yaw;
    } cases[] = {
        {1150, 180.0f},  // halfway from 170 to -170: through 180, not through 0
        {1125, 175.0f},  // a quarter of the way
        {1100, 170.0f},  // on the older record
        {1800, -340.0f}, // 600 ms past the newest: -170 and half the last step (-340)
        {3000, -170.0f}, // beyond the extrapolation time: the newest
        {900, -170.0f},  // before the oldest record: the newest
    };
    // The way between two angles on the circle (180 and -180 are one place).
    const auto gap = [](float a, float b)
    {
        // fmod leaves less than a full turn: for -179.9 and 180 the difference is 359.9, which is
        // more than half a turn, so the gap is 360 - 359.9 = 0.1.
        const float d = std::fabs(std::fmod(a - b, 360.0f));
        return d > 180.0f ? 360.0f - d : d;
    };
    for (const auto& c : cases)
    {
        client->predict(c.now);
        EXPECT_NEAR(gap(clientBundle->getRotation().x, c.yaw), 0.0f, 0.05f) << c.now;
    }
}

TEST_F(RotationalBundleNetworkableTest, RecordsOfOneStampGiveNoNumberlessAngles)
{
    pair();
    client->setNetworkableInfo(info(world::PredictionMode::PMLinear));
    // Both records carry the stamp 500, so a share of the time between them would be 0 / 0.
    for (float yaw : {10.0f, 30.0f})
    {
        serverBundle->getRotation() = Vec3(yaw, 0.0f, 0.0f);
        update(server);
        send(server, client, BundlePart::YawAngle, 500);
    }
    client->predict(600); // render on the shared stamp
    EXPECT_TRUE(std::isfinite(clientBundle->getRotation().x));
    // Of two records with one stamp the later one counts.
    EXPECT_NEAR(clientBundle->getRotation().x, 30.0f, 0.01f);
}

TEST_F(RotationalBundleNetworkableTest, TheSavedStateTakes24AndIsRefusedWhenFull)
{
    pair();
    net::GhostBaseline baseline;
    // 488 + 24 = 512 fills the baseline exactly and must still succeed; the next 24 no longer fit.
    baseline.count = 488;
    EXPECT_TRUE(server->appendBaseline(&baseline));
    EXPECT_EQ(baseline.count, 512u);
    EXPECT_FALSE(server->appendBaseline(&baseline));
    EXPECT_EQ(server->maskBitCount(), 7u);
    // 63 covers the six angle and speed bits but not the seventh, the excess input. It is not
    // narrowed to the turret's two axes; write() drops the rest.
    EXPECT_EQ(server->defaultMask(), 63u);
}
} // namespace
