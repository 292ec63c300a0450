/*
 * Checks a flat archive format from both ends: archives go through the writer or are built byte by
 * byte, land as files in a temporary directory, and are then opened again and read back by stream
 * or by buffer. The fixture supplies the directory, a disk file system over it and the archive
 * handler, so archive paths are relative to that directory. A writing archive has to be released
 * before its file is inspected, because the directory is written at release. Tests of refusals
 * also check the captured log, and the last tests feed in damaged and truncated files.
 */
#include "ArchiveTestSupport.h"

#include "io/FlatEntryStream.h"
#include "io/LzoChunks.h"
#include "io/SizedString.h"
#include "io/Win32FileSystem.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

using namespace iotest;

namespace
{
using Files = std::vector<std::pair<std::string, std::string>>;

// Shared ground for the tests. googletest builds a new instance for each test, so names such as
// a.tya can be used again without one test meeting another's file.
class FlatArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        disk.reset(makeDiskFileSystem(tmp.path()));
        // A fatal failure in SetUp keeps the test body from running, so tests may use disk without
        // checking it.
        ASSERT_TRUE(disk);
    }

    // Writes an archive through the writer (released at once: the directory lands).
    void writeArchive(const std::string& path, u32 compression, const Files& files, u32 alignment = 0)
    {
        // The ASSERT macros return from this helper only, not from the calling test. After a
        // failure here the caller carries on, which is why callers check the archive they reopen.
        RefPtr<FileSystem> fs(handler->openArchive(path, disk.get(), ArchiveOpenCreate));
        ASSERT_TRUE(fs);
        auto* w = queryInterfaceAs<WritableArchive>(fs.get());
        ASSERT_TRUE(w);
        // Both settings come before the first write, since each entry is laid out as it is
        // written. A later change affects only the entries that follow, as the alignment test
        // shows.
        w->setCompression(compression);
        w->setAlignment(alignment);
        for (const auto& [name, content] : files)
            ASSERT_TRUE(fs->writeFile(name, content.data(), u32(content.size()), true)) << name;
    }

    RefPtr<FileSystem> openArchive(const std::string& path, u32 flags = 0)
    {
        // The RefPtr is empty when the handler refuses the file. Tests of damaged headers rely on
        // that, so this helper asserts nothing.
        return RefPtr<FileSystem>(handler->openArchive(path, disk.get(), flags));
    }

    std::string readEntry(FileSystem* fs, const std::string& name)
    {
        RefPtr<Stream> s(fs->open(name, OpenExisting, Read, 0));
        // A marker instead of an empty string, so that an entry that fails to open cannot pass for
        // an entry with no content.
        if (!s) return "<no stream>";
        return readAll(s.get(), 3000);
    }

    // Members are destroyed in reverse order, so the directory goes last, after the handler and
    // the disk file system that works inside it.
    TempDir tmp;
    RefPtr<Win32FileSystem> disk;
    RefPtr<ArchiveHandler> handler{makeFlatArchiveHandler()};
};

// The parameter is the value given to setCompression: 0 stores entries as they are, 1 writes them
// as LZO chunks.
class FlatArchiveRoundTrip : public FlatArchiveTest, public ::testing::WithParamInterface<u32>
{
};

