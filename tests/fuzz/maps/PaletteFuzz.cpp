// Fuzz target of the light-map palette files: the first byte picks the kind (even ".pal",
// odd ".act"), the rest is the file's first bytes as the loader reads them. When
// KV_FUZZ_SEED_DIR is set, a palette of each kind is written there first.
#include "geom/mesh/LightmapPalette.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = std::getenv("KV_FUZZ_SEED_DIR");
    if (!dir) return 0;
    std::filesystem::create_directories(dir);
    using namespace std::string_literals;
    std::string riff = "\0RIFF\x14\x04\0\0PAL data\x04\x04\0\0\0\x03\0\x01"s;
    std::string act(1, '\1');
    for (int i = 0; i < 256; ++i)
    {
        riff += {char(i), char(255 - i), char(i / 2), '\0'};
        act += {char(i), char(i), char(255 - i)};
    }
    std::ofstream(std::filesystem::path(dir) / "palette.pal", std::ios::binary) << riff;
    std::ofstream(std::filesystem::path(dir) / "palette.act", std::ios::binary) << act;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096) return 0;
    const PaletteFileKind kind = (data[0] & 1) == 0 ? PaletteFileKind::Riff : PaletteFileKind::Act;
    // The loader reads at most the file's size for its kind.
    const std::size_t read = std::min<std::size_t>(size - 1, paletteFileBytes(kind));
    std::vector<u8> rgb(768, 0);
    const bool whole = decodeLightmapPalette(kind, data + 1, read, rgb);
    if (whole != (read == paletteFileBytes(kind)) || rgb.size() != 768) std::abort();
    return 0;
}
