/*
 * Builds bone animation clips as byte strings, parses them and checks what comes out: the frames
 * chosen for a time, the values decoded from packed channels, the refusal of damaged data and the
 * bone matrices written to a skeleton. Clips find their bones by name, so the bone name table is
 * tested first. Sampling writes a bone's local matrix; world positions are current after
 * updateBoneMatrices has run, which is why a test that reads them calls it in between.
 */
#include "AnimationTestSupport.h"

#include "geom/animation/BoneAnimation.h"
#include "geom/animation/BoneNames.h"

#include <cmath>
#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
// Turns a refused parse into a null pointer, so tests of damaged data compare with nullptr and
// tests of good data assert before they use the clip.
std::unique_ptr<BoneAnimation> parseClip(const std::string& bytes, const std::string& name = "clip.baf")
{
    auto clip = std::make_unique<BoneAnimation>(name);
    if (!clip->parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size())) return nullptr;
    return clip;
}

// A clip of the arm's root bone turning about z through the given angles, one per frame.
std::string rootTurnClip(const std::vector<float>& degrees)
{
    // Starts with no rotations and a single zero position; the loop adds one rotation per angle,
    // and the number of angles becomes the frame count.
    ClipBoneSpec root{"root", {}, {Vec3()}};
    for (float d : degrees)
        root.rotations.push_back(turnZ(d));
    return clipFile({root}, u32(degrees.size()));
}

// The angle about z of a local rotation built by Quat::toMatrix: row 0 is (cos, -sin, 0).
float turnOf(const Mat4& m)
{
    // Negating the second element gives back the sine. The result lies within -180 to 180, so a
    // turn of 315 degrees reads as -45.
    return float(std::atan2(-m.rows[0].y, m.rows[0].x) * 180.0 / 3.14159265358979323846);
}

TEST(BoneNamesTest, NamesFromFilesAreLowerCasedWithoutTrailingBlanksAndFoundInAnyCase)
{
    BoneNames& names = BoneNames::instance();
    // The explicit length 13 covers ten letters, two blanks and the zero byte; without it the view
    // would end before the zero.
    const u16 index = names.add(fileBoneName(std::string_view("Left_Elbow  \0", 13)));
    EXPECT_EQ(names.getName(index), "left_elbow");
    EXPECT_EQ(names.find("LEFT_ELBOW"), index);
    EXPECT_EQ(names.add("Left_ELBOW"), index);
    EXPECT_EQ(names.find("no such bone anywhere"), NoBone);
    EXPECT_EQ(names.getName(NoBone), "Invalid bone name index");
    // The size is the first index past the end. It gives the same text as NoBone instead of
    // reading outside the table.
    EXPECT_EQ(names.getName(u16(names.size())), "Invalid bone name index");
}

TEST(BoneAnimationFramesTest, TimesPickTheTwoFramesAndTheFraction)
{
    struct Case
    {
        u32 frames;
        bool looping;
        float time;
        u32 a, b;
        float fraction;
    };
    // A clip that does not loop spreads time 0 to 1 over frames - 1 steps, a looping one over all
    // its frames: 0.5 of 11 frames is 0.5 * 10 = 5, while 0.95 of 10 looping frames is 9.5, half
    // way from frame 9 to frame 0. At the end of a clip that does not loop, the pair stays at 9
    // and 10 with fraction 1, so the second index remains in range. NaN is treated like time 0.
    const Case cases[] = {
        {11, false, 0.5f, 5, 6, 0.0f},                                  // span 10
        {11, false, 1.0f, 9, 10, 1.0f},                                 // holds the last frame
        {11, false, 1.5f, 9, 10, 1.0f}, {11, false, -0.5f, 0, 1, 0.0f}, // holds the first frame
        {10, true, 0.95f, 9, 0, 0.5f},  // wraps from the last frame to the first
        {10, true, -0.25f, 7, 8, 0.5f}, // fractional part 0.75
        {10, true, 2.25f, 2, 3, 0.5f},  {4, true, 0.25f, 1, 2, 0.0f},          {1, false, 0.4f, 0, 0, 0.0f},
        {1, false, -1.0f, 0, 0, 0.0f}, // one frame never reaches for a second one
        {1, false, 3.0f, 0, 0, 0.0f},   {10, true, std::nanf(""), 0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        const BoneAnimation::FramePair p = BoneAnimation::chooseFrames(c.frames, c.looping, c.time);
        EXPECT_EQ(p.a, c.a) << c.frames << " frames at " << c.time;
        EXPECT_EQ(p.b, c.b) << c.frames << " frames at " << c.time;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-4f) << c.frames << " frames at " << c.time;
    }
}