TEST_P(FlatArchiveRoundTrip, EveryEntryReadsBackByteExact)
{
    // readFile counts 0 bytes as failure, so the assertion on it below holds only while the sample
    // entries are not empty.
    const Files files = sampleFiles(300, 4);
    writeArchive("objects.tya", GetParam(), files);

    RefPtr<FileSystem> fs = openArchive("objects.tya");
    ASSERT_TRUE(fs);
    for (const auto& [name, content] : files)
    {
        EXPECT_EQ(readEntry(fs.get(), name), content) << name;
        // Ten bytes more than the entry, so that the reported count has to come from the entry and
        // not from the buffer size.
        std::string buffer(content.size() + 10, '\0');
        u32 got = 0;
        ASSERT_TRUE(fs->readFile(name, buffer.data(), u32(buffer.size()), &got)) << name;
        EXPECT_EQ(got, content.size());
        EXPECT_EQ(buffer.substr(0, got), content);
        FileInfo info;
        ASSERT_TRUE(fs->getFileInfo(name, info));
        EXPECT_EQ(info.size, content.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Compression, FlatArchiveRoundTrip, ::testing::Values(0u, 1u));

TEST_F(FlatArchiveTest, HeaderCheckCoversBytes8To258Only)
{
    writeArchive("a.tya", 0, {{"a/x.con", "hello"}});
    std::string bytes = tmp.read("a.tya");
    // With no alignment and nothing set in the body, the check value is the bare constant. The
    // damage cases below start from this archive.
    ASSERT_EQ(getU32At(bytes, FlatHeaderCheckValue), FlatCheckConstantKV31) << "empty body sums to 0";

    // Worked by hand: body bytes 0xFF at 8 and 0x01 at 258 add 0x100; byte 259 adds nothing.
    std::string worked = flatHeader(FlatArchiveHeaderSize, 0);
    worked[8] = char(0xFF);
    worked[258] = 1;
    worked[259] = 0x77;
    // The value is the constant plus the sum of the body bytes taken as unsigned: 0x4b563331 +
    // 0xFF + 0x01 = 0x4b563431. Reading 0xFF as a signed char would subtract 1 instead, and
    // counting byte 259 would add a further 0x77.
    EXPECT_EQ(flatArchiveCheckValue(reinterpret_cast<const u8*>(worked.data())), 0x4b563431u);

    std::string changed = bytes;
    // Byte 259 is the first one past the summed range, so this changed copy must still open.
    changed[259] = 'Z';
    tmp.write("b.tya", changed);
    EXPECT_TRUE(openArchive("b.tya"));

    struct Case
    {
        std::string what;
        std::string bytes;
    };
    std::string offByOne = bytes;
    putU32At(offByOne, FlatHeaderCheckValue, getU32At(bytes, FlatHeaderCheckValue) + 1);
    std::string bodyChanged = bytes;
    bodyChanged[100] = 1;
    // 200 bytes end inside the 264-byte header, so the short file has to be refused on length
    // before its check value can mean anything.
    for (const Case& c : {Case{"check off by one", offByOne}, Case{"body changed", bodyChanged},
                          Case{"short header", bytes.substr(0, 200)}, Case{"empty file", ""}})
    {
        // Created anew for each case, so the count below is the number of lines from this one
        // open.
        testsupport::LogCapture log;
        tmp.write("c.tya", c.bytes);
        EXPECT_FALSE(openArchive("c.tya")) << c.what;
        EXPECT_EQ(log.texts().size(), 1u) << c.what;
    }
}

TEST_F(FlatArchiveTest, NamesAreFoldedBeforeLookup)
{
    writeArchive("a.tya", 0, {{"objects/foo.con", "foo"}});
    RefPtr<FileSystem> fs = openArchive("a.tya");
    ASSERT_TRUE(fs);
    // All of these reduce to objects/foo.con: case, backslashes, a leading slash, doubled slashes,
    // and . and .. parts are resolved before the lookup.
    for (const char* name :
         {"objects/foo.con", "Objects\\Foo.CON", "/objects/foo.con", "objects/bar/../foo.con",
          "objects//foo.con", "x/../objects/foo.con", "objects/./foo.con"})
        EXPECT_TRUE(fs->exists(name)) << name;
    // A bare file name or a prefix does not match. A leading .. is not dropped either: the last
    // name steps above the root and so names nothing, although the rest of it is a real entry.
    for (const char* name : {"foo.con", "objects/foo.co", "../objects/foo.con"})
        EXPECT_FALSE(fs->exists(name)) << name;
}

TEST_F(FlatArchiveTest, DirectoryNamesAreNormalisedOnceAndThoseThatLeaveAreRefused)
{
    const std::string data = "abcdefgh";
    // Each record is one byte long and points at its own letter of data, so the content read later
    // shows which record a name was tied to: at(2) reads "c", at(7) reads "h".
    auto at = [](u32 i) { return FlatEntryRecord{1, 1, FlatArchiveHeaderSize + i, 0, 0, 0}; };
    tmp.write("a.tya", rawFlatArchive(0, data,
                                      {{"objects//a.con", at(0)},
                                       {"/objects/b.con", at(1)},
                                       {"objects\\c.con", at(2)},
                                       {"./d.con", at(3)},
                                       {"../../x.con", at(4)},
                                       {"objects/../../y.con", at(5)},
                                       {"C:/z.con", at(6)},
                                       {"ok.con", at(7)}}));
    testsupport::LogCapture log;
    RefPtr<FileSystem> fs = openArchive("a.tya");
    ASSERT_TRUE(fs);
    std::list<FileInfo> listing;
    fs->list("", true, listing);
    std::vector<std::string> listed;
    for (const FileInfo& info : listing)
        listed.push_back(info.name);
    // The order is by name and not by position in the directory: d.con is the fourth record but is
    // listed first.
    EXPECT_EQ(listed, (std::vector<std::string>{"d.con", "objects/a.con", "objects/b.con", "objects/c.con",
                                                "ok.con"}));
    // Everything listed opens, under the listed name.
    const std::pair<const char*, const char*> contents[] = {{"objects/a.con", "a"},
                                                            {"objects/b.con", "b"},
                                                            {"objects/c.con", "c"},
                                                            {"d.con", "d"},
                                                            {"ok.con", "h"}};
    for (const auto& [name, content] : contents)
        EXPECT_EQ(readEntry(fs.get(), name), content) << name;
    // The log quotes the name as it stood in the file, before any folding, so the bad record can
    // be found.
    for (const char* refused : {"../../x.con", "objects/../../y.con", "C:/z.con"})
        EXPECT_TRUE(log.contains("entry name \"" + std::string(refused) + "\"")) << refused;
    // A name that leaves the archive is dropped whole. Stripping its .. parts and mounting the
    // rest would make x.con appear here.
    EXPECT_FALSE(fs->exists("x.con"));
    EXPECT_FALSE(fs->exists("y.con"));
}

TEST_F(FlatArchiveTest, WriterStoresNormalNamesAndRefusesThoseThatLeave)
{
    {
        RefPtr<FileSystem> fs(handler->openArchive("w.tya", disk.get(), ArchiveOpenCreate));
        ASSERT_TRUE(fs);
        testsupport::LogCapture log;
        // Seven names, each giving one warning: two climb above the root, two carry a drive or
        // device prefix, one holds a tab, and the last two have nothing left once slashes are
        // removed.
        for (const char* bad : {"../x.con", "a/../../x.con", "C:/x.con", "temp:/x.con", "a\tb", "", "/"})
            EXPECT_FALSE(fs->writeFile(bad, "x", 1, true)) << bad;
        EXPECT_EQ(log.texts(LogWarning).size(), 7u);
        // The doubled slash, the backslashes and the . part are gone before the name is stored,
        // which the reopened listing shows. The inner scope ends after this so that the directory
        // is written before the file is opened again.
        EXPECT_TRUE(fs->writeFile("//objects\\.\\a.con", "a", 1, true));
    }
    RefPtr<FileSystem> fs = openArchive("w.tya");
    ASSERT_TRUE(fs);
    std::list<FileInfo> listing;
    ASSERT_EQ(fs->list("", true, listing), 1u);
    EXPECT_EQ(listing.front().name, "objects/a.con");
    EXPECT_EQ(readEntry(fs.get(), "objects/a.con"), "a");
}

TEST_F(FlatArchiveTest, LaterRecordOfEqualNameWinsUnderTheEarlierName)
{
    // Both records describe three bytes, the first "one" and the second "TWO". The names differ
    // only in case, so they meet on the same lookup key.
    FlatEntryRecord first{3, 3, FlatArchiveHeaderSize, 0, 0, 0};
    FlatEntryRecord second{3, 3, FlatArchiveHeaderSize + 3, 0, 0, 0};
    tmp.write("a.tya", rawFlatArchive(0, "oneTWO", {{"Obj/A.con", first}, {"obj/a.CON", second}}));
    RefPtr<FileSystem> fs = openArchive("a.tya");
    ASSERT_TRUE(fs);
    std::list<FileInfo> listing;
    ASSERT_EQ(fs->list("", true, listing), 1u);
    // The first spelling stays as the listed name while the record behind it is replaced, so the
    // listing shows Obj/A.con and reading gives "TWO".
    EXPECT_EQ(listing.front().name, "Obj/A.con");
    EXPECT_EQ(readEntry(fs.get(), "obj/a.con"), "TWO");
}

TEST_F(FlatArchiveTest, ListingsAndFileInfo)
{
    writeArchive("a.tya", 1,
                 {{"objects/a.con", "aaaa"},
                  {"objects/sub/b.con", "bb"},
                  {"objects/sub/c.con", "c"},
                  {"other/d.con", "d"}});
    {
        RefPtr<FileSystem> fs = openArchive("a.tya", ArchiveOpenWrite);
        auto* w = queryInterfaceAs<WritableArchive>(fs.get());
        // setFileTime turns backslashes into slashes but does no further folding, so the doubled
        // slash on the next call finds no entry, although exists would accept such a name.
        ASSERT_TRUE(w->setFileTime("objects\\sub/b.con", 7, 9));
        EXPECT_FALSE(w->setFileTime("objects/sub//b.con", 1, 1)) << "no folding beyond separators";
    }
    RefPtr<FileSystem> fs = openArchive("a.tya");
    std::list<FileInfo> flat;
    // A flat listing gives names relative to the prefix and reduces everything below sub to one
    // directory record, so the three entries under objects/ become two results.
    ASSERT_EQ(fs->list("objects/", false, flat), 2u);
    EXPECT_EQ(flat.front().name, "a.con");
    EXPECT_FALSE(flat.front().isDirectory);
    EXPECT_EQ(flat.front().size, 4u);
    EXPECT_EQ(flat.back().name, "sub");
    EXPECT_TRUE(flat.back().isDirectory);
    // The directory has no record of its own in the archive. It borrows the times of sub/b.con,
    // the first entry found below it, and not those of sub/c.con.
    EXPECT_EQ(flat.back().lastWriteTime, (FileTime{7, 9})) << "the entry that produced the directory record";

    std::list<FileInfo> deep;
    ASSERT_EQ(fs->list("OBJECTS/", true, deep), 3u);
    std::vector<std::string> names;
    for (const FileInfo& i : deep)
        names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.con", "sub/b.con", "sub/c.con"}));
    // A listing also fills the last access time with the entry's time, whereas getFileInfo below
    // leaves it at zero. The two calls are checked separately because they differ.
    EXPECT_EQ(std::next(deep.begin())->lastAccessTime, (FileTime{7, 9}));

    FileInfo info;
    ASSERT_TRUE(fs->getFileInfo("objects/sub/b.con", info));
    EXPECT_EQ(info.name, "objects/sub/b.con");
    EXPECT_EQ(info.size, 2u);
    EXPECT_EQ(info.creationTime, (FileTime{7, 9}));
    EXPECT_EQ(info.lastWriteTime, (FileTime{7, 9}));
    EXPECT_EQ(info.lastAccessTime, (FileTime{0, 0}));
    // Directories exist only as parts of entry names, so asking for one by itself finds nothing.
    EXPECT_FALSE(fs->getFileInfo("objects/sub", info));

    std::string full;
    EXPECT_TRUE(fs->getFullPath(full));
    EXPECT_EQ(full, "a.tya");
}

TEST_F(FlatArchiveTest, AlignmentPadsWithDEBytes)
{
    struct Case
    {
        u32 value;
        u32 alignment;
    };
    RefPtr<FileSystem> fs(handler->openArchive("a.tya", disk.get(), ArchiveOpenCreate));
    auto* w = queryInterfaceAs<WritableArchive>(fs.get());
    // The cast is valid because the handler made by the fixture creates FlatArchive objects. It
    // gives access to getAlignment, which shows how a requested value was rounded.
    auto* archive = static_cast<FlatArchive*>(w);
    // A non-zero request moves up to the next power of two strictly above it, so 3 gives 4 but
    // 1024 gives 2048. 0 stays 0, and 0x80000001 is kept unchanged, as no higher power of two fits
    // in 32 bits.
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{3, 4}, Case{1024, 2048}, Case{2048, 4096},
                   Case{0x80000001u, 0x80000001u}})
    {
        w->setAlignment(c.value);
        EXPECT_EQ(archive->getAlignment(), c.alignment) << c.value;
    }

    w->setAlignment(0);
    // Sized so that the first entry ends exactly at file offset 5000, which is not a multiple of
    // the next alignment.
    std::string first(5000 - FlatArchiveHeaderSize, 'f');
    ASSERT_TRUE(fs->writeFile("first", first.data(), u32(first.size()), true));
    w->setAlignment(1024);
    ASSERT_TRUE(fs->writeFile("second", "2nd", 3, true));
    // Writes the directory and lets go of the file. w and archive point into the same object and
    // must not be used after this.
    fs.reset();

    std::string bytes = tmp.read("a.tya");
    // The request of 1024 became 2048, and the next multiple of 2048 after 5000 is 6144, so 6144 -
    // 5000 = 1144 filler bytes lie between the entries.
    EXPECT_EQ(bytes.substr(5000, 1144), std::string(1144, '\xDE'));
    EXPECT_EQ(bytes.substr(6144, 3), "2nd");
    fs = openArchive("a.tya");
    EXPECT_EQ(readEntry(fs.get(), "second"), "2nd");
}

