/*
 * Checks how input words turn into numbers and how the two input snapshots use their mask. Words
 * are read first by the plain lookup functions, then by console types found by name, where an
 * unknown word also leaves a report that can be taken once. The snapshot tests set a mask by hand,
 * then try values and indices against it.
 */
#include "InputTestSupport.h"

#include "console/ConsoleTypes.h"
#include "console/GameInputSnapshot.h"
#include "input/PlayerInputSnapshot.h"
#include "input/KeyboardDevice.h"
#include "support/LogCapture.h"

#include <cstring>

using namespace inputtest;

namespace
{
// The default differs by reader: flags, axes and buttons fall back to 0, keys to 255. Axis words
// give the number itself, button words a single bit, so button 31 gives 1 << 31 = 0x80000000 and
// 32 has no bit left.
TEST(InputVocabulary, DeviceWordsReadTheirValuesOrTheDefault)
{
    const struct
    {
        u32 (*read)(const std::string&);
        const char* word;
        u32 value;
    } cases[] = {
        {&inputDeviceFlagsFromName, "IDFAll", 0xFFFFFFFFu},
        {&inputDeviceFlagsFromName, "IDFGameController_7", 512},
        {&inputDeviceFlagsFromName, "IDFKeyboard", 2},
        {&inputDeviceFlagsFromName, "idfkeyboard", 0}, // case matters
        {&inputDeviceFlagsFromName, "", 0},
        {&inputDeviceAxisFromName, "IDAxis_15", 15},
        {&inputDeviceAxisFromName, "IDAxis_16", 0},
        {&inputDeviceAxisFromName, "IDAxis_02", 0},
        {&inputDeviceButtonFromName, "IDButton_0", 1},
        {&inputDeviceButtonFromName, "IDButton_31", 0x80000000u},
        {&inputDeviceButtonFromName, "IDButton_32", 0},
        {&inputDeviceButtonFromName, "IDButton_x", 0},
        {&inputDeviceKeyFromName, "IDKey_F1", 59},
        {&inputDeviceKeyFromName, "IDKey_f1", 59},
        {&inputDeviceKeyFromName, "IDKey_f15", 102},
        {&inputDeviceKeyFromName, "IDKey_Pause", 197},
        {&inputDeviceKeyFromName, "IDKey_NumpadEnter", 156},
        {&inputDeviceKeyFromName, "IDKey_Unknown", 255},
        {&inputDeviceKeyFromName, "IDKey_Nothing", 255},
        {&inputDeviceKeyFromName, "idkey_escape", 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.word), c.value) << c.word;
    // The reverse lookup returns one spelling, whichever case was read; a code without a key gives
    // an empty string.
    EXPECT_EQ(inputDeviceKeyName(59), "IDKey_F1");
    EXPECT_EQ(inputDeviceKeyName(84), "");
}

TEST(InputVocabulary, ConsoleReadersTakeTheFirstWordAndReportUnknownOnes)
{
    startInput();
    // Takes any report left by earlier reads, which would otherwise make the first check below
    // fail.
    takeUnknownInputWords();
    const ConsoleType* keys = findConsoleType("InputDeviceKeys");
    const ConsoleType* flags = findConsoleType("InputDeviceFlags");
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(flags, nullptr);
    u32 value = 0;
    // Leading blanks are skipped, and "rest" is neither read nor reported as unknown.
    EXPECT_TRUE(keys->read("  IDKey_Numpad6 rest", &value));
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(takeUnknownInputWords());

    testsupport::LogCapture log;
    EXPECT_TRUE(keys->read("IDKey_Bogus", &value)); // no error: the default
    EXPECT_EQ(value, 255u);
    EXPECT_TRUE(takeUnknownInputWords());
    EXPECT_FALSE(takeUnknownInputWords());
    EXPECT_TRUE(log.contains("IDKey_Bogus"));
    // Flag words also default to 0, so only the missing report shows that IDFNone is a known word.
    EXPECT_TRUE(flags->read("IDFNone", &value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(takeUnknownInputWords());
}

TEST(InputSnapshots, MaskBitsDecideWhatIsSetAndActive)
{
    GameInputSnapshot game;
    // With every bit set, a refusal can only come from the index.
    game.mappedMask = ~u64(0);
    EXPECT_TRUE(game.isSet(38));
    EXPECT_FALSE(game.isSet(39)); // c_GINone
    EXPECT_FALSE(game.isSet(64));

    PlayerInputSnapshot player;
    // The bits need u64(1): shifting a plain int by 40 is undefined.
    player.mappedMask = (u64(1) << 40) | (u64(1) << 3) | (u64(1) << 52) | (u64(1) << 63);
    EXPECT_TRUE(player.isSet(40));  // upper word
    EXPECT_FALSE(player.isSet(52)); // c_PINone, whatever the mask holds
    EXPECT_FALSE(player.isSet(1));

    player.setInput(40, 0.75f);
    player.setInput(1, 0.9f); // not mapped: kept
    EXPECT_EQ(player.values[40], 0.75f);
    EXPECT_EQ(player.values[1], 0.0f);
    EXPECT_TRUE(player.isActive(40));
    player.setInput(3, 0.5f);
    EXPECT_FALSE(player.isActive(3)); // not above one half
    EXPECT_FALSE(player.isActive(1));

    // clear() zeroes the values but keeps the mask, so input 40 stays set and is no longer active.
    player.clear();
    EXPECT_TRUE(player.isSet(40));
    EXPECT_EQ(player.values[40], 0.0f);
    EXPECT_FALSE(player.isActive(40));
    game.values[5] = 1.0f;
    game.clear();
    EXPECT_EQ(game.values[5], 0.0f);
    EXPECT_EQ(game.mappedMask, ~u64(0));
}

TEST(InputVocabulary, KeysTranslateToTheCharactersTheyType)
{
    char16_t out[2] = {};
    EXPECT_EQ(keyToAscii(30, out), 1); // IDKey_A, no Shift held
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(keyToAscii(2, out), 1); // IDKey_1
    EXPECT_EQ(out[0], u'1');
    EXPECT_EQ(keyToAscii(59, out), 0); // F1 types nothing
    EXPECT_EQ(keyToAscii(84, out), 0); // no such key
    // A null buffer gives 0 even for a key that types a character.
    EXPECT_EQ(keyToAscii(30, nullptr), 0);
}

TEST(InputSnapshots, SetInputOutOfRangeIsLoggedAndChangesNothing)
{
    testsupport::LogCapture log;
    PlayerInputSnapshot player;
    // Everything is mapped, so the range check alone can stop the write.
    player.mappedMask = ~u64(0);
    PlayerInputSnapshot before = player;
    player.setInput(52, 1.0f);
    EXPECT_EQ(std::memcmp(&before, &player, sizeof player), 0);
    ASSERT_EQ(log.texts().size(), 1u);
    // The maximum in the message is exclusive: 52 itself is refused.
    EXPECT_EQ(log.texts()[0], "1 setInput out of range: 52. Max is: 52");
}
} // namespace
