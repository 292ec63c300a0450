// Random distributions drawn from the shared generator in a fixed order (the sign first),
// their text forms, and the curves over an effect's life with their text forms.
#include "game/effects/EffectDistributions.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using Distribution = vesk::tyr3::world::RandomDistribution;

namespace
{
// The generator's arithmetic written out plainly: state x 630360016 mod 2^31 - 1.
struct ReferenceGenerator
{
    // The field is 64 bits wide because a state below 2^31 times a factor below 2^30 would
    // overflow 32 bits before the remainder is taken.
    i64 state;
    double unit()
    {
        state = state * 630360016 % 2147483647;
        // Setting bit 7 before the shift keeps the shifted value odd, so adding 1 gives an even
        // number from 2 to 16777216. The result is therefore above 0 and can be exactly 1.0, and
        // the logarithm in draw() never sees zero.
        return double(((state | 128) >> 7) + 1) / 16777216.0;
    }
    // One polar pass yields two values. The second waits here and the next normal() call returns
    // it without a generator step.
    bool spare = false;
    double spareValue = 0.0;
    double normal()
    {
        if (spare)
        {
            spare = false;
            return spareValue;
        }
        double a, b, q;
        // A point outside the unit circle is drawn again, and so is the origin, where log(q) / q
        // has no value. Each try takes two steps, so the number of steps of a normal draw can't be
        // told in advance.
        do
        {
            a = 2.0 * unit() - 1.0;
            b = 2.0 * unit() - 1.0;
            q = a * a + b * b;
        } while (q > 1.0 || q == 0.0);
        // With q = 0.25 the factor is sqrt(-2 x -1.386 / 0.25), about 3.33. It scales both
        // coordinates of the accepted point.
        const double f = std::sqrt(-2.0 * std::log(q) / q);
        spare = true;
        spareValue = b * f;
        return a * f;
    }
    double draw(const Distribution& d)
    {
        // The sign is settled before the kind is looked at and costs a step only when randomSign
        // is set. A unit of exactly 0.5 counts as negative. Drawing it after the value would pair
        // every later number with the wrong step.
        const double sign = d.randomSign ? (unit() > 0.5 ? 1.0 : -1.0) : 1.0;
        switch (d.kind)
        {
        case CRD_NONE:
            return sign * d.first;
        case CRD_UNIFORM:
            return sign * (d.first + unit() * (d.second - d.first));
        case CRD_EXPONENTIAL:
            // The logarithm of a unit is zero or negative, so the minus makes the size zero or
            // positive. It is then scaled by the first parameter, the mean.
            return sign * -std::log(unit()) * d.first;
        case CRD_NORMAL:
            return sign * (d.first + normal() * d.second);
        default:
            return 0.0;
        }
    }
};

// The generator and its normal spare are shared by the whole process, so each test starts from the
// fixed seed with no spare, and the state found beforehand is put back afterwards.
class DistributionDraws : public ::testing::Test
{
protected:
    // The state is saved in the initialiser list, before the body overwrites it with the seed.
    DistributionDraws() : saved(globalRandomGenerator.getState())
    {
        // A spare left by an earlier draw would answer the first normal draw without a step and
        // shift the whole sequence.
        RandomGenerator::clearNormalSpare();
        globalRandomGenerator.setState(RandomGenerator::StartSeed);
    }
    ~DistributionDraws() override
    {
        RandomGenerator::clearNormalSpare();
        globalRandomGenerator.setState(saved);
    }
    i32 saved;
};

// The engine's generator and the plain one run side by side from the same seed. Values are
// compared with a tolerance, but the states must be equal after every draw, which catches a step
// too many or too few even where the value looks right.
TEST_F(DistributionDraws, EachKindFollowsTheGeneratorFromTheFixedSeed)
{
    struct Case
    {
        const char* text;
        i32 stepsPerDraw; // generator steps of one draw; -1: varies (normal)
    };
    const Case cases[] = {
        {"CRD_NONE/5/0/0", 0},     {"CRD_NONE/5/0/1", 1},        {"CRD_UNIFORM/2/4/0", 1},
        {"CRD_UNIFORM/-1/1/1", 2}, {"CRD_EXPONENTIAL/3/0/0", 1}, {"CRD_EXPONENTIAL/0.5/0/1", 2},
        {"CRD_NORMAL/1/2/0", -1},  {"CRD_NORMAL/-4/0.25/1", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Distribution d;
        ASSERT_TRUE(readRandomDistribution(c.text, d));
        RandomGenerator::clearNormalSpare();
        globalRandomGenerator.setState(RandomGenerator::StartSeed);
        ReferenceGenerator reference{RandomGenerator::StartSeed};
        for (int i = 0; i < 8; ++i)
        {
            const i64 before = reference.state;
            const double expected = reference.draw(d);
            const float got = drawDistribution(d);
            // The tolerance is absolute for expected values up to 1 and relative above that, as a
            // float is compared with a double.
            EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::abs(expected))) << "draw " << i;
            EXPECT_EQ(globalRandomGenerator.getState(), reference.state) << "draw " << i;
            if (c.stepsPerDraw >= 0)
            {
                // A second generator replays the fixed number of steps from the state before the
                // draw. CRD_UNIFORM/-1/1/1 takes two, one for the sign and one for the value,
                // while CRD_NONE/5/0/0 takes none.
                ReferenceGenerator count{before};
                for (int s = 0; s < c.stepsPerDraw; ++s)
                    count.unit();
                EXPECT_EQ(count.state, reference.state) << "steps of draw " << i;
            }
        }
    }
}