TEST_F(FlatArchiveTest, ReadFileReportsWhatTheBufferTook)
{
    for (u32 compression : {0u, 1u})
    {
        writeArchive("a.tya", compression, {{"e", "0123456789"}, {"empty", ""}});
        RefPtr<FileSystem> fs = openArchive("a.tya");
        std::string buffer(20, '\0');
        // Starts at a value no read here can give, so a call that leaves the count alone is
        // noticed.
        u32 got = 99;
        ASSERT_TRUE(fs->readFile("e", buffer.data(), 20, &got));
        EXPECT_EQ(got, 10u);
        // A buffer shorter than the entry is no error: the call succeeds and reports the 4 bytes
        // it delivered.
        ASSERT_TRUE(fs->readFile("e", buffer.data(), 4, &got));
        EXPECT_EQ(got, 4u);
        EXPECT_EQ(buffer.substr(0, 4), "0123");
        EXPECT_FALSE(fs->readFile("empty", buffer.data(), 20, &got)) << "0 bytes count as failure";
        EXPECT_FALSE(fs->readFile("missing", buffer.data(), 20, &got));
        // An empty entry still opens as a stream with no bytes. Only readFile treats it as a
        // failure.
        EXPECT_EQ(readEntry(fs.get(), "empty"), "");
    }
}

