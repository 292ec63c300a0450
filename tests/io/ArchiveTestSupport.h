// Helpers of the archive tests: archives built by the tests themselves (flat archives
// through the writer or byte by byte, ZIP files through zlib), a little-endian byte
// builder and a reader that drains a stream.
#pragma once

#include "IoTestSupport.h"

#include "io/FlatArchive.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace iotest
{
// Little-endian bytes appended to a string.
struct Bytes
{
    std::string data;

    Bytes& u16(u32 v)
    {
        data += char(v & 0xff);
        data += char((v >> 8) & 0xff);
        return *this;
    }
    Bytes& u32v(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            data += char((v >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        data += s;
        return *this;
    }
};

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

inline std::string flatHeader(u32 directoryOffset, u32 compression)
{
    std::string header(FlatArchiveHeaderSize, '\0');
    putU32At(header, 0, directoryOffset);
    putU32At(header, 4, compression);
    putU32At(header, FlatHeaderCheckValue, flatArchiveCheckValue(reinterpret_cast<const u8*>(header.data())));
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

// How ZipBuilder::add stores an entry.
struct ZipOptions
{
    u16 method = 8;
    std::string extra;
    std::string comment;
    // Overrides of what the central directory states (tests of lying headers).
    i64 compressedSizeOverride = -1;
    i64 uncompressedSizeOverride = -1;
    i64 crcOverride = -1;
    // Payload to store instead of the compressed content (method stays as given).
    const std::string* rawPayload = nullptr;
};

inline ZipOptions zipMethod(u16 method)
{
    ZipOptions o;
    o.method = method;
    return o;
}

// A ZIP file built entry by entry.
class ZipBuilder
{
public:
    void add(const std::string& name, const std::string& content, const ZipOptions& o = ZipOptions{})
    {
        std::string payload;
        if (o.rawPayload)
            payload = *o.rawPayload;
        else if (o.method == 8)
            payload = deflateRaw(content);
        else
            payload = content;
        u32 crc = o.crcOverride >= 0
                      ? u32(o.crcOverride)
                      : u32(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
        u32 csize = o.compressedSizeOverride >= 0 ? u32(o.compressedSizeOverride) : u32(payload.size());
        u32 usize = o.uncompressedSizeOverride >= 0 ? u32(o.uncompressedSizeOverride) : u32(content.size());
        u32 offset = u32(body.size());
        Bytes local;
        local.u32v(0x04034b50).u16(20).u16(0).u16(o.method).u16(0).u16(0).u32v(crc).u32v(csize).u32v(usize);
        local.u16(u32(name.size())).u16(u32(o.extra.size())).raw(name).raw(o.extra);
        body += local.data + payload;
        Bytes central;
        central.u32v(0x02014b50).u16(20).u16(20).u16(0).u16(o.method).u16(0).u16(0).u32v(crc).u32v(csize);
        central.u32v(usize).u16(u32(name.size())).u16(u32(o.extra.size())).u16(u32(o.comment.size()));
        central.u16(0).u16(0).u32v(0).u32v(offset).raw(name).raw(o.extra).raw(o.comment);
        directory += central.data;
        ++count;
    }

    // The whole file: entries, central directory, end record (with a comment), then
    // trailing bytes.
    std::string build(const std::string& archiveComment = {}, const std::string& trailing = {}) const
    {
        Bytes end;
        end.u32v(0x06054b50).u16(0).u16(0).u16(count).u16(count).u32v(u32(directory.size()));
        end.u32v(u32(body.size())).u16(u32(archiveComment.size())).raw(archiveComment);
        return body + directory + end.data + trailing;
    }

    static std::string deflateRaw(const std::string& content)
    {
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        std::string out(deflateBound(&z, uLong(content.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        z.avail_in = uInt(content.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

private:
    std::string body;
    std::string directory;
    u32 count = 0;
};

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
        files.push_back({"objects/large/big" + std::to_string(i) + ".dat", content});
    }
    return files;
}
} // namespace iotest
