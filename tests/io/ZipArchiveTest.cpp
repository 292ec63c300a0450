/*
 * Builds ZIP archives in memory, mounts them through the archive handler and checks what can be
 * listed, looked up and read. The fixture's mount() passes the bytes through a file on disk, while
 * the heap test supplies its own in-memory file so it can sample memory during reads. Entries are
 * read by two routes, a stream from open() and a caller's buffer with readFile(). A bad directory
 * is refused at mount, a bad entry only when it is read. The entry size limit outlives a single
 * archive, so the test that changes it must restore it.
 */
#include "ArchiveTestSupport.h"

#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/Win32FileSystem.h"
#include "io/ZipArchive.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

#ifdef KV_SANITIZE
// The sanitizer runtime's count of the bytes its allocator has handed out.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace iotest;

namespace
{
class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        disk.reset(makeDiskFileSystem(tmp.path()));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use disk and
        // handler without null checks.
        ASSERT_TRUE(disk);
        handler.reset(classRegistry().create<ArchiveHandler>(ZipArchiveHandlerClassId));
        ASSERT_TRUE(handler);
    }

    // Gives null when the handler refuses the archive. Each call writes the same a.zip, so tests
    // that mount in a loop keep the file system in the loop body, where it is released before the
    // next write.
    RefPtr<FileSystem> mount(const std::string& bytes)
    {
        tmp.write("a.zip", bytes);
        return RefPtr<FileSystem>(handler->openArchive("a.zip", disk.get(), 0));
    }

    static std::string readEntry(FileSystem* fs, const std::string& name)
    {
        RefPtr<Stream> s(fs->open(name, OpenExisting, Read, 0));
        // The marker keeps a refused entry apart from an empty one, which reads as "".
        return s ? readAll(s.get()) : "<no stream>";
    }

    // Keeps the order the listing came in, without sorting, so comparisons with an expected vector
    // also check the order of entries.
    static std::vector<std::string> names(FileSystem* fs, const std::string& dir, bool recursive)
    {
        std::list<FileInfo> listing;
        fs->list(dir, recursive, listing);
        std::vector<std::string> r;
        for (const FileInfo& i : listing)
            r.push_back(i.name);
        return r;
    }

    // Declared first so that it is destroyed last: the handler and the disk file system are
    // released before the directory they work in.
    TempDir tmp;
    RefPtr<Win32FileSystem> disk;
    RefPtr<ArchiveHandler> handler;
};

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesReadBackByteExact)
{
    const auto files = sampleFiles(200, 4);
    ZipBuilder zip;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        ZipOptions o;
        // Even positions are deflated (8) and odd ones stored (0), so both read paths meet a mix
        // of the sample contents.
        o.method = i % 2 == 0 ? 8 : 0;
        zip.add(files[i].first, files[i].second, o);
    }
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);
    EXPECT_EQ(handler->getExtensions(), "ZIP PK3");
    EXPECT_EQ(queryInterfaceAs<Archive>(fs.get())->getHandler(), handler.get());
    for (const auto& [name, content] : files)
    {
        RefPtr<Stream> s(fs->open(name, OpenExisting, Read, 0));
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(queryInterfaceAs<MemoryStream>(s.get())) << "entries come whole in memory";
        EXPECT_EQ(readAll(s.get()), content) << name;
        // Exactly the entry's size, the smallest buffer that readFile must accept; the check below
        // offers one byte less and expects a refusal.
        std::string buffer(content.size(), '\0');
        u32 got = 0;
        ASSERT_TRUE(fs->readFile(name, buffer.data(), u32(buffer.size()), &got));
        EXPECT_EQ(got, content.size());
        EXPECT_EQ(buffer, content);
        // For an empty entry, size() - 1 would wrap to 4294967295 as a u32 and claim a huge buffer
        // instead of one that is too short.
        if (!content.empty())
        {
            EXPECT_FALSE(fs->readFile(name, buffer.data(), u32(content.size() - 1), &got));
        }
    }
    // The archive is read-only.
    EXPECT_FALSE(fs->open(files[0].first, OpenExisting, ReadWrite, 0));
    EXPECT_FALSE(fs->open(files[0].first, CreateAlways, Read, 0));
    EXPECT_FALSE(fs->writeFile("x", "x", 1, true));
    EXPECT_FALSE(fs->remove(files[0].first));
}

