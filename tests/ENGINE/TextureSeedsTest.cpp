// The seed files of the texture fuzz targets, kept in tests/fuzz/seeds/textures/<kind>/, are
// the files these builders make. Run with KV_WRITE_TEXTURE_SEEDS=<folder> to write them
// there (then copy them into the repository); otherwise the kept files are compared.
#include "support/TestPaths.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace tf = testsupport::texturefiles;
using tf::Bytes;

// One seed file: kind is the subfolder it lies in, bytes the whole content including the header.
struct Seed
{
    const char* kind;
    const char* name;
    Bytes bytes;
};

// Fills n bytes in steps of 13 that wrap at 256: seed 1 gives 1, 14, 27 and so on, and byte 20 is
// 261 - 256 = 5. Nothing random enters, so each run builds the same files.
Bytes seedPattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 13);
    return b;
}

// The header words come first, then patterned payload of the given size.
Bytes rtxWords(std::initializer_list<uint32_t> words, size_t payload)
{
    Bytes b;
    for (uint32_t w : words)
        tf::put32(b, w);
    Bytes p = seedPattern(payload, 3);
    b.insert(b.end(), p.begin(), p.end());
    return b;
}

std::vector<Seed> textureSeeds()
{
    std::vector<Seed> seeds;
    // 256 palette entries of 3 bytes each.
    Bytes palette = seedPattern(768, 1);
    seeds.push_back({"tga", "raw24.tga", tf::tgaFile({2, 24, 4, 4, false, "", {}, 24, seedPattern(48, 1)})});
    seeds.push_back({"tga", "raw16.tga", tf::tgaFile({2, 16, 4, 2, true, "", {}, 24, seedPattern(16, 2)})});
    // 64 bytes are 16 pixels of 4 bytes. Bytes 8 to 39 are made equal, so 2 varied pixels are
    // followed by 8 equal ones and 6 varied ones: the run-length data holds both repeats and
    // changes.
    Bytes runs = seedPattern(64, 4);
    std::fill(runs.begin() + 8, runs.begin() + 40, 0x33);
    seeds.push_back({"tga", "rle32top.tga", tf::tgaFile({10, 32, 4, 4, true, "id", {}, 24, runs})});
    seeds.push_back({"tga", "rlegrey.tga", tf::tgaFile({11, 8, 4, 4, false, "", {}, 24, Bytes(16, 9)})});
    seeds.push_back(
        {"tga", "mapped.tga", tf::tgaFile({1, 8, 4, 2, false, "", palette, 24, seedPattern(8, 5)})});
    seeds.push_back({"tga", "rlemapped.tga", tf::tgaFile({9, 8, 4, 2, false, "", palette, 24, Bytes(8, 7)})});

    // 8x8 takes four DXT1 blocks, 32 bytes. The levels 4x4, 2x2 and 1x1 still take one whole block
    // of 8 bytes each.
    tf::DdsSpec dxt1;
    dxt1.fourCC = "DXT1";
    dxt1.width = dxt1.height = 8;
    dxt1.mipCount = 4;
    dxt1.levels = {seedPattern(32, 1), seedPattern(8, 2), seedPattern(8, 3), seedPattern(8, 4)};
    seeds.push_back({"dds", "dxt1mips.dds", tf::ddsFile(dxt1)});
    tf::DdsSpec dxt5;
    dxt5.fourCC = "DXT5";
    dxt5.width = dxt5.height = 4;
    dxt5.levels = {seedPattern(16, 5)};
    seeds.push_back({"dds", "dxt5.dds", tf::ddsFile(dxt5)});
    // At 4 bytes per texel, 4x2, 2x1 and 1x1 take 32, 8 and 4 bytes.
    tf::DdsSpec argb;
    argb.width = 4;
    argb.height = 2;
    argb.mipCount = 3;
    argb.levels = {seedPattern(32, 1), seedPattern(8, 2), seedPattern(4, 3)};
    seeds.push_back({"dds", "argbmips.dds", tf::ddsFile(argb)});
    tf::DdsSpec volume;
    volume.width = volume.height = volume.depth = 2;
    volume.levels = {seedPattern(32, 6)};
    seeds.push_back({"dds", "volume.dds", tf::ddsFile(volume)});

    seeds.push_back({"bmp", "rgb24.bmp", tf::bmpFile({24, 3, 2, {}, seedPattern(18, 1)})});
    seeds.push_back({"bmp", "rgb32.bmp", tf::bmpFile({32, 2, 2, {}, seedPattern(16, 2)})});
    seeds.push_back(
        {"bmp", "indexed8.bmp", tf::bmpFile({8, 4, 2, seedPattern(16, 3), {0, 1, 2, 3, 3, 2, 1, 0}})});

    // The line ends are mixed and one value has a space before it, so the seed also leads a reader
    // through those variants.
    const std::string cube = "[CubeMap]\r\npx=a.tga\r\nnx= b.tga\npy=c.tga\nny=d.tga\npz=e.tga\nnz=f.tga\n";
    seeds.push_back({"rcm", "cube.rcm", Bytes(cube.begin(), cube.end())});

    seeds.push_back({"rtx", "volume.rtx", rtxWords({500006, 9, 2, 2, 2, 2}, 8 + 4)});
    seeds.push_back({"rtx", "cube.rtx", rtxWords({500007, 2, 2, 2}, 6 * (16 + 8))});
    return seeds;
}
} // namespace

TEST(TextureFuzzSeeds, KeptSeedsAreTheBuildersFiles)
{
    const std::filesystem::path kept =
        std::filesystem::path(KV_TEST_DATA_DIR).parent_path() / "fuzz" / "seeds" / "textures";
    // When the variable is set nothing is compared: each seed is written below that folder and the
    // test passes.
    const char* writeTo = std::getenv("KV_WRITE_TEXTURE_SEEDS");
    for (const Seed& seed : textureSeeds())
    {
        SCOPED_TRACE(seed.name);
        if (writeTo)
        {
            std::filesystem::path dir = std::filesystem::path(writeTo) / seed.kind;
            std::filesystem::create_directories(dir);
            std::ofstream(dir / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
            continue;
        }
        std::ifstream in(kept / seed.kind / seed.name, std::ios::binary);
        // A missing file ends the test with a hint; otherwise it would look like a difference in
        // the bytes.
        ASSERT_TRUE(in.good()) << "missing seed; write the seeds with KV_WRITE_TEXTURE_SEEDS";
        // The extra parentheses keep the line from being read as a function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, seed.bytes);
    }
}
