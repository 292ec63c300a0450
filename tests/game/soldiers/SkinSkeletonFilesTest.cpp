// Skin and skeleton files written from an animated bundle's bone records read back through
// the skin and skeleton readers with the same bones, offsets and weights; the console's
// file names stay below the tools output folder, which is in the per-user folder when there is one.
#include "GameObjectTestSupport.h"

#include "game/animated/AnimatedBundle.h"
#include "game/animated/SkinSkeletonFiles.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "geom/animation/Skin.h"
#include "support/LogCapture.h"

using namespace gameobjecttest;
using vesk::tyr3::world::AnimatedBundleTemplate;

namespace
{
// A two-bone animated bundle is built by console lines, written out as skin and skeleton bytes,
// and parsed again by the geometry readers to compare bones, names, matrices and offsets. The
// later tests send the build commands through the console and look at which files appear and
// where. The tests share rig, whose distances and offsets the expected numbers are worked out
// from, so a change there changes those numbers too.
class SkinSkeletonFilesTest : public GameObjectFixture
{
protected:
    // Bones on children at (0,0,0) and (0,2,0), the second turned 90 degrees.
    AnimatedBundleTemplate* rig()
    {
        // Child lines apply to the child added last: the first limb stays at the origin, the
        // second gets the position, the rotation and the origin offset. The distance of 1.5
        // decides which vertices a bone takes.
        lines({"ObjectTemplate.create SimpleObject limb", "ObjectTemplate.create AnimatedBundle rig",
               "ObjectTemplate.setCheckBoneDistance 1.5", "ObjectTemplate.addTemplate limb",
               "ObjectTemplate.useAsBone 0/0.5/0", "ObjectTemplate.addTemplate limb",
               "ObjectTemplate.setPosition 0/2/0", "ObjectTemplate.setRotation 90/0/0",
               "ObjectTemplate.useAsBone 0/0.25/0", "ObjectTemplate.setBoneOriginOffset 0/0.5/0"});
        world::IObjectTemplate* t = findTemplate("rig");
        return t ? static_cast<AnimatedBundleTemplate*>(t->castTo(AnimatedBundleTemplate::ClassId)) : nullptr;
    }
    // The bytes travel in a string and may contain zeros, so their size is passed along. The
    // vertices are returned by value because the skin ends with this function. A failed parse is
    // reported but does not stop the caller.
    static std::vector<geom::SkinVertex> readSkin(const std::string& bytes, u32& boneCount)
    {
        geom::Skin skin("test.skn");
        EXPECT_TRUE(skin.parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
        boneCount = skin.getBoneCount();
        return skin.getVertices();
    }
};

TEST_F(SkinSkeletonFilesTest, AWrittenSkinReadsBackWithItsBonesAndOffsets)
{
    AnimatedBundleTemplate* t = rig();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getBones().size(), 2u);
    // Bone 0 measures from (0,0,0) and bone 1 from (0,1.5,0), which is its y of 2 less the origin
    // offset of 0.5. A vertex must be nearer than 1.5 to belong. The second vertex is 1 from bone
    // 0 and 0.5 from bone 1, yet goes to bone 0: record order decides, not nearness.
    const std::vector<Vec3> mesh = {
        {0.0f, 0.5f, 0.0f}, // bone 0, above: (v - P) - u
        {0.0f, 1.0f, 0.0f}, // within both: the first record wins
        {0.0f, 1.5f, 0.0f}, // exactly at bone 0's distance, so bone 1, at P.y - o.y: (v - P) + u
        {0.0f, 0.0f, 1.5f}, // exactly at the distance of bone 0, far from bone 1
        {5.0f, 5.0f, 5.0f}, // near nothing
    };
    u32 bones = 0;
    const std::vector<geom::SkinVertex> skin = readSkin(world::skinFileBytes(*t, mesh), bones);
    EXPECT_EQ(bones, 2u);
    // The last two vertices belong to no bone and are left out of the file, so three of five
    // remain.
    ASSERT_EQ(skin.size(), 3u);
    // Bone 1's offset traced in y: 1.5 - 2 = -0.5, and adding its 0.25 gives -0.25.
    const struct
    {
        Vec3 rest;
        u16 bone;
        Vec3 offset;
    } expected[] = {{mesh[0], 0, {0.0f, 0.0f, 0.0f}},
                    {mesh[1], 0, {0.0f, 0.5f, 0.0f}},
                    {mesh[2], 1, {0.0f, -0.25f, 0.0f}}};
    for (std::size_t i = 0; i < skin.size(); ++i)
    {
        SCOPED_TRACE(i);
        geomtest::expectNear(skin[i].restPosition, expected[i].rest);
        // Asserted before the element is read. The single influence carries the full weight of 1.
        ASSERT_EQ(skin[i].influences.size(), 1u);
        EXPECT_EQ(skin[i].influences[0].bone, expected[i].bone);
        EXPECT_EQ(skin[i].influences[0].weight, 1.0f);
        geomtest::expectNear(skin[i].influences[0].position, expected[i].offset);
    }