TEST_F(ZipArchiveTest, LookupsAndListings)
{
    ZipBuilder zip;
    ZipOptions withExtras;
    withExtras.extra = std::string(9, 'e');
    withExtras.comment = "a comment";
    zip.add("models/", "", zipMethod(0));
    // Stored with a backslash, an extra field and a comment. The lookups below find it with either
    // slash, and the entries after it are found only if the variable-length fields are stepped
    // over correctly.
    zip.add("models\\a.sm", "first", withExtras);
    zip.add("models/sub/b.sm", "b");
    // The same name as models/a.sm apart from case. Lookups give the earlier entry, but listings
    // still show both.
    zip.add("MODELS/A.SM", "second");
    zip.add("other.txt", "o", zipMethod(1));
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);

    for (const char* name : {"models/a.sm", "Models\\A.sm", "MODELS/A.SM"})
        EXPECT_EQ(readEntry(fs.get(), name), "first");
    // Beyond case and slash direction, names are not normalised: dot steps, a leading slash and
    // doubled slashes match nothing. A directory does not count as an existing file either.
    for (const char* name : {"models/./a.sm", "/models/a.sm", "models//a.sm", "models"})
        EXPECT_FALSE(fs->exists(name)) << name;

    // Names come back relative to the listed directory, in archive order and in their stored
    // spelling. The directory itself matches without regard to case, so A.SM from MODELS appears
    // too.
    EXPECT_EQ(names(fs.get(), "models", false), (std::vector<std::string>{"a.sm", "A.SM"}));
    EXPECT_EQ(names(fs.get(), "models\\", true), (std::vector<std::string>{"a.sm", "sub/b.sm", "A.SM"}));
    // Five entries were added, but the directory entry "models/" is not listed, which leaves four.
    EXPECT_EQ(names(fs.get(), "", true).size(), 4u);

    FileInfo info;
    // Preset to a recognisable value so the check below can tell whether getFileInfo wrote to it.
    info.lastWriteTime = {5, 6};
    ASSERT_TRUE(fs->getFileInfo("models/sub/B.SM", info));
    EXPECT_EQ(info.name, "models/sub/b.sm");
    EXPECT_EQ(info.size, 1u);
    EXPECT_EQ(info.lastWriteTime, (FileTime{5, 6})) << "times are left as they were";

    // Method 1 is listed and found but cannot be read.
    EXPECT_TRUE(fs->exists("other.txt"));
    char buffer[8];
    // A nonzero start value shows that a failed readFile sets the count to 0 rather than leaving
    // it alone.
    u32 got = 9;
    EXPECT_FALSE(fs->readFile("other.txt", buffer, 8, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(fs->open("other.txt", OpenExisting, Read, 0));
}

TEST_F(ZipArchiveTest, MountRules)
{
    // The entries value is compared only when the mount succeeds; refused cases carry 0 as a
    // filler.
    struct Case
    {
        const char* what;
        std::string bytes;
        bool mounts;
        u32 entries;
    };
    ZipBuilder dirsOnly;
    dirsOnly.add("a/", "", zipMethod(0));
    dirsOnly.add("b\\", "", zipMethod(0));
    ZipBuilder one;
    one.add("x.txt", "x");
    ZipBuilder none;
    // A central header cut short by the end of the file (the end record points at it).
    Bytes cutHeader;
    // The fragment is 4 signature bytes plus 10 filler bytes, 14 in all, while the fixed part of a
    // central header takes 46. The end record that follows claims one entry in a directory of 14
    // bytes at offset 0, so it points at a header that cannot be read whole.
    cutHeader.u32v(0x02014b50).raw(std::string(10, 'h'));
    cutHeader.u32v(0x06054b50).u16(0).u16(0).u16(1).u16(1).u32v(14).u32v(0).u16(0);
    // An end record is 22 bytes and its comment at most 65535, so the search reaches back 65557
    // bytes. With 65535 trailing bytes the record starts exactly at that reach and is found; with
    // 70000 it is out of reach and the file mounts as an empty archive. A record that is found but
    // leads to no file entries refuses the mount.
    const Case cases[] = {
        {"only directories", dirsOnly.build(), false, 0},
        {"end record without central headers", "0123456789" + none.build(), false, 0},
        {"end record at offset 0 is not seen", none.build(), true, 0},
        {"no end record: empty archive", "just some bytes that are no zip file", true, 0},
        {"empty file", "", true, 0},
        {"longest comment", one.build(std::string(65535, 'c')), true, 1},
        {"end record too far back", one.build({}, std::string(70000, 't')), true, 0},
        {"end record just in reach", one.build({}, std::string(65557 - 22, 't')), true, 1},
        {"truncated central header", cutHeader.data, false, 0},
    };
    for (const Case& c : cases)
    {
        RefPtr<FileSystem> fs = mount(c.bytes);
        EXPECT_EQ(bool(fs), c.mounts) << c.what;
        if (fs)
        {
            EXPECT_EQ(names(fs.get(), "", true).size(), c.entries) << c.what;
        }
    }
}

TEST_F(ZipArchiveTest, LyingEntriesAreRefused)
{
    // 10000 bytes, half pattern and half a repeated letter. The overrides below are chosen against
    // this size.
    const std::string content = patternBytes(5000, 2) + std::string(5000, 'z');
    const std::string deflated = ZipBuilder::deflateRaw(content);
    struct Case
    {
        const char* what;
        ZipOptions options;
    };
    ZipOptions storedBigger = zipMethod(0);
    // The whole archive is far shorter than 10000 + 20000 bytes, so the claimed data runs past its
    // end.
    storedBigger.compressedSizeOverride = 20000;
    ZipOptions storedSmallerBuffer = zipMethod(0);
    storedSmallerBuffer.uncompressedSizeOverride = 100;
    ZipOptions storedMismatch = zipMethod(0);
    // Here 5000 bytes of stored data are claimed for a 10000-byte entry; a stored entry must have
    // equal sizes.
    storedMismatch.compressedSizeOverride = 5000;
    ZipOptions hugeSize;
    hugeSize.uncompressedSizeOverride = 0xfffffff0;
    ZipOptions claimsMore;
    // Claims 11000 bytes for data that inflates to 10000; claimsLess claims 9000. The inflated
    // length has to match exactly in both directions.
    claimsMore.uncompressedSizeOverride = u32(content.size() + 1000);
    ZipOptions claimsLess;
    claimsLess.uncompressedSizeOverride = u32(content.size() - 1000);
    ZipOptions badCrc;
    badCrc.crcOverride = 1234;
    ZipOptions badCrcStored = zipMethod(0);
    badCrcStored.crcOverride = 1234;
    std::string garbage = patternBytes(3000, 77);
    ZipOptions notDeflate;
    // The options keep a pointer to the payload, not a copy, so garbage and cut must live until
    // the archives in the loop have been built.
    notDeflate.rawPayload = &garbage;
    notDeflate.uncompressedSizeOverride = 10000;
    std::string cut = deflated.substr(0, deflated.size() / 2);
    ZipOptions truncatedDeflate;
    truncatedDeflate.rawPayload = &cut;
    truncatedDeflate.uncompressedSizeOverride = u32(content.size());
    const Case cases[] = {
        {"stored, data claimed past the end", storedBigger},
        {"stored, sizes differ", storedSmallerBuffer},
        {"stored, compressed size differs", storedMismatch},
        {"deflated, size beyond what deflate can make", hugeSize},
        {"deflated, ends short of its size", claimsMore},
        {"deflated, more data than its size", claimsLess},
        {"deflated, CRC mismatch", badCrc},
        {"stored, CRC mismatch", badCrcStored},
        {"not deflate data", notDeflate},
        {"truncated deflate data", truncatedDeflate},
    };
    for (const Case& c : cases)
    {
        ZipBuilder zip;
        // An intact neighbour in the same archive, read at the end of each round to show that a
        // refused entry does not spoil the others.
        zip.add("good", "fine");
        zip.add("bad", content, c.options);
        RefPtr<FileSystem> fs = mount(zip.build());
        ASSERT_TRUE(fs) << c.what;
        testsupport::LogCapture log;
        EXPECT_FALSE(fs->open("bad", OpenExisting, Read, 0)) << c.what;
        // Larger than the 11000 bytes of claimsMore, so that case and the smaller claims cannot
        // fail merely for lack of buffer space.
        std::string buffer(20000, '\0');
        u32 got = 7;
        EXPECT_FALSE(fs->readFile("bad", buffer.data(), u32(buffer.size()), &got)) << c.what;
        EXPECT_EQ(got, 0u) << c.what;
        EXPECT_EQ(readEntry(fs.get(), "good"), "fine") << c.what;
    }
}

// Heap bytes in use by the process.
std::size_t heapInUse()
{
#ifdef KV_SANITIZE
    // The sanitizer puts its own allocator in place of malloc, so the C library's statistics would
    // not count these blocks.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped directly and counted in hblkhd, not in uordblks. Without that term a
    // 200 MiB allocation could go unnoticed.
    return info.uordblks + info.hblkhd;
#endif
}

// One archive file in memory whose reads note the most heap in use at any read.
class SampledArchiveFile final : public OpenOnlyFileSystem
{
public:
    explicit SampledArchiveFile(std::string bytes) : bytes(std::move(bytes)) {}
    Stream* open(const std::string&, u32, u32, u32) override
    {
        class Sampled final : public RefCounted<Stream>
        {
        public:
            // The stream holds a reference to its file, released in the destructor, because it
            // reads the bytes and writes the peak there and may outlive the caller's own
            // reference.
            explicit Sampled(SampledArchiveFile& file) : file(file) { file.addRef(); }
            ~Sampled() override { file.release(); }
            IBase* queryInterface(u32 id) override
            {
                return (id == IBase::IID || id == BasicStream::IID || id == Stream::IID) ? this : nullptr;
            }
            u32 read(void* b, u32 n) override
            {
                // Sampled before copying, so a buffer the reader allocated ahead of this read is
                // already included.
                file.peak = std::max(file.peak, heapInUse());
                // Clamped to what is left: at position 90 of 100 bytes, a request for 64 returns
                // 10, and at the end it returns 0.
                const u32 count = std::min<u32>(n, u32(file.bytes.size()) - position);
                std::memcpy(b, file.bytes.data() + position, count);
                position += count;
                return count;
            }
            u32 write(const void*, u32) override { return 0; }
            bool skip(u32 n) override { return seek(1, i32(n)); }
            u32 bytesLeft() override { return u32(file.bytes.size()) - position; }
            BasicStream* clone() override { return nullptr; }
            bool canRead() override { return true; }
            bool canWrite() override { return false; }
            bool seek(i32 origin, i32 offset) override
            {
                return resolveSeekPosition(origin, offset, u32(file.bytes.size()), &position);
            }
            u32 getPosition() override { return position; }
            u32 getSize() override { return u32(file.bytes.size()); }

        private:
            SampledArchiveFile& file;
            u32 position = 0;
        };
        return new Sampled(*this);
    }

    std::string bytes;
    std::size_t peak = 0;
};

// An entry that claims far more than its data inflates to costs only the memory of the data
// that arrives, not the claimed size up front.
TEST_F(ZipArchiveTest, AnEntryGrowsWithItsDataNotWithItsClaim)
{
    const std::string content = patternBytes(300000, 9); // does not compress
    const u32 claimed = 200u << 20;
    // Makes sure the size limit is not what refuses the entry. Deflate expands at most about 1032
    // to 1, so some 300000 compressed bytes could in theory give 309 million, more than the
    // 209715200 claimed; the claim is therefore not absurd on its face.
    ASSERT_LE(claimed, zipEntrySizeLimit());
    ZipOptions claimsMore;
    claimsMore.uncompressedSizeOverride = claimed;
    ZipBuilder zip;
    zip.add("claims", content, claimsMore);
    zip.add("plain", content);
    RefPtr<SampledArchiveFile> file(new SampledArchiveFile(zip.build()));
    RefPtr<FileSystem> fs(handler->openArchive("a.zip", file.get(), 0));
    ASSERT_TRUE(fs);

    testsupport::LogCapture log;
    const std::size_t before = heapInUse();
    // Mounting has already read from the file and raised the peak. Restarting from the baseline
    // also keeps the unsigned subtraction below from wrapping.
    file->peak = before;
    EXPECT_FALSE(fs->open("claims", OpenExisting, Read, 0));
    // A quarter of the claim is 50 MiB, roomy enough for the 300000 real bytes and growing
    // buffers, yet far below an allocation of the full size.
    EXPECT_LT(file->peak - before, std::size_t(claimed / 4)) << "the claimed size was allocated";
    // This message shows that the entry was refused after inflating, not by an earlier check of
    // its size.
    EXPECT_TRUE(log.contains("does not inflate to " + std::to_string(claimed) + " bytes"));
    EXPECT_EQ(readEntry(fs.get(), "plain"), content);
}

TEST_F(ZipArchiveTest, EmptyEntriesReadAsEmptyFiles)
{
    // Tools store an empty file, or deflate it to the two bytes of an empty final block; some
    // write a deflated entry with no data at all.
    const std::string noData;
    ZipOptions deflatedWithoutData = zipMethod(8);
    // Method 8 with zero compressed bytes, which is not a valid deflate stream but is accepted for
    // an entry of size 0.
    deflatedWithoutData.rawPayload = &noData;
    ZipBuilder zip;
    zip.add("stored", "", zipMethod(0));
    zip.add("deflated", "", zipMethod(8));
    zip.add("deflatedWithoutData", "", deflatedWithoutData);
    zip.add("after", "next");
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);
    testsupport::LogCapture log;
    for (const char* name : {"stored", "deflated", "deflatedWithoutData"})
    {
        RefPtr<Stream> s(fs->open(name, OpenExisting, Read, 0));
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->getSize(), 0u) << name;
        char c = 'x';
        EXPECT_EQ(s->read(&c, 1), 0u) << name;
        u32 got = 9;
        EXPECT_TRUE(fs->readFile(name, &c, 1, &got)) << name;
        EXPECT_EQ(got, 0u) << name;
    }
    EXPECT_EQ(readEntry(fs.get(), "after"), "next");
    // The empty entries must be read without complaint, not merely tolerated with a logged
    // message.
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZipArchiveTest, UnknownMethodsAndOversizedClaimsAreRefusedBeforeAllocating)
{
    // Sizes no allocation could meet: a reader that allocated first would fail (or abort).
    const std::string small = "tiny";
    ZipOptions unknownMethod = zipMethod(99);
    unknownMethod.uncompressedSizeOverride = 0xfffffff0;
    ZipOptions lzmaClaim = zipMethod(14);
    lzmaClaim.uncompressedSizeOverride = 0x80000000;
    ZipBuilder zip;
    zip.add("unknown", small, unknownMethod);
    zip.add("lzma", small, lzmaClaim);
    zip.add("stored", patternBytes(5000, 3), zipMethod(0));
    zip.add("deflated", patternBytes(5000, 4), zipMethod(8));
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(fs->open("unknown", OpenExisting, Read, 0));
        EXPECT_FALSE(fs->open("lzma", OpenExisting, Read, 0));
        // Both entries also claim enormous sizes, but the log must name the method as the reason.
        EXPECT_TRUE(log.contains("unknown compression method 99"));
        EXPECT_TRUE(log.contains("unknown compression method 14"));
    }

    // The size an entry may claim is a setting.
    const u32 saved = zipEntrySizeLimit();
    EXPECT_EQ(saved, DefaultZipEntrySizeLimit);
    // The limit applies when an entry is read, so changing it affects an archive that is already
    // mounted. It is inclusive: 5000-byte entries are refused at 4999 and accepted at 5000.
    setZipEntrySizeLimit(4999);
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(fs->open("stored", OpenExisting, Read, 0));
        EXPECT_FALSE(fs->open("deflated", OpenExisting, Read, 0));
        EXPECT_TRUE(log.contains("claims 5000 bytes (at most 4999)"));
    }
    setZipEntrySizeLimit(5000);
    EXPECT_EQ(readEntry(fs.get(), "stored"), patternBytes(5000, 3));
    EXPECT_EQ(readEntry(fs.get(), "deflated"), patternBytes(5000, 4));
    // Later tests in the same process expect the default. The checks above are EXPECTs, which do
    // not leave the function on failure, so this line is still reached.
    setZipEntrySizeLimit(saved);
}

