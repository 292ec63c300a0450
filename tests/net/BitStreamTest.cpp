/*
 * Pins the exact bit layout, cursor movement, error codes and log lines of BitStream with
 * GoogleTest cases that write fields, switch to read mode and read them back. bitsOf looks at the
 * raw buffer without moving the cursor, while toReadMode restarts the stream at bit 0 so that
 * reads meet the fields in written order. A field carries no type or width of its own, so a reader
 * has to repeat the writer's calls with the same widths and ranges. The last tests hold
 * BitStream::Appender to the bytes that separate calls produce. Tests that check log text open a
 * LogCapture before the calls concerned.
 */
#include "net/BitStream.h"

#include "io/NetworkSettings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// The stream's bits as '0'/'1' in stream order, bit 0 first.
std::string bitsOf(const BitStream& s, u32 from, u32 to)
{
    // Bit i lives in byte i / 8 at shift i % 8, so bit 13 is bit 5 of byte 1. The range is half
    // open: the bit at to is not included.
    std::string r;
    for (u32 i = from; i < to; ++i)
        r += ((s.getBuffer()[i / 8] >> (i % 8)) & 1) ? '1' : '0';
    return r;
}

// Reads the stream back from bit 0.
void toReadMode(BitStream& s)
{
    // ASSERT_TRUE returns from this helper only, so a failed rewind marks the test as failed while
    // the caller runs on.
    BitStreamPosition start{0, BitStream::ReadMode};
    s.setMode(BitStream::ReadMode);
    ASSERT_TRUE(s.setPosition(start));
}

// Restores the compression switch a test changes.
struct CompressionSwitch
{
    // The switch is a global shared by all tests. The member initializer saves it on construction,
    // so the object has to be declared before the test assigns a new value. The destructor also
    // runs when an ASSERT leaves the test early.
    bool saved = relativeCompressionEnabled;
    ~CompressionSwitch() { relativeCompressionEnabled = saved; }
};
} // namespace

TEST(BitStream, bitsNeededIsTheWidthOfACountOfValues)
{
    // The result is the position of the highest set bit plus one, and 0 for 0: 7 is 111 and takes
    // 3, 8 is 1000 and takes 4. Ranged fields get their width from it: 0..8 has 9 values, and
    // bitsNeeded(9) is 4.
    const std::pair<u32, u32> cases[] = {{0, 0}, {1, 1}, {2, 2},   {3, 2},   {4, 3},           {7, 3},
                                         {8, 4}, {9, 4}, {255, 8}, {256, 9}, {0xFFFFFFFFu, 32}};
    for (auto [n, k] : cases)
        EXPECT_EQ(BitStream::bitsNeeded(n), k) << n;
}

TEST(BitStream, valuesGoLeastSignificantBitFirstAcrossByteBoundaries)
{
    BitStream s(8);
    // Bits 0..2 take 101 and bits 3..11 nine ones, so the second field crosses from byte 0 into
    // byte 1. The bool is bit 12 and the last field fills bits 13..28, which puts the end of data
    // at 3 + 9 + 1 + 16 = 29.
    s.writeUInt(0b101, 3);
    s.writeUInt(0x1FF, 9);
    s.writeBool(false);
    s.writeUInt(0xABCD, 16);
    EXPECT_EQ(bitsOf(s, 0, 12), "101111111111");
    EXPECT_EQ(s.getEndOfData(), 29u);
    // 0xABCD from bit 13: low byte 0xCD first, low bit first.
    EXPECT_EQ(bitsOf(s, 13, 29), "1011001111010101");
    toReadMode(s);
    EXPECT_EQ(s.readUInt(3), 0b101u);
    EXPECT_EQ(s.readUInt(9), 0x1FFu);
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.readUInt(16), 0xABCDu);
    EXPECT_FALSE(s.hasFailed());
}

TEST(BitStream, rawBitsKeepTheNeighbouringBits)
{
    BitStream s(4);
    const u8 ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    s.writeBits(ones, 32);
    // Writing 11 zeros from bit 5 covers bits 5..15. The ones in bits 0..4 and from bit 16 on have
    // to survive, which a write that stored whole bytes could not manage from this start.
    BitStreamPosition at{5, BitStream::WriteMode};
    ASSERT_TRUE(s.setWritePosition(at));
    const u8 zeros[2] = {0, 0};
    s.writeBits(zeros, 11);
    s.resetWritePosition();
    EXPECT_EQ(bitsOf(s, 0, 32), "11111000000000001111111111111111");

    // A partial read clears the upper bits of its last destination byte only.
    toReadMode(s);
    // 13 bits are one full byte and five bits of the next: bits 0..7 give 0x1F, bits 8..12 give 0,
    // and out[2] keeps its fill because the read ends before it.
    u8 out[3] = {0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(s.readBits(out, 13));
    EXPECT_EQ(out[0], 0x1F);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0xAA);
}