TEST_F(DistributionDraws, TheFirstDrawsOfTheSeedAreKnown)
{
    // The seed's first step, worked out by hand: 1973272912 x 630360016 mod (2^31 - 1).
    EXPECT_EQ(RandomGenerator::step(RandomGenerator::StartSeed),
              i32(i64(1973272912) * 630360016 % 2147483647));
    // The lower end is excluded and the upper one included, as a unit lies above 0 and reaches 1:
    // 2 + 1.0 x (4 - 2) is 4.
    const Distribution uniform(CRD_UNIFORM, 2.0f, 4.0f, false);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = drawDistribution(uniform);
        ASSERT_GT(v, 2.0f);
        ASSERT_LE(v, 4.0f);
    }
}

TEST_F(DistributionDraws, TwoNormalDrawsTakeOnePolarPass)
{
    const Distribution normal(CRD_NORMAL, 0.0f, 1.0f, false);
    drawDistribution(normal);
    const i32 after = globalRandomGenerator.getState();
    // This draw is answered from the spare of the first one. It relies on the fixture having
    // cleared the spare, or the first draw would use up an old one and this draw would step.
    drawDistribution(normal);
    EXPECT_EQ(globalRandomGenerator.getState(), after);
}

TEST_F(DistributionDraws, AnUnknownKindAnswersZeroWithoutAStep)
{
    // Without a random sign there is nothing to draw before the kind is found to be unknown.
    const Distribution unknown(7, 3.0f, 4.0f, false);
    EXPECT_EQ(drawDistribution(unknown), 0.0f);
    EXPECT_EQ(globalRandomGenerator.getState(), RandomGenerator::StartSeed);
}

