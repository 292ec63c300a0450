// LZO chunks: the compressed form of the entries of a flat archive with compression 1. An
// entry is cut into pieces of 32768 bytes, each compressed on its own with LZO, and laid
// out as a u32 chunk count, a table of 12-byte chunk records and the compressed pieces:
//
//   chunkCount | {compressedSize, size, compressedOffset} x chunkCount | LZO data ...
//
// compressedOffset counts from the start of the LZO data. The method table maps a method
// index (the flat archive always uses 32: LZO1X-999 to write, the safe LZO1X decoder to
// read) to the library's functions; the library is started once, on first use.
//
//   std::vector<u8> out;
//   if (encodeLzoChunks(data, size, LzoDefaultMethod, out)) file->write(out.data(), ...);
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
constexpr u32 LzoChunkSize = 32768;
// Room of the decode buffer of a chunked stream.
constexpr u32 LzoDecodeRoom = 32772;
constexpr u32 LzoDefaultMethod = 32;
constexpr u32 LzoMethodCount = 37;
constexpr u32 LzoChunkRecordSize = 12;

// The most LZO can produce from n bytes.
constexpr u32 lzoWorstCase(u32 n)
{
    return n + n / 16 + 64 + 3;
}

struct ChunkRecord
{
    u32 compressedSize = 0;
    u32 size = 0;             // decoded bytes: 32768 but for the last chunk
    u32 compressedOffset = 0; // from the start of the compressed data
};

// Starts the LZO library once; false (logged) when it refused.
bool lzoReady();

// Compresses one piece (at most LzoChunkSize bytes) into out, which has room for
// lzoWorstCase(size) bytes; false when the method cannot compress or the library failed.
bool lzoCompressChunk(u32 methodIndex, const u8* in, u32 size, u8* out, u32* outSize);
// Decodes one chunk into out (room bytes); true only when the library answered success
// and exactly `expected` bytes came out.
bool lzoDecompressChunk(u32 methodIndex, const u8* in, u32 size, u8* out, u32 room, u32 expected);

// Builds the whole chunked layout of data; false (logged) when the compressor failed.
bool encodeLzoChunks(const void* data, u32 size, u32 methodIndex, std::vector<u8>& out);

// Checks a chunk table read from a file: every record decodes to 1..32768 bytes, its LZO
// data stays inside the dataBytes that follow the table and is no larger than LZO can
// produce, and the sizes add up to entrySize. On failure `problem` says what is wrong.
bool checkChunkTable(const std::vector<ChunkRecord>& chunks, u32 dataBytes, u32 entrySize,
                     std::string& problem);

// Little-endian chunk records.
void decodeChunkRecords(const u8* bytes, u32 count, std::vector<ChunkRecord>& out);
void encodeChunkRecord(const ChunkRecord& record, u8* out);
} // namespace vesk::tyr3::io