// Ranged, signed and plain values of many widths written one after another read back bit
// for bit, at every alignment.
TEST(BitStream, mixedFieldsReadBackExactly)
{
    struct Field
    {
        char kind; // 'r' ranged, 's' signed, 'u' plain, 'b' bool
        // 64 bits wide because the table holds both 0xFFFFFFFF and -2147483647; the casts at the
        // calls narrow it to the type the method takes.
        i64 value;
        u32 a, b; // range or width
        u32 bits; // expected width
    };
    // A ranged width is bitsNeeded(high - low + 1), so a count that is a power of two costs one
    // bit more than the largest offset needs: 0..255 has 256 values and takes 9 bits, 3..10 has 8
    // and takes 4, a single value still takes 1. The full 32-bit range is the exception: its count
    // wraps to 0 in 32 bits, yet it takes 32.
    const Field fields[] = {
        {'r', 7, 0, 8, 4},
        {'r', 200, 0, 255, 9},
        {'r', 0, 0, 0, 1},
        {'r', 1000, 1000, 1000, 1},
        {'r', 5, 3, 10, 4},
        {'r', 0xFFFFFFFF, 0, 0xFFFFFFFF, 32},
        {'r', 63, 0, 63, 7},
        {'s', -5, 16, 0, 16},
        {'s', 5, 16, 0, 16},
        {'s', 0, 1, 0, 1},
        {'s', -1, 2, 0, 2},
        {'s', -2147483647, 32, 0, 32},
        {'u', 0xDEADBEEF, 32, 0, 32},
        {'u', 1, 1, 0, 1},
        {'u', 0x55, 7, 0, 7},
        {'b', 1, 0, 0, 1},
        {'b', 0, 0, 0, 1},
    };
    for (u32 lead = 0; lead < 8; ++lead)
    {
        BitStream s(64);
        // The lead of 0 to 7 zero bits shifts the whole table, so over the eight rounds a field
        // starts at every bit offset within a byte. A lead of 0 is also a zero-width write, which
        // must add nothing.
        s.writeUInt(0, lead);
        for (const Field& f : fields)
        {
            const u32 before = s.getWritePosition();
            switch (f.kind)
            {
            case 'r':
                s.writeRanged(u32(f.value), f.a, f.b);
                break;
            case 's':
                s.writeSigned(i32(f.value), f.a);
                break;
            case 'u':
                s.writeUInt(u32(f.value), f.a);
                break;
            case 'b':
                s.writeBool(f.value != 0);
                break;
            }
            EXPECT_EQ(s.getWritePosition() - before, f.bits) << f.kind << f.value;
        }
        // An error freezes writing, so one left here would make the reads below fail far from its
        // cause. ASSERT stops the test first.
        ASSERT_EQ(s.getAndClearError(), 0u);
        toReadMode(s);
        s.skipBits(lead);
        for (const Field& f : fields)
        {
            switch (f.kind)
            {
            case 'r':
                EXPECT_EQ(s.readRanged(f.a, f.b), u32(f.value)) << lead;
                break;
            case 's':
                EXPECT_EQ(s.readSigned(f.a), i32(f.value)) << lead;
                break;
            case 'u':
                EXPECT_EQ(s.readUInt(f.a), u32(f.value)) << lead;
                break;
            case 'b':
                EXPECT_EQ(s.readBool(), f.value != 0) << lead;
                break;
            }
        }
        EXPECT_FALSE(s.hasFailed());
        // Equal positions show that the reads used up exactly the bits the writes produced.
        EXPECT_EQ(s.getReadPosition(), s.getEndOfData());
    }
}

TEST(BitStream, signedValuesTakeASignBitAndAMagnitude)
{
    // The sign bit goes first, 1 for negative, then the magnitude in width - 1 bits, low bit
    // first. 5 is 101 followed by zeros, so -5 and 5 differ in their first bit alone. This is not
    // two's complement: 16 bits reach from -32767 to 32767.
    BitStream s(8);
    s.writeSigned(-5, 16);
    s.writeSigned(5, 16);
    EXPECT_EQ(bitsOf(s, 0, 16), "1101000000000000");
    EXPECT_EQ(bitsOf(s, 16, 32), "0101000000000000");
}

