/*
 * Tests buffered reading and writing, jobs of asynchronous requests, and the agreement of all
 * these read paths on real files. A memory stream serves as the source, and its counters show when
 * a call really reaches it rather than the buffer. Jobs follow a fixed course: create, add
 * requests, start, update until done, then remove and release. The last test reads one file
 * directly, buffered, asynchronously and through a job, and compares the bytes.
 */
#include "IoTestSupport.h"

#include "io/AsyncMultiStreamer.h"
#include "io/BufferedStream.h"
#include "io/Win32FileSystem.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
// The tests call through stream, an interface of buffered that is valid only while buffered lives
// and is not released separately. source keeps its concrete type so that its counters can be read.
class BufferedStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        buffered.reset(classRegistry().create<BufferedStream>(BufferedStream::ClassId));
        ASSERT_TRUE(buffered);
        // More than three read-aheads of 65536 bytes, so tests can cross a refill before the end.
        source->data = patternBytes(200000);
        buffered->setSource(static_cast<Stream*>(source.get()));
        stream = queryInterfaceAs<Stream>(buffered.get());
        ASSERT_NE(stream, nullptr);
    }

    RefPtr<MemoryTestStream> source{new MemoryTestStream};
    RefPtr<BufferedStream> buffered;
    Stream* stream = nullptr;
};

TEST_F(BufferedStreamTest, SmallReadFillsTheReadAhead)
{
    // Shorter than the read-ahead: asking for 10 bytes pulls all 100 from the source, yet position
    // and bytes left count only what the caller took.
    source->data = patternBytes(100);
    char buffer[10];
    EXPECT_EQ(stream->read(buffer, 10), 10u);
    EXPECT_EQ(source->bytesRead, 100u);
    EXPECT_EQ(stream->getPosition(), 10u);
    EXPECT_EQ(stream->bytesLeft(), 90u);
    EXPECT_EQ(std::string(buffer, 10), source->data.substr(0, 10));
    EXPECT_EQ(stream->read(nullptr, 0), 0u);
    EXPECT_EQ(stream->write(nullptr, 0), 0u);
    EXPECT_EQ(stream->getPosition(), 10u);
}

TEST_F(BufferedStreamTest, ReadsOf64KBOrMoreBypassTheBuffer)
{
    std::string buffer(65536, '\0');
    EXPECT_EQ(stream->read(buffer.data(), 65536), 65536u);
    EXPECT_EQ(source->readCalls, 1u);
    EXPECT_EQ(source->bytesRead, 65536u);

    // One byte below the limit, so this goes through the buffer: 65536 bytes are fetched and one
    // stays behind.
    EXPECT_EQ(stream->read(buffer.data(), 65535), 65535u);
    EXPECT_EQ(source->readCalls, 2u);
    EXPECT_EQ(source->bytesRead, 65536u * 2) << "a refill reads the whole read-ahead";
    EXPECT_EQ(buffer.substr(0, 65535), source->data.substr(65536, 65535));
}

TEST_F(BufferedStreamTest, SeeksKeepTheLogicalPosition)
{
    char buffer[10];
    stream->read(buffer, 10);
    // Origin 1 counts from the caller's position, 10 + 5 = 15, not from the source, which the
    // read-ahead has already moved much further.
    EXPECT_TRUE(stream->seek(1, 5));
    EXPECT_EQ(stream->getPosition(), 15u);
    EXPECT_FALSE(stream->seek(1, -20));
    EXPECT_EQ(stream->getPosition(), 15u);
    EXPECT_TRUE(stream->seek(0, 40));
    EXPECT_EQ(stream->getPosition(), 40u);
    // Byte 40 was in the first read-ahead, but the seeks have dropped it, so this read must go to
    // the source again.
    u32 readsBefore = source->readCalls;
    stream->read(buffer, 10);
    EXPECT_EQ(source->readCalls, readsBefore + 1);
    EXPECT_EQ(std::string(buffer, 10), source->data.substr(40, 10));
    // A failing seek from the start or the end leaves the logical position alone.
    EXPECT_FALSE(stream->seek(0, -1));
    EXPECT_EQ(stream->getPosition(), 50u);
    EXPECT_FALSE(stream->seek(2, 1));
    EXPECT_EQ(stream->getPosition(), 50u);
    // Reading the byte at 50 proves that the refused seeks did not disturb the data either, which
    // the position alone would not show.
    stream->read(buffer, 1);
    EXPECT_EQ(buffer[0], source->data[50]);
}

