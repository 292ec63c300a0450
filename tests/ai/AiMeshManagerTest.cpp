/*
 * Covers the way from a ".sm" mesh on disk to the compiled ".aim" file. AiMeshManager turns the
 * name of a visible mesh into that of its AI mesh, loads it from the AIMeshes folder and remembers
 * the outcome, even a miss. The compiler asks such a manager for a mesh, turns its faces into
 * triangles and writes them to the per-user folder, where the loader of the cover code picks them
 * up. Paths are taken from the working directory, so the fixture moves into the temporary game
 * folder and back.
 */
#include "AiTestSupport.h"

#include "ai/AiMeshFile.h"
#include "ai/pathfinding/AiMeshCompiler.h"
#include "ai/pathfinding/AiMeshManager.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "foundation/ClassRegistry.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryPools.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using Triangles = std::vector<std::array<u32, 4>>;

// The bytes of a ".sm" whose collision mesh holds the triangles (none: no collision mesh).
std::string aiMeshFile(const std::vector<geom::CollisionVertex>& vertices, const Triangles& triangles,
                       bool withCollision = true)
{
    geom::MeshFileSpec spec;
    spec.boxMin = Vec3(-1, -1, -1);
    spec.boxMax = Vec3(1, 1, 1);
    spec.lods.push_back({geom::boxMaterial("ai", Vec3(1, 1, 1), 1)});
    if (withCollision)
    {
        RefPtr<geom::CollisionMeshSimple> mesh(new geom::CollisionMeshSimple);
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(mesh->setTriangles(vertices, triangles));
        RefPtr<io::MemoryStream> s(io::newMemoryStream());
        mesh->write(s.get());
        // The collision mesh is stored as its class id and its own written bytes. The length is
        // passed along because binary data may hold zero bytes, at which a plain C string would
        // end.
        spec.collisionMeshes.push_back(
            geom::MeshObjectSpec{geom::CollisionMeshSimpleClassId,
                                 std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize())});
    }
    return geom::writeStandardMeshFile(spec);
}

// A quad of two triangles.
const std::vector<geom::CollisionVertex> quadCorners = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 2.5f, 1, 0}};
// The triangles share the diagonal from corner 0 to corner 2, so four vertices serve two faces.
// Corner 3 is used by the second one alone.
const Triangles quadTriangles = {{0, 1, 2, 1}, {0, 2, 3, 1}};

// The AI fixture with the game folder as the working directory (where the compiler looks).
class AiMeshTest : public aitest::AiFixture
{
protected:
    // The old working directory is saved before anything changes it, and the destructor goes back
    // to it.
    AiMeshTest() : savedDirectory(std::filesystem::current_path())
    {
        // The collision mesh classes and the mesh instances' pools, as the program's geometry
        // start-up makes them.
        std::string name;
        // The registry outlives a single test, so the module is registered only if the class is
        // not known yet.
        if (!classRegistry().getClassName(geom::CollisionMeshSimpleClassId, name))
            classRegistry().registerModule(geom::collisionModule());
        geom::createGeometryPools();
        std::filesystem::current_path(tmp / "data");
    }
    // A derived destructor runs before the base's, so the process has left the temporary folder by
    // the time the base fixture is taken down.
    ~AiMeshTest() override { std::filesystem::current_path(savedDirectory); }

    // A visible mesh instance of a template reading the file (nothing is loaded).
    RefPtr<geom::IGeometry> visibleMesh(const std::string& file)
    {
        // The local reference to the template ends with this function; the instance is all that
        // the caller gets.
        RefPtr<geom::StandardMeshTemplate> t(new geom::StandardMeshTemplate);
        t->setFileName(file);
        return RefPtr<geom::IGeometry>(t->createGeometryInstance());
    }

    std::filesystem::path savedDirectory;
};

