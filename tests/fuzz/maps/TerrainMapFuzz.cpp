// Fuzz target of the terrain's height and material map files. The first byte picks the map:
// even, a height file (with bit 1 set its second half is taken as the "_d.raw" low bytes of
// the first); odd, a material map whose side is the next two bytes (little-endian) followed by
// the file, read row by row as the terrain reads it, also when the file ends early. When
// KV_FUZZ_SEED_DIR is set, small maps of each kind are written there first.
#include "geom/terrain/TerrainMapFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
void writeSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    std::string sixteenBit(1, '\0'), eightBit(1, '\0'), withLow(1, '\2'), material = "\1\4\0";
    for (int i = 0; i < 16; ++i)
    {
        sixteenBit += char(i * 17);
        sixteenBit += char(i);
        eightBit += char(i * 16);
        material += char(i % 16);
    }
    withLow += eightBit.substr(1) + eightBit.substr(1);
    writeSeed(dir, "height16.bin", sixteenBit);
    writeSeed(dir, "height8.bin", eightBit);
    writeSeed(dir, "height8low.bin", withLow);
    writeSeed(dir, "material.bin", material);
    writeSeed(dir, "material_short.bin", material.substr(0, 11));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const u8* bytes = data + 1;
    const std::size_t count = size - 1;
    if ((data[0] & 1) == 0)
    {
        const bool low = (data[0] & 2) != 0;
        const std::size_t heightBytes = low ? count / 2 : count;
        std::vector<u16> samples;
        i32 side = 0;
        if (decodeHeightFile(bytes, heightBytes, low ? bytes + heightBytes : nullptr, count - heightBytes,
                             side, samples) &&
            samples.size() != std::size_t(side) * std::size_t(side))
            std::abort();
        return 0;
    }
    if (count < 2) return 0;
    const i32 side = i32(bytes[0] | bytes[1] << 8);
    const u8* file = bytes + 2;
    const std::size_t fileBytes = count - 2;
    // The size check runs on the size a file claims; the rows read may be fewer.
    const u64 claimed = (data[0] & 2) != 0 ? u64(side) * u64(side) : fileBytes;
    if (!materialMapFits(side, claimed)) return 0;
    std::vector<u8> packed(std::size_t(side) * std::size_t(side) / 2, 0);
    for (i32 r = 0; std::size_t(r + 1) * std::size_t(side) <= fileBytes && r < side; ++r)
        packMaterialRow(file + std::size_t(r) * std::size_t(side), side,
                        packed.data() + std::size_t(r) * (side / 2));
    return 0;
}
