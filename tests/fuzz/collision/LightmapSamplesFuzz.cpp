// Fuzz target of the object light-map samples file (".samples": u32 width, u32 height, then
// position and normal per texel): the input is the file. A set that reads is traced as the
// ray tracer does, in batches with a light value per sample, and its gaps filled; every
// batch holds only samples of the file, and the image keeps its size. The set is released
// with no texture manager, so nothing is written. When KV_FUZZ_SEED_DIR is set, a few small
// files are written there first, to start a corpus anew.
#include "geom/mesh/LightmapSampleSet.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "foundation/ByteOrder.h"
#include "fuzz/FuzzQuietLog.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "io/MemoryStream.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

// The traced maps are not saved here, and the samples come from memory: no file is opened.
rend::ITextureManager* rend::getTextureManager()
{
    return nullptr;
}
bool io::FileHandle::open(const std::string&, u32, u32, u32)
{
    std::abort();
}
// The name a traced map would be saved under; with no texture manager it is never asked for.
std::string io::perUserPath(const std::string& path)
{
    return "user:/" + path;
}
io::FileHandle::~FileHandle() = default;

namespace
{
std::vector<u8> samplesFile(u32 width, u32 height, const std::vector<std::array<float, 6>>& texels)
{
    std::vector<u8> out(8 + texels.size() * 24);
    writeLE32(out.data(), width);
    writeLE32(out.data() + 4, height);
    for (std::size_t i = 0; i < texels.size(); ++i)
        for (int k = 0; k < 6; ++k)
        {
            u32 bits = 0;
            std::memcpy(&bits, &texels[i][std::size_t(k)], 4);
            writeLE32(out.data() + 8 + i * 24 + std::size_t(k) * 4, bits);
        }
    return out;
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::vector<u8>& bytes)
    {
        std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("two_by_two.samples", samplesFile(2, 2, {{1, 1, 1, 0, 1, 0}, {}, {2, 0, 1, 0, 1, 0}, {}}));
    std::vector<std::array<float, 6>> square(16);
    for (std::size_t i = 0; i < 16; i += 3)
        square[i] = {float(i), 1, 2, 0, 0, 1};
    write("four_by_four_with_gaps.samples", samplesFile(4, 4, square));
    std::vector<u8> cut = samplesFile(3, 3, square);
    cut.resize(50);
    write("cut.samples", cut);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    RefPtr<io::MemoryStream> in(io::newMemoryStream());
    if (in->write(data, u32(size)) != u32(size)) return 0;
    in->seek(0, 0);
    LightmapSampleSet* set = LightmapSampleSet::read(in.get(), "fuzz.samples", "fuzz_lgt.tga");
    if (set == nullptr) return 0;
    const std::size_t texels = std::size_t(set->getWidth()) * set->getHeight();
    if (texels * 24 + 8 > size || set->getImage().size() != texels || set->getValidCount() > texels)
        std::abort();
    LightmapSample info;
    set->getInfo(&info, 0);
    LightmapSample batch[7];
    u32 traced = 0;
    while (const u32 n = set->getSamples(0, 7, batch))
    {
        if (n > 7) std::abort();
        for (u32 i = 0; i < n; ++i)
            batch[i].light = float(i) / 3.0f - 0.5f;
        set->setResults();
        traced += n;
    }
    if (traced != set->getValidCount()) std::abort();
    std::vector<u8> image = set->getImage();
    LightmapSampleSet::fillGaps(image, set->getWidth(), set->getHeight());
    if (image.size() != texels) std::abort();
    set->release();
    return 0;
}