TEST(BoneAnimationReadTest, ValuesDecodeFromConstantAndPerFrameBlocks)
{
    // Channel 0: a constant block of 5 frames (header low byte 0x85, two words), then a
    // block of 2 frames (three words). The others: one constant block over all 7 frames.
    const std::vector<u16> constantSeven = {0x0287, 0};
    // The high byte of a header is the block's length in words, header included; the low byte is
    // its frame count, with 0x80 added for a constant block. So 0x0287 is two words holding one
    // value for seven frames, and 0x0302 is three words with a value for each of two frames.
    const std::vector<std::vector<u16>> channels = {{0x0285, 16384, 0x0302, u16(-32767), 32767},
                                                    constantSeven,
                                                    constantSeven,
                                                    {0x0287, 32767},
                                                    {0x0287, 100},
                                                    constantSeven,
                                                    constantSeven};
    auto clip = parseClip(rawClipFile(channels, 7));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getFrameCount(), 7u);
    EXPECT_EQ(clip->getBoneCount(), 1u);
    for (u32 f = 0; f < 5; ++f)
        EXPECT_FLOAT_EQ(clip->decodeValue(0, f, 0), 16384.0f / 32767.0f) << f;
    // The first block covers frames 0 to 4, so frame 5 reads the first value of the second block:
    // -32767 / 32767 = -1.
    EXPECT_FLOAT_EQ(clip->decodeValue(0, 5, 0), -1.0f);
    EXPECT_FLOAT_EQ(clip->decodeValue(0, 6, 0), 1.0f);
    EXPECT_FLOAT_EQ(clip->decodeValue(0, 6, 3), 1.0f);
    EXPECT_FLOAT_EQ(clip->decodeValue(0, 3, 4), 100.0f / 32767.0f);
    // Outside the clip: nothing.
    EXPECT_EQ(clip->decodeValue(0, 7, 0), 0.0f);
    EXPECT_EQ(clip->decodeValue(1, 0, 0), 0.0f);

    // Precision 8: 255 stands for 1.0.
    auto coarse = parseClip(rawClipFile(
        {{0x0281, 255}, {0x0281, 0}, {0x0281, 0}, {0x0281, 0}, {0x0281, 0}, {0x0281, 0}, {0x0281, 0}}, 1, 8));
    // The divisor follows the precision: 2^8 - 1 = 255 here, against 32767 in the clip above.
    ASSERT_NE(coarse, nullptr);
    EXPECT_FLOAT_EQ(coarse->decodeValue(0, 0, 0), 1.0f);
}

TEST(BoneAnimationReadTest, AWrongVersionIsLoggedWithTheNumberRead)
{
    testsupport::LogCapture log;
    // Overwrites the first byte, the low end of the version number.
    EXPECT_EQ(parseClip(rootTurnClip({0, 90}).replace(0, 1, 1, '\x02'), "old.baf"), nullptr);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], "BoneAnimation file old.baf wrong file version 2\n");
}

TEST(BoneAnimationReadTest, DamagedFilesAreRefusedWithALogLine)
{
    // A constant block for one frame: the smallest valid channel of a clip with one frame, and the
    // base that the cases below damage.
    const std::vector<u16> one = {0x0281, 0};
    auto clipWith = [&](std::vector<std::vector<u16>> channels, u32 frames = 1, u32 precision = 15)
    { return rawClipFile(channels, frames, precision); };
    std::string tooManyBones = rootTurnClip({0});
    // The bone count is stored low byte first, so 00 01 reads as 0x0100.
    tooManyBones[4] = char(0x00);
    tooManyBones[5] = char(0x01); // 256 bones
    std::string longName = clipFile({{std::string(240, 'n'), {Quat()}, {Vec3()}}}, 1);
    std::string sumMismatch = clipWith({one, one, one, one, one, one, one});
    sumMismatch[4 + 2 + 2 + 2 + 4 + 1] = 20; // the track's word count says 20, the channels hold 14
    // The channel cases each break one rule of the block headers. With two frames, a block for one
    // frame leaves the second without a value. 0x0280 covers no frames, so reading would not
    // advance. 0x0381 claims three words where two exist, and 0x0102 claims one word although two
    // separate values and the header need three.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no frames", clipWith({one, one, one, one, one, one, one}, 0)},
        {"precision 0", clipWith({one, one, one, one, one, one, one}, 1, 0)},
        {"more than 255 bones", tooManyBones},
        {"a name of 241 bytes", longName},
        {"channels that do not add up", sumMismatch},
        {"a channel that ends early", clipWith({one, one, one, one, one, one, one}, 2)},
        {"a block of zero frames", clipWith({{0x0280, 0}, one, one, one, one, one, one})},
        {"a block longer than its channel", clipWith({{0x0381, 0}, one, one, one, one, one, one})},
        {"a block shorter than its values", clipWith({{0x0102, 0}, one, one, one, one, one, one}, 2)},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case, so the count below is that of one refusal.
        testsupport::LogCapture log;
        EXPECT_EQ(parseClip(c.bytes), nullptr) << c.what;
        EXPECT_EQ(log.texts().size(), 1u) << c.what;
    }
    // Every shorter piece of a valid file is refused too.
    const std::string whole = clipFile({{"root", {turnZ(0), turnZ(30), turnZ(60)}, {Vec3(), Vec3(1, 0, 0)}},
                                        {"upper", {turnZ(5)}, {Vec3(1, 0, 0)}}},
                                       3);
    // The whole file must parse first; otherwise the refusals of its shorter pieces would prove
    // nothing.
    ASSERT_NE(parseClip(whole), nullptr);
    testsupport::LogCapture quiet;
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(parseClip(whole.substr(0, size)), nullptr) << size << " bytes";
}