TEST(DistributionText, ReadsAndWritesBack)
{
    struct Case
    {
        const char* text;
        u32 kind;
        float first, second;
        bool sign;
        const char* written;
    };
    const Case cases[] = {
        {"CRD_UNIFORM/0.5/2/0", CRD_UNIFORM, 0.5f, 2.0f, false, "CRD_UNIFORM/0.5/2/0"},
        {"CRD_NORMAL/1/0.25/1", CRD_NORMAL, 1.0f, 0.25f, true, "CRD_NORMAL/1/0.25/1"},
        {"CRD_EXPONENTIAL/3/0/0", CRD_EXPONENTIAL, 3.0f, 0.0f, false, "CRD_EXPONENTIAL/3/0/0"},
        // An unknown word is CRD_NONE; the numbers are still read.
        {"CRD_FOO/1/2/0", CRD_NONE, 1.0f, 2.0f, false, "CRD_NONE/1/2/0"},
        {"crd_uniform/1/2/0", CRD_NONE, 1.0f, 2.0f, false, "CRD_NONE/1/2/0"},
        // Both exponent forms of saved scripts.
        {"CRD_NONE/1e+006/0/0", CRD_NONE, 1e6f, 0.0f, false, "CRD_NONE/1e+06/0/0"},
        {"CRD_NONE/1e+06/2.5e-005/0", CRD_NONE, 1e6f, 2.5e-5f, false, "CRD_NONE/1e+06/2.5e-05/0"},
        // Fields the text lacks keep the start values 1, 0 and 0.
        {"CRD_NONE/10", CRD_NONE, 10.0f, 0.0f, false, "CRD_NONE/10/0/0"},
        {"CRD_UNIFORM", CRD_UNIFORM, 1.0f, 0.0f, false, "CRD_UNIFORM/1/0/0"},
        {"CRD_NONE/0.333333/7/1", CRD_NONE, 0.333333f, 7.0f, true, "CRD_NONE/0.333333/7/1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The target starts with values that differ from the start values 1, 0 and 0, so a field
        // that the text lacks passes only if the reader resets it.
        Distribution d(CRD_NORMAL, 9.0f, 9.0f, true);
        ASSERT_TRUE(readRandomDistribution(c.text, d));
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_FLOAT_EQ(d.first, c.first);
        EXPECT_FLOAT_EQ(d.second, c.second);
        EXPECT_EQ(d.randomSign, c.sign);
        EXPECT_EQ(randomDistributionText(d), c.written);
    }
    // An unknown kind is written under the word CRD_NONE, but its two numbers are kept.
    EXPECT_EQ(randomDistributionText(Distribution(9, 1.0f, 2.0f, false)), "CRD_NONE/1/2/0");
}

TEST(DistributionText, ATypeWordOverSixtyThreeCharactersIsRefused)
{
    testsupport::LogCapture log;
    Distribution d;
    // The limit counts the word before the first slash: 63 characters still pass, though the word
    // is unknown.
    EXPECT_TRUE(readRandomDistribution(std::string(63, 'A') + "/1/2/0", d));
    EXPECT_FALSE(readRandomDistribution(std::string(64, 'A') + "/1/2/0", d));
    EXPECT_FALSE(readRandomDistribution(std::string(300, 'A'), d));
}

TEST(CurveText, PointsAreJoinedByStraightLines)
{
    OverTimeDistribution curve;
    ASSERT_TRUE(readCurve("0/1|100/0", curve));
    EXPECT_FLOAT_EQ(curve.at(50.0f), 0.5f);
    EXPECT_EQ(curveText(curve), "0/1|100/0");

    // Before its first point the curve runs from its start value 1 at index 0, so index 25 is
    // halfway from 1 to 2, or 1.5. After the last point the value is held.
    ASSERT_TRUE(readCurve("50/2", curve));
    EXPECT_FLOAT_EQ(curve.at(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.at(25.0f), 1.5f);
    EXPECT_FLOAT_EQ(curve.at(50.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve.at(100.0f), 2.0f);
    EXPECT_EQ(curveText(curve), "50/2");

    // A reading starts from a fresh curve: the earlier point is gone.
    ASSERT_TRUE(readCurve("0/1|50/0.2|100/0", curve));
    EXPECT_FALSE(curve.isKey(25));
    EXPECT_EQ(curveText(curve), "0/1|50/0.2|100/0");
    // Only set points are written, so a curve with nothing but its constant gives an empty text.
    EXPECT_EQ(curveText(OverTimeDistribution(1.0f)), "");
}

TEST(CurveText, BadPointsChangeNothingOutsideTheCurve)
{
    testsupport::LogCapture log;
    OverTimeDistribution curve;
    // Points outside 0..100 are left out with a log line; the others stand.
    ASSERT_TRUE(readCurve("150/3|50/2|-1/4", curve));
    EXPECT_EQ(curveText(curve), "50/2");
    EXPECT_TRUE(log.contains("outside 0..100"));
    // Reading stops at the first character after a value that is not "|".
    ASSERT_TRUE(readCurve("0/1 100/0", curve));
    EXPECT_EQ(curveText(curve), "0/1");
    ASSERT_TRUE(readCurve("10/4|x", curve));
    EXPECT_EQ(curveText(curve), "10/4");
    // A text without a single readable point fails, whereas "10/4|x" succeeded with the point read
    // before the bad one.
    EXPECT_FALSE(readCurve("", curve));
    EXPECT_FALSE(readCurve("abc", curve));
}

TEST(CurveText, FourCurvesAreSetTogether)
{
    OverTimeVec4Distribution colour;
    ASSERT_TRUE(readCurve("0/1/1/1/1|100/1/0.5/0/0", colour));
    EXPECT_EQ(curveText(colour), "0/1/1/1/1|100/1/0.5/0/0");
    // Each channel is joined by its own lines: the second falls from 1 to 0.5, giving 0.75
    // halfway, and the fourth from 1 to 0, giving 0.5.
    EXPECT_FLOAT_EQ(colour.channels[1].at(50.0f), 0.75f);
    EXPECT_FLOAT_EQ(colour.channels[3].at(50.0f), 0.5f);

    // A point of one curve writes the other three curves' values at that index.
    OverTimeVec4Distribution alphaOnly(255.0f, 255.0f, 255.0f, 255.0f);
    alphaOnly.channels[3].setKey(50, 0.0f);
    EXPECT_EQ(curveText(alphaOnly), "50/255/255/255/0");
    // A point needs its index and four values; this one has only three values.
    EXPECT_FALSE(readCurve("0/1/1/1", colour));
}

TEST(CurveAt, LifePositionsOutsideTheCurveAreHeld)
{
    OverTimeDistribution curve;
    ASSERT_TRUE(readCurve("0/2|100/4", curve));
    struct Case
    {
        float age, life, expected;
    };
    // Age 1 of life 2 is index 50, so the value is 3. Age 3 of life 2 would be 150 and is held at
    // the end. With a life of zero, age 0 gives the start and age 1 the end; a negative life or an
    // age that is not a number gives the start.
    for (const Case c : {Case{0.0f, 0.0f, 2.0f}, Case{1.0f, -2.0f, 2.0f}, Case{1.0f, 2.0f, 3.0f},
                         Case{3.0f, 2.0f, 4.0f}, Case{1.0f, 0.0f, 4.0f}, Case{std::nanf(""), 1.0f, 2.0f}})
        EXPECT_FLOAT_EQ(curveAt(curve, c.age, c.life), c.expected) << c.age << " of " << c.life;
}
} // namespace