TEST(BitStream, rangedValueOutsideItsRangeWritesNothing)
{
    BitStream s(8);
    // 9 would fit the four bits that 0..8 takes, so the check is against the bounds and not
    // against the width.
    s.writeRanged(9, 0, 8);
    EXPECT_EQ(s.getWritePosition(), 0u);
    EXPECT_EQ(s.getErrorCode(), u32(BitStream::ValueOutOfRange));
    s.writeUInt(1, 4); // frozen until cleared
    EXPECT_EQ(s.getWritePosition(), 0u);
    // Fetching the code also lifts the freeze. Without that the next write would be dropped, and
    // the case below the range would prove nothing.
    EXPECT_EQ(s.getAndClearError(), u32(BitStream::ValueOutOfRange));
    s.writeRanged(2, 3, 10);
    EXPECT_EQ(s.getAndClearError(), u32(BitStream::ValueOutOfRange));
}

TEST(BitStream, rangedReadAboveTheRangeIsAnError)
{
    BitStream s(8);
    s.writeUInt(15, 4); // four bits hold 0..15, the range 0..8 only 9 values
    toReadMode(s);
    // The caller gets 0, which is also a legal value of this range, so only the error code tells a
    // bad field from a real 0.
    EXPECT_EQ(s.readRanged(0, 8), 0u);
    EXPECT_EQ(s.getErrorCode(), u32(BitStream::ValueOutOfRange));
}

TEST(BitStream, capacityAndBudgetStopWrites)
{
    BitStream s(1024);
    // 1024 bytes are 8192 bits, so the skip ends exactly at the capacity and is no error; one more
    // bit is.
    s.skipBits(8192);
    EXPECT_EQ(s.getAndClearError(), 0u);
    EXPECT_EQ(s.getWritePosition(), 8192u);
    s.writeBool(true);
    EXPECT_EQ(s.getErrorCode(), u32(BitStream::WriteOverflow));
    EXPECT_EQ(s.getWritePosition(), 8192u);
    // Frozen: smaller writes that would fit are dropped too, without a new error.
    s.clear();
    // 8190 + 3 passes 8192 and fails. The single bit after it would end at 8191, but the error is
    // still set and it is dropped.
    s.skipBits(8190);
    s.writeUInt(0, 3);
    EXPECT_TRUE(s.hasFailed());
    s.writeUInt(0, 1);
    EXPECT_EQ(s.getWritePosition(), 8190u);

    BitStream budget(1024);
    // The limit is in bytes: 100 bytes are 800 bits, well inside the buffer. 795 + 6 = 801 is
    // refused as a whole, while 795 + 5 = 800 just fits once the error is cleared.
    budget.setWriteLimit(100);
    budget.skipBits(795);
    budget.writeUInt(0x3F, 6);
    EXPECT_EQ(budget.getErrorCode(), u32(BitStream::WriteOverflow));
    EXPECT_EQ(budget.getWritePosition(), 795u);
    budget.getAndClearError();
    budget.writeUInt(0x1F, 5);
    EXPECT_EQ(budget.getWritePosition(), 800u);
    budget.clear(); // the budget outlives clear
    EXPECT_EQ(budget.getWriteLimitBytes(), 100u);
}

TEST(BitStream, readsBeyondTheDataFailWithoutMoving)
{
    testsupport::LogCapture log;
    BitStream s(4);
    s.writeUInt(0b101, 3);
    toReadMode(s);
    // Only three bits exist, so the five-bit read returns 0 and uses up none of them. That is why
    // the three-bit read further down still gets its value.
    EXPECT_EQ(s.readUInt(5), 0u);
    EXPECT_EQ(s.getErrorCode(), u32(BitStream::ReadUnderrun));
    EXPECT_EQ(s.getReadPosition(), 0u);
    EXPECT_TRUE(log.contains("Buffer underrun numBits 5"));
    // Reads go on after an error.
    EXPECT_EQ(s.readUInt(3), 0b101u);

    // Emptied so that the match below cannot come from the first stream's underrun.
    log.clear();
    BitStream zero(4);
    toReadMode(zero);
    // A zero-width read on an empty stream logs an underrun but sets no error code, so the log and
    // hasFailed do not always agree.
    EXPECT_EQ(zero.readUInt(0), 0u);
    EXPECT_FALSE(zero.hasFailed());
    EXPECT_TRUE(log.contains("Buffer underrun numBits 0"));

    // In read mode skipBits is held to the end of data, just as a read is.
    zero.skipBits(1);
    EXPECT_EQ(zero.getErrorCode(), u32(BitStream::ReadUnderrun));
}