// Gives each test a new arm of three bones: root, upper and lower at indexes 0, 1 and 2, each
// child one unit along x from its parent. The fixture owns the raw pointer and destroys it in
// TearDown.
class BoneAnimationSampleTest : public AnimationFixture
{
protected:
    void SetUp() override { skeleton = armSkeleton(); }
    void TearDown() override { Skeleton::destroy(skeleton); }

    Skeleton* skeleton = nullptr;
};

TEST_F(BoneAnimationSampleTest, ALoopingClipTurnsTheRootAndMovesTheChildren)
{
    auto clip = parseClip(rootTurnClip({0, 90, 180, 270}));
    ASSERT_NE(clip, nullptr);
    clip->setLooping(true);
    // Four looping frames at 0.25 give frame 1 exactly, the one turned by 90 degrees.
    clip->sample(*skeleton, 0.25f, 1.0f, -1);
    skeleton->updateBoneMatrices(nullptr, -1);
    const Bone* bones = skeleton->getBones();
    EXPECT_NEAR(turnOf(bones[0].local), 90.0f, 0.01f);
    // Row vectors through the +90 degree matrix: x goes to -y.
    expectNear(bones[1].worldPosition(), Vec3(0, -1, 0));
    expectNear(bones[2].worldPosition(), Vec3(0, -2, 0));

    // Between frames 3 and 0 (wrapping): 315 degrees, i.e. -45.
    clip->sample(*skeleton, 0.875f, 1.0f, -1);
    // 0.875 * 4 = 3.5, half way from 270 to 0 degrees. The blend takes the short way through 360;
    // the long way would end at 135.
    EXPECT_NEAR(turnOf(skeleton->getBones()[0].local), -45.0f, 0.05f);
}

TEST_F(BoneAnimationSampleTest, WeightHalfAppliesHalfTheRotationAndHalfTheMove)
{
    ClipBoneSpec upper{"upper", {turnZ(90)}, {Vec3(0.5f, 0, 0)}};
    auto clip = parseClip(clipFile({upper}, 2));
    ASSERT_NE(clip, nullptr);
    clip->sample(*skeleton, 0.0f, 0.5f, -1);
    const Bone& bone = skeleton->getBones()[1];
    EXPECT_NEAR(turnOf(bone.local), 45.0f, 0.05f);
    // Half way from the arm's own offset of 1 to the clip's 0.5: 1 + (0.5 - 1) * 0.5 = 0.75.
    expectNear(bone.local.rows[3].xyz(), Vec3(0.75f, 0, 0));
}

