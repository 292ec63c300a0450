// Skins: reading (the weight rules, the vertex without bones, damaged files refused),
// binding by bone names to the first skeleton met, and deformation by the bones' world
// matrices.
#include "AnimationTestSupport.h"

#include "geom/animation/BoneNames.h"
#include "geom/animation/Skin.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"

#include <cstring>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::expectNear;

namespace
{
bool parseSkin(Skin& skin, const std::string& bytes)
{
    return skin.parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
}

SkinInfluence influence(u16 bone, float weight, const Vec3& position = Vec3())
{
    SkinInfluence i;
    i.bone = bone;
    i.weight = weight;
    i.position = position;
    return i;
}

SkinVertex skinVertex(const Vec3& rest, std::vector<SkinInfluence> influences)
{
    SkinVertex v;
    v.restPosition = rest;
    v.influences = std::move(influences);
    return v;
}

// Six names match the longest weight list below. A bone index past the end of this list would make
// the file be refused.
const std::vector<std::string> sixBones = {"b0", "b1", "b2", "b3", "b4", "b5"};

// Weights under 0.01 are dropped first, then the first four in file order are kept, not the
// heaviest. What remains is not scaled up to 1: four weights of 0.2 still add up to 0.8. If
// nothing reaches 0.01, each influence gets an equal share of the original number, so six tiny
// ones yield 1/6 each and the four kept add up to two thirds.
TEST(SkinReading, WeightsBelowOnePercentAreDroppedAndAtMostFourKept)
{
    const struct
    {
        const char* what;
        std::vector<float> weights; // of bones 0, 1, 2 ... in file order
        std::vector<u16> keptBones;
        std::vector<float> keptWeights;
    } cases[] = {
        {"two tiny weights share the vertex", {0.005f, 0.008f}, {0, 1}, {0.5f, 0.5f}},
        {"six of 0.2 keep the first four",
         {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
         {0, 1, 2, 3},
         {0.2f, 0.2f, 0.2f, 0.2f}},
        {"tiny ones between others go", {0.005f, 0.7f, 0.008f, 0.3f}, {1, 3}, {0.7f, 0.3f}},
        {"a single weight stays as it is", {0.5f}, {0}, {0.5f}},
        {"exactly one percent stays", {0.01f, 0.001f}, {0}, {0.01f}},
        {"six tiny: the first four, a sixth each",
         {0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f},
         {0, 1, 2, 3},
         {1.0f / 6, 1.0f / 6, 1.0f / 6, 1.0f / 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<SkinInfluence> influences;
        // The bone's number is also stored as the x of its position. After some influences are
        // dropped, the check at the end can thus tell that each position stayed with its bone.
        for (std::size_t b = 0; b < c.weights.size(); ++b)
            influences.push_back(influence(u16(b), c.weights[b], Vec3(float(b), 0, 0)));
        Skin skin("weights.skn");
        ASSERT_TRUE(parseSkin(skin, writeSkinFile({skinVertex(Vec3(1, 2, 3), influences)}, sixBones)));
        ASSERT_EQ(skin.getVertices().size(), 1u);
        const SkinVertex& v = skin.getVertices()[0];
        expectNear(v.restPosition, Vec3(1, 2, 3));
        ASSERT_EQ(v.influences.size(), c.keptBones.size());
        for (std::size_t k = 0; k < c.keptBones.size(); ++k)
        {
            EXPECT_EQ(v.influences[k].bone, c.keptBones[k]);
            EXPECT_FLOAT_EQ(v.influences[k].weight, c.keptWeights[k]);
            expectNear(v.influences[k].position, Vec3(float(c.keptBones[k]), 0, 0));
        }
    }
}

TEST(SkinReading, AVertexWithoutBonesIsLoggedWithTheFileNameAndKept)
{
    // The capture has to exist before the parse, since the message is written while the file is
    // read.
    testsupport::LogCapture log;
    Skin skin("skins/loose.skn");
    ASSERT_TRUE(parseSkin(
        skin, writeSkinFile({skinVertex(Vec3(1, 0, 0), {influence(0, 1.0f)}), skinVertex(Vec3(2, 0, 0), {})},
                            {"b0"})));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], "Skin skins/loose.skn contains a vertex that doesn't connect to any bone.");
    // Keeping the loose vertex leaves the numbering of the vertices as it is in the file, which
    // matters because deform picks vertices by index.
    ASSERT_EQ(skin.getVertices().size(), 2u);
    EXPECT_TRUE(skin.getVertices()[1].influences.empty());
    EXPECT_EQ(skin.getBoneCount(), 1u);
}

TEST(SkinReading, DamagedFilesAreRefusedAndLeaveTheSkinEmpty)
{
    const std::string good = writeSkinFile({skinVertex(Vec3(1, 0, 0), {influence(1, 1.0f)})}, {"b0", "b1"});
    // Each call patches a fresh copy of the good file, so the cases do not affect each other. The
    // offset and the bytes written must stay inside the string, because nothing is appended.
    auto with = [&good](std::size_t at, std::initializer_list<u8> bytes)
    {
        std::string s = good;
        std::size_t k = at;
        for (u8 b : bytes)
            s[k++] = char(b);
        return s;
    };
    // Layout: version 0, count 4, vertex 8 (rest 12 bytes, count at 20, influence 21..38),
    // bone count 39, first name length 41.
    const struct
    {
        const char* what;
        std::string bytes;
        // Files that are empty or of another version are turned away without a message; damage
        // found after the version was accepted is logged. The vertex count of 0xFFFFFFFF has to be
        // checked against the remaining bytes before memory is set aside for it. A bone index can
        // be checked only once the bone list, which follows the vertices, has been read: with two
        // names, index 2 is one too many.
        bool logged;
    } cases[] = {
        {"an empty file", "", false},
        {"version 2", with(0, {2}), false},
        {"version 0", with(0, {0}), false},
        {"more vertices than bytes", with(4, {0xFF, 0xFF, 0xFF, 0xFF}), true},
        {"more influences than bytes", with(20, {9}), true},
        {"no bone list", good.substr(0, 39), true},
        {"a name cut short", good.substr(0, good.size() - 2), true},
        {"a name of 241 bytes", with(41, {241, 0}), true},
        {"a name of no bytes", with(41, {0, 0}), true},
        {"an influence of a bone beyond the list", with(21, {2, 0}), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        Skin skin("bad.skn");
        EXPECT_FALSE(parseSkin(skin, c.bytes));
        // Several cases fail only in the bone list, when the vertices have already been read, so a
        // refusal must also take back what was stored before.
        EXPECT_TRUE(skin.getVertices().empty());
        EXPECT_EQ(skin.getBoneCount(), 0u);
        EXPECT_EQ(!log.texts().empty(), c.logged);
    }
    // The unchanged file reads, and a 240-byte name (its zero included) is allowed.
    Skin skin("good.skn");
    // If the unpatched bytes were refused too, the cases above would prove nothing about their own
    // damage.
    EXPECT_TRUE(parseSkin(skin, good));
    Skin longName("long.skn");
    // The file holds no vertices at all, which is accepted as long as the bone list is sound.
    EXPECT_TRUE(parseSkin(longName, writeSkinFile({}, {std::string(239, 'n')})));
}

TEST(SkinReading, TheStreamConstructorReadsWhatTheStreamHolds)
{
    BoneNames::instance().add("b0");
    const std::string bytes = writeSkinFile({skinVertex(Vec3(0, 1, 0), {influence(0, 1.0f)})}, {"b0"});
    RefPtr<io::MemoryStream> stream(io::newMemoryStream());
    stream->write(bytes.data(), u32(bytes.size()));
    // The write left the stream at its end; without going back to the start, the constructor would
    // find nothing to read.
    stream->seek(0, 0);
    bool ok = false;
    Skin skin("streamed.skn", ok, stream.get());
    EXPECT_TRUE(ok);
    EXPECT_EQ(skin.getVertices().size(), 1u);

    // The flag starts as true so that the false below must have been written by the constructor. A
    // null stream together with a path that does not exist leaves it no source.
    bool missing = true;
    Skin none("no/such/file.skn", missing, nullptr);
    EXPECT_FALSE(missing);
}

// A skeleton of bones placed by the given local matrices (parents before children).
Skeleton* skeletonOf(const std::vector<geomtest::SkeletonBoneSpec>& bones)
{
    const std::string bytes = geomtest::skeletonFile(bones);
    Skeleton* s = Skeleton::create();
    EXPECT_TRUE(s->parse("test.ske", reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
    // Deformation reads the bones' world matrices, so they are brought up to date before the
    // skeleton is handed out. The caller owns it; the tests below pass it to keep.
    s->updateBoneMatrices(nullptr, -1);
    return s;
}

// A quarter turn about z for row vectors: x goes to y, y to -x.
Mat4 quarterTurnAt(const Vec3& t)
{
    // Each row is the image of one axis. The point (1, 1, 0) becomes row 0 + row 1 = (-1, 1, 0),
    // and then the translation in row 3 is added.
    Mat4 m = Mat4::identity();
    m.rows[0] = Vec4(0, 1, 0, 0);
    m.rows[1] = Vec4(-1, 0, 0, 0);
    m.rows[3] = Vec4(t.x, t.y, t.z, 1);
    return m;
}

// Skeletons registered with keep are destroyed in TearDown, so they are given back even when an
// assertion ends a test early.
class SkinDeformTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Skeleton* s : skeletons)
            Skeleton::destroy(s);
    }
    Skeleton* keep(Skeleton* s)
    {
        skeletons.push_back(s);
        return s;
    }
    std::vector<Skeleton*> skeletons;
};

TEST_F(SkinDeformTest, VerticesFollowTheirBonesWorldMatrices)
{
    // "spine" at (0, 0, 5) turned a quarter about z; "tip" one unit along its parent's x.
    Skeleton* s = keep(skeletonOf(
        {{"spine", 0xFFFF, quarterTurnAt(Vec3(0, 0, 5))}, {"tip", 0, geomtest::translation(Vec3(1, 0, 0))}}));
    // The tip's offset (1, 0, 0) is turned by its parent to (0, 1, 0) and then raised by 5 in z.
    expectNear(s->getBones()[1].worldPosition(), Vec3(0, 1, 5));
    Skin skin("deform.skn");
    // Skin bones name the skeleton's in another order: 0 = tip, 1 = spine.
    ASSERT_TRUE(parseSkin(skin, writeSkinFile(
                                    {
                                        skinVertex(Vec3(1, 0, 0), {influence(1, 1.0f, Vec3(1, 0, 0))}),
                                        skinVertex(Vec3(2, 0, 0), {influence(0, 0.5f, Vec3(1, 0, 0))}),
                                        skinVertex(Vec3(1, 1, 0), {influence(1, 0.25f, Vec3(1, 1, 0)),
                                                                   influence(0, 0.75f, Vec3(0, 0, 0))}),
                                        skinVertex(Vec3(7, 7, 7), {}),
                                    },
                                    {"tip", "spine"})));
    std::vector<Vec3> out;
    // The lists hold vertex indices. The second one is out of order on purpose, to tell output
    // order from vertex order.
    const std::vector<u32> all = {0, 1, 2, 3}, some = {2, 0};
    ASSERT_TRUE(skin.deform(s, out, &all, false));
    ASSERT_EQ(out.size(), 4u);
    // (1, 0, 0) on spine: turned to (0, 1, 0), moved to (0, 1, 5).
    expectNear(out[0], Vec3(0, 1, 5));
    // A single influence ignores its weight: (1, 0, 0) on tip is (0, 2, 5).
    expectNear(out[1], Vec3(0, 2, 5));
    // 0.25 x spine(1, 1, 0) + 0.75 x tip(0, 0, 0) = 0.25 x (-1, 1, 5) + 0.75 x (0, 1, 5).
    expectNear(out[2], Vec3(-0.25f, 1, 5));
    // No bones: the rest position.
    expectNear(out[3], Vec3(7, 7, 7));
    // The first influence alone, unweighted; the output follows the list's order.
    ASSERT_TRUE(skin.deform(s, out, &some, true));
    ASSERT_EQ(out.size(), 2u);
    // Vertex 2 comes first in the list. Its first influence is the spine at (1, 1, 0), turned to
    // (-1, 1, 0) and moved to (-1, 1, 5); the weight of 0.25 plays no part.
    expectNear(out[0], Vec3(-1, 1, 5));
    expectNear(out[1], Vec3(0, 1, 5));
}

TEST_F(SkinDeformTest, ACutSkeletonFoldsWhatNoShownBoneCarriesIntoTheCutBone)
{
    // "hips" at (0, 1, 0); "chest" above and "leg" below it.
    Skeleton* s = keep(skeletonOf({{"hips", 0xFFFF, geomtest::translation(Vec3(0, 1, 0))},
                                   {"chest", 0, geomtest::translation(Vec3(0, 1, 0))},
                                   {"leg", 0, geomtest::translation(Vec3(0, -1, 0))}}));
    Skin skin("cut.skn");
    ASSERT_TRUE(parseSkin(skin, writeSkinFile(
                                    {
                                        skinVertex(Vec3(), {influence(1, 1.0f, Vec3(1, 0, 0))}),
                                        skinVertex(Vec3(), {influence(2, 1.0f, Vec3(1, 0, 0))}),
                                        skinVertex(Vec3(), {influence(0, 1.0f, Vec3(1, 0, 0))}),
                                        skinVertex(Vec3(), {influence(2, 0.5f, Vec3(1, 0, 0)),
                                                            influence(1, 0.5f, Vec3(1, 0, 0))}),
                                    },
                                    {"hips", "chest", "leg"})));
    const std::vector<u32> all = {0, 1, 2, 3};
    std::vector<Vec3> out;
    // Bone 0 becomes the cut bone and the flags, one per bone, say which are still shown: here the
    // chest alone. In world space the hips stand at (0, 1, 0), the chest at (0, 2, 0) and the leg
    // at the origin.
    s->cutAt(0, {false, true, false});
    for (bool firstOnly : {false, true})
    {
        SCOPED_TRACE(firstOnly);
        ASSERT_TRUE(skin.deform(s, out, &all, firstOnly));
        // The chest is shown, so its vertex is placed as without a cut: (1, 0, 0) + (0, 2, 0).
        expectNear(out[0], Vec3(1, 2, 0));
        // The leg folds into the hips, and so does the cut bone itself.
        expectNear(out[1], Vec3(0, 1, 0));
        // Without the cut this vertex would lie at (1, 1, 0). Folding drops the influence's own
        // offset and leaves the position of the hips.
        expectNear(out[2], Vec3(0, 1, 0));
    }
    // The loop ended in the mode that uses the first influence alone, so the weighted result is
    // computed again. One shown influence is enough to keep a vertex from folding, and the hidden
    // leg still takes part: 0.5 x (1, 0, 0) + 0.5 x (1, 2, 0) = (1, 1, 0).
    ASSERT_TRUE(skin.deform(s, out, &all, false));
    // Half on the chest: deformed as ever.
    expectNear(out[3], Vec3(1, 1, 0));

    s->clearCut();
    ASSERT_TRUE(skin.deform(s, out, &all, false));
    // With the cut gone, leg and hips carry their vertices again, each one unit in x from its
    // bone.
    expectNear(out[1], Vec3(1, 0, 0));
    expectNear(out[2], Vec3(1, 1, 0));
    s->cutAt(7, {});
    EXPECT_FALSE(s->isCut()) << "a bone the skeleton lacks cuts nothing";
}

TEST_F(SkinDeformTest, BindingHappensOnceByNameAndMissingBonesKeepTheRestPosition)
{
    Skeleton* first = keep(skeletonOf({{"hip", 0xFFFF, geomtest::translation(Vec3(0, 0, 0))},
                                       {"knee", 0, geomtest::translation(Vec3(0, -1, 0))}}));
    // The same names in the other order, placed elsewhere.
    Skeleton* second = keep(skeletonOf({{"knee", 0xFFFF, geomtest::translation(Vec3(10, 0, 0))},
                                        {"hip", 0, geomtest::translation(Vec3(0, 20, 0))}}));
    Skin skin("bind.skn");
    ASSERT_TRUE(
        parseSkin(skin, writeSkinFile({skinVertex(Vec3(0, -1, 0), {influence(0, 1.0f)}),
                                       skinVertex(Vec3(3, 3, 3), {influence(1, 1.0f, Vec3(1, 1, 1))})},
                                      {"knee", "neverseenbone"})));
    // Parsing does not bind; the first deform with a skeleton does, which is why the flag changes
    // further down.
    EXPECT_FALSE(skin.isBound());
    std::vector<Vec3> out;
    const std::vector<u32> list = {0, 1};
    ASSERT_TRUE(skin.deform(first, out, &list, false));
    EXPECT_TRUE(skin.isBound());
    expectNear(out[0], Vec3(0, -1, 0)); // knee of the first skeleton
    expectNear(out[1], Vec3(3, 3, 3));  // a bone no skeleton has: the rest position
    // Binding replaces the skin's own bone number with the skeleton's: "knee" is 0 in the skin and
    // 1 in the first skeleton. The original number is lost, so a later skeleton has to list its
    // bones in the same order to be deformed correctly.
    EXPECT_EQ(skin.getVertices()[0].influences[0].bone, 1u);
    EXPECT_EQ(skin.getVertices()[1].influences[0].bone, MissingBone);

    // Binding to the second skeleton changes nothing: bone 1 is its hip now.
    skin.bind(second);
    EXPECT_EQ(skin.getVertices()[0].influences[0].bone, 1u);
    ASSERT_TRUE(skin.deform(second, out, &list, false));
    // The influence has a zero position, so the vertex lands on bone 1 of the second skeleton
    // itself, the hip: (10, 0, 0) + (0, 20, 0).
    expectNear(out[0], Vec3(10, 20, 0));
}

TEST_F(SkinDeformTest, ASkinReadBeforeItsSkeletonStillBinds)
{
    // The order is the point here: the skin is read first, so its bone name has to be known or
    // remembered before a skeleton brings it. The name must not be used by other tests, or it
    // could already be registered.
    Skin skin("early.skn");
    ASSERT_TRUE(parseSkin(skin, writeSkinFile({skinVertex(Vec3(), {influence(0, 1.0f, Vec3(1, 0, 0))})},
                                              {"bonereadfirstbyaskin"})));
    Skeleton* s = keep(skeletonOf({{"bonereadfirstbyaskin", 0xFFFF, geomtest::translation(Vec3(0, 4, 0))}}));
    std::vector<Vec3> out;
    const std::vector<u32> list = {0};
    ASSERT_TRUE(skin.deform(s, out, &list, false));
    expectNear(out[0], Vec3(1, 4, 0));
}

TEST_F(SkinDeformTest, NoSkeletonEmptyListAndMissingList)
{
    Skeleton* s = keep(skeletonOf({{"b0", 0xFFFF, Mat4::identity()}}));
    Skin skin("lists.skn");
    ASSERT_TRUE(parseSkin(skin, writeSkinFile({skinVertex(Vec3(), {influence(0, 1.0f)})}, {"b0"})));
    // Three elements are put in beforehand so that the clearing of the output can be seen.
    std::vector<Vec3> out(3);
    const std::vector<u32> empty;
    // Without a skeleton the call fails and the skin stays unbound, so a later call can still bind
    // it.
    EXPECT_FALSE(skin.deform(nullptr, out, &empty, false)); // cannot bind
    EXPECT_FALSE(skin.isBound());
    // An empty list also returns false, but it does empty the output.
    EXPECT_FALSE(skin.deform(s, out, &empty, false));
    EXPECT_TRUE(out.empty());
    testsupport::LogCapture log;
    out.assign(2, Vec3(5, 5, 5));
    // A null list differs from an empty one: the call reports success, logs one message and leaves
    // the output as it was.
    EXPECT_TRUE(skin.deform(s, out, nullptr, false));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], "not supported");
    expectNear(out[0], Vec3(5, 5, 5)); // nothing written
}
} // namespace
