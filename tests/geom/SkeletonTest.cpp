/*
 * Covers skeletons from file bytes to posed bones: parsing and refusal, world matrices, copies,
 * the depth limit, the copy root, extra rotations, collision values and two-bone reaching. Tests
 * build a file image in memory, parse it, change local matrices or settings and then call
 * updateBoneMatrices, which turns them into world matrices. Changes to a pose are therefore
 * checked after an update. Skeletons come from create and have to be given back with destroy.
 */
#include "AnimationTestSupport.h"

#include "foundation/ByteOrder.h"
#include "geom/animation/BoneNames.h"

#include <cmath>
#include <cstring>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
// The caller owns the result. A skeleton whose parse failed still has to be destroyed, so that is
// done here and null stands for a refused file.
Skeleton* parseSkeleton(const std::string& bytes)
{
    Skeleton* s = Skeleton::create();
    if (s->parse("test.ske", reinterpret_cast<const u8*>(bytes.data()), bytes.size())) return s;
    Skeleton::destroy(s);
    return nullptr;
}

// Each bone hangs on the one before it, and 0xFFFF marks the root. The root is itself moved by one
// unit, so bone i stands at x = i + 1 and has depth i.
std::vector<SkeletonBoneSpec> chainOf(u32 count)
{
    std::vector<SkeletonBoneSpec> bones;
    for (u32 i = 0; i < count; ++i)
        bones.push_back(
            {"chain" + std::to_string(i), i ? u16(i - 1) : u16(0xFFFF), translation(Vec3(1, 0, 0))});
    return bones;
}

u16 nameIndex(const char* name)
{
    return BoneNames::instance().find(name);
}

class SkeletonTest : public AnimationFixture
{
};

TEST_F(SkeletonTest, TheFileTransformIsReadAsColumnsWithTheTranslationLast)
{
    // Rows as stored: (1,0,0,5), (0,1,0,6), (0,0,1,7).
    std::string bytes = skeletonFile({{"hip", 0xFFFF, Mat4::identity()}});
    const float stored[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    // With a single bone the file ends in its twelve floats, 12 x 4 = 48 bytes, so they can be
    // found from the end without knowing the header or name length.
    const std::size_t floats = bytes.size() - 48;
    for (int i = 0; i < 12; ++i)
    {
        u32 bits;
        std::memcpy(&bits, &stored[i], 4);
        // The bits are written in little-endian order whatever the host uses, as the file expects.
        writeLE32(reinterpret_cast<u8*>(bytes.data() + floats + 4 * i), bits);
    }
    Skeleton* s = parseSkeleton(bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBones()[0].local, translation(Vec3(5, 6, 7)));
    // The world matrix is already filled after parsing, without a call to updateBoneMatrices; for
    // a root it equals the local one.
    EXPECT_EQ(s->getBones()[0].world, translation(Vec3(5, 6, 7)));
    EXPECT_EQ(BoneNames::instance().getName(s->getBones()[0].nameIndex), "hip");
    Skeleton::destroy(s);

    // A rotation: column r of the rotation is stored in row r.
    Mat4 turned;
    turned.setRotationZ(30.0f);
    turned.rows[3] = Vec4(1, 2, 3, 1);
    s = parseSkeleton(skeletonFile({{"hip", 0xFFFF, turned}}));
    ASSERT_NE(s, nullptr);
    // Exact equality is right here, because the floats are stored and read back without
    // arithmetic.
    EXPECT_EQ(s->getBones()[0].local, turned);
    Skeleton::destroy(s);
}

TEST_F(SkeletonTest, WorldMatricesFollowTheParentsAndTheRootTransform)
{
    Skeleton* s = armSkeleton();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBoneCount(), 3u);
    EXPECT_EQ(s->getBones()[2].depth, 2);
    expectNear(s->getBones()[2].worldPosition(), Vec3(2, 0, 0));
    EXPECT_EQ(s->findBone(nameIndex("upper")), 1);
    // A name that belongs to no bone of this skeleton gives 0xFFFF, the same value that marks a
    // missing parent in the file.
    EXPECT_EQ(s->findBone(nameIndex("hip")), 0xFFFF);

    Mat4 root;
    root.setRotationY(90.0f); // x goes to (0, 0, -1)... as row 0 says
    root.rows[3] = Vec4(10, 0, 0, 1);
    // The root transform is applied above the root bone, and -1 lifts the depth limit.
    s->updateBoneMatrices(&root, -1);
    const Vec3 axis = root.rows[0].xyz();
    // With row vectors, row 0 is where the x axis goes, so the end of the arm lies two units along
    // it from (10, 0, 0).
    expectNear(s->getBones()[2].worldPosition(), Vec3(10, 0, 0) + axis * 2.0f);
    Skeleton::destroy(s);
}

