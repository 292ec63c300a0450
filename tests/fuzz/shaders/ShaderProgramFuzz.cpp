// Fuzz target of the compiled shader program reader: the input is a compiled ".vso" / ".pso"
// file, read as the program store reads it (little-endian words, at least two, the first a
// shader version) and handed to the device's translator, which checks the token stream word
// by word. When KV_FUZZ_SEED_DIR is set, the functions of a few assembled shaders are written
// there first, to start a corpus anew.
#include "platform/d3d8/ShaderAssembler.h"
#include "platform/d3d8/ShaderTokens.h"
#include "platform/d3d8/ShaderTranslator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform::d3d8;

namespace
{
const char* const seedSources[][2] = {
    {"sprite.vso",
     "vs.1.1\nadd r0, v0, -c9\nmov r0.w, c8.y\nm4x4 r1, r0, c0\nm4x4 oPos, r1, c4\nmov oD0, v5\n"
     "mov oT0, v9\n"},
    {"lighting.vso",
     "vs.1.1\ndp3 r0.x, v3, c10\nmax r0.x, r0.x, c8.x\nmul oD0, r0.x, c11\nmov a0.x, v1.x\n"
     "mov r1, c[a0.x + 12]\nrcp r2.x, r1.w\nexp r3, r2.x\nmov oFog, r3.x\nm4x4 oPos, v0, c0\n"},
    {"billboard.pso", "ps.1.1\ntex t0\nmul r0, t0, v0\n"},
    {"blend.pso", "ps.1.1\ntex t0\ntex t1\nlrp r0.rgb, v0, t0, t1\n+mov r0.a, v0\n"},
};

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    for (const auto& [name, text] : seedSources)
    {
        std::vector<uint32_t> tokens;
        std::string messages;
        if (!assembleShader(text, tokens, messages)) continue;
        std::string bytes;
        for (uint32_t word : tokens)
            for (int i = 0; i < 4; ++i)
                bytes += char(word >> (8 * i));
        std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 8 || size > (1u << 20)) return 0;
    std::vector<uint32_t> words(size / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(data[i * 4]) | uint32_t(data[i * 4 + 1]) << 8 | uint32_t(data[i * 4 + 2]) << 16 |
                   uint32_t(data[i * 4 + 3]) << 24;
    // Either kind is asked for: the file may be of the other kind than its name says.
    for (bool vertex : {true, false})
    {
        if (vertex ? !isVertexShaderVersion(words[0]) : !isPixelShaderVersion(words[0])) continue;
        TranslatedShader translated;
        std::string error;
        if (!translateShader(words.data(), words.size(), vertex, translated, error) && error.empty())
            std::abort(); // a refusal says why
    }
    TranslatedShader wrongKind;
    std::string error;
    translateShader(words.data(), words.size(), !isVertexShaderVersion(words[0]), wrongKind, error);
    return 0;
}
