// Helpers of the archive tests: archives built by the tests themselves (flat archives
// through the writer or byte by byte, ZIP files through support/ZipBuilder.h) and a
// reader that drains a stream.
#pragma once

#include "IoTestSupport.h"

#include "io/FlatArchive.h"

#include "support/ZipBuilder.h"

#include <string>
#include <vector>

namespace iotest
{
using testsupport::Bytes;
using testsupport::ZipBuilder;
using testsupport::zipMethod;
using testsupport::ZipOptions;

inline void putU32At(std::string& s, std::size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xff);
}

inline u32 getU32At(const std::string& s, std::size_t at)
{
    u32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= u32(u8(s[at + i])) << (8 * i);
    return v;
}

// Everything the stream still holds.
inline std::string readAll(BasicStream* s, u32 piece = 4096)
{
    std::string out;
    std::string buffer(piece, '\0');
    for (;;)
    {
        u32 n = s->read(buffer.data(), piece);
        if (n == 0) break;
        out.append(buffer.data(), n);
    }
    return out;
}

// A flat archive written byte by byte: entries {name, record} and data placed by the
// caller, so that tests can state damaged layouts.
struct RawFlatEntry
{
    std::string name;
    FlatEntryRecord record;
};

// The check constant of every flat archive the program has made: the bytes "1", "3", "V",
// "K" read little-endian. Written here rather than taken from the reader, so that a change
// to the reader's constant (which would refuse every existing archive) fails the tests.
constexpr u32 FlatCheckConstantKV31 = 0x4b563331;

// The check value of a header: the constant plus the byte sum of bytes 8 to 258, modulo 2^32.
inline u32 flatCheckValueOf(const std::string& header)
{
    u32 sum = 0;
    for (std::size_t i = 8; i <= 258; ++i)
        sum += u8(header[i]);
    return FlatCheckConstantKV31 + sum;
}

inline std::string flatHeader(u32 directoryOffset, u32 compression)
{
    std::string header(FlatArchiveHeaderSize, '\0');
    putU32At(header, 0, directoryOffset);
    putU32At(header, 4, compression);
    putU32At(header, FlatHeaderCheckValue, flatCheckValueOf(header));
    return header;
}

// Header, data (placed right after the header), directory.
inline std::string rawFlatArchive(u32 compression, const std::string& data,
                                  const std::vector<RawFlatEntry>& entries, u32 freeCount = 0,
                                  u32 entryCountOverride = ~0u)
{
    Bytes directory;
    directory.u32v(entryCountOverride != ~0u ? entryCountOverride : u32(entries.size()));
    for (const RawFlatEntry& e : entries)
    {
        directory.u32v(u32(e.name.size())).raw(e.name);
        u8 record[FlatEntryRecordSize];
        e.record.encode(record);
        directory.raw(std::string(reinterpret_cast<char*>(record), FlatEntryRecordSize));
    }
    directory.u32v(freeCount);
    return flatHeader(FlatArchiveHeaderSize + u32(data.size()), compression) + data + directory.data;
}

// A set of test files: many small ones of varied sizes and a few large ones.
inline std::vector<std::pair<std::string, std::string>> sampleFiles(u32 smallCount, u32 largeCount)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (u32 i = 0; i < smallCount; ++i)
    {
        std::string content = patternBytes(1 + (i * 37) % 1500, i + 1);
        if (i % 3 == 0) content = std::string(content.size(), char('a' + i % 26)); // compressible
        files.push_back(
            {"objects/dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".con", content});
    }
    const u32 largeSizes[] = {65536, 1000003, 32768 * 3 + 1, 250000};
    for (u32 i = 0; i < largeCount; ++i)
    {
        std::string content = patternBytes(largeSizes[i % 4], 100 + i);
        for (std::size_t k = 0; k < content.size(); k += 3)
            content[k] = 'x'; // partly compressible
        std::string name = "objects/large/big";
        name.append(std::to_string(i)).append(".dat"); // appended: g++ 12 misreads a prepend
        files.push_back({name, content});
    }
    return files;
}
} // namespace iotest
