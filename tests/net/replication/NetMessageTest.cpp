/*
 * Checks that net messages survive a trip through a bit stream, and how the type registry and the
 * message pool behave around them. A message writes its 7-bit type id and then its fields; a
 * reader takes the id off first, asks the registry for the matching factory and lets the new
 * message read the rest. The registry and the pool outlive a single test, so what one test
 * registers or allocates can still be there for the next.
 */
#include "MessageTestTypes.h"

#include "foundation/MemoryPool.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace msgtest;

namespace
{
class NetMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { registerTestTypes(); }

    // A message written into a fresh stream and read back through the registry.
    template <class T> T* roundTrip(T& sent, u32* bits = nullptr)
    {
        BitStream out(1024);
        // EXPECT is used here because gtest's ASSERT macros need a function returning void. The
        // caller owns the returned message and has to pass it to destroyNetMessage().
        EXPECT_TRUE(sent.write(out));
        if (bits) *bits = out.getEndOfData();
        BitStream in(1024);
        in.load(out.getBuffer(), out.getByteSize());
        // write() emits the type id but read() expects it to be consumed already; without this
        // step the fields would be read 7 bits too early.
        const u32 id = in.readUInt(NetMessage::TypeIdBits);
        NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(id);
        EXPECT_NE(factory, nullptr);
        if (!factory) return nullptr;
        NetMessage* m = factory->create();
        EXPECT_EQ(m->getTypeId(), T::TypeId);
        EXPECT_TRUE(m->read(in));
        return static_cast<T*>(m);
    }
};

TEST_F(NetMessageTest, TypesOfOurOwnAreCreatedByIdAndRoundTrip)
{
    ValueMessage v(0xDEADBEEF);
    u32 bits = 0;
    ValueMessage* backV = roundTrip(v, &bits);
    ASSERT_NE(backV, nullptr);
    EXPECT_EQ(backV->value, 0xDEADBEEFu);
    EXPECT_EQ(bits, 7u + 32u);
    destroyNetMessage(backV);

    MixedMessage m;
    m.team = 2;
    m.count = 200;
    std::strcpy(m.name, "Sergeant Kowalski");
    m.nameLength = u32(std::strlen(m.name));
    std::strcpy(m.tag, "ALPHA");
    m.position = Vec3(1.5f, -2.0f, 300.25f);
    MixedMessage* backM = roundTrip(m);
    ASSERT_NE(backM, nullptr);
    EXPECT_EQ(backM->team, 2u);
    EXPECT_EQ(backM->count, 200u);
    EXPECT_STREQ(backM->name, "Sergeant Kowalski");
    EXPECT_EQ(backM->nameLength, m.nameLength);
    EXPECT_STREQ(backM->tag, "ALPHA");
    // These values are exact in binary floating point, so they can be compared without a
    // tolerance.
    EXPECT_EQ(backM->position.x, 1.5f);
    EXPECT_EQ(backM->position.z, 300.25f);
    destroyNetMessage(backM);
}

TEST_F(NetMessageTest, AMessageWithoutFieldsIsSevenBits)
{
    BareMessage b;
    u32 bits = 0;
    BareMessage* back = roundTrip(b, &bits);
    EXPECT_EQ(bits, 7u);
    destroyNetMessage(back);
}

TEST_F(NetMessageTest, UnregisteredIdsHaveNoFactory)
{
    // 56 and 63 are ids the registry could hold but nobody registered, while 64 is the first it
    // refuses. 127 is the largest id that 7 bits can carry, so a received packet can ask for it.
    for (u32 id : {56u, 63u, 64u, 127u, 1000u})
        EXPECT_EQ(NetTypeRegistry::instance().findFactory(id), nullptr) << id;
}

TEST_F(NetMessageTest, RegisteringAnIdAgainIsLoggedAndKeepsTheFirstFactory)
{
    NetMessageFactoryOf<BareMessage> other;
    NetMessageFactory* first = NetTypeRegistry::instance().findFactory(ValueMessage::TypeId);
    testsupport::LogCapture log;
    // A duplicate still returns true, so the result alone does not tell that the new factory was
    // ignored. As the first one stays, the registry keeps no pointer to the local factory after
    // this test.
    EXPECT_TRUE(NetTypeRegistry::instance().registerType(ValueMessage::TypeId, &other));
    EXPECT_TRUE(log.contains("attempting to register an already registred type"));
    EXPECT_EQ(NetTypeRegistry::instance().findFactory(ValueMessage::TypeId), first);
    EXPECT_FALSE(NetTypeRegistry::instance().registerType(64, &other));
    EXPECT_FALSE(NetTypeRegistry::instance().registerType(30, nullptr));
}

TEST_F(NetMessageTest, ASecondGameObjectRegistersNothingAgain)
{
    const size_t types = NetTypeRegistry::instance().size();
    StandardMemoryPool* pool = netMessagePool();
    ASSERT_NE(pool, nullptr);
    testsupport::LogCapture log;
    registerNetMessageTypes();
    registerNetMessageTypes();
    // registerType() logs each duplicate, so an empty log shows that the repeated calls never get
    // as far as registering.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(NetTypeRegistry::instance().size(), types);
    EXPECT_EQ(netMessagePool(), pool);
}

