// The quantised floats and quaternions of the networkables: the words written at the edges
// of their ranges, the refusal of values outside them, and the reading back.
#include "net/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// The first numBits written, read back as an integer.
u32 firstWord(const BitStream& out, u32 numBits)
{
    // The bits go through bytes as they would for a receiver. Padding in the last byte does no
    // harm, since just numBits are read; numBits may be 32 at most, the width of the result.
    BitStream in(64);
    in.load(out.getBuffer(), out.getByteSize());
    return in.readUInt(numBits);
}

TEST(ValueCodingTest, UnitFloatsAndFractionsAtTheirEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        bool unitFloat; // else unit fraction
        float value;
        u32 bits;
        bool ok;
        u32 word;
    };
    // A unit float v is written as (v + 1) / 2 * (2^bits - 1), cut down to an integer: 0 at 16
    // bits is 32767.5 and becomes 32767. A fraction skips the first step: 0.5 * 255 = 127.5 gives
    // 127. The 32-bit rows need more than float precision, as the nearest float to 4294967295 is
    // 2^32, which no longer fits. NaN has a row because it compares false with both limits, so a
    // plain "below or above" check would let it pass.
    const Case cases[] = {
        {"1 at 16", true, 1.0f, 16, true, 65535},
        {"-1 at 16", true, -1.0f, 16, true, 0},
        {"0 at 16", true, 0.0f, 16, true, 32767},
        {"above 1", true, 1.0001f, 16, false, 0},
        {"below -1", true, -1.0001f, 16, false, 0},
        {"not a number", true, nan, 16, false, 0},
        {"1 at 32", true, 1.0f, 32, true, 4294967295u},
        {"-1 at 32", true, -1.0f, 32, true, 0},
        {"fraction 1 at 32", false, 1.0f, 32, true, 4294967295u},
        {"fraction 0.5 at 8", false, 0.5f, 8, true, 127},
        {"fraction 1 at 1", false, 1.0f, 1, true, 1},
        {"fraction above 1", false, 1.5f, 8, false, 0},
        {"fraction below 0", false, -0.25f, 8, false, 0},
    };
    for (const Case& c : cases)
    {
        BitStream out(64);
        if (c.unitFloat)
            out.writeUnitFloat(c.value, c.bits);
        else
            out.writeUnitFraction(c.value, c.bits);
        EXPECT_EQ(!out.hasFailed(), c.ok) << c.what;
        // A refused value must leave no bits behind, or the fields after it would be read from the
        // wrong place.
        if (!c.ok)
        {
            EXPECT_EQ(out.getErrorCode(), BitStream::ValueOutOfRange) << c.what;
            EXPECT_EQ(out.getWritePosition(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(out.getWritePosition(), c.bits) << c.what;
        EXPECT_EQ(firstWord(out, c.bits), c.word) << c.what;
    }
}

TEST(ValueCodingTest, RangedFloats)
{
    struct Case
    {
        float value;
        float range;
        bool ok;
        u32 word;
    };
    // The value is divided by its range and then coded like a unit float: 90 / 180 = 0.5, 0.75 *
    // 65535 = 49151.25, written as 49151. Past either end it is refused, not clamped.
    const Case cases[] = {
        {90.0f, 180.0f, true, 49151}, {180.0f, 180.0f, true, 65535}, {-180.0f, 180.0f, true, 0},
        {180.5f, 180.0f, false, 0},   {-181.0f, 180.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        BitStream out(64);
        out.writeRangedFloat(c.value, 16, c.range);
        ASSERT_EQ(!out.hasFailed(), c.ok) << c.value;
        if (c.ok)
        {
            EXPECT_EQ(firstWord(out, 16), c.word) << c.value;
        }
    }
}

TEST(ValueCodingTest, ValuesReadBackAtOrJustBelowThemselves)
{
    const float values[] = {-1.0f, -0.7f, -0.001f, 0.0f, 0.25f, 0.999f, 1.0f};
    BitStream out(256);
    for (float v : values)
        out.writeUnitFloat(v, 16);
    out.writeRangedFloat(-33.3f, 20, 100.0f);
    ASSERT_FALSE(out.hasFailed());

    BitStream in(256);
    in.load(out.getBuffer(), out.getByteSize());
    // The width of one 16-bit step over -1..1. Writing cuts down, so a value may come back up to
    // one step lower but not higher, apart from float rounding.
    const float step = 2.0f / 65535.0f;
    for (float v : values)
    {
        // The fraction 0..1 is stretched back to -1..1. Reads have to repeat the order and widths
        // of the writes: seven of 16 bits, then one of 20.
        const float back = 2.0f * in.readUnitFraction(16) - 1.0f;
        EXPECT_LE(back, v + 1e-6f) << v;
        EXPECT_GE(back, v - step - 1e-6f) << v;
    }
    EXPECT_NEAR((2.0f * in.readUnitFraction(20) - 1.0f) * 100.0f, -33.3f, 200.0f / 1048575.0f + 1e-4f);
    EXPECT_FALSE(in.hasFailed());
    // The 7 * 16 + 20 = 132 bits written are used up. A read past them gives 0, and just the error
    // code tells it from a real 0.
    EXPECT_EQ(in.readUnitFraction(16), 0.0f);
    EXPECT_EQ(in.getErrorCode(), BitStream::ReadUnderrun);
}

TEST(ValueCodingTest, QuaternionsKeepTheHemisphereOfW)
{
    const Quat cases[] = {
        {0.0f, 0.0f, 0.0f, -1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        {0.5f, -0.5f, 0.5f, -0.5f},
        {0.0f, 0.7071068f, 0.0f, 0.7071068f},
        // Unnormalised, with a part above 1: scaled by the length.
        {0.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const Quat& q : cases)
    {
        BitStream out(64);
        out.writeQuat(q, 32);
        ASSERT_FALSE(out.hasFailed());
        // One sign bit and three parts of 32 bits: 1 + 3 * 32 = 97. The size of w is not sent.
        EXPECT_EQ(out.getWritePosition(), 97u);
        BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        const Quat back = in.readQuat(32);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        EXPECT_NEAR(back.x, q.x / length, 1e-6f);
        EXPECT_NEAR(back.y, q.y / length, 1e-6f);
        EXPECT_NEAR(back.z, q.z / length, 1e-6f);
        // w has to be rebuilt as the root of 1 - x² - y² - z². Near w = 0 the root enlarges
        // errors, 1e-6 under it becoming 1e-3, so the tolerance is wider here.
        EXPECT_NEAR(back.w, q.w / length, 1e-3f);
        EXPECT_EQ(std::signbit(back.w), q.w < 0.0f);
    }

    // (0, 0, 0, -1): the sign bit and three middle words.
    BitStream out(64);
    out.writeQuat(Quat(0.0f, 0.0f, 0.0f, -1.0f), 16);
    BitStream in(64);
    in.load(out.getBuffer(), out.getByteSize());
    // A set bit stands for w below zero. The zero parts follow as 0.5 * 65535, cut down to 32767.
    EXPECT_TRUE(in.readBool());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(in.readUInt(16), 32767u);
}
} // namespace
