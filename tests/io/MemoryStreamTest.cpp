/*
 * Checks the growable in-memory stream through both of its interfaces, the plain stream and
 * AsyncStream. Plain writes advance the position and enlarge the buffer, whereas asynchronous ones
 * fill the room already there and leave size and position alone. The tests use that difference to
 * measure the capacity, which they do not read directly: they ask for an oversized asynchronous
 * write and look at the count that comes back.
 */
#include "IoTestSupport.h"

#include "io/MemoryStream.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
class MemoryStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        stream.reset(createMemoryStream());
        ASSERT_TRUE(stream);
        // A second view of the object held by stream, usable as long as that reference lasts; the
        // fixture does not release it.
        async = queryInterfaceAs<AsyncStream>(stream.get());
        ASSERT_TRUE(async);
    }

    // Bytes an asynchronous write could place at offset: the room of the buffer.
    u32 roomAt(u32 offset, u32 n)
    {
        std::string bytes(n, 'w');
        // Shows the whole room only when n exceeds it: asking 100 of a 20-byte buffer counts 20.
        // It also overwrites the content from offset on with 'w'.
        AsyncRequest* r = async->writeAsync(bytes.data(), offset, n);
        u32 count = async->finishWrite(r);
        r->release();
        return count;
    }

    RefPtr<MemoryStream> stream;
    AsyncStream* async = nullptr;
};

TEST_F(MemoryStreamTest, AnswersItsInterfaces)
{
    for (u32 id : {IBase::IID, BasicStream::IID, Stream::IID, MemoryStream::IID, MemoryStream::IID_ALIAS})
        EXPECT_EQ(stream->queryInterface(id), static_cast<IBase*>(static_cast<MemoryStream*>(stream.get())))
            << id;
    // Tested for presence alone, since this interface may sit at another address than the ones
    // above.
    EXPECT_TRUE(stream->queryInterface(AsyncStream::IID));
    EXPECT_FALSE(stream->queryInterface(0x12345));
    EXPECT_EQ(stream->getBuffer(), nullptr);
    EXPECT_EQ(stream->clone(), nullptr);
    EXPECT_TRUE(stream->canRead() && stream->canWrite());
}

TEST_F(MemoryStreamTest, GrowsByDoublingOrByTwiceTheWrite)
{
    std::string ten(10, 'a');
    // Ten bytes into an empty stream make room for 20, twice the write. The second write fills
    // that exactly and nothing grows; the third needs 30 and the room doubles to 40.
    ASSERT_EQ(stream->write(ten.data(), 10), 10u);
    EXPECT_EQ(roomAt(0, 100), 20u);
    ASSERT_EQ(stream->write(ten.data(), 10), 10u);
    EXPECT_EQ(roomAt(0, 100), 20u);
    ASSERT_EQ(stream->write(ten.data(), 10), 10u);
    EXPECT_EQ(roomAt(0, 100), 40u);
    EXPECT_EQ(stream->getSize(), 30u);
    EXPECT_EQ(stream->write(ten.data(), 0), 0u);
}

TEST_F(MemoryStreamTest, SizeLimitRefusesWholeWrites)
{
    stream->setSizeLimit(100);
    EXPECT_EQ(stream->getSizeLimit(), 100u);
    std::string bytes(60, 'x');
    ASSERT_EQ(stream->write(bytes.data(), 50), 50u);
    // 50 + 60 passes 100, so not even the 50 bytes that would fit are written. The next write ends
    // at exactly 100, which is still allowed.
    EXPECT_EQ(stream->write(bytes.data(), 60), 0u);
    EXPECT_EQ(stream->getSize(), 50u);
    EXPECT_EQ(stream->write(bytes.data(), 50), 50u);
    EXPECT_EQ(stream->getSize(), 100u);
}

TEST_F(MemoryStreamTest, ReadSkipSeekAndSize)
{
    ASSERT_EQ(stream->write("0123456789", 10), 10u);
    // Origin 2 counts from the end: 10 - 4 = 6, which leaves four bytes to read.
    ASSERT_TRUE(stream->seek(2, -4));
    EXPECT_EQ(stream->getPosition(), 6u);
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, 16), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream->read(buffer, 16), 0u);
    EXPECT_FALSE(stream->skip(0)) << "nothing left";
    ASSERT_TRUE(stream->seek(0, 3));
    EXPECT_TRUE(stream->skip(0));
    // A skip past the end succeeds and stops at 10, but the seek below to 10 + 1 is refused.
    EXPECT_TRUE(stream->skip(100));
    EXPECT_EQ(stream->getPosition(), 10u);
    EXPECT_FALSE(stream->seek(1, 1));

    stream->setSize(100);
    EXPECT_EQ(stream->getSize(), 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream->getBuffer()), 10), "0123456789");
    // Shrinking pulls the position back from 10 to 0.
    stream->setSize(0);
    EXPECT_EQ(stream->getPosition(), 0u);
    EXPECT_EQ(stream->read(buffer, 1), 0u);
    stream->write("ab", 2);
    stream->clear();
    EXPECT_EQ(stream->getSize(), 0u);
    EXPECT_EQ(stream->bytesLeft(), 0u);
}

TEST_F(MemoryStreamTest, AsyncTransfersStayInsideTheBuffer)
{
    ASSERT_EQ(stream->write("0123456789", 10), 10u); // capacity 20
    struct Case
    {
        bool read;
        u32 offset;
        u32 size;
        u32 expected;
    };
    // Reads are clipped to the size of 10, writes to the capacity of 20: a write of 10 at 15
    // places 5. The huge offsets guard the arithmetic, as 0xffffffff + 2 wraps to 1 and would look
    // in range.
    for (Case c :
         {Case{true, 2, 3, 3}, Case{true, 8, 10, 2}, Case{true, 10, 5, 0}, Case{true, 0xfffffff0u, 100, 0},
          Case{false, 15, 10, 5}, Case{false, 20, 1, 0}, Case{false, 0xffffffffu, 2, 0}})
    {
        std::string buffer(c.size, '\0');
        AsyncRequest* r = c.read ? async->readAsync(buffer.data(), c.offset, c.size)
                                 : async->writeAsync(buffer.data(), c.offset, c.size);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->isDone());
        EXPECT_TRUE(r->wait(0));
        EXPECT_EQ(c.read ? async->finishRead(r) : async->finishWrite(r), c.expected) << c.offset;
        r->release();
    }
    // The loop compares counts, so this checks the bytes. Its writes touched nothing below offset
    // 15, and "234" is still in place.
    char out[3];
    AsyncRequest* r = async->readAsync(out, 2, 3);
    async->finishRead(r);
    r->release();
    EXPECT_EQ(std::string(out, 3), "234");
    EXPECT_EQ(stream->getSize(), 10u) << "asynchronous writes do not change the size";
}
} // namespace