TEST_F(ZipArchiveTest, NamesThatLeaveTheArchiveAreLeftOut)
{
    ZipBuilder zip;
    // Covers parent steps at the start and in the middle, a leading slash or backslash, a drive
    // prefix and a control character. Such entries are dropped one by one; the archive still
    // mounts with the remaining name.
    for (const char* name : {"../../outside.txt", "a/../../up.txt", "/etc/passwd", "C:/boot.ini",
                             "\\server\\x", "tab\tname", "inside/ok.txt"})
        zip.add(name, "x");
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);
    EXPECT_EQ(names(fs.get(), "", true), (std::vector<std::string>{"inside/ok.txt"}));
    EXPECT_FALSE(fs->exists("../../outside.txt"));
    EXPECT_EQ(readEntry(fs.get(), "inside/ok.txt"), "x");
}

TEST_F(ZipArchiveTest, EveryEntryOfALargeDirectoryIsFoundByName)
{
    constexpr int Count = 20000;
    ZipBuilder zip;
    // Spreads the files over 50 directories, 400 in each. The content is the number in decimal, so
    // the entry size gives the number of digits.
    for (int i = 0; i < Count; ++i)
        zip.add("dir" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".txt", std::to_string(i),
                zipMethod(0));
    // Its 18 bytes differ from the single byte of file 0. If the later duplicate won, the size
    // check would fail for i = 0 and found would be 19999.
    zip.add("DIR0/FILE0.TXT", "second of the name");
    RefPtr<FileSystem> fs = mount(zip.build());
    ASSERT_TRUE(fs);
    int found = 0;
    for (int i = 0; i < Count; ++i)
    {
        FileInfo info;
        // Asks with other case and the other slash: for 57, DIR7\File57.TXT must find
        // dir7/file57.txt with size 2.
        const std::string name = "DIR" + std::to_string(i % 50) + "\\File" + std::to_string(i) + ".TXT";
        found += fs->getFileInfo(name, info) && info.size == std::to_string(i).size();
    }
    EXPECT_EQ(found, Count);
    EXPECT_EQ(readEntry(fs.get(), "dir0/file0.txt"), "0") << "the first entry of a name is the one found";
    EXPECT_EQ(names(fs.get(), "", true).size(), std::size_t(Count + 1));
}

