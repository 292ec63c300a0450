// Turning a player action back into player inputs: the axes in hundredths rounded half to
// even, the button bits, the communication bit, and the present bits it sets and keeps.
#include "input/PlayerInputSnapshot.h"
#include "net/PlayerAction.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using net::PlayerAction;

namespace
{
// Zero axes are not centred ones: 0 is the far end of the range, and the centre lies between 2047
// and 2048.
PlayerAction allZero()
{
    PlayerAction a;
    for (u16& axis : a.axes)
        axis = 0;
    return a;
}

TEST(PlayerActionDecodeTest, AnAllZeroRecordGivesFullLeftAxesAndReleasedButtons)
{
    io::PlayerInputSnapshot input;
    ASSERT_TRUE(net::decodePlayerAction(allZero(), input));
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(input.values[i], -16.0f) << i;
    for (u32 id = 8; id <= 33; ++id)
        EXPECT_EQ(input.values[id], 0.0f) << id;
    // Bits 0 to 5 are the six axes, 8 to 33 the buttons and 48 the communication input. Comparing
    // the whole mask also proves that 6 and 7 stay unset.
    u64 present = 0x3Full;
    for (u32 id = 8; id <= 33; ++id)
        present |= u64(1) << id;
    present |= u64(1) << 48;
    EXPECT_EQ(input.mappedMask, present);
}

TEST(PlayerActionDecodeTest, AxesAreHundredthsRoundedHalfToEven)
{
    const struct
    {
        u16 axis;
        // The values fit a span of 32 over 4095 steps, about 0.0078 each. So 2049 is about 0.0117
        // and gives 0.01, while 2047 is about -0.0039 and gives zero. Anything above 4095 is held
        // at 16.
        f32 expected;
    } cases[] = {{0, -16.0f},   {1, -15.99f},  {2047, 0.0f},  {2048, 0.0f},
                 {2049, 0.01f}, {4095, 16.0f}, {65535, 16.0f}};
    for (const auto& c : cases)
    {
        PlayerAction a = allZero();
        a.axes[3] = c.axis;
        io::PlayerInputSnapshot input;
        net::decodePlayerAction(a, input);
        EXPECT_EQ(input.values[3], c.expected) << c.axis;
    }
}

TEST(PlayerActionDecodeTest, ButtonsAndOnlyBitEightOfTheHighWordAreRead)
{
    PlayerAction a = allZero();
    // Button bit n goes to input 8 + n, so bits 0 and 25 reach inputs 8 and 33. Bit 31 lies past
    // the last button and must have no effect.
    a.buttons = (1u << 0) | (1u << 25) | (1u << 31);
    // Every bit except bit 8, so input 48 must stay released.
    a.buttonsHigh = 0xFFFFFEFFu;
    io::PlayerInputSnapshot input;
    // Present bits of other inputs stay; their values are cleared.
    input.mappedMask = u64(1) << 50;
    input.values[50] = 3.0f;
    input.values[7] = 2.0f;
    net::decodePlayerAction(a, input);
    EXPECT_EQ(input.values[8], 1.0f);
    EXPECT_EQ(input.values[33], 1.0f);
    EXPECT_EQ(input.values[9], 0.0f);
    EXPECT_EQ(input.values[48], 0.0f);
    EXPECT_EQ(input.values[50], 0.0f);
    EXPECT_EQ(input.values[7], 0.0f);
    EXPECT_TRUE(input.isSet(50));
    EXPECT_FALSE(input.isSet(7));
    EXPECT_FALSE(input.isSet(34));
    // Now bit 8 alone, decoded into the same snapshot, which must press input 48.
    a.buttonsHigh = 0x100u;
    net::decodePlayerAction(a, input);
    EXPECT_EQ(input.values[48], 1.0f);
}

TEST(PlayerActionDecodeTest, AnEncodedInputDecodesToItsQuantisedValues)
{
    io::PlayerInputSnapshot sampled;
    sampled.mappedMask = ~0ull;
    sampled.values[0] = 8.0f;
    sampled.values[io::c_PIFire] = 1.0f;
    io::PlayerInputSnapshot decoded;
    net::decodePlayerAction(PlayerAction(sampled), decoded);
    // 8.0 falls between two axis steps, about 7.998 and 8.006, hence the tolerance. A button is a
    // single bit and comes back exactly.
    EXPECT_NEAR(decoded.values[0], 8.0f, 0.01f);
    EXPECT_EQ(decoded.values[io::c_PIFire], 1.0f);
}
} // namespace
