// The engine's networkable: a driven vehicle's engine (running, gear, node speeds, angles)
// on a client within the coding's precision, the gear and angle ranges of a write, the
// cost of an empty state, received gears the template lacks, the per-frame apply and a
// missing engine node.
#include "ObjectNetworkableSupport.h"

#include "game/networkables/EngineNetworkable.h"
#include "support/LogCapture.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/VehicleTemplates.h"

using namespace objectnetworkabletest;
using net::EngineNetworkable;
using world::physics::EnginePhysicsNode;
using EnginePart = EngineNetworkable::Part;

namespace
{
// Builds two engines from one shared template, hangs a networkable on each and compares what the
// second holds after a transfer. State is set on the server engine or its physics node, update()
// takes it into a record, send() or write() codes the parts named by a mask, and the client's
// read() puts them on its engine. Gears and rotation ranges come from the template, so a test that
// alters it alters the coding of both ends at once.
class EngineNetworkableTest : public ObjectNetworkableFixture
{
protected:
    EngineNetworkableTest()
    {
        motor = makeTemplate<world::EngineTemplate>("Engine", "motor");
        world::RotationalBundleSettings& s = motor->getRotationSettings();
        // The yaw limits are uneven, and the larger one counts: 1.25 x 0.8 lets the yaw run to
        // 1.0, while the roll limits of 1 give 1.25. The steps and range cases of the tests rest
        // on these numbers and have to change with them.
        s.minRotation = Vec3(-0.5f, 0.0f, -1.0f);
        s.maxRotation = Vec3(0.8f, 0.0f, 1.0f);
        motor->setNumberOfGears(3);
        serverEngine = engine();
        clientEngine = engine();
        server = attach<EngineNetworkable>(serverEngine);
        client = attach<EngineNetworkable>(clientEngine, true);
    }
    world::Engine* engine()
    {
        auto* e = static_cast<world::Engine*>(motor->createObject());
        e->init();
        return e;
    }
    static EnginePhysicsNode* node(world::Engine* e) { return world::physics::engineNodeOf(e); }

    world::EngineTemplate* motor;
    world::Engine* serverEngine;
    world::Engine* clientEngine;
    EngineNetworkable* server;
    EngineNetworkable* client;
};

TEST_F(EngineNetworkableTest, ADrivenEngineMatchesTheServer)
{
    ASSERT_TRUE(node(serverEngine));
    ASSERT_TRUE(node(clientEngine));
    // Steps: 2 x range / 65535 for the angles, 2 x 1.25 / 4095 for the node values.
    const float rollStep = 2.5f / 65535.0f;
    const float yawStep = 2.0f / 65535.0f;
    const float nodeStep = 2.5f / 4095.0f;
    const struct
    {
        bool running, disabled, reversing;
        i32 gear;
        float roll, yaw, rollSpeed, level, steering, load;
    } cases[] = {
        {true, false, false, 1, 0.5f, 0.0f, 0.1f, 0.3f, 0.0f, 0.2f},
        {true, false, true, 3, 1.0f, -0.4f, -0.5f, -1.0f, -0.5f, -1.0f},
        {false, true, false, 0, -1.25f, 1.0f, 1.25f, 1.2f, 1.0f, 1.25f},
        {true, false, false, 2, 0.0f, 0.2f, 0.0f, 0.0f, 0.25f, 0.0f},
    };
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverEngine->setRunning(c.running);
        serverEngine->setDisabled(c.disabled);
        serverEngine->getRotation() = Vec3(c.yaw, 0.0f, c.roll);
        serverEngine->setRotationSpeed(Vec3(0.0f, 0.0f, c.rollSpeed));
        EnginePhysicsNode* n = node(serverEngine);
        n->reversing = c.reversing;
        n->currentGear = c.gear;
        n->engineLevel = c.level;
        n->steeringShare = c.steering;
        n->load = c.load;
        update(server);
        // The mask names all ten parts, so values that did not change since the previous row are
        // sent and compared as well.
        ASSERT_NE(send(server, client, 0x3FF, stamp += 30), 0u);
        EXPECT_EQ(clientEngine->isRunning(), c.running);
        EXPECT_EQ(clientEngine->isDisabled(), c.disabled);
        EXPECT_NEAR(clientEngine->getRotation().z, c.roll, rollStep);
        EXPECT_NEAR(clientEngine->getRotation().x, c.yaw, yawStep);
        EXPECT_NEAR(clientEngine->getRotationSpeed().z, c.rollSpeed, rollStep);
        EnginePhysicsNode* m = node(clientEngine);
        EXPECT_EQ(m->reversing, c.reversing);
        EXPECT_EQ(m->currentGear, c.gear);
        EXPECT_NEAR(m->engineLevel, c.level, nodeStep);
        EXPECT_NEAR(m->steeringShare, c.steering, nodeStep);
        EXPECT_NEAR(m->load, c.load, nodeStep);
    }
    EXPECT_EQ(server->getWriteCounter(), 4u);
}

