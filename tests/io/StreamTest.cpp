/*
 * Checks the seek arithmetic and the helpers that turn numbers and strings into stream bytes and
 * back. The helpers work on a memory stream whose data and position are open to the tests, so a
 * case can lay out raw bytes, rewind and see how far a call went. A string is stored as a
 * four-byte length followed by its bytes.
 */
#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
struct SeekCase
{
    i32 origin;
    i32 offset;
    u32 start;
    bool accepted;
    u32 expected; // position afterwards
};

class ResolveSeek : public ::testing::TestWithParam<SeekCase>
{
};

TEST_P(ResolveSeek, MovesOnlyToReachablePositions)
{
    const SeekCase& c = GetParam();
    u32 position = c.start;
    EXPECT_EQ(resolveSeekPosition(c.origin, c.offset, 100, &position), c.accepted);
    EXPECT_EQ(position, c.expected);
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end of the 100 bytes;
// others are refused. Positions 0 to 100 are allowed, the end included: from 50, an offset of 51
// would give 101 and fails. A refused seek leaves the position at 50.
INSTANTIATE_TEST_SUITE_P(Cases, ResolveSeek,
                         ::testing::Values(SeekCase{0, 0, 50, true, 0}, SeekCase{0, 100, 50, true, 100},
                                           SeekCase{0, 101, 50, false, 50}, SeekCase{0, -1, 50, false, 50},
                                           SeekCase{2, 0, 50, true, 100}, SeekCase{2, -100, 50, true, 0},
                                           SeekCase{2, -101, 50, false, 50}, SeekCase{2, 1, 50, false, 50},
                                           SeekCase{1, 10, 50, true, 60}, SeekCase{1, -50, 50, true, 0},
                                           SeekCase{1, -51, 50, false, 50}, SeekCase{1, 51, 50, false, 50},
                                           SeekCase{3, 0, 50, false, 50}, SeekCase{-1, 0, 50, false, 50}));

class StreamUtilities : public ::testing::Test
{
protected:
    RefPtr<MemoryTestStream> stream{new MemoryTestStream};
    Stream* s() const { return stream.get(); }
};

TEST_F(StreamUtilities, ValuesAreLittleEndian)
{
    EXPECT_EQ(streamWriteU32(s(), 0x04030201u), 4u);
    EXPECT_EQ(streamWriteU8(s(), 0xAB), 1u);
    EXPECT_EQ(stream->writeU32(0xDDCCBBAAu), 4u);
    EXPECT_EQ(stream->data, std::string("\x01\x02\x03\x04\xAB\xAA\xBB\xCC\xDD", 9));

    stream->data = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xFF", 9);
    // Replacing the bytes does not rewind the stream, so the position has to be reset by hand.
    stream->position = 0;
    u64 v64 = 0;
    EXPECT_EQ(streamReadU64(s(), &v64), 8u);
    EXPECT_EQ(v64, 0x0807060504030201ull);
    u8 v8 = 0;
    EXPECT_EQ(streamReadU8(s(), &v8), 1u);
    EXPECT_EQ(v8, 0xFF);
}

TEST_F(StreamUtilities, ExactReadFailsOnShortData)
{
    stream->data = "abc";
    u32 v = 7;
    EXPECT_FALSE(streamReadU32Exact(s(), &v));
    stream->data = "abcd";
    stream->position = 0;
    EXPECT_TRUE(streamReadU32Exact(s(), &v));
    EXPECT_EQ(v, 0x64636261u);
}

TEST_F(StreamUtilities, StringRoundTrip)
{
    // The single zero byte shows that the length ends the text, not a terminator; 70000 does not
    // fit into a 16-bit length.
    for (const std::string& text : {std::string("hello"), std::string(1, '\0'), std::string(70000, 'x')})
    {
        stream->data.clear();
        stream->position = 0;
        EXPECT_EQ(streamWriteString(s(), text), text.size());
        stream->position = 0;
        std::string back = "old";
        EXPECT_EQ(streamReadString(s(), back), text.size());
        EXPECT_EQ(back, text);
    }
}

TEST_F(StreamUtilities, ZeroOrNegativeLengthReadsEmptyAndConsumesOnlyTheLength)
{
    // The length is taken as signed, so the last two values are negative and count as empty. The
    // position stops at 4, before the tail.
    for (u32 length : {0u, 0x80000000u, 0xFFFFFFFFu})
    {
        stream->data.clear();
        stream->position = 0;
        streamWriteU32(s(), length);
        stream->data += "tail";
        stream->position = 0;
        std::string text = "keep";
        EXPECT_EQ(streamReadString(s(), text), 0u);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(stream->position, 4u);
    }
}

TEST_F(StreamUtilities, ShortStringReadIsZeroFilled)
{
    streamWriteU32(s(), 6);
    stream->data += "ab";
    stream->position = 0;
    std::string text;
    EXPECT_EQ(streamReadString(s(), text), 2u);
    // The text keeps the stored length of 6, while the answer 2 tells how many bytes were there.
    EXPECT_EQ(text, std::string("ab\0\0\0\0", 6));
}

TEST_F(StreamUtilities, DamagedLengthDoesNotClaimMemoryTheDataLacks)
{
    streamWriteU32(s(), 0x7FFFFFF0u);
    stream->data += "xyz";
    stream->position = 0;
    std::string text;
    EXPECT_EQ(streamReadString(s(), text), 3u);
    // Here the text shrinks to the 3 bytes present: filling up the claimed length would take
    // almost 2 GiB.
    EXPECT_EQ(text, "xyz");
}
} // namespace
