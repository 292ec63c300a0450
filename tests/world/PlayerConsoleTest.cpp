/*
 * Drives the players through console text: each test sends Player commands with line() or lines()
 * and compares the reply, the players' state or the saved script. Property commands carry no
 * player name; they act on the active player, which Player.create and Player.active choose. The
 * order of the lines therefore decides whom a command touches, in the tests as in the saved
 * scripts.
 */
#include "PlayerTestSupport.h"

#include "support/LogCapture.h"
#include "world/CompositeObject.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// An object that records the messages it receives.
class MessageLog final : public PlayerObject
{
public:
    MessageLog() : PlayerObject(nullptr) {}
    // Keeps the messages in order of arrival and does not pass them to the base class.
    void handleMessage(u32 message, u32 argument) override { messages.push_back({message, argument}); }
    std::vector<std::pair<u32, u32>> messages;
};

using PlayerConsoleTest = worldtest::PlayerFixture;

TEST_F(PlayerConsoleTest, CreateNamesTheNewActivePlayerOrNoPlayer)
{
    EXPECT_EQ(line("Player.create play Viper"), "Viper");
    EXPECT_EQ(line("Player.active"), "Viper");
    EXPECT_EQ(line("Player.name"), "Viper");
    // The class is found by the beginning of its name, but player names clash without regard to
    // case, so viper is refused. The refusal also clears the active player, which is why
    // Player.name then has no target.
    EXPECT_EQ(line("Player.create Player viper"), "NoPlayer");
    EXPECT_EQ(line("Player.active"), "NoPlayer");
    EXPECT_EQ(line("Player.name"), "Unknown object or method!") << "no active player";
    EXPECT_EQ(line("Player.create Player"), "Too few arguments, the min no of arguments is 2!");
    EXPECT_EQ(line("Player.create Tank x"), "NoPlayer");
}

TEST_F(PlayerConsoleTest, ListsAndSelection)
{
    EXPECT_EQ(line("Player.list"), "");
    lines("Player.create Player Alpha\nPlayer.create Player Bravo");
    EXPECT_EQ(line("Player.list"), "Alpha\nBravo\n");
    // The reply is searched and not compared whole, so further classes in the list do no harm.
    EXPECT_NE(line("Player.listPlayerClasses").find("Player\n"), std::string::npos);
    line("Player.active ALPHA");
    EXPECT_EQ(line("Player.name"), "Alpha");
    // An unknown name does not keep Alpha selected; it leaves no active player.
    line("Player.active nobody");
    EXPECT_EQ(line("Player.active"), "NoPlayer");
}

TEST_F(PlayerConsoleTest, FlagPropertiesTouchOnlyTheirBit)
{
    line("Player.create Player Alpha");
    lines("Player.isAi 1\nPlayer.isNetwork 1");
    EXPECT_EQ(line("Player.isAi"), "1");
    line("Player.isAi 0");
    EXPECT_EQ(line("Player.isAi"), "0");
    EXPECT_EQ(line("Player.isNetwork"), "1");
    testsupport::LogCapture log;
    line("Player.isNetwork maybe");
    EXPECT_EQ(line("Player.isNetwork"), "1") << "a value that is no bool changes nothing";
}

TEST_F(PlayerConsoleTest, VehicleTakesObjectsByNameOrIdAndSendsTheMessages)
{
    line("Player.create Player Alpha");
    auto* a = new MessageLog;
    a->setName("tankA");
    auto* b = new MessageLog;
    b->setName("tankB");
    const i32 id = players().findPlayer("Alpha")->getPlayerId();
    line("Player.vehicle tankA");
    EXPECT_EQ(line("Player.vehicle"), "tankA");
    line("Player.vehicle tankA");
    EXPECT_EQ(a->messages.size(), 2u) << "the same vehicle again sends nothing";
    EXPECT_EQ(line("Player.setVehicleWithInputId tankB 3"), "1");
    using M = std::vector<std::pair<u32, u32>>;
    // Entering a vehicle sends it 2 then 4, and leaving it for another sends 5 then 3, each with
    // the player's id as argument. tankA sees all four, tankB only the first two.
    EXPECT_EQ(a->messages, (M{{2, u32(id)}, {4, u32(id)}, {5, u32(id)}, {3, u32(id)}}));
    EXPECT_EQ(b->messages, (M{{2, u32(id)}, {4, u32(id)}}));
    EXPECT_EQ(players().findPlayer("Alpha")->getInputId(), 3);
    line("Player.vehicle nothing");
    EXPECT_EQ(line("Player.vehicle"), "NoObject");
}

TEST_F(PlayerConsoleTest, SaveAllWritesInThePerUserFolderAndRunsBack)
{
    lines("Player.create Player Alpha\nPlayer.isAi 1\nPlayer.create Player Bravo\nPlayer.isNetwork 1");
    EXPECT_EQ(line("Player.saveAll"), "1");
    EXPECT_EQ(readUser("level/players.con"),
              "Player.create Player Alpha\nPlayer.isAi 1\nPlayer.create Player Bravo\nPlayer.isNetwork 1\n");
    EXPECT_EQ(line("Player.saveAll saved.con"), "1");
    // A plain file stands where the path needs a folder, so the save fails and replies 0.
    tmp.write("user/blocker", "a file, not a folder");
    EXPECT_EQ(line("Player.saveAll blocker/saved.con"), "0");

    // Loops over a copy of the list, because removePlayer changes the manager's own list during
    // the loop.
    for (IPlayer* p : std::vector<IPlayer*>(players().getPlayers()))
    {
        players().removePlayer(p);
        p->release();
    }
    std::string result;
    ASSERT_TRUE(console.run("user:/saved.con", {}, result)) << result;
    EXPECT_EQ(line("Player.list"), "Alpha\nBravo\n");
    line("Player.active Alpha");
    EXPECT_EQ(line("Player.isAi"), "1");
    // Bravo's flag must not end up on Alpha: each property line in the script belongs to the
    // player created just before it.
    EXPECT_EQ(line("Player.isNetwork"), "0");
}

TEST_F(PlayerConsoleTest, SaveAllRefusesPathsThatLeaveThePerUserFolder)
{
    line("Player.create Player Alpha");
    // One path climbs out at once, two are absolute, and the last goes down one folder and then up
    // two.
    for (const char* path : {"../escape.con", "/etc/x.con", "C:/x.con", "a/../../b.con"})
    {
        // A new capture for each path, so every refusal has to log a message of its own.
        testsupport::LogCapture log;
        EXPECT_EQ(line(std::string("Player.saveAll ") + path), "0") << path;
        EXPECT_FALSE(log.texts().empty()) << path;
    }
    EXPECT_FALSE(tmp.exists("escape.con"));
}
} // namespace