TEST_F(NetMessageTest, ARangedValueOutOfRangeFailsTheWriteAndLeavesNoError)
{
    MixedMessage m;
    // The team ranges from 1 to 2 and is sent as its offset in two bits. 3 would give offset 2,
    // which still fits the bits, so only the range check can refuse it.
    m.team = 3;
    BitStream out(1024);
    EXPECT_FALSE(m.write(out));
    EXPECT_FALSE(out.hasFailed());
}

TEST_F(NetMessageTest, AMessageThatDoesNotFitFailsItsWrite)
{
    ValueMessage v(7);
    BitStream out(1024);
    // The message needs 7 + 32 = 39 bits, more than the 32 bits in four bytes.
    out.setWriteLimit(4);
    EXPECT_FALSE(v.write(out));
    EXPECT_FALSE(out.hasFailed());
}

TEST_F(NetMessageTest, ATruncatedReadFailsWithZeroFields)
{
    // Type id, team (2 bits) and then nothing: count and text are missing.
    BitStream out(1024);
    out.writeUInt(MixedMessage::TypeId, 7);
    out.writeUInt(1, 2);
    BitStream in(1024);
    in.load(out.getBuffer(), out.getByteSize());
    in.readUInt(7);
    MixedMessage m;
    m.count = 99;
    testsupport::LogCapture log;
    // The 9 bits written travel as two bytes, so 7 padding bits remain after the team, one short
    // of the 8-bit count. The team's raw 1 reads back as 2 because the range starts at 1, and the
    // failed count overwrites the 99 with 0.
    EXPECT_FALSE(m.read(in));
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(m.team, 2u);
    EXPECT_EQ(m.count, 0u);
    EXPECT_EQ(m.nameLength, 0u);
    const auto errors = log.texts();
    EXPECT_GE(std::count(errors.begin(), errors.end(), "Buffer underrun numBits 8"), 1);
}

TEST_F(NetMessageTest, ACountedTextLongerThanItsBufferDropsTheMessage)
{
    struct Case
    {
        u32 length;
        bool ok;
    };
    // 32 characters are the most that leave room for the terminator, 33 is the first length
    // refused and 255 the largest an 8-bit count can express.
    for (const Case c : {Case{32, true}, Case{33, false}, Case{255, false}})
    {
        BitStream out(1024);
        // The fields are written by hand in the order read() takes them, without a type id, since
        // a real message could not be made to hold the oversized lengths.
        out.writeRanged(1, 1, 2);
        out.writeUInt(5, 8);
        std::vector<char> text(c.length, 'x');
        out.writeUInt(c.length, 8);
        out.writeBits(text.data(), c.length * 8);
        const char tag[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
        out.writeBits(tag, 64);
        out.writeVec3(Vec3());
        BitStream in(1024);
        in.load(out.getBuffer(), out.getByteSize());
        MixedMessage m;
        testsupport::LogCapture log;
        EXPECT_EQ(m.read(in), c.ok) << c.length;
        EXPECT_LT(std::strlen(m.name), sizeof m.name);
        if (c.ok)
        {
            EXPECT_EQ(std::strlen(m.name), c.length);
            // The fixed buffer always ends in a terminator.
            EXPECT_STREQ(m.tag, "ABCDEFG");
        }
    }
}

TEST_F(NetMessageTest, CloneCopiesEveryFieldBaseIncluded)
{
    ValueMessage source(42);
    source.sequenceNumber = 17;
    BareMessage other;
    source.nextInList = &other;
    NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(ValueMessage::TypeId);
    NetMessage* copy = factory->clone(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(copy->sequenceNumber, 17u);
    // The list link is copied as a plain pointer, so a clone points into the source's list until
    // it is relinked.
    EXPECT_EQ(copy->nextInList, &other);
    EXPECT_EQ(static_cast<ValueMessage*>(copy)->value, 42u);
    destroyNetMessage(copy);
    // A message of another type is not copied as this one.
    EXPECT_EQ(factory->clone(other), nullptr);
}

TEST_F(NetMessageTest, ThePoolGrowsByBlocksAndKeepsThem)
{
    StandardMemoryPool* pool = netMessagePool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getElementCount(), 1024u);
    NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(BareMessage::TypeId);
    std::vector<NetMessage*> alive;
    // One message more than a block of 1024 holds, so a second block is needed whatever earlier
    // tests left in the pool.
    for (int i = 0; i < 1025; ++i)
        alive.push_back(factory->create());
    ASSERT_TRUE(std::all_of(alive.begin(), alive.end(), [](NetMessage* m) { return m != nullptr; }));
    const u32 blocks = pool->getChunkCount();
    EXPECT_GE(blocks, 2u);
    for (NetMessage* m : alive)
        EXPECT_TRUE(pool->ownsAddress(m));
    for (NetMessage* m : alive)
        destroyNetMessage(m);
    // Destroying messages frees their elements for reuse but does not give blocks back.
    EXPECT_EQ(pool->getChunkCount(), blocks);
}
} // namespace
