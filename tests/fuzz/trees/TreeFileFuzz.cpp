// Fuzz target of the TreeMesh file reader: the input is a whole ".tm" file, read as the
// template reads it (header, cluster lists, collision block, vertices, indexes and every
// range check). When KV_FUZZ_SEED_DIR is set, generated trees are written there first, to
// start a corpus anew.
#include "foundation/Log.h"
#include "geom/tree/TreeMeshFile.h"
#include "geom/tree/TreeMeshFileWriter.h"
#include "io/MemoryStream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

void writeSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        std::filesystem::create_directories(dir);
        SampleTreeShape small;
        small.leafCards = 2;
        small.sprites = 2;
        small.orderings = 2;
        writeSeed(dir, "tree_collision.tm", writeTreeMeshFile(sampleTreeSpec(small)));
        small.collision = false;
        small.orderings = 1;
        writeSeed(dir, "tree_plain.tm", writeTreeMeshFile(sampleTreeSpec(small)));
        small.sprites = 0;
        small.leafCards = 0;
        writeSeed(dir, "tree_trunk.tm", writeTreeMeshFile(sampleTreeSpec(small)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    RefPtr<io::MemoryStream> in(io::newMemoryStream());
    in->write(data, u32(size));
    in->seek(0, 0);
    TreeMeshFileData tree;
    readTreeMeshFile(in.get(), tree, "fuzz");
    return 0;
}
