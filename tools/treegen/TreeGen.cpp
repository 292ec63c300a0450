// The sample-tree generator: writes the TreeMesh files of the sample data and their two
// small textures.
//
//   kv_treegen <folder>      writes <folder>/Samples/{Pine,Birch}.tm, bark.tga, leaf.tga
//
// Pine.tm: a tree 8 units high (crown reach 2.5) with a six-sided trunk, six crossed leaf
// cards and eight leaf sprites in four view orderings. Birch.tm: a slimmer tree 6 units high
// with two orderings. Each has a collision prism round its trunk: nothing fells the trees, so
// vehicles, soldiers and shots stop at every trunk.
// bark.tga is opaque brown, leaf.tga a green disc on transparent texels (32-bit Targa).
#include "geom/tree/TreeMeshFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// An uncompressed 32-bit Targa of size x size texels from a colour function (0xAARRGGBB).
template <class Colour> std::string targa(u32 size, Colour colour)
{
    std::string t(18, '\0');
    t[2] = 2; // true colour
    t[12] = char(size & 0xFF);
    t[13] = char(size >> 8);
    t[14] = char(size & 0xFF);
    t[15] = char(size >> 8);
    t[16] = 32;
    t[17] = 8; // eight alpha bits, rows bottom first
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x)
        {
            const u32 c = colour(x, y);
            t += char(c & 0xFF);
            t += char((c >> 8) & 0xFF);
            t += char((c >> 16) & 0xFF);
            t += char(c >> 24);
        }
    return t;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kv_treegen <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Samples";
    SampleTreeShape pine;
    SampleTreeShape birch;
    birch.height = 6.0f;
    birch.trunkRadius = 0.15f;
    birch.crownRadius = 1.5f;
    birch.orderings = 2;
    birch.leafCards = 4;
    birch.sprites = 6;
    const u32 size = 16;
    const std::string bark =
        targa(size, [](u32 x, u32 y) { return ((x + 2 * y) % 5 == 0) ? 0xFF4A3018u : 0xFF6B4A2Bu; });
    const std::string leaf =
        targa(size,
              [size](u32 x, u32 y)
              {
                  const int dx = int(2 * x + 1) - int(size), dy = int(2 * y + 1) - int(size);
                  return dx * dx + dy * dy <= int(size * size) ? 0xFF3F8F2Fu : 0x003F8F2Fu;
              });
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {{"Pine.tm", writeTreeMeshFile(sampleTreeSpec(pine))},
                 {"Birch.tm", writeTreeMeshFile(sampleTreeSpec(birch))},
                 {"bark.tga", bark},
                 {"leaf.tga", leaf}};
    for (const auto& f : files)
        if (!writeFile(folder / f.name, f.bytes))
        {
            std::fprintf(stderr, "kv_treegen: could not write %s\n", (folder / f.name).c_str());
            return 1;
        }
    return 0;
}
