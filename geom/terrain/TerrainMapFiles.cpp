/*
 * Recognises terrain map files by their byte count alone and unpacks them; the height decoder asks
 * heightFileSide for the layout first and changes its outputs only once that succeeds.
 */
#include "geom/terrain/TerrainMapFiles.h"

#include "foundation/ByteOrder.h"

namespace vesk::tyr3::geom
{
bool heightFileSide(u64 size, i32& n, i32& bytesPerSample)
{
    // Twice the square of a power of two is never such a square itself, so no size fits both
    // layouts: 8192 bytes can only be 64 x 64 two-byte samples.
    for (i32 side = 1; side <= MaxHeightFileSide; side <<= 1)
    {
        const u64 cells = u64(side) * u64(side);
        if (size == cells) return (n = side, bytesPerSample = 1, true);
        if (size == cells * 2) return (n = side, bytesPerSample = 2, true);
    }
    return false;
}

bool decodeHeightFile(const u8* bytes, std::size_t size, const u8* low, std::size_t lowSize, i32& side,
                      std::vector<u16>& samples)
{
    i32 n = 0, bytesPerSample = 0;
    if (!heightFileSide(size, n, bytesPerSample)) return false;
    const std::size_t count = std::size_t(n) * std::size_t(n);
    // Low bytes of another count are ignored, not an error: a high byte 0x12 then gives 0x1200.
    if (lowSize != count) low = nullptr;
    samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = bytesPerSample == 2 ? readLE16(bytes + i * 2) : u16(bytes[i] << 8 | (low ? low[i] : 0));
    side = n;
    return true;
}

bool materialMapFits(i32 side, u64 fileSize)
{
    return side > 0 && side % 2 == 0 && side <= MaxMaterialMapSide && fileSize == u64(side) * u64(side);
}

void packMaterialRow(const u8* row, i32 side, u8* packed)
{
    // Materials 3 and 10 pack to 0x3A.
    for (i32 c = 0; c + 1 < side; c += 2)
        packed[c / 2] = u8((row[c] & 15) << 4 | (row[c + 1] & 15));
}
} // namespace vesk::tyr3::geom
