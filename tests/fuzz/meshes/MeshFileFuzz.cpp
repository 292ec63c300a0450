// Fuzz target of the StandardMesh file reader: the input is a whole ".sm" file, walked as the
// template reads it (header, collision records, LODs with their data and index checks,
// shadow LODs, portal record). When KV_FUZZ_SEED_DIR is set, valid files of each version
// are written there first, to start a corpus anew.
#include "geom/collision/CollisionInterfaces.h"
#include "geom/collision/PortalMesh.h"
#include "geom/mesh/StandardMeshFile.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "io/MemoryStream.h"

#include "foundation/Log.h"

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

std::string portalBlock()
{
    RefPtr<PortalMesh> portal(new PortalMesh);
    portal->setPolygons({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    portal->write(s.get());
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

// Small files: two box LODs (the second under 100 vertices ends the list), one shadow LOD,
// an absent collision record and a portal.
std::string meshSeed(u32 version, u8 firstLodOnly)
{
    MeshFileSpec spec;
    spec.version = version;
    spec.firstLodOnly = firstLodOnly;
    spec.boxMin = Vec3(-1, -1, -1);
    spec.boxMax = Vec3(1, 1, 1);
    spec.collisionMeshes.push_back(std::nullopt);
    spec.lods.push_back(
        {boxMaterial("body", Vec3(1, 1, 1), 4), boxMaterial("/Shared/glass", Vec3(0.5f, 1, 1), 1)});
    spec.lods.back().back().flags = MeshMaterialTranslucent;
    spec.lods.push_back({boxMaterial("body", Vec3(1, 1, 1), 1)});
    spec.lods.push_back({boxMaterial("body", Vec3(1, 1, 1), 1)});
    spec.hasShadowLods = true;
    spec.shadowLods.push_back({boxMaterial("shadow", Vec3(1, 1, 1), 1)});
    spec.portal = MeshObjectSpec{PortalMeshClassId, portalBlock()};
    return writeStandardMeshFile(spec);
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
        writeSeed(dir, "mesh_v8.sm", meshSeed(8, 0));
        writeSeed(dir, "mesh_v9.sm", meshSeed(9, 0));
        writeSeed(dir, "mesh_v10.sm", meshSeed(10, 0));
        writeSeed(dir, "mesh_v10_first.sm", meshSeed(10, 1));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    RefPtr<io::MemoryStream> in(io::newMemoryStream());
    in->write(data, u32(size));
    in->seek(0, 0);
    MeshFileSummary summary;
    scanStandardMeshFile(in.get(), summary);
    return 0;
}
