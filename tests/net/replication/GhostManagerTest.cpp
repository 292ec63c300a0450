// The ghost manager on the server: ghost ids, scoping, priorities, what a packet carries,
// losses, and the control object's baselines.
#include "GhostFakes.h"

#include "support/LogCapture.h"

using namespace reptest;

namespace
{
using GhostManagerTest = GhostFixture;

// Free ids behave as a queue: a new ghost takes the one in front and a freed id joins the back.
// Units a and b get 0 and 1; once a is purged, id 0 stands behind the ids not used yet, so a comes
// back as 2.
TEST_F(GhostManagerTest, GhostIdsStartAtZeroAndAPurgedIdIsReusedLast)
{
    const u16 a = spawn(1), b = spawn(2);
    server->addGhost(descriptor(a), 1.0f, false);
    server->addGhost(descriptor(b), 1.0f, false);
    EXPECT_EQ(server->findGhost(a)->ghostId, 0);
    EXPECT_EQ(server->findGhost(b)->ghostId, 1);
    server->removeGhost(descriptor(a));
    // Removing a ghost only turns it into a removal waiting to be written. No packet is written
    // here, so the purge is what drops the record and frees its id.
    server->purgeRemovedGhosts(true);
    EXPECT_EQ(server->findGhost(a), nullptr);
    server->addGhost(descriptor(a), 1.0f, false);
    EXPECT_EQ(server->findGhost(a)->ghostId, 2);
}

// The loop uses up every ghost id, so the next add has to fail without leaving a record behind: it
// logs one message and findGhost answers null.
TEST_F(GhostManagerTest, The1024thGhostFindsNoIdAndIsNotMade)
{
    for (u32 i = 0; i < GhostManager::GhostIdCount; ++i)
        server->addGhost(descriptor(registry->registerNetworkable(freeStanding(1.0f))), 1.0f, false);
    EXPECT_EQ(server->getGhostCount(), GhostManager::GhostIdCount);
    const u16 last = registry->registerNetworkable(freeStanding(1.0f));
    // The capture starts after the loop, so the list compared below holds just what the failing
    // add logged.
    testsupport::LogCapture log;
    server->addGhost(descriptor(last), 1.0f, false);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Out of ghost ids"});
    EXPECT_EQ(server->findGhost(last), nullptr);
}

// For a ghost it has just made, addGhost sets aside the priority it is given (3 here) and stores
// NewGhostPriority. The all-ones mask says that nothing of the state has been sent yet, so the
// first write takes it whole.
TEST_F(GhostManagerTest, ANewGhostIsLiveAllDirtyAndUrgentWhateverThePriority)
{
    const u16 id = spawn(1);
    server->addGhost(descriptor(id), 3.0f, false);
    const GhostRecord* g = server->findGhost(id);
    EXPECT_EQ(g->state, GhostWire::KindUpdate);
    EXPECT_EQ(g->basePriority, GhostManager::NewGhostPriority);
    EXPECT_EQ(g->dirty.words[0], 0xFFFFFFFFu);
    EXPECT_EQ(g->dirty.words[11], 0xFFFFFFFFu);
    EXPECT_EQ(g->dirty.blockCount, 1u);
    EXPECT_TRUE(g->inScope);
    EXPECT_FALSE(g->persistent);
}

// A scoping pass turns a ghost into a removal, and adding it again before that removal is written
// turns it back into an update. The client still has the unit, so the mask must keep just its
// pending 0x4 and not be filled with ones as for a new ghost.
TEST_F(GhostManagerTest, ReAddingRevivesAGhostAndKeepsOrReplacesItsPriority)
{
    struct Case
    {
        bool keepPriority;
        f32 expected;
    };
    for (const Case c : {Case{true, GhostManager::RemovalPriority}, Case{false, 7.0f}})
    {
        SCOPED_TRACE(c.keepPriority);
        const u16 id = spawn(1);
        server->addGhost(descriptor(id), 1.0f, false);
        // The write empties the all-ones mask of the new ghost; without it the 0x4 marked next
        // could not be told from the other bits.
        writeSection();
        server->markDirty({{descriptor(id), StateMask{{0x4}, 1}}});
        server->beginScopingPass();
        EXPECT_EQ(server->findGhost(id)->state, GhostWire::KindRemoval);
        // The pass left RemovalPriority as the base priority. With keepPriority set that value
        // stays and the 7 is ignored; otherwise the 7 replaces it.
        server->addGhost(descriptor(id), 7.0f, c.keepPriority);
        const GhostRecord* g = server->findGhost(id);
        EXPECT_EQ(g->state, GhostWire::KindUpdate);
        EXPECT_EQ(g->basePriority, c.expected);
        EXPECT_EQ(g->dirty.words[0], 0x4u);
    }
}

// A priority of -1 makes the ghost persistent and gives it PersistentPriority. Scoping passes then
// leave it live without it being added again, while the ranged ghost turns into a removal until
// someone re-adds it.
TEST_F(GhostManagerTest, APersistentGhostSurvivesScopingPassesAndResets)
{
    const u16 global = spawn(1), ranged = spawn(2);
    server->addGhost(descriptor(global), -1.0f, false);
    server->addGhost(descriptor(ranged), 1.0f, false);
    EXPECT_TRUE(server->findGhost(global)->persistent);
    server->beginScopingPass();
    EXPECT_EQ(server->findGhost(global)->state, GhostWire::KindUpdate);
    EXPECT_EQ(server->findGhost(global)->basePriority, GhostManager::PersistentPriority);
    EXPECT_EQ(server->findGhost(ranged)->state, GhostWire::KindRemoval);
    server->resetGhosts();
    EXPECT_NE(server->findGhost(global), nullptr);
    EXPECT_EQ(server->findGhost(ranged), nullptr);
    // Reset ghosts go without removal entries.
    server->prepareCandidates(0);
    // The one candidate is the persistent ghost, still dirty because nothing has been written. An
    // entry for the ranged one would make it two.
    EXPECT_EQ(server->getCandidateCount(), 1u);
}

// A unit another player controls goes to every connection that scopes it, forced or not,
// and leaves it with a removal as any other: ownership only says which connection gets it
// as its control object.
TEST_F(GhostManagerTest, AUnitAPlayerControlsIsInScopeForEveryConnection)
{
    const u16 owned = spawn(1), forced = spawn(2, makeInfo(false, true));
    unit(owned)->owningPlayer = 3;
    unit(forced)->owningPlayer = 3;
    server->addGhost(descriptor(owned), 1.0f, false);
    server->addGhost(descriptor(forced), 1.0f, false);
    EXPECT_TRUE(server->findGhost(owned)->inScope);
    EXPECT_TRUE(server->findGhost(forced)->inScope);
    server->prepareCandidates(0);
    EXPECT_EQ(server->getCandidateCount(), 2u);
    ASSERT_GT(writeSection(), 0);
    report(true);

    // The pass marks both ghosts for removal, as neither is added again. Writing the section then
    // drops their records at once, before any delivery report, so findGhost is null below.
    server->beginScopingPass();
    ASSERT_GT(writeSection(), 0);
    BitStream in(1024);
    in.load(wire.getBuffer(), wire.getByteSize());
    in.readUInt(32);
    EXPECT_EQ(in.readUInt(8), 2u) << "two removals";
    EXPECT_EQ(server->findGhost(owned), nullptr);

    // Owned ids are a set apart from the ghosts: the id can be added and removed although its
    // ghost is already gone.
    server->addOwnedId(owned);
    EXPECT_TRUE(server->isOwned(owned));
    server->removeOwnedId(owned);
    EXPECT_FALSE(server->isOwned(owned));
}

// Each prepareCandidates call adds the base priority to a ghost that waits to be written, and a
// write puts the sum back to 0. A clean ghost is passed over and gains nothing.
TEST_F(GhostManagerTest, WaitingGhostsGrowInPriorityAndCleanOnesAreNoCandidates)
{
    const u16 a = spawn(1), b = spawn(2);
    server->addGhost(descriptor(a), 1.0f, false);
    server->addGhost(descriptor(b), 1.0f, false);
    writeSection();
    EXPECT_EQ(server->findGhost(a)->priority, 0.0f);
    server->prepareCandidates(0);
    EXPECT_EQ(server->getCandidateCount(), 0u);

    server->addGhost(descriptor(a), 2.0f, false);
    server->addGhost(descriptor(b), 5.0f, false);
    server->markDirty({{descriptor(a), StateMask{{1}, 1}}, {descriptor(b), StateMask{{1}, 1}}});
    server->prepareCandidates(0);
    server->prepareCandidates(0);
    // Both sums start at 0 after the write, and the call that found them clean added nothing. Two
    // calls since the change give 2 + 2 = 4 and 5 + 5 = 10.
    EXPECT_EQ(server->findGhost(a)->priority, 4.0f);
    EXPECT_EQ(server->findGhost(b)->priority, 10.0f);
}

// A ghost that stopped being a candidate (written, then passed over as clean)
// is one again after each change that calls for a write.
TEST_F(GhostManagerTest, APassedOverGhostIsACandidateAgainAfterEachChangeThatNeedsAWrite)
{
    const auto candidates = [&]
    {
        server->prepareCandidates(0);
        return server->getCandidateCount();
    };
    const u16 a = spawn(1), b = spawn(2);
    server->addGhost(descriptor(a), 1.0f, false);
    server->addGhost(descriptor(b), 1.0f, false);
    writeSection();
    report(true);
    ASSERT_EQ(candidates(), 0u);

    server->markDirty({{descriptor(a), StateMask{{1}, 1}}});
    EXPECT_EQ(candidates(), 1u);
    writeSection();
    report(true);
    ASSERT_EQ(candidates(), 0u);

    // The same change, but its packet is lost. While it is in flight the ghost is clean and no
    // candidate; the loss report puts the bit back and must also make the ghost a candidate again.
    server->markDirty({{descriptor(a), StateMask{{1}, 1}}});
    writeSection();
    ASSERT_EQ(candidates(), 0u);
    report(false);
    EXPECT_EQ(candidates(), 1u);
    writeSection();
    report(true);
    ASSERT_EQ(candidates(), 0u);

    server->removeGhost(descriptor(b));
    EXPECT_EQ(candidates(), 1u);
    writeSection();
    report(true);
    ASSERT_EQ(candidates(), 0u);

    // Ghost b went with its removal, so the pass has only a left to turn into one.
    server->beginScopingPass();
    EXPECT_EQ(candidates(), 1u);
}

// A ghost sent every third packet that changes before each one: it goes out at once when
// new, then in every third packet; a removal goes at once.
TEST_F(GhostManagerTest, AGhostWithALowerRateWaitsForItsPacketButNotWhenNewOrRemoved)
{
    const u16 slow = spawn(1), fast = spawn(2);
    server->addGhost(descriptor(slow), 1.0f, false, 3);
    server->addGhost(descriptor(fast), 1.0f, false);
    std::string sent;
    for (int packet = 0; packet < 7; ++packet)
    {
        // Both units change before every packet, so a mask that is empty after the write means
        // that this packet carried the ghost. One that was not due keeps its bit for a later
        // packet.
        server->markDirty({{descriptor(slow), StateMask{{1}, 1}}, {descriptor(fast), StateMask{{1}, 1}}});
        writeSection();
        report(true);
        sent += server->findGhost(slow)->dirty.words[0] == 0 ? 's' : '.';
        sent += server->findGhost(fast)->dirty.words[0] == 0 ? 'f' : '.';
        sent += ' ';
    }
    // The slow ghost goes in packets 0, 3 and 6, the fast one in all seven.
    EXPECT_EQ(sent, "sf .f .f sf .f .f sf ");

    // Scoped again at the full rate: the next packet takes it.
    server->addGhost(descriptor(slow), 1.0f, false, 1);
    server->markDirty({{descriptor(slow), StateMask{{1}, 1}}});
    // At a rate of 3 the ghost would have waited two more packets after packet 6. Adding it again
    // with rate 1 has to take effect on the ghost that already exists.
    writeSection();
    EXPECT_EQ(server->findGhost(slow)->dirty.words[0], 0u);

    server->addGhost(descriptor(slow), 1.0f, false, 3);
    server->markDirty({{descriptor(slow), StateMask{{1}, 1}}});
    writeSection();
    report(true);
    server->removeGhost(descriptor(slow));
    server->prepareCandidates(0);
    // The fast ghost has been clean since packet 6, so the one candidate is the removal of the
    // slow one, which does not wait for its turn.
    EXPECT_EQ(server->getCandidateCount(), 1u);
}

// Both ghosts are first sent and acknowledged, so that adding them again replaces their urgent
// starting priority by 2 and 5 and the order depends on these alone.
TEST_F(GhostManagerTest, WhenOnlyOneEntryFitsTheMostUrgentGhostGoes)
{
    const u16 a = spawn(1), b = spawn(2);
    server->addGhost(descriptor(a), 1.0f, false);
    server->addGhost(descriptor(b), 1.0f, false);
    writeSection();
    report(true);
    server->addGhost(descriptor(a), 2.0f, false);
    server->addGhost(descriptor(b), 5.0f, false);
    server->markDirty({{descriptor(a), StateMask{{1}, 1}}, {descriptor(b), StateMask{{1}, 1}}});
    // Header and one update: 41 + 46 bits.
    ASSERT_GT(writeSection(0, 11), 0);
    // The limit of 11 bytes is 88 bits: header and one update take 87, a second update would need
    // 133. Ghost b has the higher priority and goes; a keeps its dirty bit and follows in the next
    // section.
    EXPECT_EQ(server->findGhost(b)->dirty.words[0], 0u);
    EXPECT_EQ(server->findGhost(a)->dirty.words[0], 1u);
    ASSERT_GT(writeSection(0, 11), 0);
    EXPECT_EQ(server->findGhost(a)->dirty.words[0], 0u);
}

// The section's bits, field by field.
TEST_F(GhostManagerTest, AnUpdateSectionHasTheHeaderThenKindIdFirstUpdateSizeAndState)
{
    const u16 id = spawn(0xBEEF);
    server->addGhost(descriptor(id), 1.0f, false);
    ASSERT_GT(writeSection(0x12345678), 0);
    BitStream in(1024);
    in.load(wire.getBuffer(), wire.getByteSize());
    EXPECT_EQ(in.readUInt(32), 0x12345678u);
    EXPECT_EQ(in.readUInt(8), 1u);
    // The header ends with this bit, which says whether a control-object block follows. No control
    // object is set, so the entries start right after it.
    EXPECT_FALSE(in.readBool());
    EXPECT_EQ(in.readUInt(2), GhostWire::KindUpdate);
    EXPECT_EQ(in.readUInt(16), id);
    // The first-update bit is 0 even though this is the ghost's first write. The reader finds out
    // by itself whether an update is the first one for a ghost.
    EXPECT_FALSE(in.readBool());
    EXPECT_EQ(in.readUInt(11), 16u);
    EXPECT_EQ(in.readUInt(16), 0xBEEFu);
    // 41 bits of header (32 + 8 + 1), 30 before the state (2 + 16 + 1 + 11) and 16 of state, 87 in
    // all.
    EXPECT_EQ(wire.getWritePosition(), 41u + 30u + 16u);
    EXPECT_EQ((record.sectionBits >> GhostManager::EntryCountShift) & 0xFF, 1u);
    EXPECT_EQ(unit(id)->writtenKind, GhostManager::UpdateEntryKind);
    // Writing clears the mask at once, without waiting for the delivery report; a loss brings the
    // bits back.
    EXPECT_EQ(server->findGhost(id)->dirty.words[0], 0u);
}

TEST_F(GhostManagerTest, ASectionWithNothingInItLeavesTheStreamAsItWas)
{
    wire.clear();
    // Three bits of earlier content stand in for whatever was written before the section. An empty
    // section must go back to just behind them and not to the start of the stream.
    wire.writeUInt(5, 3);
    server->prepareCandidates(0);
    EXPECT_EQ(server->write(&wire, &record, 0), 0);
    EXPECT_EQ(wire.getWritePosition(), 3u);
    EXPECT_EQ(wire.getEndOfData(), 3u);
    // A section that was taken back does not count as sent, so no delivery report is due for it.
    EXPECT_EQ(server->getSentPacketCount(), 0u);

    // Also when every entry fails to fit.
    const u16 id = spawn(1);
    server->addGhost(descriptor(id), 1.0f, false);
    // 8 bytes are 64 bits. The header fits behind the first three bits (3 + 41 = 44) but an update
    // of 46 does not, so the header already written has to be taken back too. The mask stays full
    // and the update waits for a later packet.
    wire.setWriteLimit(8);
    server->prepareCandidates(0);
    EXPECT_EQ(server->write(&wire, &record, 0), 0);
    EXPECT_EQ(wire.getEndOfData(), 3u);
    EXPECT_EQ(server->findGhost(id)->dirty.words[0], 0xFFFFFFFFu);
}

TEST_F(GhostManagerTest, AtMostFortyCandidatesArePerPacketButRemovalsDoNotCount)
{
    std::vector<u16> removed;
    for (int i = 0; i < 10; ++i)
    {
        removed.push_back(spawn(u16(i)));
        server->addGhost(descriptor(removed.back()), 1.0f, false);
    }
    writeSection();
    report(true);
    for (u16 id : removed)
        server->removeGhost(descriptor(id));
    // The removals are written, which drops the ghost records, and then lost. From here on they
    // live only in the list of pending removals, which is not under the limit of forty.
    writeSection();
    report(false);
    ASSERT_EQ(server->getPendingRemovalCount(), 10u);

    for (int i = 0; i < 50; ++i)
        server->addGhost(descriptor(spawn(u16(i))), 1.0f, false);
    ASSERT_GT(writeSection(), 0);
    // 10 pending removals and 40 of the 50 new ghosts make 50 entries; the 10 ghosts left over go
    // in the next section.
    EXPECT_EQ((record.sectionBits >> GhostManager::EntryCountShift) & 0xFF, 50u);
    EXPECT_EQ(server->getPendingRemovalCount(), 0u);
    ASSERT_GT(writeSection(), 0);
    EXPECT_EQ((record.sectionBits >> GhostManager::EntryCountShift) & 0xFF, 10u);
}

TEST_F(GhostManagerTest, ThreeHundredRemovalsGoOverSeveralSectionsOf255AtMost)
{
    std::vector<u16> ids;
    for (int i = 0; i < 300; ++i)
    {
        ids.push_back(spawn(u16(i)));
        server->addGhost(descriptor(ids.back()), 1.0f, false);
    }
    // At forty candidates a packet, 300 ghosts need eight packets, as 7 * 40 is only 280.
    for (int i = 0; i < 8; ++i)
        writeSection();
    for (int i = 0; i < 8; ++i)
        report(true);
    for (u16 id : ids)
        server->removeGhost(descriptor(id));
    // Every removal in flight at once, then all of them lost: they queue up by network id.
    u32 inFlight = 0;
    // Counts the sections that had something in them, since each of these needs its own report
    // below. The bound of 20 ends the loop should the ghost count fail to reach 0.
    for (int i = 0; i < 20 && server->getGhostCount() > 0; ++i)
        inFlight += writeSection() > 0;
    ASSERT_EQ(server->getGhostCount(), 0u);
    for (u32 i = 0; i < inFlight; ++i)
        report(false);
    ASSERT_EQ(server->getPendingRemovalCount(), 300u);

    std::vector<u32> counts;
    while (writeSection() > 0)
    {
        counts.push_back((record.sectionBits >> GhostManager::EntryCountShift) & 0xFF);
        // The client has not received an update for any of these units, so it must also accept
        // removals of ghosts it does not have.
        EXPECT_TRUE(deliver());
        report(true);
    }
    u32 total = 0;
    for (u32 c : counts)
    {
        EXPECT_LE(c, GhostWire::MaxEntries);
        total += c;
    }
    EXPECT_EQ(total, 300u);
    // The entry count has 8 bits, so a section holds at most 255 entries and 300 removals need two
    // sections or more.
    EXPECT_GE(counts.size(), 2u);
}

// Reports settle packets in the order they were sent, so the first one is about the packet with
// 0x3. Of its bits, those that a later packet still in flight carries are not marked again.
TEST_F(GhostManagerTest, ALostUpdateIsDirtyAgainExceptForBitsAlreadyResent)
{
    const u16 id = spawn(1);
    server->addGhost(descriptor(id), 1.0f, false);
    writeSection();
    report(true);
    server->markDirty({{descriptor(id), StateMask{{0x3}, 1}}});
    writeSection(); // carries 0x3
    server->markDirty({{descriptor(id), StateMask{{0x1}, 1}}});
    writeSection(); // carries 0x1, still in flight
    report(false);
    // 0x3 was lost, but 0x1 is on its way in the second packet, so only 0x2 is dirty. When that
    // packet is lost too, 0x1 comes back and the mask is 0x3.
    EXPECT_EQ(server->findGhost(id)->dirty.words[0], 0x2u);
    report(false);
    EXPECT_EQ(server->findGhost(id)->dirty.words[0], 0x3u);
}

TEST_F(GhostManagerTest, ALostRemovalIsSentAgainByNetworkId)
{
    const u16 id = spawn(1);
    server->addGhost(descriptor(id), 1.0f, false);
    writeSection();
    report(true);
    server->removeGhost(descriptor(id));
    ASSERT_GT(writeSection(), 0);
    EXPECT_EQ(server->findGhost(id), nullptr);
    // The ghost record went when the removal was written, so the loss can only be remembered by
    // network id. That is enough, as a removal entry carries nothing else besides its kind.
    report(false);
    EXPECT_EQ(server->getPendingRemovalCount(), 1u);
    ASSERT_GT(writeSection(), 0);
    BitStream in(1024);
    in.load(wire.getBuffer(), wire.getByteSize());
    in.readUInt(32);
    EXPECT_EQ(in.readUInt(8), 1u);
    in.readBool();
    EXPECT_EQ(in.readUInt(2), GhostWire::KindRemoval);
    EXPECT_EQ(in.readUInt(16), id);
}

// A player in a unit that is handed to the connection. The unit's ghost is written and
// acknowledged up front, so a section written by the tests has something in it only if it holds a
// control-object block.
class ControlObjectTest : public GhostFixture
{
protected:
    ControlObjectTest()
    {
        hooks.sequence = 1;
        controlled = spawn(0x55);
        object(controlled)->setAbsolutePosition(Vec3(1.0f, 2.0f, 3.0f));
        player.vehicle = object(controlled);
        server->addOwnedId(controlled);
        server->addGhost(descriptor(controlled), 1.0f, false);
        writeSection();
        report(true);
    }
    // One packet with the control object for the next action; whether the block was a delta.
    bool sendControl()
    {
        // A block goes out only when the last applied action sequence has changed, so each call
        // has to move it on.
        ++hooks.sequence;
        server->setControlObject(&player);
        EXPECT_GT(writeSection(), 0);
        BitStream in(1024);
        in.load(wire.getBuffer(), wire.getByteSize());
        in.readUInt(32);
        in.readUInt(8);
        EXPECT_TRUE(in.readBool());
        in.readUInt(12);
        EXPECT_EQ(in.readSigned(32), hooks.sequence);
        EXPECT_EQ(in.readUInt(2), 0u);
        const Vec3 at = in.readVec3();
        EXPECT_EQ(at.x, 1.0f);
        EXPECT_EQ(in.readUInt(16), controlled);
        const bool delta = in.readBool();
        // For a full block this is the baseline slot it fills, for a delta the slot of the
        // baseline it builds on.
        lastSlot = in.readUInt(3);
        return delta;
    }

