// The ghost section on the client: updates applied under their network ids, unknown ids
// skipped by size, first updates showing the object, removals hiding it, and malformed
// sections refused without a crash.
#include "GhostFakes.h"

#include "support/LogCapture.h"

#include <functional>

using namespace reptest;

namespace
{
// Builds sections by hand, so that they can hold what the server would not write: ids that are not
// registered, sizes that do not match the state, or counts with no entries behind them.
class GhostReaderTest : public GhostFixture
{
protected:
    // A hand-made section: header, then the entries the caller writes.
    BitStream& section(u32 entryCount, bool control = false)
    {
        wire.clear();
        wire.writeUInt(77, 32);
        wire.writeUInt(entryCount, 8);
        wire.writeBool(control);
        return wire;
    }
    // The size on the wire and the number of payload bits are given apart, so a test can make them
    // disagree. The first-update bit is written as false in each entry.
    void update(u16 id, u32 size, u32 payload, u32 payloadBits)
    {
        wire.writeUInt(GhostWire::KindUpdate, 2);
        wire.writeUInt(id, 16);
        wire.writeBool(false);
        wire.writeUInt(size, 11);
        wire.writeUInt(payload, payloadBits);
    }
    // A removal is 18 bits, kind and id, with no size field.
    void removal(u16 id)
    {
        wire.writeUInt(GhostWire::KindRemoval, 2);
        wire.writeUInt(id, 16);
    }
};

TEST_F(GhostReaderTest, AGhostAppearsUnderTheSameIdShownOnItsFirstUpdate)
{
    const u16 id = spawn(0x1234);
    // Server and client share the object, so it is hidden beforehand to show that the first update
    // clears the flag.
    object(id)->setFlags(world::ObjectFlags::IsDisabled, 0);
    server->addGhost(descriptor(id), 1.0f, false);
    writeSection(500);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(id)->received, 0x1234);
    EXPECT_EQ(client->getTimeStamp(), 500u);
    EXPECT_EQ(object(id)->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(unit(id)->mark, 1);
}

// The client goes by whether it already has the ghost and not by the bit on the wire. The first
// update is read with lastReadB 1, the second with 0, though both say false.
TEST_F(GhostReaderTest, TheFirstUpdateIsReadAsFirstEvenWhenTheWireSaysNot)
{
    const u16 id = spawn(1);
    section(1);
    update(id, 16, 5, 16);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(id)->lastReadB, 1u);
    section(1);
    update(id, 16, 6, 16);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(id)->lastReadB, 0u);
    EXPECT_EQ(unit(id)->received, 6);
}

TEST_F(GhostReaderTest, AnUnknownIdIsSkippedBySizeAndTheNextEntryIsRead)
{
    const u16 known = spawn(1);
    section(2);
    // Nothing is registered under 999, so the reader can only step over the 20 bits its size
    // names. If it took the usual 16, the next entry would be read four bits too early.
    update(999, 20, 0xABCDE, 20);
    update(known, 16, 0x4242, 16);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(unit(known)->received, 0x4242);
}

TEST_F(GhostReaderTest, MalformedSectionsFailWithErrorStateTwo)
{
    const u16 known = spawn(1);
    struct Case
    {
        const char* name;
        std::function<void()> build;
    };
    // The state of the known unit takes 16 bits, so a size of 20 or 8 does not match what reading
    // it consumes. The builders only run in the loop below, each on a cleared wire.
    const Case cases[] = {
        {"kind 2", [&] { section(1).writeUInt(GhostWire::KindInvalid, 18); }},
        {"size larger than the state", [&] { section(1), update(known, 20, 0, 20); }},
        {"size smaller than the state", [&] { section(1), update(known, 8, 0, 16); }},
        {"unknown id past the end", [&] { section(1), update(999, 2000, 0, 4); }},
        {"more entries than written", [&] { section(3), update(known, 16, 0, 16); }},
        {"header cut short", [&] { wire.clear(), wire.writeUInt(1, 20); }},
        {"control block past the end", [&] { section(0, true).writeUInt(4000, 12); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so an error state of 2 can only come from that case. The
        // fixture releases the last one.
        client->release();
        client = new GhostManager;
        c.build();
        testsupport::LogCapture log;
        EXPECT_FALSE(deliver());
        EXPECT_EQ(client->getErrorState(), 2u);
        EXPECT_FALSE(log.texts().empty());
    }
}

TEST_F(GhostReaderTest, ARemovalHidesARootTheLocalPlayerIsNotInAndForgetsTheGhost)
{
    const u16 id = spawn(1), own = spawn(2);
    FakeNetPlayer player{1, nullptr};
    player.vehicle = object(own);
    client->setPlayer(&player);
    // Both ghosts must first exist on the client, or the removals below would have nothing to hide
    // or forget.
    section(2);
    update(id, 16, 1, 16);
    update(own, 16, 2, 16);
    ASSERT_TRUE(deliver());
    section(3);
    removal(id);
    removal(own);
    removal(999);
    ASSERT_TRUE(deliver());
    EXPECT_NE(object(id)->flags & world::ObjectFlags::IsDisabled, 0u);
    // The player sits in this object, so it stays visible, but its ghost is forgotten like the
    // other. The removal of 999, which the client does not know, is passed over without failing
    // the section.
    EXPECT_EQ(object(own)->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(unit(id)->mark, 0);
    EXPECT_EQ(unit(own)->mark, 0);
}

TEST_F(GhostReaderTest, AnUnknownControlObjectIsLoggedAndSkippedBySize)
{
    section(1, true);
    // The size comes before the block it measures, so its place is kept and filled with 0 until
    // the length is known.
    BitStreamPosition sizeField;
    wire.getPosition(sizeField);
    wire.writeUInt(0, 12);
    const u32 start = wire.getWritePosition();
    wire.writeSigned(4, 32);
    wire.writeUInt(0, 2);
    wire.writeVec3(Vec3(1.0f, 2.0f, 3.0f));
    wire.writeUInt(999, 16);
    wire.writeUInt(0x3F, 20);
    const u32 size = wire.getWritePosition() - start;
    wire.setWritePosition(sizeField);
    wire.writeUInt(size, 12);
    // Writing the size left the write position inside the block; it must go back to the end, or
    // the update would overwrite the block.
    wire.resetWritePosition();
    const u16 id = spawn(1);
    update(id, 16, 9, 16);
    testsupport::LogCapture log;
    ASSERT_TRUE(deliver());
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Control object not found!!! id 999"});
    // The entry behind the block arrives intact, so the skip ended exactly where the size said.
    EXPECT_EQ(unit(id)->received, 9);
}
} // namespace
