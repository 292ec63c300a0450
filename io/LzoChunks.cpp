/*
 * Turns a block of data into LZO chunks and back. encodeLzoChunks sets the table aside at the
 * front, compresses piece by piece through lzoCompressChunk and fills in each record afterwards,
 * when its compressed size is known. Reading is split into steps: decodeChunkRecords parses the
 * table, checkChunkTable judges it and lzoDecompressChunk decodes one chunk. Both chunk functions
 * choose their library function by method index and start the library on first use. Compression
 * shares one work buffer behind a mutex, while decoding needs none.
 */
#include "io/LzoChunks.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

#include <lzo/lzo1.h>
#include <lzo/lzo1a.h>
#include <lzo/lzo1b.h>
#include <lzo/lzo1c.h>
#include <lzo/lzo1f.h>
#include <lzo/lzo1x.h>
#include <lzo/lzo1y.h>
#include <lzo/lzo1z.h>
#include <lzo/lzo2a.h>

#include <cstring>
#include <mutex>

namespace vesk::tyr3::io
{
namespace
{
// One row of the method table. The row's position is its method index, so inserting or reordering
// rows changes what an index means; index 32, the default, must stay on lzo1x_999_compress.
struct LzoMethod
{
    lzo_compress_t compress;
    // Null where the library has no bounds-checking decoder: such rows cannot read.
    lzo_decompress_t decompress;
    u32 workMemory;
};

// Work memory comes from the library's own sizes; the decoders are the checked ones.
const LzoMethod methods[LzoMethodCount] = {
    {lzo1_compress, nullptr, LZO1_MEM_COMPRESS},
    {lzo1_99_compress, nullptr, LZO1_99_MEM_COMPRESS},
    {lzo1a_compress, nullptr, LZO1A_MEM_COMPRESS},
    {lzo1a_99_compress, nullptr, LZO1A_99_MEM_COMPRESS},
    {lzo1b_1_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_2_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_3_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_4_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_5_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_6_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_7_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_8_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_9_compress, lzo1b_decompress_safe, LZO1B_MEM_COMPRESS},
    {lzo1b_99_compress, lzo1b_decompress_safe, LZO1B_99_MEM_COMPRESS},
    {lzo1b_999_compress, lzo1b_decompress_safe, LZO1B_999_MEM_COMPRESS},
    {lzo1c_1_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_2_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_3_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_4_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_5_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_6_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_7_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_8_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_9_compress, lzo1c_decompress_safe, LZO1C_MEM_COMPRESS},
    {lzo1c_99_compress, lzo1c_decompress_safe, LZO1C_99_MEM_COMPRESS},
    {lzo1c_999_compress, lzo1c_decompress_safe, LZO1C_999_MEM_COMPRESS},
    {lzo1f_1_compress, lzo1f_decompress_safe, LZO1F_MEM_COMPRESS},
    {lzo1f_999_compress, lzo1f_decompress_safe, LZO1F_999_MEM_COMPRESS},
    {lzo1x_1_compress, lzo1x_decompress_safe, LZO1X_1_MEM_COMPRESS},
    {lzo1x_1_11_compress, lzo1x_decompress_safe, LZO1X_1_11_MEM_COMPRESS},
    {lzo1x_1_12_compress, lzo1x_decompress_safe, LZO1X_1_12_MEM_COMPRESS},
    {lzo1x_1_15_compress, lzo1x_decompress_safe, LZO1X_1_15_MEM_COMPRESS},
    {lzo1x_999_compress, lzo1x_decompress_safe, LZO1X_999_MEM_COMPRESS},
    {lzo1y_1_compress, lzo1y_decompress_safe, LZO1Y_MEM_COMPRESS},
    {lzo1y_999_compress, lzo1y_decompress_safe, LZO1Y_999_MEM_COMPRESS},
    {lzo1z_999_compress, lzo1z_decompress_safe, LZO1Z_999_MEM_COMPRESS},
    {lzo2a_999_compress, lzo2a_decompress_safe, LZO2A_999_MEM_COMPRESS},
};

// The process-wide work memory of the compressors, grown to the largest need seen.
std::mutex workMutex;
// Call with workMutex held, and keep it until the compressor returns: another thread could
// otherwise resize or overwrite the buffer during a compression.
std::vector<u8>& workMemory()
{
    // Never freed, so the buffer stays valid while static objects are being destroyed at exit.
    static std::vector<u8>* memory = new std::vector<u8>;
    return *memory;
}

const LzoMethod* method(u32 index)
{
    if (index >= LzoMethodCount)
    {
        KV_LOG_ERROR << "Unknown LZO method " << index;
        return nullptr;
    }
    return &methods[index];
}
} // namespace

bool lzoReady()
{
    // A static local is initialised exactly once even when several threads arrive together. A
    // failed start is remembered too and is not tried again.
    static const bool ready = []
    {
        int result = lzo_init();
        if (result != LZO_E_OK) KV_LOG_ERROR << "LZO start-up failed: " << result;
        return result == LZO_E_OK;
    }();
    return ready;
}

bool lzoCompressChunk(u32 methodIndex, const u8* in, u32 size, u8* out, u32* outSize)
{
    const LzoMethod* m = method(methodIndex);
    // The method is looked up first, so an unknown index fails without starting the library.
    if (!m || !lzoReady() || size > LzoChunkSize) return false;
    std::lock_guard lock(workMutex);
    std::vector<u8>& work = workMemory();
    if (work.size() < m->workMemory) work.resize(std::size_t(m->workMemory) + 3);
    // LZO compressors use this argument for output only and do not limit themselves to it, so the
    // caller must provide the full worst case in out: for 1696 bytes that is 1696 + 106 + 67 =
    // 1869.
    lzo_uint produced = lzoWorstCase(size);
    int result = m->compress(in, size, out, &produced, work.data());
    if (result != LZO_E_OK || produced > lzoWorstCase(size)) return false;
    *outSize = u32(produced);
    return true;
}

bool lzoDecompressChunk(u32 methodIndex, const u8* in, u32 size, u8* out, u32 room, u32 expected)
{
    const LzoMethod* m = method(methodIndex);
    if (!m || !lzoReady()) return false;
    if (!m->decompress)
    {
        KV_LOG_ERROR << "LZO method " << methodIndex << " has no checked decoder";
        return false;
    }
    // Goes in as the room in out, which the checked decoder will not write past, and comes back as
    // the number of bytes decoded.
    lzo_uint produced = room;
    int result = m->decompress(in, size, out, &produced, nullptr);
    // A stream that decodes without error but to another length than expected counts as a failure
    // as well.
    return result == LZO_E_OK && produced == expected;
}

bool encodeLzoChunks(const void* data, u32 size, u32 methodIndex, std::vector<u8>& out)
{
    const u8* input = static_cast<const u8*>(data);
    // Rounds up without the overflow that adding LzoChunkSize - 1 could cause. For 100000 bytes: 3
    // full pieces and a rest of 1696 give count 4, and the table ends at 4 + 4 x 12 = 52. Empty
    // input gives count 0 and a layout of just the four count bytes.
    const u32 count = size / LzoChunkSize + (size % LzoChunkSize != 0 ? 1 : 0);
    const std::size_t tableEnd = 4 + std::size_t(count) * LzoChunkRecordSize;
    out.assign(tableEnd, 0);
    out.reserve(tableEnd + size + size / 16 + 64);
    writeLE32(out.data(), count);
    // Reused for every piece and sized for a full one: 32768 + 2048 + 67 = 34883 bytes.
    std::vector<u8> piece(lzoWorstCase(LzoChunkSize));
    u32 produced = 0;
    for (u32 i = 0; i < count; ++i)
    {
        u32 pieceSize = std::min(LzoChunkSize, size - i * LzoChunkSize);
        u32 compressed = 0;
        if (!lzoCompressChunk(methodIndex, input + std::size_t(i) * LzoChunkSize, pieceSize, piece.data(),
                              &compressed))
        {
            KV_LOG_ERROR << "LZO compression failed at chunk " << i;
            out.clear();
            return false;
        }
        // Summed in 64 bits, since the sum itself could wrap in 32 and slip under the limit.
        if (u64(produced) + compressed + tableEnd > 0xffffffffu)
        {
            KV_LOG_ERROR << "LZO chunks of " << size << " bytes do not fit in 32 bits";
            out.clear();
            return false;
        }
        // The record takes produced before this piece is added, so the first offset is 0, and
        // after a first piece of 12000 bytes the second is 12000. out.data() is fetched on each
        // pass because the insert below may move the vector's memory.
        encodeChunkRecord({compressed, pieceSize, produced},
                          out.data() + 4 + std::size_t(i) * LzoChunkRecordSize);
        out.insert(out.end(), piece.begin(), piece.begin() + compressed);
        produced += compressed;
    }
    return true;
}

// problem must be empty on entry: the loop recognises a bad chunk by the text it finds there, and
// stops at the first one.
bool checkChunkTable(const std::vector<ChunkRecord>& chunks, u32 dataBytes, u32 entrySize,
                     std::string& problem)
{
    // 64 bits, because 131072 chunks of 32768 bytes add up to 2^32, which a u32 would hold as 0.
    u64 total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i)
    {
        const ChunkRecord& c = chunks[i];
        // The decoded size is tested first, so lzoWorstCase below is computed only from a size of
        // at most 32768 and cannot overflow.
        if (c.size == 0 || c.size > LzoChunkSize)
            problem = "chunk " + std::to_string(i) + " decodes to " + std::to_string(c.size) + " bytes";
        else if (c.compressedSize == 0 || c.compressedSize > lzoWorstCase(c.size))
            problem = "chunk " + std::to_string(i) + " claims " + std::to_string(c.compressedSize) +
                      " compressed bytes";
        else if (u64(c.compressedOffset) + c.compressedSize > dataBytes)
            problem = "chunk " + std::to_string(i) + " lies outside the entry";
        if (!problem.empty()) return false;
        total += c.size;
    }
    if (total != entrySize)
    {
        problem = "chunks decode to " + std::to_string(total) + " bytes, the entry holds " +
                  std::to_string(entrySize);
        return false;
    }
    return true;
}

// bytes must hold count x 12 bytes; nothing here checks that. Earlier contents of out are
// replaced.
void decodeChunkRecords(const u8* bytes, u32 count, std::vector<ChunkRecord>& out)
{
    out.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        const u8* p = bytes + std::size_t(i) * LzoChunkRecordSize;
        // Filled by position, so the order of the members in ChunkRecord must match the order in
        // the file.
        out[i] = {readLE32(p), readLE32(p + 4), readLE32(p + 8)};
    }
}

void encodeChunkRecord(const ChunkRecord& record, u8* out)
{
    writeLE32(out, record.compressedSize);
    writeLE32(out + 4, record.size);
    writeLE32(out + 8, record.compressedOffset);
}
} // namespace vesk::tyr3::io