TEST_F(FlatArchiveTest, ChunkedLayoutOnFile)
{
    // Exactly two chunks of 32768 bytes, so a writer that added an empty third chunk would fail
    // the count below.
    const std::string big = patternBytes(65536, 3);
    writeArchive("a.tya", 1, {{"big", big}, {"empty", ""}});
    RefPtr<FileSystem> fs = openArchive("a.tya");
    auto* w = queryInterfaceAs<WritableArchive>(fs.get());
    const std::string bytes = tmp.read("a.tya");

    const u32 at = FlatArchiveHeaderSize;
    ASSERT_EQ(getU32At(bytes, at), 2u);
    // An entry starts with its chunk count, followed by 12 bytes per chunk: compressed size,
    // decoded size and offset. The records are at at + 4 and at + 16, and the compressed data
    // begins at at + 28.
    u32 c1 = getU32At(bytes, at + 4), c2 = getU32At(bytes, at + 16);
    EXPECT_EQ(getU32At(bytes, at + 8), 32768u);
    EXPECT_EQ(getU32At(bytes, at + 12), 0u);
    EXPECT_EQ(getU32At(bytes, at + 20), 32768u);
    // Chunk offsets count from the start of the compressed data, not of the entry or file: the
    // first is 0 and the second equals the first chunk's compressed size.
    EXPECT_EQ(getU32At(bytes, at + 24), c1);
    EXPECT_EQ(w->getStoredSize("big"), 28 + c1 + c2);
    EXPECT_EQ(w->getStoredSize("empty"), 4u);
    // With no alignment the second entry follows directly, so its count sits right after the 28
    // bytes of table and the two compressed chunks.
    EXPECT_EQ(getU32At(bytes, at + 28 + c1 + c2), 0u) << "the empty entry has chunkCount 0";
    EXPECT_EQ(readEntry(fs.get(), "empty"), "");

    // Incompressible data passes the old bound of n + n/64 + 19 and still round-trips.
    std::string noise = patternBytes(100000, 9);
    writeArchive("n.tya", 1, {{"noise", noise}});
    fs = openArchive("n.tya");
    EXPECT_EQ(readEntry(fs.get(), "noise"), noise);
}