TEST(BitStream, wrongModeIsLoggedButPerformed)
{
    testsupport::LogCapture log;
    BitStream s(4);
    u8 byte = 0;
    // The mode is checked whatever the count: a read of zero bits already draws the message.
    s.readBits(&byte, 0);
    EXPECT_TRUE(log.contains("cant readBits when stream in writeMode"));
    s.setMode(BitStream::ReadMode);
    // The write goes through in read mode and moves the end of data to 3, so the mode decides what
    // is logged here and does not lock the stream.
    EXPECT_TRUE(s.writeBits("\x05", 3));
    EXPECT_TRUE(log.contains("cant writeBits when stream in readMode"));
    EXPECT_EQ(s.getEndOfData(), 3u);
}

// begin / write / cancel and end: what is kept, what is rolled back.
TEST(BitStream, markedWritesKeepOrRollBack)
{
    struct Case
    {
        const char* name;
        u32 itemBits;
        bool cancel;
        u32 endPosition;
        u32 endData;
    };
    // The budget is 64 bits and ten are used before the mark. An item of 20 bits ends at 30. One
    // of 60 would end at 70, so the 55th bool hits the limit and sets an error.
    const Case cases[] = {
        {"fits, kept", 20, false, 30, 30},
        {"fits, cancelled", 20, true, 10, 10},
        {"past the budget, cancelled", 60, true, 10, 10},
    };
    for (const Case& c : cases)
    {
        BitStream s(64);
        s.setWriteLimit(8); // 64 bits
        s.writeUInt(0x3FF, 10);
        ASSERT_TRUE(s.beginMarkedWrite());
        for (u32 i = 0; i < c.itemBits; ++i)
            s.writeBool(true);
        // Cancelling takes both the cursor and the end of data back to the mark at bit 10, and
        // also drops the error raised since then. The 60-bit case depends on that: with the error
        // still set, the two-bit write at the end of the loop would be lost.
        if (c.cancel)
            EXPECT_TRUE(s.cancelMarkedWrite());
        else
            EXPECT_TRUE(s.endMarkedWrite());
        EXPECT_EQ(s.getWritePosition(), c.endPosition) << c.name;
        EXPECT_EQ(s.getEndOfData(), c.endData) << c.name;
        EXPECT_FALSE(s.hasFailed()) << c.name;
        // The stream takes the next item.
        s.writeUInt(0, 2);
        EXPECT_EQ(s.getWritePosition(), c.endPosition + 2) << c.name;
    }
}

TEST(BitStream, markAndPositionMisuseIsLoggedAndHarmless)
{
    testsupport::LogCapture log;
    BitStream s(8);
    EXPECT_FALSE(s.endMarkedWrite());
    EXPECT_FALSE(s.cancelMarkedWrite());
    // A second begin is refused and logged while the first mark stays open; marks do not nest.
    EXPECT_TRUE(s.beginMarkedWrite());
    EXPECT_FALSE(s.beginMarkedWrite());
    s.resetWritePosition();
    s.writeUInt(0xF, 8);
    BitStreamPosition start{0, BitStream::WriteMode};
    // There is room for one saved position, so a second call before resetWritePosition is refused
    // rather than replacing the save.
    EXPECT_TRUE(s.setWritePosition(start));
    EXPECT_FALSE(s.setWritePosition(start));
    const std::vector<std::string> expected = {
        "Cannot end a non existant marked write",
        "Cannot cancel a non existant marked write",
        "Cannot begin a new marked write whilst another is in progress",
        "Call to resetWritePosition without prior call to setPosition",
        "SetWritePosition without matching call to resetWritePosition",
    };
    // Comparing the whole list checks the order and also that the calls that succeeded logged
    // nothing.
    EXPECT_EQ(log.texts(), expected);

    // A target beyond the data fails but leaves the save in force.
    BitStream t(8);
    t.writeUInt(1, 4);
    EXPECT_FALSE(t.setWritePosition({9, BitStream::WriteMode}));
    EXPECT_EQ(t.getWritePosition(), 4u);
    log.clear();
    // This reset is silent, whereas the same call on s was logged because nothing had been saved.
    // A caller therefore pairs the two calls even after setWritePosition has returned false.
    t.resetWritePosition();
    EXPECT_TRUE(log.texts().empty());
    // In read mode it does nothing.
    t.setMode(BitStream::ReadMode);
    EXPECT_FALSE(t.setWritePosition({0, BitStream::WriteMode}));
}