TEST_F(EngineNetworkableTest, ValuesBeyondTheirRangeFailTheWrite)
{
    // Each mask holds a single part, so the result hangs on that part's value alone. A gear of 4
    // is refused although the 3 bits of the gear field could hold up to 7.
    const struct
    {
        i32 gear;
        float roll, yaw, rollSpeed;
        u32 mask;
        bool written;
    } cases[] = {
        {3, 0.0f, 0.0f, 0.0f, EnginePart::Gear, true},         // the last gear
        {4, 0.0f, 0.0f, 0.0f, EnginePart::Gear, false},        // one above
        {-1, 0.0f, 0.0f, 0.0f, EnginePart::Gear, false},       //
        {1, 1.25f, 0.0f, 0.0f, EnginePart::RollAngle, true},   // at the roll range
        {1, -1.26f, 0.0f, 0.0f, EnginePart::RollAngle, false}, // beyond it
        {1, 0.0f, 1.0f, 0.0f, EnginePart::YawAngle, true},     // yaw range 1.25 x 0.8
        {1, 0.0f, 1.01f, 0.0f, EnginePart::YawAngle, false},   //
        {1, 0.0f, 0.0f, 1.3f, EnginePart::RollSpeed, false},   // the roll speed shares the roll range
    };
    for (const auto& c : cases)
    {
        node(serverEngine)->currentGear = c.gear;
        serverEngine->getRotation() = Vec3(c.yaw, 0.0f, c.roll);
        serverEngine->setRotationSpeed(Vec3(0.0f, 0.0f, c.rollSpeed));
        update(server);
        net::BitStream out(64);
        EXPECT_EQ(server->write(&out, nullptr, c.mask, 3), c.written)
            << c.gear << " " << c.roll << " " << c.yaw;
        // A value out of range shows only in the return value; the stream itself is not marked as
        // failed.
        EXPECT_FALSE(out.hasFailed());
        // Three gears and neutral: bitsRequired(4) = 3 bits.
        if (c.mask == EnginePart::Gear && c.written)
        {
            EXPECT_EQ(out.getWritePosition(), 10u + 3u + 32u);
        }
    }
}

TEST_F(EngineNetworkableTest, AZeroRollRangeHoldsOnlyZero)
{
    // The networkables are attached already and the new range still counts, so it is not fixed at
    // attach time. The roll speed of a fresh engine is 0, which lets both parts through below.
    motor->getRotationSettings().minRotation.z = 0.0f;
    motor->getRotationSettings().maxRotation.z = 0.0f;
    update(server);
    net::BitStream zero(64);
    EXPECT_TRUE(server->write(&zero, nullptr, EnginePart::RollAngle | EnginePart::RollSpeed, 3));
    serverEngine->getRotation().z = 0.01f;
    update(server);
    net::BitStream some(64);
    EXPECT_FALSE(server->write(&some, nullptr, EnginePart::RollAngle, 3));
}