TEST_F(FlatArchiveTest, ChunkedStreamDecodesOnlyTheChunksItReads)
{
    // 98404 bytes make four chunks, the last one holding only 100 bytes.
    const std::string big = patternBytes(3 * 32768 + 100, 4);
    writeArchive("a.tya", 1, {{"big", big}});
    RefPtr<FileSystem> fs = openArchive("a.tya");
    RefPtr<Stream> s(fs->open("big", OpenExisting, Read, 0));
    auto* chunked = dynamic_cast<FlatChunkedStream*>(s.get());
    ASSERT_TRUE(chunked);
    // No chunk is decoded when the stream opens; -1 stands for none yet.
    EXPECT_EQ(chunked->getCurrentChunk(), -1);
    ASSERT_TRUE(s->seek(0, 32768 + 500));
    std::string part(100, '\0');
    ASSERT_EQ(s->read(part.data(), 100), 100u);
    EXPECT_EQ(part, big.substr(32768 + 500, 100));
    // Position 33268 divided by 32768 gives chunk 1, so the read went there directly.
    EXPECT_EQ(chunked->getCurrentChunk(), 1);

    // A read across a chunk border.
    ASSERT_TRUE(s->seek(0, 2 * 32768 - 10));
    ASSERT_EQ(s->read(part.data(), 100), 100u);
    EXPECT_EQ(part, big.substr(2 * 32768 - 10, 100));

    // Seeks outside the entry fail, logged, and leave the position.
    testsupport::LogCapture log;
    u32 before = s->getPosition();
    EXPECT_FALSE(s->seek(2, 5));
    EXPECT_EQ(s->getPosition(), before);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Seek failed, origin: 2, offset: 5"}));
    // Origin 2 counts from the end. Offset 0 is the end itself and is allowed, while offset 5 lay
    // beyond it. From there a read gives 0 bytes and skip fails.
    EXPECT_TRUE(s->seek(2, 0));
    EXPECT_EQ(s->bytesLeft(), 0u);
    EXPECT_EQ(s->read(part.data(), 100), 0u);
    EXPECT_FALSE(s->skip(1));
}

TEST_F(FlatArchiveTest, ClonesAndParallelStreamsKeepTheirOwnPositions)
{
    const std::string big = patternBytes(100000, 5);
    for (u32 compression : {0u, 1u})
    {
        writeArchive("a.tya", compression, {{"big", big}});
        RefPtr<FileSystem> fs = openArchive("a.tya");
        RefPtr<Stream> a(fs->open("big", OpenExisting, Read, 0));
        RefPtr<Stream> b(fs->open("big", OpenExisting, Read, 0));
        std::string fromA, fromB;
        std::string piece(7001, '\0');
        for (;;)
        {
            // The two streams take turns with different read sizes, so their positions drift apart
            // and fall in different chunks. A position or decode buffer shared between them would
            // mix up the results.
            u32 na = a->read(piece.data(), 7001);
            fromA.append(piece.data(), na);
            u32 nb = b->read(piece.data(), 5003);
            fromB.append(piece.data(), nb);
            // The streams finish in different rounds. With full reads a needs 15 and b needs 20,
            // so the loop has to go on until both return 0.
            if (na == 0 && nb == 0) break;
        }
        EXPECT_EQ(fromA, big);
        EXPECT_EQ(fromB, big);

        if (compression == 1)
        {
            ASSERT_TRUE(a->seek(0, 100));
            RefPtr<BasicStream> copy(a->clone());
            ASSERT_TRUE(copy);
            // The clone starts at the beginning, although its source was moved to 100 first.
            EXPECT_EQ(queryInterfaceAs<Stream>(copy.get())->getPosition(), 0u);
            EXPECT_EQ(readAll(copy.get()), big);
        }
    }
}