    lines({"ObjectTemplate.create AnimatedBundle boneless"});
    auto* bare = static_cast<AnimatedBundleTemplate*>(
        findTemplate("boneless")->castTo(AnimatedBundleTemplate::ClassId));
    EXPECT_TRUE(readSkin(world::skinFileBytes(*bare, mesh), bones).empty());
    // bones still held 2 from the first skin, so 0 shows that this read set it.
    EXPECT_EQ(bones, 0u);
    EXPECT_EQ(world::skinFileBytes(*bare, mesh).size(), 10u) << "version, no vertices, no bones";
}

TEST_F(SkinSkeletonFilesTest, AWrittenSkeletonReadsBackWithOneRootBonePerRecord)
{
    AnimatedBundleTemplate* t = rig();
    ASSERT_NE(t, nullptr);
    const std::string bytes = world::skeletonFileBytes(*t);
    geom::Skeleton* skeleton = geom::Skeleton::create();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_TRUE(skeleton->parse("rig.ske", reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
    ASSERT_EQ(skeleton->getBoneCount(), 2u);
    for (u32 k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        const geom::Bone& b = skeleton->getBones()[k];
        EXPECT_EQ(b.parent, nullptr);
        EXPECT_EQ(geom::BoneNames::instance().getName(b.nameIndex), "bone" + std::to_string(k));
        // A record names its child by childIndex, so the matrix is looked up through it and not by
        // the record's own number.
        geomtest::expectNear(b.local, t->getChildMatrix(t->getBones()[k].childIndex));
    }
    geom::Skeleton::destroy(skeleton);

    lines({"ObjectTemplate.create AnimatedBundle boneless"});
    auto* bare = static_cast<AnimatedBundleTemplate*>(
        findTemplate("boneless")->castTo(AnimatedBundleTemplate::ClassId));
    // The length is given because a string made from the bare literal would stop at its first zero
    // byte.
    EXPECT_EQ(world::skeletonFileBytes(*bare), std::string("\1\0\0\0\0\0\0\0", 8));
}

TEST_F(SkinSkeletonFilesTest, TheConsoleWritesBelowTheToolsOutputFolderOnly)
{
    ASSERT_NE(rig(), nullptr);
    // The second name holds a single backslash, which acts as a folder separator: the file lands
    // in the subfolder Rigs.
    lines({"ObjectTemplate.buildSkeleton rig.ske", "ObjectTemplate.buildSkeleton Rigs\\rig.ske"});
    ASSERT_TRUE(fileExists("ToolsOutput/rig.ske"));
    EXPECT_EQ(readFile("ToolsOutput/rig.ske"), world::skeletonFileBytes(*rig()));
    EXPECT_TRUE(fileExists("ToolsOutput/Rigs/rig.ske"));

    // Four ways out of the folder: a step up, a leading slash, a drive prefix, and steps up that
    // outnumber the folders before them.
    for (const char* bad : {"../escape.ske", "/escape.ske", "c:escape.ske", "a/../../escape.ske"})
    {
        SCOPED_TRACE(bad);
        {
            // This capture has its own block so that it ends before the next begins, and the one
            // message counted comes from toolsOutputPath alone.
            testsupport::LogCapture log;
            EXPECT_EQ(world::toolsOutputPath(bad), "");
            EXPECT_EQ(log.texts().size(), 1u);
        }
        testsupport::LogCapture quiet;
        lines({std::string("ObjectTemplate.buildSkeleton ") + bad});
    }
    // A refused name must leave no file, neither beside the output folder nor, with the path
    // stripped, inside it.
    EXPECT_FALSE(fileExists("escape.ske"));
    EXPECT_FALSE(fileExists("ToolsOutput/escape.ske"));
    lines({"ObjectTemplate.buildSkin NoSuchMesh mesh.skn"});
    EXPECT_FALSE(fileExists("ToolsOutput/mesh.skn"));
}

TEST_F(SkinSkeletonFilesTest, WithAPerUserFolderTheFilesGoThere)
{
    ASSERT_NE(rig(), nullptr);
    // Must come before the build command, which then writes below this folder instead of the
    // install.
    const testsupport::TempDir& home = usePerUserFolder();
    lines({"ObjectTemplate.buildSkeleton rig.ske"});
    EXPECT_EQ(home.read("ToolsOutput/rig.ske"), world::skeletonFileBytes(*rig()));
    EXPECT_FALSE(fileExists("ToolsOutput/rig.ske")) << "nothing in the install";
}
} // namespace