TEST_F(BufferedStreamTest, SkipWithinAndBeyondTheReadAhead)
{
    char c;
    stream->read(&c, 1);
    EXPECT_TRUE(stream->skip(100));
    EXPECT_EQ(stream->getPosition(), 101u);
    // From 101 this leads to 70101, past the 65536 bytes held, so the skip has to move the source
    // too.
    EXPECT_TRUE(stream->skip(70000));
    EXPECT_EQ(stream->getPosition(), 70101u);
    stream->read(&c, 1);
    EXPECT_EQ(c, source->data[70101]);
}

TEST_F(BufferedStreamTest, CloneIsRefusedWithALogLine)
{
    testsupport::LogCapture log;
    EXPECT_EQ(stream->clone(), nullptr);
    EXPECT_TRUE(log.contains("BufferedStream doesn't support cloning yet"));
}

TEST_F(BufferedStreamTest, ReadAheadSizeIsClampedToTheBuffer)
{
    buffered->setReadAheadSize(1 << 20);
    EXPECT_EQ(buffered->getReadAheadSize(), BufferedStream::BufferSize);
    // The smaller size holds from the next refill: 4 bytes asked, 16 fetched.
    buffered->setReadAheadSize(16);
    char buffer[4];
    stream->read(buffer, 4);
    EXPECT_EQ(source->bytesRead, 16u);
}

TEST_F(BufferedStreamTest, SmallWritesAreGatheredAndFlushed)
{
    source->data.clear();
    std::string chunk = patternBytes(40000);
    EXPECT_EQ(stream->write(chunk.data(), 40000), 40000u);
    EXPECT_EQ(source->writeCalls, 0u);
    // Together 80000 bytes exceed the 64 KB buffer, so the first chunk goes out and the second
    // waits.
    EXPECT_EQ(stream->write(chunk.data(), 40000), 40000u); // does not fit: the first is flushed
    EXPECT_EQ(source->writeCalls, 1u);
    std::string big = patternBytes(70000, 3);
    // Two more source calls: the waiting chunk is flushed first to keep the order, then the 70000
    // bytes, too large to gather, are written directly.
    EXPECT_EQ(stream->write(big.data(), 70000), 70000u);
    EXPECT_EQ(source->writeCalls, 3u);
    EXPECT_EQ(stream->getSize(), 150000u);
    EXPECT_EQ(source->data, chunk + chunk + big);
}

TEST_F(BufferedStreamTest, FailingSourceReportsLostBytes)
{
    source->data.clear();
    source->writeLimit = 10;
    testsupport::LogCapture log;
    // All 20 bytes are reported as written because they are only gathered so far. The loss appears
    // when getSize() flushes and the source takes 10; from then on writes return 0.
    EXPECT_EQ(stream->write("0123456789abcdefghij", 20), 20u);
    EXPECT_EQ(stream->getSize(), 10u); // the flush reaches the source
    EXPECT_FALSE(log.texts().empty());
    EXPECT_EQ(stream->write("x", 1), 0u) << "later writes are refused";
}

TEST_F(BufferedStreamTest, AsyncCallsGoToTheMatchingSourceOperation)
{
    AsyncStream* as = queryInterfaceAs<AsyncStream>(buffered.get());
    ASSERT_NE(as, nullptr);
    char buffer[8];
    // The request is finished first, which gives the byte count, and released afterwards. The
    // source's counters below show that each finish went to its own kind.
    AsyncRequest* r = as->readAsync(buffer, 100, 8);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(as->finishRead(r), 8u);
    r->release();
    r = as->writeAsync("abc", 0, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(as->finishWrite(r), 3u);
    r->release();
    EXPECT_EQ(source->finishReadCalls, 1u);
    EXPECT_EQ(source->finishWriteCalls, 1u);
}

TEST_F(BufferedStreamTest, WithoutASourceEverythingFailsQuietly)
{
    // A second object that is never given a source; the fixture's own has one.
    RefPtr<BufferedStream> empty(classRegistry().create<BufferedStream>(BufferedStream::ClassId));
    Stream* s = queryInterfaceAs<Stream>(empty.get());
    char c;
    EXPECT_EQ(s->read(&c, 1), 0u);
    EXPECT_EQ(s->write(&c, 1), 0u);
    EXPECT_FALSE(s->seek(0, 0));
    EXPECT_EQ(s->getPosition(), 0u);
    EXPECT_EQ(s->getSize(), 0u);
    EXPECT_FALSE(s->canRead());
}

class AsyncMultiStreamerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        streamer.reset(classRegistry().create<AsyncMultiStreamer>(AsyncMultiStreamer::ClassId));
        ASSERT_TRUE(streamer);
        source->data = patternBytes(1000);
    }
    // The source seen as an asynchronous stream; no reference is added for the caller.
    AsyncStream* async() { return source.get(); }

    RefPtr<MemoryTestStream> source{new MemoryTestStream};
    RefPtr<AsyncMultiStreamer> streamer;
};

