// ZIP files built in memory entry by entry (deflate through zlib) and a little-endian byte
// builder; used by the archive tests and the archive fuzz target's seeds.
#pragma once

#include "foundation/Types.h"

#include <zlib.h>

#include <string>

namespace testsupport
{
using vesk::tyr3::i64;
using vesk::tyr3::u16;
using vesk::tyr3::u32;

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
} // namespace testsupport