TEST_F(SkeletonTest, WrongVersionsAndDamagedFilesGiveNoSkeleton)
{
    testsupport::LogCapture log;
    EXPECT_EQ(parseSkeleton(skeletonFile(armBones(), 2)), nullptr);
    EXPECT_TRUE(log.texts().empty()); // no message for another version

    std::vector<SkeletonBoneSpec> forward = armBones();
    // A bone may refer only to a parent stored before it: index 2 for bone 1 points forward, and
    // index 1 below points at the bone itself.
    forward[1].parent = 2;
    std::vector<SkeletonBoneSpec> self = armBones();
    self[1].parent = 1;
    std::vector<SkeletonBoneSpec> longName = armBones();
    // The stored name counts its closing zero, so 240 letters make 241 bytes.
    longName[0].name = std::string(240, 'x');
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"81 bones", skeletonFile(chainOf(81))},
        {"a parent after its bone", skeletonFile(forward)},
        {"a bone its own parent", skeletonFile(self)},
        {"a name of 241 bytes", skeletonFile(longName)},
    };
    for (const auto& c : cases)
    {
        log.clear();
        EXPECT_EQ(parseSkeleton(c.bytes), nullptr) << c.what;
        EXPECT_EQ(log.texts().size(), 1u) << c.what;
    }
    const std::string whole = skeletonFile(armBones());
    // Each proper prefix is tried, from no bytes to one byte short, so the cut falls once into
    // each field of the file.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(parseSkeleton(whole.substr(0, size)), nullptr) << size << " bytes";
}

TEST_F(SkeletonTest, BoneArraysComeFromTheTenAndEightyBonePools)
{
    // The counts sit on both sides of the pool limits: 10 is the last to fit the small pool, 11
    // the first to need the large one, and 80 fills it. One more is refused, as the damaged files
    // show.
    for (u32 count : {1u, 10u, 11u, 80u})
    {
        Skeleton* s = parseSkeleton(skeletonFile(chainOf(count)));
        ASSERT_NE(s, nullptr) << count;
        EXPECT_EQ(s->getBones()[0].fromLargePool, count > 10) << count;
        EXPECT_EQ(s->getBones()[count - 1].depth, i32(count - 1));
        expectNear(s->getBones()[count - 1].worldPosition(), Vec3(float(count), 0, 0));
        Skeleton::destroy(s);
    }
}

TEST_F(SkeletonTest, ACopyHasItsOwnBonesWithParentsInsideIt)
{
    Skeleton* source = armSkeleton();
    source->setCollisionBone(nameIndex("lower"), 0.5f, 0.25f, 7);
    Skeleton* copy = Skeleton::create();
    ASSERT_TRUE(copy->copyFrom(*source));
    EXPECT_EQ(copy->getBoneCount(), 3u);
    // Parents are pointers into the bone array, so a copy has to redirect them to its own bones;
    // taken over unchanged, they would lead into the source.
    EXPECT_EQ(copy->getBones()[2].parent, &copy->getBones()[1]);
    EXPECT_EQ(copy->getCollisionBones(), source->getCollisionBones());
    EXPECT_EQ(copy->getLayoutId(), source->getLayoutId());
    // The source goes before the copy is used, so the update below has to work from the copy's own
    // data.
    Skeleton::destroy(source);
    copy->getBones()[0].local = translation(Vec3(0, 5, 0));
    copy->updateBoneMatrices(nullptr, -1);
    expectNear(copy->getBones()[2].worldPosition(), Vec3(2, 5, 0));
    Skeleton::destroy(copy);
}

TEST_F(SkeletonTest, BeyondTheDepthLimitBonesOnlyFollowTheirParentsPosition)
{
    Skeleton* s = armSkeleton();
    Mat4 turn;
    turn.setRotationZ(90.0f);
    // Two quarter turns are multiplied into the rotation part; the bone's offset of (1, 0, 0)
    // stays, as its position below shows.
    s->getBones()[1].local.setMul3x3(turn, turn); // 180 degrees
    // A known rotation is placed in bone 2 so that the check after the limited update can tell
    // whether it was kept.
    s->getBones()[2].world = Mat4::identity();
    s->getBones()[0].local = translation(Vec3(0, 3, 0));
    s->updateBoneMatrices(nullptr, 1);
    expectNear(s->getBones()[1].worldPosition(), Vec3(1, 3, 0));
    // Bone 2 takes bone 1's position and keeps its old rotation.
    expectNear(s->getBones()[2].worldPosition(), Vec3(1, 3, 0));
    EXPECT_EQ(s->getBones()[2].world.rows[0], Vec4(1, 0, 0, 0));
    s->updateBoneMatrices(nullptr, -1);
    // Without the limit, bone 2 applies its own offset again: the half turn makes it (-1, 0, 0),
    // and (1, 3, 0) becomes (0, 3, 0).
    expectNear(s->getBones()[2].worldPosition(), Vec3(0, 3, 0));
    Skeleton::destroy(s);
}