TEST_F(AsyncMultiStreamerTest, RequestsThatCompleteAtOnceFinishInStart)
{
    AsyncJob* job = streamer->createJob(async());
    char a[10], b[20];
    // Adding returns the request's index, which getResult() takes later.
    EXPECT_EQ(job->addRead(a, 0, 10), 0);
    EXPECT_EQ(job->addWrite("xyz", 995, 3), 1);
    // Only 10 of the 20 bytes exist after 990. The write before it has already changed bytes 995
    // to 997, so the text compared below contains "xyz".
    EXPECT_EQ(job->addRead(b, 990, 20), 2);
    EXPECT_FALSE(job->isDone());
    EXPECT_TRUE(job->start());
    EXPECT_TRUE(job->isDone());
    // A started job takes no further requests and cannot be started again, even once it is done.
    EXPECT_EQ(job->addRead(a, 0, 1), -1);
    EXPECT_FALSE(job->start());
    EXPECT_EQ(job->getRequestCount(), 3u);
    EXPECT_EQ(job->getResult(0), 10u);
    EXPECT_EQ(job->getResult(1), 3u);
    EXPECT_EQ(job->getResult(2), 10u);
    EXPECT_EQ(std::string(b, 10), source->data.substr(990, 10));
    EXPECT_EQ(source->finishWriteCalls, 1u);
    EXPECT_FALSE(job->wait(100));
    // Removing takes the job off the streamer's list; the caller's own reference still has to be
    // released.
    streamer->removeJob(job);
    job->release();
}

TEST_F(AsyncMultiStreamerTest, DeferredRequestsAdvanceInUpdate)
{
    // Requests now stay pending until completePending() is called.
    source->deferAsync = true;
    AsyncJob* job = streamer->createJob(async());
    char a[10], b[10];
    job->addRead(a, 0, 10);
    job->addRead(b, 10, 10);
    EXPECT_TRUE(job->start());
    EXPECT_FALSE(job->isDone());
    EXPECT_FALSE(job->isRequestDone(0));
    EXPECT_FALSE(job->isRequestDone(1)) << "not issued yet";
    EXPECT_EQ(job->getResult(0), 0u);
    // Nothing has completed yet, so this update must leave the job where it is.
    streamer->update();
    EXPECT_FALSE(job->isDone());
    // Completion alone changes nothing in the job; the next update collects the result. A job has
    // one request under way at a time, so the second needs its own round.
    source->completePending();
    streamer->update(); // finishes the first, issues the second
    EXPECT_EQ(job->getResult(0), 10u);
    EXPECT_FALSE(job->isDone());
    source->completePending();
    streamer->update();
    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->getResult(1), 10u);
    streamer->removeJob(job);
    job->release();
}

TEST_F(AsyncMultiStreamerTest, RequestThatCannotBeIssuedEndsTheJob)
{
    AsyncJob* job = streamer->createJob(async());
    // An empty job refuses to start but can still be filled and started afterwards.
    EXPECT_FALSE(job->start()) << "no requests";
    char a[4];
    job->addRead(a, 0, 4);
    job->addRead(a, 4, 4);
    source->failAsync = true;
    // start() returns true although nothing could be issued: the job ends at once, and the second
    // request is not tried on its own. Results read 0, as does index 7, which does not exist.
    EXPECT_TRUE(job->start());
    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->getResult(0), 0u);
    EXPECT_EQ(job->getResult(1), 0u);
    EXPECT_EQ(job->getResult(7), 0u);
    streamer->removeJob(job);
    job->release();
}

