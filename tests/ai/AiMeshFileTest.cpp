/*
 * Follows a cover mesh from its name to the shape built from it. A geometry name becomes the path
 * of an ".aim" file, the file's bytes are parsed into triangles, and CoverPlugIn takes those
 * triangles together with the box, faces and armour of an object. The parser keeps the whole
 * triangles of a short input and marks the result as incomplete, while unusable names are refused
 * with a log message. The tests write their bytes with writeAiMesh, except for the one that reads
 * the sample files from the data folder.
 */
#include "AiTestSupport.h"

#include "ai/AiMeshFile.h"
#include "ai/CoverPlugIn.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The two triangles share no corner, so a comparison shows which of them was read. The negative
// fraction in the last corner makes the sign and fraction bits count too.
std::vector<AiMeshTriangle> twoTriangles()
{
    return {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{2, 2, 2}, {3, 2, 2}, {2, 3, -2.5f}}}};
}

std::string asText(const std::vector<u8>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(AiMeshNames, FromGeometryTemplateNames)
{
    struct Case
    {
        const char* geometry;
        const char* file; // null: refused
    };
    // The name is cut at its last underscore and "_a1" is added: "tank_hull_lod0" keeps
    // "tank_hull", and "crate" is kept whole. Folders inside the name are allowed. A step to the
    // parent folder, an absolute path, a drive letter, a control character and an empty name are
    // refused.
    const Case cases[] = {
        {"tank_hull_lod0", "AIMeshes/tank_hull_a1.aim"},
        {"crate", "AIMeshes/crate_a1.aim"},
        {"Sample/House", "AIMeshes/Sample/House_a1.aim"},
        {"../x", nullptr},
        {"/etc/passwd", nullptr},
        {"C:/x", nullptr},
        {"bad\nname", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps an earlier refusal from answering for a later one.
        testsupport::LogCapture log;
        const std::optional<std::string> file = aiMeshFileName(c.geometry);
        if (c.file)
        {
            ASSERT_TRUE(file.has_value()) << c.geometry;
            EXPECT_EQ(*file, c.file);
            EXPECT_TRUE(log.messages().empty()) << c.geometry;
        }
        else
        {
            EXPECT_FALSE(file.has_value()) << c.geometry;
            EXPECT_TRUE(log.contains("refused")) << c.geometry;
        }
    }
}

TEST(AiMeshBytes, ShortAndDamagedInputs)
{
    const std::vector<u8> whole = writeAiMesh(twoTriangles());
    // A count of two bytes, then 36 bytes for each triangle (three corners of three 4-byte
    // floats): 2 + 2 * 36 = 74.
    ASSERT_EQ(whole.size(), 2u + 2 * AiMeshTriangleSize);
    EXPECT_EQ(parseAiMesh(whole).triangles, twoTriangles());

    struct Case
    {
        const char* name;
        size_t keep;
        size_t triangles;
    };
    // The count in these bytes says two, so each cut is incomplete. One byte short leaves 73
    // bytes: (73 - 2) / 36 gives one whole triangle, and the 35 bytes after it are dropped.
    const Case cases[] = {{"empty", 0, 0},
                          {"half a count", 1, 0},
                          {"count only", 2, 0},
                          {"one byte short", whole.size() - 1, 1},
                          {"one whole triangle", 2 + 36, 1}};
    for (const Case& c : cases)
    {
        const AiMeshParse parse = parseAiMesh(std::span(whole).first(c.keep));
        EXPECT_EQ(parse.triangles.size(), c.triangles) << c.name;
        EXPECT_FALSE(parse.complete) << c.name;
    }
    // The count reads 65535 but three bytes follow, less than one triangle, so the parser must go
    // by the bytes it has and not by the count.
    const std::vector<u8> huge{0xFF, 0xFF, 1, 2, 3};
    EXPECT_TRUE(parseAiMesh(huge).triangles.empty()) << "a count far past the end reads nothing";
}

TEST(AiMeshBytes, SampleCoverMeshesAreWhole)
{
    struct Case
    {
        const char* geometry;
        size_t triangles;
    };
    for (const Case& c : {Case{"Sample/House", 36}, Case{"Sample/Crate", 12}})
    {
        const std::optional<std::string> name = aiMeshFileName(c.geometry);
        ASSERT_TRUE(name.has_value());
        std::ifstream in(std::string(KV_DATA_DIR) + "/" + *name, std::ios::binary);
        ASSERT_TRUE(in) << *name;
        // The stream buffer iterators take the bytes as they are, without skipping white space as
        // formatted reading would.
        const std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const AiMeshParse parse = parseAiMesh(bytes);
        EXPECT_TRUE(parse.complete) << *name;
        EXPECT_EQ(parse.triangles.size(), c.triangles) << *name;
        // For the crate this means 2 + 12 * 36 = 434 bytes.
        EXPECT_EQ(bytes.size(), 2 + c.triangles * AiMeshTriangleSize) << "nothing after the triangles";
    }
}

using AiMeshFileTest = aitest::AiFixture;

TEST_F(AiMeshFileTest, LoadsWholeAndShortFiles)
{
    const std::vector<u8> whole = writeAiMesh(twoTriangles());
    writeData("AIMeshes/Whole_a1.aim", asText(whole));
    // Ten bytes less cut into the second triangle and leave the first one whole.
    writeData("AIMeshes/Short_a1.aim", asText(std::vector<u8>(whole.begin(), whole.end() - 10)));

    // The same vector serves all three loads, so each must replace what the one before left: two
    // triangles, then one, then none after the failure.
    std::vector<AiMeshTriangle> loaded;
    testsupport::LogCapture log;
    ASSERT_TRUE(loadAiMesh("AIMeshes/whole_a1.aim", loaded)) << "looked up without regard to case";
    EXPECT_EQ(loaded, twoTriangles());
    EXPECT_TRUE(log.messages().empty());

    ASSERT_TRUE(loadAiMesh("AIMeshes/Short_a1.aim", loaded));
    EXPECT_EQ(loaded, std::vector<AiMeshTriangle>{twoTriangles()[0]});
    EXPECT_TRUE(log.contains("shorter than its count: 1 of 2"));

    EXPECT_FALSE(loadAiMesh("AIMeshes/Missing_a1.aim", loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST_F(AiMeshFileTest, CoverShapeLearnsOnce)
{
    // The geometry name "Sample/Box_lod0" used below leads to this file.
    writeData("AIMeshes/Sample/Box_a1.aim", asText(writeAiMesh(twoTriangles())));
    const std::vector<std::vector<Vec3>> polygons{
        {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, // (c - a) x (b - a) faces +z; 2 wide
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},            // collinear: no normal
    };
    struct Case
    {
        const char* name;
        f32 scripted;
        std::optional<f32> armour;
        f32 expected;
    };
    // A scripted value of -1 leaves the cover value to be worked out from the armour, while 3 is
    // kept whatever the armour. Armour of 0 ends at the same large value as no armour, and 48
    // gives 0.5.
    const Case cases[] = {{"no armour", -1.0f, std::nullopt, 2400000.0f},
                          {"armour of 48", -1.0f, 48.0f, 0.5f},
                          {"scripted value stays", 3.0f, 48.0f, 3.0f},
                          {"armour without hit points", -1.0f, 0.0f, 2400000.0f}};
    for (const Case& c : cases)
    {
        CoverPlugIn cover;
        cover.coverValue = c.scripted;
        CoverShapeSource source{Vec3(0, 0, 0), Vec3(2, 3, 4), Mat4::identity(),
                                c.armour,      polygons,      "Sample/Box_lod0"};
        cover.buildShape(source);
        EXPECT_EQ(cover.coverValue, c.expected) << c.name;
        EXPECT_TRUE(cover.isShapeBuilt());
        // The box runs from y = 0 to y = 3.
        EXPECT_EQ(cover.getHeight(), 3.0f);
        EXPECT_EQ(cover.getMeshTriangles().size(), 2u);
        // The collinear polygon still counts as a face, with a zero normal and no width, so face
        // numbers stay in step with the polygons. The count is asserted because the lines below
        // dereference what the getters return.
        ASSERT_EQ(cover.getFaceCount(), 2);
        EXPECT_EQ(*cover.getFaceCentre(0), Vec3(1, 1, 0));
        // With a = (0,0,0), b = (0,2,0) and c = (2,2,0) the product is (0,0,4), which becomes
        // (0,0,1) at unit length. The centre is at x = 1, so the face reaches 1 to either side.
        EXPECT_EQ(*cover.getFaceNormal(0), Vec3(0, 0, 1));
        EXPECT_EQ(cover.getFaceRightExtent(0), 1.0f);
        EXPECT_EQ(cover.getFaceLeftExtent(0), -1.0f);
        EXPECT_EQ(*cover.getFaceNormal(1), Vec3(0, 0, 0));
        EXPECT_EQ(cover.getFaceRightExtent(1), 0.0f);
        EXPECT_EQ(cover.getFaceLeftExtent(1), 0.0f);
        EXPECT_EQ(cover.getFaceCentre(2), nullptr) << "past the faces learned";
        EXPECT_EQ(cover.getFaceRightExtent(-1), 0.0f);

        // Learned once: a second object changes nothing.
        CoverShapeSource other{Vec3(0, 0, 0), Vec3(9, 9, 9), Mat4::identity(), std::nullopt, {}, "crate"};
        cover.buildShape(other);
        EXPECT_EQ(cover.getHeight(), 3.0f);
        EXPECT_EQ(cover.getFaceCount(), 2);
    }

    testsupport::LogCapture log;
    CoverPlugIn hostile;
    // A refused mesh name costs the triangles alone: the shape still counts as built.
    hostile.buildShape({Vec3(0, 0, 0), Vec3(1, 1, 1), Mat4::identity(), std::nullopt, {}, "../x"});
    EXPECT_TRUE(hostile.getMeshTriangles().empty());
    EXPECT_TRUE(hostile.isShapeBuilt());
    EXPECT_TRUE(log.contains("refused"));
}
} // namespace