TEST_F(SkeletonTest, ACopyRootMakesTheSubtreeCopyItsMatrixUntilCleared)
{
    // root - shoulder - arm - hand, and a second child of the root.
    std::vector<SkeletonBoneSpec> bones = {{"root", 0xFFFF, Mat4::identity()},
                                           {"shoulder", 0, translation(Vec3(1, 0, 0))},
                                           {"arm", 1, translation(Vec3(1, 0, 0))},
                                           {"hand", 2, translation(Vec3(1, 0, 0))},
                                           {"head", 0, translation(Vec3(0, 1, 0))}};
    Skeleton* s = parseSkeleton(skeletonFile(bones));
    ASSERT_NE(s, nullptr);
    s->setCopyRoot(nameIndex("shoulder"));
    EXPECT_EQ(s->getCopyRoot(), 1);
    s->setCopyRoot(nameIndex("head")); // ignored while a copy root is set
    EXPECT_EQ(s->getCopyRoot(), 1);
    s->updateBoneMatrices(nullptr, -1);
    expectNear(s->getBones()[1].worldPosition(), Vec3(1, 0, 0));
    // Arm and hand take over the shoulder's matrix, so their own offsets vanish and the limb
    // shrinks to one point. The head is no descendant of the shoulder and is placed as usual.
    expectNear(s->getBones()[2].worldPosition(), Vec3(1, 0, 0));
    expectNear(s->getBones()[3].worldPosition(), Vec3(1, 0, 0));
    expectNear(s->getBones()[4].worldPosition(), Vec3(0, 1, 0));
    s->clearCopyRoot();
    // The new update brings the offsets back: 1 + 1 + 1 puts the hand at x = 3.
    s->updateBoneMatrices(nullptr, -1);
    expectNear(s->getBones()[3].worldPosition(), Vec3(3, 0, 0));
    EXPECT_EQ(s->getCopyRoot(), -1);
    Skeleton::destroy(s);
}

TEST_F(SkeletonTest, AnExtraRotationTurnsTheBoneButKeepsItsPosition)
{
    Skeleton* s = armSkeleton();
    Bone& upper = s->getBones()[1];
    upper.extraRotationStorage.setRotationZ(90.0f);
    // The pointer switches the rotation on and refers to the storage in the same bone; filling the
    // storage alone would change nothing.
    upper.extraRotation = &upper.extraRotationStorage;
    s->updateBoneMatrices(nullptr, -1);
    expectNear(upper.worldPosition(), Vec3(1, 0, 0));
    // The child moves along the turned x axis of its parent.
    expectNear(s->getBones()[2].worldPosition(), Vec3(1, 0, 0) + upper.extraRotationStorage.rows[0].xyz());
    s->clearExtraRotations();
    s->updateBoneMatrices(nullptr, -1);
    expectNear(s->getBones()[2].worldPosition(), Vec3(2, 0, 0));
    Skeleton::destroy(s);
}

TEST_F(SkeletonTest, CollisionValuesGoToBonesWithAParentOnly)
{
    Skeleton* s = armSkeleton();
    // A capsule runs from the parent to the bone, so the root has no segment to carry one. The
    // unknown name "hip" is passed over in the same way.
    s->setCollisionBone(nameIndex("root"), 1.0f, 2.0f, 3);
    s->setCollisionBone(nameIndex("hip"), 1.0f, 2.0f, 3);
    EXPECT_TRUE(s->getCollisionBones().empty());
    s->setCollisionBone(nameIndex("upper"), 0.04f, 0.5f, 12);
    s->setCollisionBone(nameIndex("upper"), 0.04f, 0.5f, 12);
    // Setting the same bone twice lists it twice; the list is not cleared of duplicates.
    EXPECT_EQ(s->getCollisionBones(), (std::vector<u32>{1, 1}));
    EXPECT_EQ(s->getBones()[1].collisionExtension, 0.5f);
    EXPECT_EQ(s->getBones()[1].collisionThreshold, 0.04f);
    EXPECT_EQ(s->getBones()[1].collisionMaterial, 12);
    // Bones never given collision values keep -1, a limit that no squared distance can fall below.
    EXPECT_EQ(s->getBones()[0].collisionThreshold, -1.0f);
    Skeleton::destroy(s);
}

class SkeletonIkTest : public AnimationFixture
{
protected:
    void SetUp() override { s = armSkeleton(); }
    void TearDown() override { Skeleton::destroy(s); }