TEST_F(AsyncMultiStreamerTest, JobsAndStreamerMayGoInAnyOrder)
{
    AsyncJob* kept = streamer->createJob(async());
    AsyncJob* dropped = streamer->createJob(async());
    dropped->release(); // never removed: it leaves the list itself
    streamer->update();
    streamer.reset(); // the remaining job outlives the streamer
    // One reference is the fixture's, the other the kept job's; the dropped job has given its own
    // back.
    EXPECT_EQ(source->getRefCount(), 2u);
    kept->release();
    EXPECT_EQ(source->getRefCount(), 1u);
}

// Every way of reading a file gives the bytes a direct read gives.
class ReadPathsAgree : public ::testing::TestWithParam<u32>
{
protected:
    void SetUp() override
    {
        registerIoModules();
        fs.reset(makeDiskFileSystem(tmp.path()));
        streamer.reset(classRegistry().create<AsyncMultiStreamer>(AsyncMultiStreamer::ClassId));
    }
    TempDir tmp;
    RefPtr<Win32FileSystem> fs;
    RefPtr<AsyncMultiStreamer> streamer;
};

TEST_P(ReadPathsAgree, BufferedAsyncAndJobReadsMatchTheFile)
{
    const u32 size = GetParam();
    const std::string bytes = patternBytes(size, size);
    tmp.write("data.bin", bytes);

    // Direct.
    Stream* direct = fs->open("data.bin", OpenExisting, Read, OpenUnbuffered);
    ASSERT_NE(direct, nullptr);
    std::string d(size, '\0');
    EXPECT_EQ(direct->read(d.data(), size), size);
    direct->release();
    EXPECT_EQ(d, bytes);

    // Buffered, in uneven pieces that straddle the read-ahead.
    Stream* buffered = fs->open("DATA.bin", OpenExisting, Read, 0);
    // The name differs in case from the file written above and must still open it.
    ASSERT_NE(buffered, nullptr);
    ASSERT_NE(queryInterfaceAs<BufferedStream>(buffered), nullptr);
    std::string b;
    // The sizes lie on both sides of 64 KB, so buffered and direct reads alternate. For the
    // 65537-byte file, 1 + 7 + 4093 leaves 61436 bytes for the fourth piece, which asks for 65535.
    const u32 pieces[] = {1, 7, 4093, 65535, 65536, 65537, 100000};
    for (int i = 0; b.size() < size; ++i)
    {
        std::string piece(pieces[i % 7], '\0');
        u32 n = buffered->read(piece.data(), u32(piece.size()));
        // A read of nothing before the end would otherwise loop forever.
        ASSERT_GT(n, 0u);
        b.append(piece, 0, n);
    }
    char extra;
    EXPECT_EQ(buffered->read(&extra, 1), 0u);
    EXPECT_EQ(buffered->bytesLeft(), 0u);
    buffered->release();
    EXPECT_EQ(b, bytes);

    // Asynchronous, in one request and through a job of 64 KB requests.
    Stream* s = fs->open("data.bin", OpenExisting, Read, OpenAsync);
    ASSERT_NE(s, nullptr);
    // Another interface of s, so s is released only after the job that uses it.
    AsyncStream* as = queryInterfaceAs<AsyncStream>(s);
    std::string a(size, '\0');
    if (size > 0)
    {
        AsyncRequest* r = as->readAsync(a.data(), 0, size);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(as->finishRead(r), size);
        r->release();
    }
    EXPECT_EQ(a, bytes);

    std::string j(size, '\0');
    AsyncJob* job = streamer->createJob(as);
    // The last request is cut to what remains: 65537 bytes give one of 65536 and one of 1.
    for (u32 offset = 0; offset < size; offset += 65536)
        job->addRead(j.data() + offset, offset, std::min(65536u, size - offset));
    // An empty file adds no request, and start() returns false for such a job.
    if (size > 0)
    {
        ASSERT_TRUE(job->start());
        while (!job->isDone())
            streamer->update();
        // The sum reveals a short request.
        u32 total = 0;
        for (u32 i = 0; i < job->getRequestCount(); ++i)
            total += job->getResult(i);
        EXPECT_EQ(total, size);
    }
    streamer->removeJob(job);
    job->release();
    s->release();
    EXPECT_EQ(j, bytes);
}

// Nothing, one byte, the three sizes around 64 KB, and a file that needs 48 full requests and one
// of 17 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadPathsAgree,
                         ::testing::Values(0u, 1u, 65535u, 65536u, 65537u, 3u * 1024 * 1024 + 17));
} // namespace
