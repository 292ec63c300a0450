/*
 * Checks the angles an object's matrix turns into and the script text an object is saved as. The
 * rotation tests go between matrix and angles through setObjectRotation, with the raw angles and
 * with the rounded ones used for saving. The script tests build an object in the world fixture,
 * print it into a memory stream through its script writer and compare the text.
 */
#include "WorldTestSupport.h"

#include "foundation/Random.h"
#include "io/MemoryStream.h"
#include "world/IObject.h"
#include "world/ObjectRotation.h"

#include <cmath>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// As the level writer prints the angles.
std::string text(const Vec3& v)
{
    return Math::toString(v);
}

Mat4 axes(const Vec3& right, const Vec3& up, const Vec3& forward)
{
    Mat4 m;
    m.setAxes(right, up, forward);
    return m;
}

TEST(ObjectRotationTest, AnglesPrintAsTheSavedLevelLines)
{
    const struct
    {
        Mat4 m;
        const char* expected;
    } cases[] = {
        // Upright, facing +z: the roll is the single-precision factor's error.
        {Mat4::identity(), "0/0/9.88312e-06"},
        // Facing +x, -z and -x.
        {axes(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)), "90/0/9.88312e-06"},
        {axes(Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)), "180/0/9.88312e-06"},
        {axes(Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(-1, 0, 0)), "-90/0/9.88312e-06"},
        // Forward straight up: no horizontal forward, heading from the up axis
        // (0, 0, -1) and 180 added for the negative pitch; roll 90.
        {axes(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)), "0/-90/90"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(objectRotationAngles(c.m)), c.expected);
}

TEST(ObjectRotationTest, SetThenReadGivesTheAnglesBack)
{
    const Vec3 cases[] = {{30, 0, 0}, {-45, 20, 0}, {120, -10, 15}, {0, 0, -30}};
    for (const Vec3& angles : cases)
    {
        Mat4 m = Mat4::identity();
        // A position other than zero shows that setting the rotation leaves the fourth row alone.
        m.rows[3] = Vec4(7, 8, 9, 1);
        setObjectRotation(m, angles);
        EXPECT_EQ(m.rows[3], Vec4(7, 8, 9, 1));
        const Vec3 back = objectRotationAngles(m);
        EXPECT_NEAR(back.x, angles.x, 1e-3f) << text(angles);
        EXPECT_NEAR(back.y, angles.y, 1e-3f) << text(angles);
        // The roll is compared by size only; its sign is not checked here.
        EXPECT_NEAR(std::fabs(back.z), std::fabs(angles.z), 1e-3f) << text(angles);
    }
}

// Written, read back and written again, the saved angles stay the same text, and they turn
// the object back as it stood (within the thousandth of a degree they are rounded to).
TEST(ObjectRotationTest, SavedAnglesReadBackToTheSameText)
{
    // Several cases sit where rounding to three decimals matters: -179.9996 would become -180,
    // 0.0004 becomes 0, and 89.9996 becomes a pitch of exactly 90, where heading and roll turn
    // about the same axis.
    std::vector<Vec3> cases = {
        {0, 0, 0},         {90, 0, 0},      {180, 0, 0},   {-179.9996f, 0, 0}, {0, 0, 0.0004f},
        {0.004f, 0, 0},    {0, 0.006f, 0},  {0, 0, 0.01f}, {0, 0, 179.999f},   {0, 0, -179.9999f},
        {37.5f, 12, -8},   {-120, -30, 45}, {10, 80, 30},  {-60, -85, -100},   {45, 90, 0},
        {-45, -90, 0},     {0, 89.9996f, 0}};
    // The fixed seed makes the 200 random cases the same in every run, so a failure can be
    // repeated.
    RandomGenerator random(1207);
    for (int i = 0; i < 200; ++i)
        cases.push_back({random.sampleOwn(CRD_UNIFORM, -180, 180), random.sampleOwn(CRD_UNIFORM, -90, 90),
                         random.sampleOwn(CRD_UNIFORM, -180, 180)});
    for (const Vec3& angles : cases)
    {
        Mat4 m = Mat4::identity();
        setObjectRotation(m, angles);
        const Vec3 saved = savedRotationAngles(m);
        Mat4 back = Mat4::identity();
        setObjectRotation(back, saved);
        EXPECT_EQ(text(savedRotationAngles(back)), text(saved)) << text(angles);
        // Half a thousandth of a degree is about 8.7e-6 radians, so three angles off by that much
        // together stay near 2.6e-5, inside the tolerance.
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back.rows[row][k], m.rows[row][k], 5e-5f) << text(angles) << " -> " << text(saved);
        // -180 and 180 are the same heading, so the saved form settles on one of them and must not
        // give -180.
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(saved[k], -180.0f) << text(angles);
    }
}

class ObjectScriptTest : public worldtest::WorldFixture
{
protected:
    std::string print(IObject* o, bool* ok = nullptr)
    {
        io::MemoryStream* out = io::newMemoryStream();
        auto* writer = interfaceCast<IConScriptWriter>(o->queryInterface(IConScriptWriter::IID));
        const bool written = writer && writer->printScript(out);
        if (ok) *ok = written;
        // The text is copied out before the release, since the buffer belongs to the stream.
        std::string s(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        out->release();
        return s;
    }
};

TEST_F(ObjectScriptTest, NamedObjectWritesItsFourLines)
{
    IObjectTemplate* t = templates().createTemplateByTypeName("TestBox", "ammoBox");
    ASSERT_NE(t, nullptr);
    IObject* o = t->createObject();
    o->setAbsoluteMatrix(axes(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    o->setAbsolutePosition(Vec3(1024.5f, 23, 512));
    o->setName("box1");
    bool ok = false;
    // The raw roll for these axes is 9.88312e-06; the saved form rounds it away and writes 0.
    EXPECT_EQ(print(o, &ok), "Object.create ammoBox \n"
                             "Object.name box1\n"
                             "Object.absolutePosition 1024.5/23/512\n"
                             "Object.rotation 90/0/0\n");
    EXPECT_TRUE(ok);
}

TEST_F(ObjectScriptTest, ObjectWithoutTemplateWritesNothing)
{
    // Starts as true, so the false expected below must come from the writer.
    bool ok = true;
    EXPECT_EQ(print(makeObject(), &ok), "");
    EXPECT_FALSE(ok);
}
} // namespace