TEST_F(EngineNetworkableTest, AnEmptyStateCostsTheMaskAndTheCounter)
{
    // The server's gear is still a new engine's 1, so a gear applied in spite of the empty mask
    // would show here.
    node(clientEngine)->currentGear = 2;
    EXPECT_EQ(send(server, client, 0, 1), 42u);
    EXPECT_EQ(node(clientEngine)->currentGear, 2);
    // Stamps run from 2 to 21, which makes 21 states with the first send. The history keeps 16 of
    // them, and an empty state takes a place in it like any other.
    for (u32 i = 0; i < 20; ++i)
        send(server, client, 0, 2 + i);
    EXPECT_EQ(client->getRecordCount(), 16u);
    EXPECT_EQ(client->newestRecord().stamp, 21u);
}

TEST_F(EngineNetworkableTest, AGearTheTemplateLacksIsRefused)
{
    node(clientEngine)->currentGear = 1;
    testsupport::LogCapture log;
    net::BitStream in(16);
    loadBits(in, {{EnginePart::Gear, 10}, {3, 3}, {0, 32}});
    client->read(&in, 1, 0, nullptr);
    EXPECT_EQ(node(clientEngine)->currentGear, 3);
    // Two gears take 2 bits, which also hold a 3.
    motor->setNumberOfGears(2);
    // The field is now bitsRequired(3) = 2 bits wide and can still say 3 while the template ends
    // at gear 2. The width alone does not keep such a gear out, so read() has to compare it with
    // the template.
    net::BitStream beyond(16);
    loadBits(beyond, {{EnginePart::Gear, 10}, {3, 2}, {0, 32}});
    client->read(&beyond, 2, 0, nullptr);
    EXPECT_EQ(node(clientEngine)->currentGear, 3); // unchanged
    client->predict(3);
    EXPECT_EQ(node(clientEngine)->currentGear, 3);
    // The gear was 3 before the second update too, so the log line is what tells a refusal from an
    // accepted 3.
    EXPECT_TRUE(log.contains("error reading data"));
}

TEST_F(EngineNetworkableTest, EveryFrameTheNewestStateIsAppliedAgain)
{
    client->predict(1); // nothing read yet
    EXPECT_EQ(node(clientEngine)->currentGear, 1);
    node(serverEngine)->currentGear = 2;
    node(serverEngine)->load = 0.5f;
    serverEngine->setRunning(true);
    update(server);
    send(server, client, 0x3FF, 1);
    // The client is set away from the received state without a new read, so what returns at
    // predict() comes from the stored record. Gear and running return; the load stays 0 although
    // 0.5 was received.
    node(clientEngine)->currentGear = 1;
    node(clientEngine)->load = 0.0f;
    clientEngine->setRunning(false);
    client->predict(2);
    EXPECT_EQ(node(clientEngine)->currentGear, 2);
    EXPECT_TRUE(clientEngine->isRunning());
    EXPECT_EQ(node(clientEngine)->load, 0.0f); // the feedback only comes with a read
}

TEST_F(EngineNetworkableTest, AnEngineWithoutNodeSaysSoAndKeepsItsFlags)
{
    world::IObject* bare = makeTemplate<world::EngineTemplate>("Engine", "bare")->createObject();
    bare->setComponent(world::ComponentId::PhysicsNode, nullptr);
    auto* n = attach<EngineNetworkable>(bare);
    // The capture starts after attach(), so the message found below was logged by the calls that
    // follow it.
    testsupport::LogCapture log;
    static_cast<world::Engine*>(bare)->setRunning(true);
    EXPECT_EQ(update(n), u32(EnginePart::Running));
    EXPECT_TRUE(log.contains("An engine must hava a physics Engine"));
    net::BitStream out(64);
    EXPECT_TRUE(n->write(&out, nullptr, 0x3FF, 3));
}

TEST_F(EngineNetworkableTest, TheSavedStateTakes16)
{
    net::GhostBaseline baseline;
    // 496 + 16 = 512 still fits, while a second append would need 528 and is refused.
    baseline.count = 496;
    EXPECT_TRUE(server->appendBaseline(&baseline));
    EXPECT_FALSE(server->appendBaseline(&baseline));
    EXPECT_EQ(server->maskBitCount(), 11u);
}
} // namespace