TEST_F(FlatArchiveTest, StoredEntryStreamClones)
{
    writeArchive("a.tya", 0, {{"e", "0123456789"}});
    RefPtr<FileSystem> fs = openArchive("a.tya");
    auto* archive = static_cast<FlatArchive*>(queryInterfaceAs<WritableArchive>(fs.get()));
    // Built by hand for the only entry: ten bytes, stored unchanged right after the header. This
    // lets the test create the stream class directly instead of going through open.
    FlatEntryRecord record{10, 10, FlatArchiveHeaderSize, 0, 0, 0};
    RefPtr<FlatEntryStream> s(new FlatEntryStream(archive, record, "e"));
    ASSERT_TRUE(s->seek(0, 5));
    RefPtr<BasicStream> copy(s->clone());
    EXPECT_EQ(queryInterfaceAs<Stream>(copy.get())->getPosition(), 0u);
    EXPECT_EQ(readAll(copy.get()), "0123456789");
    // Reading the clone to its end did not move the source, which continues from 5.
    EXPECT_EQ(readAll(s.get()), "56789");
}

TEST_F(FlatArchiveTest, OpenRefusals)
{
    writeArchive("s.tya", 0, {{"e", "data"}});
    writeArchive("c.tya", 1, {{"e", "data"}});
    RefPtr<FileSystem> stored = openArchive("s.tya");
    RefPtr<FileSystem> packed = openArchive("c.tya");
    testsupport::LogCapture log;
    EXPECT_FALSE(stored->open("e", CreateAlways, Write, 0));
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_FALSE(stored->open("e", OpenAlways, Read, 0));
    EXPECT_FALSE(stored->open("missing", OpenExisting, Read, 0));
    // Clears the lines of the refused opens above, so the exact comparison below sees only the
    // next call.
    log.clear();
    EXPECT_FALSE(packed->open("e", OpenExisting, ReadWrite, 0));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Not supported"}));
    // Write alone is accepted on a chunked entry, unlike ReadWrite, but what comes back is still a
    // reading stream: canWrite is false and write takes 0 bytes.
    RefPtr<Stream> s(packed->open("e", OpenExisting, Write, 0));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->canWrite());
    EXPECT_EQ(s->write("x", 1), 0u);
    EXPECT_FALSE(stored->move("e", "f"));
    EXPECT_FALSE(stored->copy("e", "f", false));
}

TEST_F(FlatArchiveTest, ReadOnlyArchiveRefusesChangesThatCannotLand)
{
    writeArchive("a.tya", 0, {{"e", "data"}});
    const std::string before = tmp.read("a.tya");
    RefPtr<FileSystem> fs = openArchive("a.tya");
    testsupport::LogCapture log;
    EXPECT_FALSE(fs->writeFile("new", "x", 1, true));
    EXPECT_FALSE(fs->remove("e"));
    EXPECT_FALSE(queryInterfaceAs<WritableArchive>(fs.get())->flush());
    // Three calls were refused, and together they leave exactly two lines.
    EXPECT_EQ(log.texts().size(), 2u);
    EXPECT_TRUE(fs->exists("e"));
    // Release is when a writing archive stores its directory, so the file is compared only
    // afterwards, to show that a read-only archive stores nothing then either.
    fs.reset();
    EXPECT_EQ(tmp.read("a.tya"), before);
}

TEST_F(FlatArchiveTest, WriterExtendsAnExistingArchive)
{
    writeArchive("a.tya", 1, {{"keep", "kept"}, {"drop", "dropped"}});
    {
        RefPtr<FileSystem> fs = openArchive("a.tya", ArchiveOpenWrite);
        ASSERT_TRUE(fs);
        EXPECT_EQ(readEntry(fs.get(), "keep"), "kept");
        // remove folds names as lookup does, so DROP takes out drop.
        ASSERT_TRUE(fs->remove("DROP"));
        ASSERT_TRUE(fs->writeFile("added\\new.con", "newer", 5, true));
        // Writing an existing name replaces the entry; after reopening only the new content is
        // found.
        ASSERT_TRUE(fs->writeFile("keep", "replaced", 8, true));
    }
    RefPtr<FileSystem> fs = openArchive("a.tya");
    ASSERT_TRUE(fs);
    EXPECT_EQ(readEntry(fs.get(), "keep"), "replaced");
    EXPECT_EQ(readEntry(fs.get(), "added/new.con"), "newer");
    EXPECT_FALSE(fs->exists("drop"));

    // Writing onto a file that is no archive is refused, and the file stays as it was.
    tmp.write("plain.tya", "not an archive at all");
    testsupport::LogCapture log;
    EXPECT_FALSE(openArchive("plain.tya", ArchiveOpenWrite));
    EXPECT_EQ(tmp.read("plain.tya"), "not an archive at all");
}