TEST(BitStream, patchingEarlierBitsLeavesTheEnd)
{
    BitStream s(8);
    s.skipBits(8); // reserved field
    s.writeUInt(0x3, 6);
    // Bit 0 lies before the end, so the eight bits go over the reserved field alone. The reset
    // then brings the cursor back to 8 + 6 = 14; without it the next write would land at bit 8, on
    // top of the six-bit field.
    ASSERT_TRUE(s.setWritePosition({0, BitStream::WriteMode}));
    s.writeUInt(0xA5, 8);
    s.resetWritePosition();
    EXPECT_EQ(s.getWritePosition(), 14u);
    EXPECT_EQ(s.getEndOfData(), 14u);
    EXPECT_EQ(s.getBuffer()[0], 0xA5);
}

TEST(BitStream, setPositionAndSize)
{
    testsupport::LogCapture log;
    BitStream s(4);
    s.writeUInt(7, 3);
    // A target may not lie past the end of data, which is 3 here: 4 is refused and 1 accepted.
    EXPECT_FALSE(s.setPosition({4, BitStream::WriteMode}));
    EXPECT_TRUE(s.setPosition({1, BitStream::WriteMode}));
    EXPECT_EQ(s.getBitPosition(), 1u);
    // setSize counts bytes and is bounded by the capacity of 4: 5 is logged and ignored, 4 puts
    // the end of data at 32 bits. The cursor stays at bit 1 through both calls.
    s.setSize(5);
    EXPECT_TRUE(log.contains("Invalid size set"));
    EXPECT_EQ(s.getEndOfData(), 3u);
    s.setSize(4);
    EXPECT_EQ(s.getEndOfData(), 32u);
    BitStreamPosition p;
    s.getPosition(p);
    EXPECT_EQ(p.bitPosition, 1u);
    EXPECT_EQ(p.mode, u32(BitStream::WriteMode));
}

TEST(BitStream, loadAndClear)
{
    BitStream s(4);
    const u8 bytes[3] = {0x12, 0x34, 0x56};
    // Five bytes exceed the capacity of 4. The refusal has to come before any copying, since the
    // source array holds only three.
    EXPECT_FALSE(s.load(bytes, 5));
    ASSERT_TRUE(s.load(bytes, 3));
    EXPECT_EQ(s.getMode(), u32(BitStream::ReadMode));
    EXPECT_EQ(s.getEndOfData(), 24u);
    // The first byte loaded becomes the lowest byte of the value, which is why 12 34 56 reads as
    // 0x563412.
    EXPECT_EQ(s.readUInt(24), 0x563412u);
    // The base point is part of the stream's state, so clear has to drop it, or the next use of
    // the stream would inherit it.
    s.setRelativeBase(Vec3(1, 2, 3));
    s.clear();
    EXPECT_EQ(s.getMode(), u32(BitStream::WriteMode));
    EXPECT_EQ(s.getEndOfData(), 0u);
    EXPECT_FALSE(s.hasRelativeBasePoint());
    EXPECT_EQ(s.getBuffer()[0], 0);
}

TEST(BitStream, relativePositionsChooseTheNarrowestClass)
{
    CompressionSwitch restore;
    relativeCompressionEnabled = true;
    struct Case
    {
        Vec3 offset;
        float precision;
        u32 bits;
        Vec3 readBack; // offset as it comes back
    };
    // A two-bit class comes first, then three components of equal width: 12, 16 or 20 signed bits,
    // or raw floats. Offsets are divided by the precision and cut towards zero, and the largest
    // picks the class. 2047.5 becomes 2047, the top of 12 bits, for 2 + 3 * 12 = 38 bits; 2048
    // needs 16 for 50; 40000 is above 32767 and takes 62; 600000 is above 524287 and goes as
    // floats for 98.
    const Case cases[] = {
        {Vec3(2047.5f, 0, 0), 1.0f, 38, Vec3(2047, 0, 0)},
        {Vec3(2048, 0, 0), 1.0f, 50, Vec3(2048, 0, 0)},
        {Vec3(0, -40000, 0), 1.0f, 62, Vec3(0, -40000, 0)},
        {Vec3(-0.7f, 0, 0), 1.0f, 38, Vec3(0, 0, 0)},
        {Vec3(1.25f, -3.5f, 0.5f), 0.25f, 38, Vec3(1.25f, -3.5f, 0.5f)},
        {Vec3(0, 0, 600000), 1.0f, 98, Vec3(0, 0, 600000)},
    };
    const Vec3 base(100, -50, 20);
    for (const Case& c : cases)
    {
        BitStream s(64);
        const Vec3 position(base.x + c.offset.x, base.y + c.offset.y, base.z + c.offset.z);
        s.writeRelativePosition(position, base, c.precision);
        EXPECT_EQ(s.getWritePosition(), c.bits) << c.offset.x << "," << c.offset.y;
        toReadMode(s);
        // The compact classes hold scaled offsets only, so the reader has to pass the writer's
        // base and precision. At precision 0.25 the offset 1.25 travels as 5 and comes back as 5 *
        // 0.25.
        const Vec3 got = s.readRelativePosition(base, c.precision);
        EXPECT_FLOAT_EQ(got.x, base.x + c.readBack.x);
        EXPECT_FLOAT_EQ(got.y, base.y + c.readBack.y);
        EXPECT_FLOAT_EQ(got.z, base.z + c.readBack.z);
    }
}