TEST(AiMeshNaming, TheFileUpToItsLastUnderscoreThenA1)
{
    // The cut is at the last underscore, so "tank_big_m2" loses "_m2" and keeps "tank_big". A name
    // without an underscore is kept whole, and even an empty one yields a name, "_a1".
    const std::pair<const char*, const char*> cases[] = {{"house_m1", "house_a1"},
                                                         {"tank_big_m2", "tank_big_a1"},
                                                         {"barrel", "barrel_a1"},
                                                         {"", "_a1"},
                                                         {"Sample/House", "Sample/House_a1"}};
    for (const auto& [file, name] : cases)
        EXPECT_EQ(aiMeshName(file), name) << file;
}

TEST(AiMeshManagerPointer, TheNewestLiveManagerAnswers)
{
    // The pointer is shared by the whole program, so the checks below mean something only if no
    // manager is alive at the start.
    ASSERT_EQ(aiMeshManager(), nullptr);
    {
        AiMeshManager first;
        EXPECT_EQ(aiMeshManager(), &first);
        {
            AiMeshManager second;
            EXPECT_EQ(aiMeshManager(), &second);
        }
        EXPECT_EQ(aiMeshManager(), &first) << "the replaced manager is given the pointer back";
    }
    EXPECT_EQ(aiMeshManager(), nullptr);

    // The older one going first leaves the newer one in place, and nothing behind after it.
    auto first = std::make_unique<AiMeshManager>();
    auto second = std::make_unique<AiMeshManager>();
    first.reset();
    EXPECT_EQ(aiMeshManager(), second.get());
    second.reset();
    EXPECT_EQ(aiMeshManager(), nullptr);
}

TEST_F(AiMeshTest, AVisibleMeshFindsItsAiMeshAndLoadsItOnce)
{
    writeData("AIMeshes/house_a1.sm", aiMeshFile(quadCorners, quadTriangles));
    AiMeshManager meshes;
    // "house_m1" becomes "house_a1", the name of the file written above.
    RefPtr<geom::IGeometry> house = visibleMesh("house_m1");
    geom::ICollisionMeshData* mesh = meshes.getAIMeshForGeometry(house.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertexCount(), 4u);
    ASSERT_EQ(mesh->getFaceCount(), 2u);
    EXPECT_EQ(mesh->getVertices()[3].position(), Vec3(0, 2.5f, 1));
    EXPECT_EQ(mesh->getFaces()[1].vertices[2], 3u);

    // A second request answers the same mesh without reading the file again.
    std::filesystem::remove(tmp / "data/AIMeshes/house_a1.sm");
    EXPECT_EQ(meshes.getAIMesh("house_a1"), mesh);
    EXPECT_EQ(meshes.loadedCount(), 1u);

    // Released meshes are not handed out: a later request reads the file again.
    EXPECT_TRUE(meshes.releaseAIMeshes());
    EXPECT_EQ(meshes.getAIMesh("house_a1"), nullptr);

    EXPECT_EQ(meshes.getAIMeshForGeometry(nullptr), nullptr);
}

TEST_F(AiMeshTest, AMissingAiMeshStaysMissingForTheManager)
{
    AiMeshManager meshes;
    RefPtr<geom::IGeometry> unnamed = visibleMesh("");
    testsupport::LogCapture log;
    EXPECT_EQ(meshes.getAIMeshForGeometry(unnamed.get()), nullptr);
    EXPECT_EQ(meshes.getAIMesh("tank_a1"), nullptr);
    EXPECT_TRUE(log.messages().empty()) << "a missing file is not logged";

    // Both files appear after the first requests failed. The manager goes on answering null,
    // because it remembers the misses.
    writeData("AIMeshes/tank_a1.sm", aiMeshFile(quadCorners, quadTriangles));
    writeData("AIMeshes/_a1.sm", aiMeshFile(quadCorners, quadTriangles));
    EXPECT_EQ(meshes.getAIMesh("tank_a1"), nullptr);
    EXPECT_EQ(meshes.getAIMeshForGeometry(unnamed.get()), nullptr) << "the empty file name asked for \"_a1\"";
    // A manager without that memory finds the file, so the nulls above were not caused by a bad
    // file.
    AiMeshManager fresh;
    EXPECT_NE(fresh.getAIMesh("_a1"), nullptr);
}

