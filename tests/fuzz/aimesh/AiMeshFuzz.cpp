// Fuzz target of the AI mesh file ("AIMeshes/<base>_a1.aim"): the input's first byte n gives
// the length of a geometry template name that follows (its file name is formed or refused);
// the rest is the file, parsed and written back. A whole parse must write back what it read.
#include "fuzz/FuzzQuietLog.h"

#include "ai/AiMeshFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace vesk::tyr3::ai;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 22)) return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0], size - 1);
    const std::string_view name(reinterpret_cast<const char*>(data + 1), nameLength);
    (void)aiMeshFileName(name);

    // The file on the heap at its exact size, so a read past its end is seen.
    std::vector<uint8_t> file(data + 1 + nameLength, data + size);
    const AiMeshParse parse = parseAiMesh(file);
    if (parse.triangles.size() > parse.declaredCount) std::abort();
    const std::vector<uint8_t> written = writeAiMesh(parse.triangles);
    if (written.size() != 2 + parse.triangles.size() * AiMeshTriangleSize) std::abort();
    if (parse.complete && !std::equal(written.begin() + 2, written.end(), file.begin() + 2)) std::abort();
    return 0;
}
