// The game's texts and numbers: the CRC of a file, the template-name checksum, generated
// bot names, the precache script and the version texts.
#include "GameTestSupport.h"

#include "game/GameTexts.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <set>
#include <vector>

using namespace vesk::tyr3;
using namespace kv::game;

namespace
{
class GameTextsTest : public gametest::GameFixture
{
};

// The sum starts from all ones, takes the top bit first and is inverted at the end, so an empty
// file gives ~0xFFFFFFFF = 0.
TEST_F(GameTextsTest, TheFileCrcIsTheUnreflectedCrc32)
{
    const struct
    {
        const char* bytes;
        u32 crc;
    } cases[] = {{"123456789", 0xFC891918u}, {"", 0u}, {"a", 0x19939B6Bu}};
    for (const auto& c : cases)
    {
        writeData("crc.bin", c.bytes);
        // Starts at 1 so that the empty file's expected 0 can only come from the call writing it.
        u32 crc = 1;
        EXPECT_TRUE(game->computeFileCrc("crc.bin", crc)) << c.bytes;
        EXPECT_EQ(crc, c.crc) << c.bytes;
    }
    u32 untouched = 7;
    EXPECT_FALSE(game->computeFileCrc("missing.bin", untouched));
    EXPECT_EQ(untouched, 7u);
    // A file longer than one read block.
    std::string big(10000, 'x');
    writeData("big.bin", big);
    u32 crc = 0;
    ASSERT_TRUE(game->computeFileCrc("big.bin", crc));
    EXPECT_EQ(crc, ~updateCrc32(0xFFFFFFFFu, big.data(), big.size()));
}

// The word-at-a-time sum against a bit-by-bit one, over lengths and split points that leave
// every remainder of eight bytes, continued across calls.
TEST(GameTexts, TheCrcOfWholeWordsMatchesTheBitwiseSum)
{
    // Each byte enters at the top eight bits, and a set top bit that is shifted out folds in the
    // polynomial. The final inversion is left out, as in updateCrc32, so the two results compare
    // directly.
    auto bitwise = [](u32 crc, const u8* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            crc ^= u32(p[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        return crc;
    };
    std::vector<u8> bytes(300);
    // The i >> 3 term keeps the pattern from repeating after 256 bytes: byte 0 is 7, byte 256 is
    // 39.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = u8(i * 131 + 7 + (i >> 3));
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 63u, 64u, 65u, 300u})
        for (std::size_t split : {0u, 1u, 3u, 8u, 13u})
        {
            // size - split is unsigned and would wrap, for example with size 1 and split 3.
            if (split > size) continue;
            const u32 whole = bitwise(0xFFFFFFFFu, bytes.data(), size);
            const u32 parts = updateCrc32(updateCrc32(0xFFFFFFFFu, bytes.data(), split), bytes.data() + split,
                                          size - split);
            EXPECT_EQ(parts, whole) << "size " << size << " split " << split;
        }
}

// 255 letters of value 65 sum to a multiple of 255, hence 0. The byte 0xC3 counts as -61; its
// remainder stays -61 and becomes 195 as a u8, where a non-negative modulo would give 194. The
// names "tank" and "jeep" add up to 430 + 420 = 850, which leaves 85.
TEST_F(GameTextsTest, TheTemplateChecksumSumsSignedCharactersModulo255)
{
    const struct
    {
        std::vector<std::string> names;
        u8 sum;
    } cases[] = {
        {{}, 0},
        {{"A", "B"}, 131},
        {{std::string(255, 'A')}, 0},
        {{"\xC3"}, 195}, // -61 as a signed character
        {{"tank", "jeep"}, u8((116 + 97 + 110 + 107 + 106 + 101 + 101 + 112) % 255)},
    };
    for (const auto& c : cases)
    {
        // Templates of the previous case would otherwise count into the sum.
        templates().removeAllTemplates();
        for (const std::string& name : c.names)
            templates().createTemplateByTypeName("SimpleObject", name);
        EXPECT_EQ(computeTemplateNameChecksum(), c.sum) << c.names.size();
    }
}

TEST_F(GameTextsTest, GeneratedNamesAreFreeAndComeFromTheTeamsLists)
{
    EXPECT_EQ(game->getRandomNameForTeam(0), "Player");
    // The generic name is compared without regard to case, so "player" takes "Player" and the next
    // answer is "Player2".
    players().createPlayer(vesk::tyr3::world::Player::ClassId, "player", -1);
    EXPECT_EQ(game->getRandomNameForTeam(3), "Player2");

    game->addFirstNameOnTeam(1, "A");
    game->addFirstNameOnTeam(1, "B");
    EXPECT_EQ(game->getRandomNameForTeam(1), "Player2"); // no second names yet
    for (const char* s : {"X", "Y", "Z"})
        game->addSecondNameOnTeam(1, s);
    // With random names off, first and second names pair by position: A with X, B with Y. Z has no
    // first name beside it and does not appear.
    game->setRandomNames(false);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(game->getRandomNameForTeam(1));
    EXPECT_EQ(seen, (std::set<std::string>{"A X", "B Y"}));
    // Taken without regard to case: the numbered form of the last candidate.
    players().createPlayer(vesk::tyr3::world::Player::ClassId, "a x", -1);
    players().createPlayer(vesk::tyr3::world::Player::ClassId, "B Y", -1);
    // Both pairs are taken now and pairing by position offers no other, so a 1 is appended.
    const std::string numbered = game->getRandomNameForTeam(1);
    EXPECT_TRUE(numbered == "A X1" || numbered == "B Y1") << numbered;

    // Free mixing gives 2 x 3 = 6 pairs, less the taken A X and B Y. The many draws make it very
    // unlikely that one of the four others is missed.
    game->setRandomNames(true);
    std::set<std::string> mixed;
    for (int i = 0; i < 200; ++i)
        mixed.insert(game->getRandomNameForTeam(1));
    EXPECT_EQ(mixed, (std::set<std::string>{"A Y", "A Z", "B X", "B Z"}));
}

class RecordedTemplates final : public ILevelNetworkables
{
public:
    void reset() override {}
    std::set<u32> getRecordedTemplateIds() override { return ids; }
    std::set<u32> ids;
};

TEST_F(GameTextsTest, ThePrecacheScriptCreatesAndDeletesEveryNetworkedTemplate)
{
    RecordedTemplates recorded;
    setLevelNetworkables(&recorded);
    const std::string level = "Kv2031/Levels/Test/";
    writeData(level + "Init.con", "");
    // With no recorded ids the script still has its header and both Object.active lines.
    ASSERT_TRUE(writePrecache());
    // Written into the per-user copy of the level's folder, never into the install tree.
    EXPECT_EQ(readUser(level + "PreCache.con"),
              "Rem\nRem PreCache Objects\nRem\n\nObject.active __KV_NONE__\nObject.active __KV_NONE__\n");
    EXPECT_FALSE(std::filesystem::exists(tmp / ("data/" + level + "PreCache.con")));

    // The list is evaluated left to right, so jeep is created before crate, and the script names
    // them in that order. 9999 belongs to no template and yields no lines.
    recorded.ids = {templates().createTemplateByTypeName("SimpleObject", "jeep")->getId(), 9999,
                    templates().createTemplateByTypeName("SimpleObject", "crate")->getId()};
    ASSERT_TRUE(line("game.writePrecache") == "1" || line("game.writePrecache") == "true");
    EXPECT_EQ(readUser(level + "PreCache.con"),
              "Rem\nRem PreCache Objects\nRem\n\nObject.active __KV_NONE__\n"
              "Object.create jeep\nObject.delete\nObject.create crate\nObject.delete\n"
              "Object.active __KV_NONE__\n");

    testsupport::LogCapture log;
    // The path climbs out of the Levels folder, so the write is refused with a log line.
    game->levelPath = "Kv2031/Levels/../../Settings/";
    EXPECT_FALSE(writePrecache());
    EXPECT_TRUE(log.contains("PreCache.con not written"));
    setLevelNetworkables(nullptr);
}

TEST_F(GameTextsTest, VersionTextsAndAnEmptyMapList)
{
    EXPECT_EQ(getVersionString(), "zeve v1.1");
    EXPECT_EQ(getZeveTitleString(), "KV2031 Ridezurezir Zeve zeve v1.1");
    EXPECT_EQ(game->listPlayers(), "");
    EXPECT_EQ(game->listMaps(), "");
}
} // namespace