    // Solves towards target and answers where the end bone ends up.
    Vec3 reach(const Vec3& target)
    {
        // Targets stay until they are cleared, so the previous one must go before a new one is
        // added for the same bone.
        s->clearIkTargets();
        Mat4 hand;
        hand.setRotationX(30.0f);
        EXPECT_TRUE(s->addIkTarget(2, target, hand));
        s->updateBoneMatrices(nullptr, -1);
        // Compared exactly, because the end bone copies the rotation it was given while the two
        // bones above it are solved.
        EXPECT_EQ(s->getBones()[2].world.rows[1], hand.rows[1]); // the end takes the given orientation
        return s->getBones()[2].worldPosition();
    }

    Skeleton* s = nullptr;
};

TEST_F(SkeletonIkTest, TheEndReachesTargetsInsideTheChainsReach)
{
    // Each target lies closer to the root than 2, the sum of the two bone lengths; the farthest is
    // (0, 1.5, 0).
    const Vec3 targets[] = {
        {1, 1, 0}, {0, 1.5f, 0}, {1.2f, -0.4f, 0.7f}, {-1, 0.2f, 0.5f}, {0.3f, 0.3f, 0.3f}};
    for (const Vec3& t : targets)
    {
        SCOPED_TRACE(Math::toString(t));
        expectNear(reach(t), t, 2e-3f);
        // The upper bone keeps its length.
        EXPECT_NEAR((s->getBones()[1].worldPosition() - s->getBones()[0].worldPosition()).length(), 1.0f,
                    1e-3f);
        EXPECT_NEAR((s->getBones()[2].worldPosition() - s->getBones()[1].worldPosition()).length(), 1.0f,
                    1e-3f);
    }
}

TEST_F(SkeletonIkTest, ATargetAtOrBeyondFullLengthStraightensTheChainTowardsIt)
{
    // The first two targets lie exactly at the full length of 2 and the third at 5. For (3, 4, 0)
    // the direction is (0.6, 0.8, 0), so the middle bone stops there and the end at (1.2, 1.6, 0).
    for (const Vec3& t : {Vec3(0, 2, 0), Vec3(0, 0, -2), Vec3(3, 4, 0)})
    {
        SCOPED_TRACE(Math::toString(t));
        Vec3 direction = t;
        direction.normalize();
        expectNear(reach(t), direction * 2.0f, 2e-3f);
        expectNear(s->getBones()[1].worldPosition(), direction, 2e-3f);
    }
}

TEST_F(SkeletonIkTest, OnlyTheEndOfAThreeBoneChainTakesATarget)
{
    testsupport::LogCapture log;
    // Bone 1 has only one bone above it, and index 7 lies outside the arm's three bones. Each
    // refusal writes one message and stores no target.
    EXPECT_FALSE(s->addIkTarget(1, Vec3(1, 1, 0), Mat4::identity()));
    EXPECT_FALSE(s->addIkTarget(7, Vec3(1, 1, 0), Mat4::identity()));
    EXPECT_EQ(log.texts().size(), 2u);
    EXPECT_TRUE(s->getIkTargets().empty());
    EXPECT_TRUE(s->addIkTarget(2, Vec3(1, 1, 0), Mat4::identity()));
    s->clearIkTargets();
    // Clearing also resets the bone's link to its target, with -1 for none, so the next update
    // returns to the rest pose.
    EXPECT_EQ(s->getBones()[2].ikTarget, -1);
    s->updateBoneMatrices(nullptr, -1);
    expectNear(s->getBones()[2].worldPosition(), Vec3(2, 0, 0));
}

TEST(TwoBoneSolverTest, AStraightChainAtFullLengthNeedsNoBend)
{
    // Upper and lower bone of length 1, target at distance 2 along the chain: no turn.
    expectNear(solveTwoBoneIk(Vec3(), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(2, 0, 0)), Mat4::identity(), 1e-5f);
    // The same chain pointed at a target along y: x turns onto y.
    const Mat4 m = solveTwoBoneIk(Vec3(), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(0, 5, 0));
    Vec3 turned;
    m.rotateVector(Vec3(1, 0, 0), turned);
    expectNear(turned, Vec3(0, 1, 0), 1e-5f);
    // Straight back along the chain: a half turn about an axis across it.
    const Mat4 back = solveTwoBoneIk(Vec3(), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(-2, 0, 0));
    // Opposite directions have a zero cross product, so the turning axis cannot come from it and
    // has to be chosen.
    back.rotateVector(Vec3(1, 0, 0), turned);
    expectNear(turned, Vec3(-1, 0, 0), 1e-5f);
}
} // namespace