    RecordingControlHooks hooks;
    FakeNetPlayer player{1, nullptr};
    u16 controlled = 0;
    u32 lastSlot = 0;
};

// Each full block takes the next slot, also when the one before was lost: 1 is lost, 2 arrives.
// Deltas then build on 2 until getNumDeltasPerBaseLine of them have gone, after which a full block
// opens slot 3.
TEST_F(ControlObjectTest, DeltasFollowOnlyAnAcknowledgedFullBaseline)
{
    EXPECT_FALSE(sendControl());
    EXPECT_EQ(lastSlot, 1u);
    report(false);
    EXPECT_FALSE(sendControl()); // nothing acknowledged yet
    EXPECT_EQ(lastSlot, 2u);
    report(true);
    EXPECT_EQ(server->getAcknowledgedBaseline(), 2);
    for (int i = 0; i < int(getNumDeltasPerBaseLine()); ++i)
    {
        EXPECT_TRUE(sendControl());
        EXPECT_EQ(lastSlot, 2u);
        report(true);
    }
    EXPECT_FALSE(sendControl());
    EXPECT_EQ(lastSlot, 3u);
}

TEST_F(ControlObjectTest, NothingNewToSendMeansNoBlockAndANewObjectStartsWithAFullBaseline)
{
    sendControl();
    report(true);
    server->setControlObject(&player); // same sequence
    EXPECT_EQ(writeSection(), 0);

    const u16 other = spawn(0x66);
    server->addOwnedId(other);
    player.vehicle = object(other);
    // sendControl compares the id on the wire with this field and expects an x of 1, so both must
    // suit the new object.
    controlled = other;
    object(other)->setAbsolutePosition(Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(sendControl());
    // The acknowledged baseline held the state of the former object, so changing objects drops it
    // and the first block has to be full.
    EXPECT_EQ(server->getAcknowledgedBaseline(), -1);
}

TEST_F(ControlObjectTest, AnObjectNotHandedToTheConnectionIsNotSent)
{
    server->removeOwnedId(controlled);
    // With a new sequence a block would be due, so the missing owned id is the only thing that
    // holds it back.
    ++hooks.sequence;
    server->setControlObject(&player);
    EXPECT_EQ(writeSection(), 0);
}

TEST_F(ControlObjectTest, TheClientReadsFullAndDeltaBlocksAndKeepsTheBaselineOfTheFull)
{
    client->setPlayer(&player);
    sendControl();
    // Server and client share one unit: the server writes its value, the client stores what it
    // read in received. Clearing received shows that the delivery filled it.
    unit(controlled)->received = 0;
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(controlled)->received, 0x55);
    // The player's own object takes the server's state: his replay starts from it.
    EXPECT_EQ(unit(controlled)->lastReadB, 1u);
    EXPECT_EQ(client->getBaseline(lastSlot).count, 1u);
    EXPECT_EQ(client->getBaseline(lastSlot).words[0], 0x55);
    report(true);
    unit(controlled)->value = 0x77;
    // The first block was acknowledged, so this one is a delta. The client needs the baseline 0x55
    // it kept in that slot to arrive at 0x77.
    EXPECT_TRUE(sendControl());
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(controlled)->received, 0x77);
    EXPECT_EQ(unit(controlled)->lastReadB, 1u);
    ASSERT_EQ(hooks.corrections.size(), 2u);
    EXPECT_EQ(hooks.corrections[1], std::make_pair(controlled, hooks.sequence));
    // The base was the control object's position only within the section.
    EXPECT_FALSE(wire.hasRelativeBasePoint());
}

// A correction that the hooks refuse fails the read just as a malformed section does, with error
// state 2.
TEST_F(ControlObjectTest, ARefusedCorrectionFailsTheSection)
{
    sendControl();
    hooks.acceptCorrection = false;
    EXPECT_FALSE(deliver());
    EXPECT_EQ(client->getErrorState(), 2u);
}
} // namespace