TEST_F(AiMeshTest, AnAiMeshWithoutCollisionMeshHasNoTrianglesAndBadNamesAreRefused)
{
    writeData("AIMeshes/bare_a1.sm", aiMeshFile({}, {}, false));
    AiMeshManager meshes;
    // A file that loads but has no collision mesh gives an object with zero counts, unlike a
    // missing or refused one, which gives null.
    geom::ICollisionMeshData* bare = meshes.getAIMesh("bare_a1");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getVertexCount(), 0u);
    EXPECT_EQ(bare->getFaceCount(), 0u);

    // "../outside" leads from AIMeshes to this file, so it is the check of the name that has to
    // stop it and not a failed search.
    writeData("outside.sm", aiMeshFile(quadCorners, quadTriangles));
    for (const char* name : {"../outside", "/outside", "C:outside", "bad\tname"})
    {
        testsupport::LogCapture log;
        EXPECT_EQ(meshes.getAIMesh(name), nullptr) << name;
        EXPECT_TRUE(log.contains("refused")) << name;
    }
}

TEST_F(AiMeshTest, CompilingWritesTheTrianglesOfEveryAiMeshAndLeavesAManager)
{
    writeData("AIMeshes/tank.sm", aiMeshFile(quadCorners, quadTriangles));
    // The extension in capitals must be found as well, and its single triangle makes a file of 2 +
    // 36 bytes.
    writeData("AIMeshes/Crate.SM", aiMeshFile(quadCorners, {{3, 2, 1, 0}}));
    writeData("AIMeshes/broken.sm", "not a mesh");
    // An older compiled file of the install: the new one goes into the per-user copy, which
    // the cover code reads first.
    writeData("AIMeshes/tank.aim", std::string("\x00\x00", 2));
    // Nothing has made a manager yet, so the one found after compiling must come from the
    // compiler.
    ASSERT_EQ(aiMeshManager(), nullptr);
    SearchMapManager maps;
    testsupport::LogCapture log;
    maps.compileAIMeshes();
    EXPECT_NE(aiMeshManager(), nullptr) << "the compiler's manager stays";
    EXPECT_TRUE(log.contains("broken.sm did not load"));

    const std::string tank = tmp.read("user/AIMeshes/tank.aim");
    // 2 bytes of count and 2 * 36 bytes of triangles. The count is stored low byte first, hence 02
    // 00.
    ASSERT_EQ(tank.size(), 74u);
    EXPECT_EQ(tank.substr(0, 2), std::string("\x02\x00", 2));
    std::vector<AiMeshTriangle> read;
    ASSERT_TRUE(loadAiMesh("AIMeshes/tank.aim", read)); // the cover code's reader
    // The corners are looked up by hand from the vertex numbers 0, 1, 2 and 0, 2, 3, because the
    // compiled file holds positions and no numbers.
    const std::vector<AiMeshTriangle> expected = {
        {{quadCorners[0].position(), quadCorners[1].position(), quadCorners[2].position()}},
        {{quadCorners[0].position(), quadCorners[2].position(), quadCorners[3].position()}}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(tmp.read("user/AIMeshes/Crate.aim").size(), 2u + 36u);
    EXPECT_FALSE(tmp.exists("user/AIMeshes/broken.aim"));
    EXPECT_EQ(tmp.read("data/AIMeshes/tank.aim").size(), 2u) << "the install's file is left as it was";
    EXPECT_FALSE(tmp.exists("data/AIMeshes/Crate.aim"));

    // Written again, the file is replaced, not appended to.
    maps.compileAIMeshes();
    EXPECT_EQ(tmp.read("user/AIMeshes/tank.aim"), tank);
}

TEST_F(AiMeshTest, WithoutAiMeshFilesTheCompilerSaysSo)
{
    // The first pass has no folder and the second an empty one. Both return 0 and print the same
    // line; the log message about the missing folder is what sets them apart.
    for (bool folder : {false, true})
    {
        if (folder) std::filesystem::create_directories(tmp / "data/AIMeshes");
        AiMeshManager meshes;
        testsupport::LogCapture log;
        // The capture has to be ended by GetCapturedStdout before the next pass starts another
        // one.
        testing::internal::CaptureStdout();
        EXPECT_EQ(compileAIMeshes(meshes), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "No *.sm files in AIMeshes directory!\n");
        EXPECT_EQ(log.contains("no AIMeshes directory"), !folder);
    }
}

// Mesh data of any size, for what a real mesh cannot easily hold.
class FakeMeshData final : public RefCounted<geom::ICollisionMeshData>
{
public:
    IBase* queryInterface(u32) override { return nullptr; }
    void setCollisionLod(i32) override {}
    i32 getCollisionLod() override { return 0; }
    i32 getCollisionLodCount() override { return 1; }
    u32 getVertexCount() override { return u32(vertices.size()); }
    const geom::CollisionVertex* getVertices() override { return vertices.data(); }
    u32 getFaceCount() override { return u32(faces.size()); }
    const geom::CollisionFaceRecord* getFaces() override { return faces.data(); }

    // The counts and pointers above are read from these vectors at the time of the call, so a test
    // changes the mesh by changing them. A pointer taken before a vector grows may no longer be
    // valid.
    std::vector<geom::CollisionVertex> vertices;
    std::vector<geom::CollisionFaceRecord> faces;
};

TEST(AiMeshTriangles, BadVertexNumbersAndTooManyTrianglesAreRefused)
{
    RefPtr<FakeMeshData> mesh(new FakeMeshData);
    mesh->vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    mesh->faces = {{{0, 1, 2}, 0}, {{2, 1, 0}, 0}};
    ASSERT_TRUE(aiMeshTriangles(*mesh, "ok").has_value());

    testsupport::LogCapture log;
    // With three vertices the valid numbers are 0 to 2, so 3 is the first one out of range.
    mesh->faces[1].vertices[1] = 3;
    EXPECT_FALSE(aiMeshTriangles(*mesh, "bad").has_value());
    EXPECT_TRUE(log.contains("names vertex 3 of 3"));

    // 65536 cut to 16 bits would be stored as 0, so the whole mesh is refused. The new faces also
    // replace the bad one from above. One face less, 65535, is the largest count that fits.
    mesh->faces.assign(0x10000, {{0, 1, 2}, 0});
    EXPECT_FALSE(aiMeshTriangles(*mesh, "huge").has_value()) << "not written with the count cut to 16 bits";
    mesh->faces.resize(0xFFFF);
    EXPECT_EQ(aiMeshTriangles(*mesh, "largest")->size(), 0xFFFFu);
}

TEST_F(AiMeshTest, EachSampleAiMeshCompilesToItsShippedFile)
{
    for (const char* name : {"House", "Crate", "Tank"})
    {
        const std::string sm = std::string("AIMeshes/Sample/") + name + "_a1.sm";
        std::ifstream in(std::string(KV_DATA_DIR) + "/" + sm, std::ios::binary);
        ASSERT_TRUE(in) << sm;
        // The sample is copied into the temporary game folder because the compiler looks under the
        // working directory. The empty braces stand for the iterator at the end of the stream.
        writeData(sm, std::string(std::istreambuf_iterator<char>(in), {}));
        AiMeshManager meshes;
        // The compiler takes the file name with its extension, relative to AIMeshes, while
        // getAIMesh below takes the same name without it.
        ASSERT_TRUE(compileAIMesh(meshes, std::string("Sample/") + name + "_a1.sm")) << name;
        const std::string aim = std::string("AIMeshes/Sample/") + name + "_a1.aim";
        std::vector<AiMeshTriangle> read;
        ASSERT_TRUE(loadAiMesh(aim, read));
        // The triangles are worked out again from the loaded mesh, so the file is compared with
        // its source as well as with the shipped bytes.
        const auto expected = aiMeshTriangles(*meshes.getAIMesh(std::string("Sample/") + name + "_a1"), name);
        ASSERT_TRUE(expected.has_value());
        EXPECT_FALSE(read.empty()) << name;
        EXPECT_EQ(read, *expected) << name;
        std::ifstream shipped(std::string(KV_DATA_DIR) + "/" + aim, std::ios::binary);
        EXPECT_EQ(tmp.read("user/" + aim), std::string(std::istreambuf_iterator<char>(shipped), {}))
            << "the shipped file is the compiled one";
    }
}
} // namespace