TEST(BitStream, relativePositionsWithoutCompressionAreExact)
{
    CompressionSwitch restore;
    relativeCompressionEnabled = false;
    BitStream s(64);
    const Vec3 position(1.1f, -2.2f, 3.3f);
    s.writeRelativePosition(position, Vec3(1, -2, 3), 1.0f);
    EXPECT_EQ(s.getWritePosition(), 98u);
    toReadMode(s);
    // The base differs from the one given to the writer and the result is still exact, because the
    // float class holds absolute coordinates and not offsets.
    const Vec3 got = s.readRelativePosition(Vec3(), 1.0f);
    EXPECT_EQ(std::bit_cast<u32>(got.x), std::bit_cast<u32>(position.x));
    EXPECT_EQ(std::bit_cast<u32>(got.y), std::bit_cast<u32>(position.y));
    EXPECT_EQ(std::bit_cast<u32>(got.z), std::bit_cast<u32>(position.z));
}

TEST(BitStream, truncatedRelativePositionIsReportedNotInvented)
{
    testsupport::LogCapture log;
    BitStream s(8);
    // One bit is less than the two-bit class, so the read fails at its first step. The x that
    // comes back is that of the base point, a plausible number, so a caller has to ask hasFailed.
    s.writeUInt(1, 1);
    toReadMode(s);
    const Vec3 base(5, 6, 7);
    const Vec3 got = s.readRelativePosition(base, 1.0f);
    EXPECT_TRUE(log.contains("Buffer underrun numBits 2"));
    EXPECT_EQ(got.x, 5.0f);
    EXPECT_TRUE(s.hasFailed());
}

TEST(BitStream, vectorsTravelAsRawFloats)
{
    BitStream s(16);
    s.writeVec3(Vec3(-0.0f, 1e-30f, 12345.678f));
    EXPECT_EQ(s.getWritePosition(), 96u);
    toReadMode(s);
    const Vec3 v = s.readVec3();
    // -0.0f equals 0.0f under ==, so the sign of zero can only be checked through the bit pattern.
    EXPECT_EQ(std::bit_cast<u32>(v.x), std::bit_cast<u32>(-0.0f));
    EXPECT_EQ(v.y, 1e-30f);
    EXPECT_EQ(v.z, 12345.678f);
}