TEST_F(FlatArchiveTest, StreamsOutliveRemovalAndRewrites)
{
    const std::string old = patternBytes(50000, 6);
    writeArchive("a.tya", 0, {{"a", "first"}, {"old", old}});
    RefPtr<FileSystem> fs = openArchive("a.tya", ArchiveOpenWrite);
    // Opened before the removal. The stream has to keep reading the old bytes from the file once
    // the name is gone.
    RefPtr<Stream> s(fs->open("old", OpenExisting, Read, 0));
    ASSERT_TRUE(fs->remove("old"));
    // Larger than the removed entry, so data written from that entry's old start would cover all
    // 50000 bytes the stream still has to read.
    const std::string fresh = patternBytes(60000, 7);
    ASSERT_TRUE(fs->writeFile("fresh", fresh.data(), u32(fresh.size()), true));
    EXPECT_EQ(readAll(s.get()), old) << "the removed entry's bytes were not written over";
    EXPECT_EQ(readEntry(fs.get(), "fresh"), fresh);
}

TEST_F(FlatArchiveTest, ClosedArchiveFileReopensOnUse)
{
    writeArchive("a.tya", 1, {{"e", "entry data"}});
    RefPtr<FileSystem> fs = openArchive("a.tya");
    auto* w = queryInterfaceAs<WritableArchive>(fs.get());
    RefPtr<Stream> s(fs->open("e", OpenExisting, Read, 0));
    w->closeArchiveFile(); // pending while the stream lives
    EXPECT_EQ(readAll(s.get()), "entry data");
    s.reset();
    // No stream is left now, so nothing holds the close back, and the reads below have to open the
    // file again by themselves.
    w->closeArchiveFile();
    char buffer[32];
    u32 got = 0;
    ASSERT_TRUE(fs->readFile("e", buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "entry data");
    EXPECT_EQ(readEntry(fs.get(), "e"), "entry data");
}

TEST_F(FlatArchiveTest, SizedStrings)
{
    struct Case
    {
        std::string bytes;
        bool ok;
        std::string text;
    };
    // The format is a 32-bit length followed by that many bytes. The failing cases promise more
    // than is there, such as 5 with only 3 present, or, with "ab", end inside the length itself.
    for (const Case& c :
         {Case{Bytes().u32v(3).raw("abc").data, true, "abc"}, Case{Bytes().u32v(0).data, true, ""},
          Case{Bytes().u32v(5).raw("abc").data, false, "keep"},
          Case{Bytes().u32v(999999).data, false, "keep"}, Case{Bytes().u32v(1000000).data, false, "keep"},
          Case{Bytes().u32v(0xffffffffu).data, false, "keep"}, Case{"ab", false, "keep"}})
    {
        RefPtr<MemoryTestStream> s(new MemoryTestStream);
        s->data = c.bytes;
        std::string text = "keep";
        EXPECT_EQ(streamReadSizedString(static_cast<Stream*>(s.get()), text), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(text, c.text);
        }
    }
}

// Damaged archives: refused or read up to the damage, with a log line, never a crash.
TEST_F(FlatArchiveTest, DamagedDirectoriesMountWhatPrecedesTheDamage)
{
    const std::string data = "AAAABBBB";
    FlatEntryRecord a{4, 4, FlatArchiveHeaderSize, 0, 0, 0};
    FlatEntryRecord b{4, 4, FlatArchiveHeaderSize + 4, 0, 0, 0};
    // Points 1 GiB into a file of a few hundred bytes at most.
    FlatEntryRecord outside{4, 4, 1u << 30, 0, 0, 0};
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> present;
    };
    std::string badLength = rawFlatArchive(0, data, {{"a", a}, {"b", b}});
    // The sum steps over the data, the entry count, a's name length, its one-letter name and its
    // 24-byte record, and so lands on b's name length.
    putU32At(badLength, FlatArchiveHeaderSize + data.size() + 4 + 4 + 1 + 24, 5000000); // b's name length
    std::string farDirectory = rawFlatArchive(0, data, {{"a", a}});
    // The header's first four bytes give the directory's position. Moved far past the end, it
    // leaves an archive that opens with nothing in it.
    putU32At(farDirectory, 0, 0x7ffffff0);
    putU32At(farDirectory, FlatHeaderCheckValue, flatCheckValueOf(farDirectory));
    // A bad name length ends the directory, since the start of the next record can no longer be
    // found. A record that is readable but points outside the file costs only that entry, so b
    // after far is still mounted. The truncated case cuts off at 308 bytes, three bytes into b's
    // name length, leaving a complete.
    const Case cases[] = {
        {"huge entry count", rawFlatArchive(0, data, {{"a", a}, {"b", b}}, 0, 0xffffffffu), {"a", "b"}},
        {"huge free count", rawFlatArchive(0, data, {{"a", a}, {"b", b}}, 0x7fffffffu), {"a", "b"}},
        {"name length beyond limit", badLength, {"a"}},
        {"entry outside the file",
         rawFlatArchive(0, data, {{"a", a}, {"far", outside}, {"b", b}}),
         {"a", "b"}},
        {"directory beyond the end", farDirectory, {}},
        {"truncated directory",
         rawFlatArchive(0, data, {{"a", a}, {"b", b}}).substr(0, 264 + 8 + 4 + 4 + 1 + 24 + 3),
         {"a"}},
    };
    for (const Case& c : cases)
    {
        tmp.write("d.tya", c.bytes);
        RefPtr<FileSystem> fs = openArchive("d.tya");
        ASSERT_TRUE(fs) << c.what;
        std::list<FileInfo> listing;
        fs->list("", true, listing);
        std::vector<std::string> names;
        for (const FileInfo& i : listing)
            names.push_back(i.name);
        EXPECT_EQ(names, c.present) << c.what;
        // Each name is the lower case of its own data, so a must read "AAAA" and b "BBBB".
        for (const std::string& name : names)
            EXPECT_EQ(readEntry(fs.get(), name), std::string(4, char(toupper(name[0]))));
    }
}

