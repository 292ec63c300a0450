// The soldier networkable over real soldiers: a soldier's state read back into a ghost, the
// wire layout and its room check, values out of range on either side, what a client's copy
// applies and what only an authority keeps, the special-predict bit and the state buffer.
#include "SoldierNetTestSupport.h"

#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IArmor.h"

#include <cmath>
#include <limits>

using namespace soldiernettest;

namespace
{
using Part = KVSoldierNetworkable::Part;

// The ghost starts 5 m away in its own fresh pose, so a match at the end has to come from the
// stream.
TEST_F(SoldierNetFixture, AWalkingSoldierReadsBackIntoItsGhost)
{
    KVSoldier* s = spawn(0.0f, 0.0f);
    KVSoldier* g = spawn(5.0f, 0.0f);
    ASSERT_TRUE(s && g);
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(g);

    step(s, input({{PIThrottle, 1.0f}}), 10);
    s->aimPitch = 30.5f;
    s->upperBodyTwist = -12.0f;
    s->setChannelState(1, stateId("Ub_Crouch"));
    u32 mask = 0;
    // Collecting takes the soldier's current state into the newest record and marks the parts that
    // differ from before. A write sends that record, so a change made to a soldier has to be
    // collected before it can be transferred.
    server->collectChangedMask(&mask);
    for (u32 part : {Part::Position, Part::AimAngle1, Part::AimAngle2, Part::AnimState0, Part::AnimState1})
        EXPECT_TRUE(mask & part) << part;

    // The upper body's state is applied only without the acceleration bit.
    ASSERT_TRUE(transfer(
        server, ghost,
        (mask & ~u32(Part::Acceleration)) | Part::Rotation | Part::SelectedItem | Part::StateFlags, 500, 0));
    expectNear(*g->getAbsolutePosition(), *s->getAbsolutePosition(), 1e-3f);
    expectNear(*g->getAbsoluteMatrix(), *s->getAbsoluteMatrix(), 1e-3f);
    // The pitch travels in 16 bits, too few for a whole float, so the ghost gets a rounded value
    // and the check leaves room for it.
    EXPECT_NEAR(g->aimPitch, 30.5f, 0.003f);
    EXPECT_NEAR(g->upperBodyTwist, -12.0f, 0.003f);
    EXPECT_EQ(g->channel(0).getCurrentState(), stateId("Lb_Walk"));
    EXPECT_EQ(g->channel(1).getCurrentState(), stateId("Ub_Crouch"));
    EXPECT_FLOAT_EQ(armorOf(g)->getHitPoints(), 100.0f);
    EXPECT_EQ(ghost->newestRecord().stamp, 500u);

    // Nothing changed since: nothing marked.
    mask = 0;
    // The first collect brought the record level with the soldier, and no step ran since, so the
    // second one compares equal states.
    server->collectChangedMask(&mask);
    EXPECT_EQ(mask, 0u);
}

TEST_F(SoldierNetFixture, WireLayoutAndTheRoomCheck)
{
    KVSoldierNetworkable* n = bound(spawn());
    EXPECT_EQ(n->defaultMask(), 2557u);
    EXPECT_EQ(n->maskBitCount(), 40u);

    // Even an empty mask costs its fixed 12 bits, and the special-predict bit follows it: 12 + 1 =
    // 13.
    BitStream empty(64);
    ASSERT_TRUE(n->write(&empty, nullptr, 0, 3));
    EXPECT_EQ(empty.getWritePosition(), 13u) << "the mask and the special-predict bit";

    // Room is checked against the estimate before anything is written.
    EXPECT_EQ(KVSoldierNetworkable::requiredBits(Part::Velocity | Part::AimAngle1), 12u + 96u + 36u);
    // The size counts bytes, so this stream has 64 bits. Velocity alone is estimated at 12 + 96 =
    // 108 bits and is refused, while the aim at 12 + 36 = 48 passes below. The estimate is an
    // upper bound: the aim then takes 16 bits, not 36.
    BitStream tight(8);
    EXPECT_FALSE(n->write(&tight, nullptr, Part::Velocity, 3));
    // A refusal for lack of room leaves the stream as it was, with neither a partial packet nor a
    // failure flag on it.
    EXPECT_EQ(tight.getWritePosition(), 0u);
    EXPECT_FALSE(tight.hasFailed());
    BitStream enough(8);
    EXPECT_TRUE(n->write(&enough, nullptr, Part::AimAngle1, 3));
    EXPECT_EQ(enough.getWritePosition(), 13u + 16u);
}

TEST_F(SoldierNetFixture, TheSpecialPredictBitRidesOnTheAccelerationBit)
{
    KVSoldier* s = spawn();
    KVSoldierNetworkable* n = bound(s);
    // A value other than 1, to show that the count is sent as a plain yes or no.
    s->specialPrediction = 3;
    u32 mask = 0;
    n->collectChangedMask(&mask);
    // Special prediction is on in both passes and just the mask differs, so the clear bit of the
    // first pass comes from the missing acceleration part.
    for (u32 sent : {u32(0), u32(Part::Acceleration)})
    {
        BitStream out(64);
        ASSERT_TRUE(n->write(&out, nullptr, sent, 3));
        BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        // Steps over the mask to reach the bit behind it.
        in.readUInt(12);
        EXPECT_EQ(in.readBool(), sent != 0) << sent;
    }
}

// Each case spoils one value and leaves the others valid, so a single bad value is enough to
// refuse a write of all the default parts.
TEST_F(SoldierNetFixture, ValuesOutOfTheirRangeFailTheWholeWrite)
{
    struct Case
    {
        const char* what;
        float pitch;
        float twist;
        // Just the sign counts: 0 leaves the channel as it was spawned, -1 resets it to no state.
        i32 lowerState;
    } cases[] = {
        {"aim above the point-up limit", 80.5f, 0.0f, 0},
        {"twist beyond the limits", 0.0f, -81.0f, 0},
        {"no valid state", 0.0f, 0.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KVSoldier* s = spawn();
        KVSoldierNetworkable* n = bound(s);
        s->aimPitch = c.pitch;
        s->upperBodyTwist = c.twist;
        if (c.lowerState < 0) s->channel(0).reset(-1);
        u32 mask = 0;
        n->collectChangedMask(&mask);
        BitStream out(256);
        // The return value is what tells the caller of the refusal. The stream's failure flag is
        // cleared again, so a check of hasFailed alone would take the write for a success.
        EXPECT_FALSE(n->write(&out, nullptr, n->defaultMask(), 3));
        EXPECT_FALSE(out.hasFailed()) << "the error is cleared";
    }
}

// The packets are built bit by bit without a sending networkable, so they can hold values that the
// soldiers spawned here do not have.
TEST_F(SoldierNetFixture, HostileValuesFromTheServerNeverReachTheGhost)
{
    KVSoldier* g = spawn(3.0f, 0.0f);
    KVSoldierNetworkable* ghost = ghostOf(g);
    // Valid indices run from 0 to states - 1, so the count itself is the first bad one.
    const u32 states = u32(geom::AnimationStateMachine::get()->getStateCount());
    const u32 stateBits = BitStream::bitsNeeded(states);
    // Each case writes the mask, the special-predict bit and its parts.
    struct Case
    {
        const char* what;
        u32 mask;
        std::function<void(BitStream&)> parts;
    } cases[] = {
        {"a state index past the machine's states", Part::AnimState0,
         [&](BitStream& b) { b.writeUInt(states, stateBits); }},
        {"an upper-body state past them", Part::AnimState1,
         [&](BitStream& b) { b.writeUInt(states, stateBits); }},
        {"an item slot the soldier lacks", Part::SelectedItem, [](BitStream& b) { b.writeUInt(100, 32); }},
        {"a position that is not a number", Part::Position,
         [](BitStream& b)
         {
             // Two bits lead a position or a velocity, and with 0 in them a whole vector follows.
             // The last case sends the two bits and leaves the vector out.
             b.writeUInt(0, 2);
             b.writeVec3(Vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
         }},
        {"an infinite velocity", Part::Velocity,
         [](BitStream& b)
         {
             b.writeUInt(0, 2);
             b.writeVec3(Vec3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
         }},
        {"a position cut short", Part::Position, [](BitStream& b) { b.writeUInt(0, 2); }},
    };
    // Taken once before the loop, because all cases share one ghost: a value let through by one
    // case would fail the later cases too.
    const Vec3 at = *g->getAbsolutePosition();
    const i32 lower = g->channel(0).getCurrentState();
    const i32 upper = g->channel(1).getCurrentState();
    const i32 item = g->getActiveItemIndex();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the one message expected below belongs to this case's
        // read.
        testsupport::LogCapture log;
        BitStream out(64);
        out.writeUInt(c.mask, 12);
        out.writeBool(false);
        c.parts(out);
        BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        ghost->read(&in, 10, 1, nullptr);
        // The flag is clear even for the packet cut short, so a rejected read looks like a good
        // one from the stream. For the same reason a true result from transfer does not prove that
        // the values were taken.
        EXPECT_FALSE(in.hasFailed());
        EXPECT_EQ(*g->getAbsolutePosition(), at);
        EXPECT_EQ(g->channel(0).getCurrentState(), lower);
        EXPECT_EQ(g->channel(1).getCurrentState(), upper);
        EXPECT_EQ(g->getActiveItemIndex(), item);
        // The record keeps what it had, so prediction never meets the values either.
        const SoldierStateRecord& r = ghost->newestRecord();
        EXPECT_TRUE(std::isfinite(r.position.x) && std::isfinite(r.velocity.x));
        EXPECT_LT(u32(r.animState0), states);
        EXPECT_NE(r.selectedItem, 100u);
        EXPECT_EQ(log.texts().size(), 1u);
        // Prediction puts records back onto the soldier, so a bad value kept in the ring would
        // show up here even though the read itself left the soldier alone.
        ghost->predict(1000);
        EXPECT_EQ(g->channel(0).getCurrentState(), lower);
        EXPECT_TRUE(std::isfinite(g->getAbsolutePosition()->x));
    }
}

TEST_F(SoldierNetFixture, OnlyAClientsCopyAppliesStatesHealthAndItems)
{
    KVSoldier* s = spawn();
    KVSoldier* g = spawn(4.0f, 0.0f);
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* copy = bound(g); // an authority
    s->setChannelState(0, stateId("Lb_Crouch"));
    s->setChannelState(1, stateId("Ub_Crouch"));
    armorOf(s)->setHitPoints(50.0f);
    u32 mask = 0;
    server->collectChangedMask(&mask);
    // A read has two effects: it stores the values in the record, and it sets them on the soldier.
    // For an authority the second is left out for states and health, so below the record has 50
    // while the armour still has 100.
    ASSERT_TRUE(transfer(server, copy, mask, 1, 1));
    EXPECT_NE(g->channel(0).getCurrentState(), stateId("Lb_Crouch"));
    EXPECT_NE(g->channel(1).getCurrentState(), stateId("Ub_Crouch"));
    EXPECT_FLOAT_EQ(armorOf(g)->getHitPoints(), 100.0f);
    EXPECT_EQ(copy->newestRecord().animState0, stateId("Lb_Crouch"));
    EXPECT_EQ(copy->newestRecord().health, 50);
}

TEST_F(SoldierNetFixture, HealthFromTheServerHurtsAndKillsTheGhost)
{
    KVSoldier* s = spawn();
    KVSoldier* g = spawn(4.0f, 0.0f);
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(g);
    const struct
    {
        float health;
        bool dead;
    } steps[] = {{40.0f, false}, {0.0f, true}};
    u32 stamp = 1;
    // Both steps use the same ghost, so it is first hurt and then killed. Health goes from the
    // server's armour into its record, over the stream and into the ghost's armour; 40 leaves the
    // ghost alive and 0 sets isDead.
    for (const auto& c : steps)
    {
        armorOf(s)->setHitPoints(c.health);
        u32 mask = 0;
        server->collectChangedMask(&mask);
        ASSERT_TRUE(mask & Part::Health);
        ASSERT_TRUE(transfer(server, ghost, Part::Health, stamp++, 0));
        EXPECT_FLOAT_EQ(armorOf(g)->getHitPoints(), c.health);
        EXPECT_EQ(g->isDead, c.dead);
    }
}

TEST_F(SoldierNetFixture, TheUpperBodyStateWaitsWhileTheAccelerationBitComesWithIt)
{
    KVSoldier* s = spawn();
    KVSoldier* g = spawn(4.0f, 0.0f);
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(g);
    s->setChannelState(1, stateId("Ub_Crouch"));
    u32 mask = 0;
    server->collectChangedMask(&mask);
    // The state the ghost spawned with. The first transfer has to leave it on the channel while
    // the record already has the new one; the second, without the acceleration bit, sets it.
    const i32 before = g->channel(1).getCurrentState();
    ASSERT_TRUE(transfer(server, ghost, Part::AnimState1 | Part::Acceleration, 1, 0));
    EXPECT_EQ(g->channel(1).getCurrentState(), before);
    EXPECT_EQ(ghost->newestRecord().animState1, stateId("Ub_Crouch"));
    ASSERT_TRUE(transfer(server, ghost, Part::AnimState1, 2, 0));
    EXPECT_EQ(g->channel(1).getCurrentState(), stateId("Ub_Crouch"));
}

TEST_F(SoldierNetFixture, TheSpecialPredictBitSetsTheSwitchAndKeepsTheRing)
{
    // The ghost's read reaches this manager without being handed it, so the switch is shared by
    // the whole program. The test destroys the manager at its end to keep it out of later tests.
    net::NetworkableDescriptorManager* settings = net::createNetworkableDescriptorManager();
    KVSoldier* s = spawn();
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(spawn(4.0f, 0.0f));
    u32 mask = 0;
    server->collectChangedMask(&mask);
    ASSERT_TRUE(transfer(server, ghost, Part::Acceleration, 1, 1));
    EXPECT_FALSE(settings->specialPredictActive);
    s->specialPrediction = 1;
    server->collectChangedMask(&mask);
    // Both transfers ask for a reset. The first leaves one record; had the second obeyed as well,
    // the count would be 1 again and not 2.
    ASSERT_TRUE(transfer(server, ghost, Part::Acceleration, 2, 1));
    EXPECT_TRUE(settings->specialPredictActive);
    EXPECT_EQ(ghost->getRecordCount(), 2u) << "the reset asked for is ignored";
    EXPECT_TRUE(ghost->newestRecord().specialPredict);
    // Without the acceleration bit the switch is left as it is.
    ASSERT_TRUE(transfer(server, ghost, 0, 3, 0));
    // The server still predicts specially, but an empty mask sends the bit as 0. Were that taken
    // for an order to switch off, any packet without the acceleration part would end special
    // prediction.
    EXPECT_TRUE(settings->specialPredictActive);
    s->specialPrediction = 0;
    server->collectChangedMask(&mask);
    ASSERT_TRUE(transfer(server, ghost, Part::Acceleration, 4, 0));
    EXPECT_FALSE(settings->specialPredictActive);
    net::destroyNetworkableDescriptorManager();
}

TEST_F(SoldierNetFixture, TheRingKeepsSixteenRecords)
{
    KVSoldierNetworkable* server = bound(spawn());
    KVSoldierNetworkable* ghost = ghostOf(spawn(4.0f, 0.0f));
    // Stamps 0 to 16 make 17 records for 16 places. The last read leaves the count at 16 and is
    // still the newest, so an older record gave way to it. An empty mask is enough to add a
    // record.
    for (u32 i = 0; i < 17; ++i)
    {
        ASSERT_TRUE(transfer(server, ghost, 0, i, 0));
        EXPECT_EQ(ghost->getRecordCount(), std::min(i + 1, 16u)) << i;
    }
    EXPECT_EQ(ghost->newestRecord().stamp, 16u);
}

TEST_F(SoldierNetFixture, StateBufferLimitsAndDeltasAgainstTheSavedState)
{
    KVSoldier* s = spawn();
    KVSoldier* g = spawn(4.0f, 0.0f);
    KVSoldierNetworkable* server = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(g);

    // One soldier takes 72 of the buffer's 512, so 440 + 72 = 512 just fits, while 441 + 72 = 513
    // is refused with the count untouched.
    GhostBaseline limit;
    limit.count = 440;
    EXPECT_TRUE(server->appendBaseline(&limit));
    EXPECT_EQ(limit.count, 512);
    limit.count = 441;
    EXPECT_FALSE(server->appendBaseline(&limit));
    EXPECT_EQ(limit.count, 441);

    GhostBaseline saved;
    // Saves the state from before the move, so the write below has something to differ from.
    ASSERT_TRUE(server->appendBaseline(&saved));
    s->setAbsolutePosition(*s->getAbsolutePosition() + Vec3(0.75f, 0.0f, -0.5f));
    s->aimPitch = 20.0f;
    u32 mask = 0;
    server->collectChangedMask(&mask);
    // The count is also the place from which a saved state is read. Back at 0, the write finds
    // this soldier's state and leaves the count behind it, at 72.
    saved.count = 0;
    BitStream out(256);
    ASSERT_TRUE(server->write(&out, &saved, Part::Position | Part::AimAngle1, 3));
    EXPECT_EQ(saved.count, 72);

    // The reader works against a copy of the writer's buffer, also from 0. Both sides need the
    // same saved state at the same place, or a difference would be added to the wrong base.
    GhostBaseline clientSaved = saved;
    clientSaved.count = 0;
    BitStream in(256);
    in.load(out.getBuffer(), out.getByteSize());
    ghost->read(&in, 1, 1, &clientSaved);
    EXPECT_EQ(clientSaved.count, 72);
    expectNear(*g->getAbsolutePosition(), *s->getAbsolutePosition(), 1e-3f);
    EXPECT_NEAR(g->aimPitch, 20.0f, 0.003f);

    // A buffer without room refuses the read and keeps its count.
    GhostBaseline full;
    // 500 + 72 = 572 is over 512. The same bytes were accepted above, so the refusal comes from
    // the buffer and not from the packet.
    full.count = 500;
    BitStream again(256);
    again.load(out.getBuffer(), out.getByteSize());
    testsupport::LogCapture log;
    ghost->read(&again, 2, 1, &full);
    EXPECT_EQ(full.count, 500);
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(SoldierNetFixture, SoldiersOfATemplateNamingAnInfoGetTheSoldierNetworkable)
{
    ASSERT_TRUE(startNetworkableInfos());
    world::NetworkableInfoManager* manager = world::networkableInfoManager();
    // The manager lives as long as the program, not the test, so the info is made only if absent
    // and is deleted again at the end.
    if (!manager->getInfoByName("SoldierInfo"))
    {
        ASSERT_TRUE(manager->createNewInfo("SoldierInfo"));
    }
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    // Has to come before the spawn, because the soldier gets its networkable from what the
    // template names at that time. No networkable is bound by hand here.
    lines({"ObjectTemplate.networkableInfo SoldierInfo"});
    KVSoldier* s = spawn();
    ASSERT_TRUE(s);
    auto* n = dynamic_cast<KVSoldierNetworkable*>(net::networkableOf(s));
    ASSERT_TRUE(n);
    EXPECT_EQ(net::ownerObjectOf(n), s);
    manager->deleteInfo("SoldierInfo");
}
} // namespace
