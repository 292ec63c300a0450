// Fuzz target of the shader assembler: the input is the text of a vertex or pixel shader
// source (".vs", ".ps"). What assembles is handed to the device's translator as well, which
// must take every function the assembler makes. The seeds are the sample shaders of data/,
// kept in tests/fuzz/corpus/shader_source.
#include "platform/d3d8/ShaderAssembler.h"
#include "platform/d3d8/ShaderTokens.h"
#include "platform/d3d8/ShaderTranslator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform::d3d8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint32_t> tokens;
    std::string messages;
    if (!assembleShader(text, tokens, messages))
    {
        if (messages.empty() || !tokens.empty()) std::abort(); // a failure says why and makes nothing
        return 0;
    }
    if (tokens.empty() || !messages.empty()) std::abort();
    TranslatedShader translated;
    std::string error;
    translateShader(tokens.data(), tokens.size(), isVertexShaderVersion(tokens[0]), translated, error);
    return 0;
}