TEST_F(BoneAnimationSampleTest, TheDepthLimitAndSnapModeChooseTheBonesAndFrames)
{
    auto bone = [](const char* name) {
        return ClipBoneSpec{name, {turnZ(0), turnZ(90)}, {Vec3(), Vec3(0, 0.8f, 0)}};
    };
    auto clip = parseClip(clipFile({bone("root"), bone("upper"), bone("lower")}, 2));
    ASSERT_NE(clip, nullptr);
    struct Case
    {
        i32 argument;
        bool driven[3];
        float angle; // of the driven bones
    };
    // The low 16 bits are the deepest level driven, with the root at 0, and 0x10000 turns on
    // snapping. The value -1 has that bit set too, yet it means all bones with blending, so it has
    // to be told apart before the bits are read. Time 0.5 between two frames gives 45 degrees and
    // a move of 0.4; snapping gives frame 0, with no turn and no move.
    const Case cases[] = {
        {0, {true, false, false}, 45.0f},
        {-1, {true, true, true}, 45.0f},
        {1, {true, true, false}, 45.0f},
        {0x10002, {true, true, true}, 0.0f}, // snap: frame A only, at full weight
        {0x10000, {true, false, false}, 0.0f},
    };
    for (const Case& c : cases)
    {
        Skeleton* s = armSkeleton();
        // A place that the clip cannot produce, so a bone left untouched is easy to tell from a
        // driven one.
        for (u32 i = 0; i < 3; ++i)
            s->getBones()[i].local = translation(Vec3(9, 9, 9));
        clip->sample(*s, 0.5f, 1.0f, c.argument);
        for (u32 i = 0; i < 3; ++i)
        {
            const Mat4& local = s->getBones()[i].local;
            if (!c.driven[i])
            {
                EXPECT_EQ(local, translation(Vec3(9, 9, 9))) << c.argument << " bone " << i;
                continue;
            }
            EXPECT_NEAR(turnOf(local), c.angle, 0.05f) << c.argument << " bone " << i;
            expectNear(local.rows[3].xyz(), c.angle == 0.0f ? Vec3() : Vec3(0, 0.4f, 0));
        }
        Skeleton::destroy(s);
    }
}

TEST_F(BoneAnimationSampleTest, EachSkeletonLayoutGetsItsOwnBones)
{
    ClipBoneSpec lower{"lower", {turnZ(90)}, {Vec3(0.5f, 0, 0)}};
    auto clip = parseClip(clipFile({lower}, 1));
    ASSERT_NE(clip, nullptr);
    // The first sampling meets "lower" at index 2. The same clip object is then used with other
    // layouts, where an index kept from this one would drive the wrong bone.
    clip->sample(*skeleton, 0.0f, 1.0f, -1);
    expectNear(skeleton->getBones()[2].local.rows[3].xyz(), Vec3(0.5f, 0, 0));

    // The same bones in another order: the clip still drives "lower", now bone 0.
    const std::string bytes =
        skeletonFile({{"lower", 0xFFFF, Mat4::identity()}, {"root", 0, Mat4::identity()}});
    // In this layout 0xFFFF marks the bone without a parent, so "lower" leads and "root" hangs
    // from it.
    Skeleton* other = Skeleton::create();
    ASSERT_TRUE(other->parse("other.ske", reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
    clip->sample(*other, 0.0f, 1.0f, -1);
    expectNear(other->getBones()[0].local.rows[3].xyz(), Vec3(0.5f, 0, 0));
    expectNear(other->getBones()[1].local.rows[3].xyz(), Vec3(0, 0, 0));
    Skeleton::destroy(other);

    // A skeleton without the bone is left alone.
    const std::string lone = skeletonFile({{"pelvis", 0xFFFF, translation(Vec3(1, 2, 3))}});
    Skeleton* third = Skeleton::create();
    ASSERT_TRUE(third->parse("third.ske", reinterpret_cast<const u8*>(lone.data()), lone.size()));
    clip->sample(*third, 0.0f, 1.0f, -1);
    EXPECT_EQ(third->getBones()[0].local, translation(Vec3(1, 2, 3)));
    Skeleton::destroy(third);
}

TEST_F(BoneAnimationSampleTest, AClipWithoutFramesChangesNothing)
{
    // Made without parsing, so it has a name but no frames or bones; sampling must cope with a
    // frame count of zero.
    BoneAnimation empty("cached.baf");
    skeleton->getBones()[0].local = translation(Vec3(1, 1, 1));
    empty.sample(*skeleton, 0.5f, 1.0f, -1);
    EXPECT_EQ(skeleton->getBones()[0].local, translation(Vec3(1, 1, 1)));
}

TEST_F(BoneAnimationSampleTest, ClipsLoadThroughTheFileManager)
{
    writeFile("Animations/turn.baf", rootTurnClip({0, 90}));
    auto clip = loadBoneAnimation("Animations/turn.baf");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getName(), "Animations/turn.baf");
    EXPECT_EQ(clip->getFrameCount(), 2u);
    // Opened after the good load, so it holds just what the missing file causes: a null result and
    // no log line, unlike damaged data.
    testsupport::LogCapture log;
    EXPECT_EQ(loadBoneAnimation("Animations/missing.baf"), nullptr);
    EXPECT_TRUE(log.texts().empty());
}
} // namespace