TEST_F(FlatArchiveTest, DamagedChunksAreRefused)
{
    const std::string content = patternBytes(70000, 8);
    writeArchive("good.tya", 1, {{"e", content}});
    const std::string good = tmp.read("good.tya");
    const u32 at = FlatArchiveHeaderSize;
    // 70000 bytes take three chunks, 32768 + 32768 + 4464, so the count and three records come
    // before the first compressed byte.
    const u32 dataStart = at + 4 + 3 * LzoChunkRecordSize;

    struct Case
    {
        const char* what;
        u32 offset;
        u32 value;
        bool opens; // the stream opens; reads then stop at the damage
    };
    // The first five cases damage the chunk table, which is checked when the stream opens. For
    // example, a second chunk of 32767 makes the sizes total 69999 instead of 70000. Damage inside
    // the compressed bytes shows only on decoding, so that stream opens.
    const Case cases[] = {
        {"chunk count beyond the entry", at, 0x40000000, false},
        {"chunk decodes to more than 32768", at + 4 + 4, 40000, false},
        {"compressed size beyond the LZO bound", at + 4, 0x7fffffff, false},
        {"compressed data outside the entry", at + 4 + 8, 0x10000000, false},
        {"sizes do not add up", at + 4 + 12 + 4, 32767, false},
        {"damaged LZO data", dataStart + 10, 0xffffffff, true},
    };
    for (const Case& c : cases)
    {
        std::string bad = good;
        putU32At(bad, c.offset, c.value);
        tmp.write("bad.tya", bad);
        RefPtr<FileSystem> fs = openArchive("bad.tya");
        ASSERT_TRUE(fs) << c.what;
        testsupport::LogCapture log;
        RefPtr<Stream> s(fs->open("e", OpenExisting, Read, 0));
        EXPECT_EQ(bool(s), c.opens) << c.what;
        if (s)
        {
            std::string got = readAll(s.get());
            EXPECT_LT(got.size(), content.size()) << c.what;
            // What was delivered before the damage must be a true beginning of the content. A
            // chunk that fails to decode contributes nothing.
            EXPECT_EQ(got, content.substr(0, got.size())) << "no undecoded bytes: " << c.what;
        }
        char buffer[16];
        // Starts non-zero to show that a failed readFile sets the count to 0.
        u32 n = 5;
        EXPECT_FALSE(fs->readFile("e", buffer, 16, &n)) << c.what;
        EXPECT_EQ(n, 0u) << c.what;
        EXPECT_FALSE(log.texts().empty()) << c.what;
    }
}

TEST_F(FlatArchiveTest, TruncatedArchivesGiveOnlyTheOriginalBytes)
{
    // Cut copies of an archive: an archive that still opens serves each entry as the
    // original's bytes or a shorter run of them, never other bytes; nothing crashes.
    for (u32 compression : {0u, 1u})
    {
        const Files files = sampleFiles(20, 1);
        // Looked up by listed name, which works because a listing returns names as they were
        // stored.
        const std::map<std::string, std::string> originals(files.begin(), files.end());
        writeArchive("good.tya", compression, files);
        const std::string good = tmp.read("good.tya");
        testsupport::LogCapture log;
        u32 opened = 0, whole = 0;
        // Only the first cut, the empty file, ends inside the header. The others keep the whole
        // header and lose some of what follows it.
        for (std::size_t cut = 0; cut < good.size(); cut += 997)
        {
            tmp.write("cut.tya", good.substr(0, cut));
            RefPtr<FileSystem> fs = openArchive("cut.tya");
            if (!fs) continue;
            ++opened;
            std::list<FileInfo> listing;
            fs->list("", true, listing);
            for (const FileInfo& info : listing)
            {
                auto original = originals.find(info.name);
                ASSERT_NE(original, originals.end()) << info.name;
                RefPtr<Stream> s(fs->open(info.name, OpenExisting, Read, 0));
                if (!s) continue;
                const std::string got = readAll(s.get());
                EXPECT_EQ(got, original->second.substr(0, got.size()))
                    << info.name << " cut at " << cut << ", compression " << compression;
                if (got == original->second) ++whole;
            }
        }
        // These two counts keep the test from passing without having compared anything, which
        // would happen if every cut were refused or no entry came back complete.
        EXPECT_GT(opened, 0u) << compression;
        EXPECT_GT(whole, 0u) << compression;
    }
}
} // namespace