TEST_F(ZipArchiveTest, DamagedArchivesGiveOnlyTheOriginalBytes)
{
    // Cut and flipped copies of an archive: whatever an entry still reads in whole is the
    // original entry byte for byte (the CRC check refuses the rest); streams never crash.
    ZipBuilder zip;
    const auto files = sampleFiles(30, 1);
    const std::map<std::string, std::string> originals(files.begin(), files.end());
    for (const auto& [name, content] : files)
        zip.add(name, content, zipMethod(u16(name.size() % 2 ? 0 : 8)));
    const std::string good = zip.build();
    testsupport::LogCapture log;
    u32 intact = 0, refused = 0;
    for (std::size_t step = 0; step < 60; ++step)
    {
        std::string bad = good;
        // Even steps cut the archive to step/60 of its length, from nothing at step 0 to half at
        // step 30. Odd steps flip bits in one byte out of every 4099, starting at step * 131, so
        // the damage falls in different places each time.
        if (step % 2 == 0)
            bad.resize(good.size() * step / 60);
        else
            for (std::size_t k = step * 131; k < bad.size(); k += 4099)
                bad[k] = char(bad[k] ^ 0x5a);
        RefPtr<FileSystem> fs = mount(bad);
        // A refused mount is a valid outcome for a damaged archive.
        if (!fs) continue;
        for (const std::string& name : names(fs.get(), "", true))
        {
            // The result is ignored; the call takes the damaged entry through the stream route,
            // while the bytes are compared through readFile below.
            readEntry(fs.get(), name);
            auto original = originals.find(name);
            if (original == originals.end()) continue; // a damaged name
            // One byte more than the original, so an entry that came out a byte too long would
            // still fit and be caught by the comparison. A larger claimed size fails the read and
            // counts as refused.
            std::string buffer(original->second.size() + 1, '\0');
            u32 got = 0;
            if (!fs->readFile(name, buffer.data(), u32(buffer.size()), &got))
            {
                ++refused;
                continue;
            }
            ++intact;
            EXPECT_EQ(buffer.substr(0, got), original->second) << name << " at step " << step;
        }
    }
    // Both counters must move, or the loop could pass without having compared or refused a single
    // entry.
    EXPECT_GT(intact, 0u);
    EXPECT_GT(refused, 0u);
}
} // namespace