// A run through the appender leaves the stream as the same writes one call each would:
// the bytes, the position, the end of data, the error and the log lines, from every kind of
// stream state (fresh, at a 32-bit or word boundary, patching earlier bits, after a cancelled
// item, in read mode, at the budget) and through range errors, for plain fields and for the
// compound codings.
TEST(BitStream, anAppenderWritesWhatTheStreamsOwnWritesWould)
{
    struct Op
    {
        // 'r' ranged, 'u' plain, 'b' bool, 'p' relative position (x, y, z against (1, 1, 1) at
        // precision w), 'q' rotation (x, y, z, w in a bits), 'f' ranged float (x in a bits,
        // range y)
        char kind;
        // For 'r' a and b are the bounds, for 'u' a is the width, and for 'b' only value counts.
        u32 value, a, b;
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    };
    // The widths 0 and 40 lie outside 1..32; the test asks only that both routes treat them alike.
    // 1000..1000 is a range of one value, and 0..0xFFFFFFFF covers all 32 bits.
    const std::vector<Op> mixed = {
        {'u', 1, 0, 0},        {'r', 7, 0, 8},        {'r', 200, 0, 255},  {'u', 0xDEADBEEF, 32, 0}, {'b', 1, 0, 0},
        {'r', 1000, 1000, 1000}, {'u', 0x55, 7, 0}, {'r', 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {'u', 3, 0, 0},        {'r', 5, 3, 10},     {'u', 0x1FFFF, 17, 0},    {'b', 0, 0, 0},
        {'u', 0xFFFFFFFF, 40, 0}, {'r', 63, 0, 63},
    };
    std::vector<Op> outOfRange = mixed;
    // Index 4 puts the failing write after four good ones and before ten more, so the run has to
    // keep what came before the error and drop what follows it.
    outOfRange.insert(outOfRange.begin() + 4, {'r', 11, 0, 10});
    // Against (1, 1, 1) at 0.001 the first position is about 500, -3000 and 2250 steps away, the
    // second 3999000 steps in x, which is beyond 20 bits. With compression on, the two thus use
    // different classes. The second rotation is not of unit length.
    const std::vector<Op> compound = {
        {'u', 5, 8, 0},
        {'p', 0, 0, 0, 1.5f, -2.0f, 3.25f, 0.001f},
        {'b', 1, 0, 0},
        {'p', 0, 0, 0, 4000.0f, 1.0f, 1.0f, 0.001f},
        {'q', 0, 32, 0, 0.1f, -0.7f, 0.1f, -0.7f},
        {'q', 0, 16, 0, 2.0f, 0.0f, 0.0f, 0.5f},
        {'f', 0, 16, 0, -30.0f, 80.0f},
        {'u', 0x3FF, 10, 0},
    };
    std::vector<Op> compoundOutOfRange = compound;
    compoundOutOfRange.insert(compoundOutOfRange.begin() + 3, {'f', 0, 16, 0, 2.0f, 1.0f});
    struct Case
    {
        const char* name;
        // A lambda without captures converts to this plain function pointer. The same setup runs
        // on both streams, which gives them equal starting states.
        void (*setup)(BitStream&);
        const std::vector<Op>* ops;
        u32 limitBytes;
    };
    const Case cases[] = {
        {"fresh", [](BitStream&) {}, &mixed, 0},
        {"from bit 5", [](BitStream& s) { s.writeUInt(0x15, 5); }, &mixed, 0},
        {"from bit 31", [](BitStream& s) { s.writeUInt(0x7FFFFFFF, 31); }, &mixed, 0},
        {"from bit 64", [](BitStream& s) { s.writeVec3(Vec3(1, 2, 3)); s.rewindWrite(64); }, &mixed, 0},
        {"from bit 67", [](BitStream& s) { s.writeUInt(~0u, 32); s.writeUInt(~0u, 32); s.writeUInt(5, 3); }, &mixed, 0},
        {"after raw bytes", [](BitStream& s) { s.writeBits("\xA5\x5A\xFF", 21); }, &mixed, 0},
        {"over earlier bits",
         [](BitStream& s)
         {
             // Starting over ones shows whether zeros are really written: a route that only set
             // bits would leave ones behind.
             s.writeBits("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 128);
             ASSERT_TRUE(s.setWritePosition({9, BitStream::WriteMode}));
         },
         &mixed, 0},
        {"after a cancelled item",
         [](BitStream& s)
         {
             s.writeUInt(1, 3);
             s.beginMarkedWrite();
             s.writeUInt(~0u, 32);
             s.cancelMarkedWrite();
         },
         &mixed, 0},
        {"in read mode", [](BitStream& s) { s.writeUInt(9, 4); s.setMode(BitStream::ReadMode); }, &mixed, 0},
        {"in read mode from bit 0", [](BitStream& s) { s.setMode(BitStream::ReadMode); }, &mixed, 0},
        {"a range error on the way", [](BitStream&) {}, &outOfRange, 0},
        {"up to the budget", [](BitStream& s) { s.writeUInt(0, 20); }, &mixed, 20},
        {"with an error already set", [](BitStream& s) { s.writeRanged(3, 0, 2); }, &mixed, 0},
        {"compound codings", [](BitStream& s) { s.writeUInt(3, 2); }, &compound, 0},
        {"compound codings after a cancelled item",
         [](BitStream& s)
         {
             s.writeUInt(1, 3);
             s.beginMarkedWrite();
             s.writeVec3(Vec3(-1.0f, -2.0f, -3.0f));
             s.cancelMarkedWrite();
         },
         &compound, 0},
        {"compound codings up to the budget", [](BitStream&) {}, &compound, 30},
        {"a compound range error on the way", [](BitStream&) {}, &compoundOutOfRange, 0},
    };
    // A generic lambda, so the stream and its appender must offer the same method names and
    // argument order to be driven by one table.
    auto apply = [](auto& out, const Op& op)
    {
        if (op.kind == 'r')
            out.writeRanged(op.value, op.a, op.b);
        else if (op.kind == 'u')
            out.writeUInt(op.value, op.a);
        else if (op.kind == 'p')
            out.writeRelativePosition(Vec3(op.x, op.y, op.z), Vec3(1.0f, 1.0f, 1.0f), op.w);
        else if (op.kind == 'q')
            out.writeQuat(Quat(op.x, op.y, op.z, op.w), op.a);
        else if (op.kind == 'f')
            out.writeRangedFloat(op.x, op.a, op.y);
        else
            out.writeBool(op.value != 0);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream byCalls(64), byRun(64);
        std::vector<std::string> callLines, runLines;
        for (BitStream* s : {&byCalls, &byRun})
        {
            // The limit is in force during the setup too. In the 20-byte case, 160 bits, the
            // setup's 20 bits and the 108 of the first twelve fields reach 128, which leaves 32
            // for the write that asks for 40.
            s->setWriteLimit(c.limitBytes);
            c.setup(*s);
        }
        {
            // Opened after the setups and closed before the second route starts, so neither list
            // holds messages from a setup or from the other route.
            testsupport::LogCapture log;
            for (const Op& op : *c.ops)
                apply(byCalls, op);
            callLines = log.texts();
        }
        {
            testsupport::LogCapture log;
            BitStream::Appender run(byRun);
            for (const Op& op : *c.ops)
                apply(run, op);
            // Has to come before the stream is looked at, since the appender brings it up to date
            // only here or on destruction.
            run.finish();
            runLines = log.texts();
        }
        EXPECT_EQ(runLines, callLines);
        EXPECT_EQ(byRun.getWritePosition(), byCalls.getWritePosition());
        EXPECT_EQ(byRun.getEndOfData(), byCalls.getEndOfData());
        EXPECT_EQ(byRun.getErrorCode(), byCalls.getErrorCode());
        // The whole 64 bytes are compared, not just those up to the end of data, so stray bits
        // past the end would show as well.
        EXPECT_EQ(std::vector<u8>(byRun.getBuffer(), byRun.getBuffer() + 64),
                  std::vector<u8>(byCalls.getBuffer(), byCalls.getBuffer() + 64));
        // The stream goes on from where the run left it.
        byCalls.getAndClearError();
        byRun.getAndClearError();
        // On a stream still frozen by an error these ten bits would be dropped on both sides, and
        // the comparison after them would show nothing.
        byCalls.writeUInt(0x2AB, 10);
        byRun.writeUInt(0x2AB, 10);
        EXPECT_EQ(std::vector<u8>(byRun.getBuffer(), byRun.getBuffer() + 64),
                  std::vector<u8>(byCalls.getBuffer(), byCalls.getBuffer() + 64));
    }
}

// The bytes of a run are fixed: fields least significant bit first across 32-bit boundaries,
// and the writer brings the stream up to date when it goes out of scope.
TEST(BitStream, anAppenderRunHasFixedBytes)
{
    BitStream s(16);
    {
        // Worked through: 0x12345678 shifted up by 3 with 5 below it gives 0x91A2B3C5, stored from
        // its low byte as C5 B3 A2 91. The next 32 bits hold the bool at bit 3, 200 - 100 = 100
        // from bit 4 and 0x5ABCD from bit 13: 0x8 + 0x640 + 0xB579A000 = 0xB579A648.
        BitStream::Appender run(s);
        run.writeUInt(0x5, 3);
        run.writeUInt(0x12345678, 32);
        run.writeBool(true);
        // 100..355 has 256 values and so takes nine bits, which makes the total 3 + 32 + 1 + 9 +
        // 19 = 64.
        run.writeRanged(200, 100, 355);
        run.writeUInt(0x5ABCD, 19);
    }
    EXPECT_EQ(s.getWritePosition(), 64u);
    EXPECT_EQ(s.getEndOfData(), 64u);
    const u8 expected[8] = {0xC5, 0xB3, 0xA2, 0x91, 0x48, 0xA6, 0x79, 0xB5};
    EXPECT_EQ(std::vector<u8>(s.getBuffer(), s.getBuffer() + 8), std::vector<u8>(expected, expected + 8));
}
