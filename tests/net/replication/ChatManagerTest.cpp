/*
 * Joins pairs of chat managers by a LossyLink and follows lines from postChat() through the
 * sender's queue and a packet to the receiver's drain(). Each step() of the link carries one
 * packet one way, from its first manager to its second, and may lose it or bound its bits. The
 * tests cover what the queue drops, what one packet holds, how broken input ends and whom a
 * relayed line reaches. Managers belong to the fixture, popped messages to whoever pops them.
 */
#include "MessageTestTypes.h"

#include "net/replication/ChatManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace msgtest;

namespace
{
// A copy of what a test compares, which outlives the message it came from. A player of -1 means
// that the line carried no player id.
struct Line
{
    std::string text;
    bool team;
    i32 player;
    bool operator==(const Line&) const = default;
};

std::vector<Line> drain(ChatManager& chat)
{
    std::vector<Line> out;
    while (ChatMessage* m = chat.popIncomingChat())
    {
        // The text is copied by its length, and before the message is destroyed.
        out.push_back({std::string(m->text, m->textLength), m->isTeamChat(), m->playerId});
        destroyNetMessage(m);
    }
    return out;
}

// Three digits.
std::string numbered(u32 i)
{
    // Adding 1000 and cutting the first digit keeps leading zeros: 7 gives 1007 and then "007".
    // This holds for i up to 999.
    return std::to_string(1000 + i).substr(1);
}

class ChatTest : public ::testing::Test
{
protected:
    void SetUp() override { registerTestTypes(); }
    void TearDown() override
    {
        // Runs after the test body, so a link that refers to these managers is already gone.
        for (ChatManager* m : managers)
            m->release();
    }
    // The fixture keeps the reference and releases it in TearDown(); a test must not release it
    // too.
    ChatManager* make()
    {
        managers.push_back(new ChatManager);
        return managers.back();
    }
    std::vector<ChatManager*> managers;
};

TEST_F(ChatTest, LinesRoundTripWithAndWithoutPlayerId)
{
    ChatManager* client = make();
    ChatManager* server = make();
    EXPECT_TRUE(client->postChat("all of you", 0));
    EXPECT_TRUE(client->postChat("my team", ChatMessage::TeamChat));
    EXPECT_TRUE(client->postChat("two", 2, 200));
    LossyLink link(*client, *server, 0);
    EXPECT_GT(link.step(false), 0);
    // Lines come out in the order they were posted. The flag value 2 does not make a team line.
    EXPECT_EQ(drain(*server),
              (std::vector<Line>{{"all of you", false, -1}, {"my team", true, -1}, {"two", false, 200}}));
    EXPECT_EQ(client->getOutgoingCount(), 0u);
}

TEST_F(ChatTest, EmptyLinesAreRefusedAndLongOnesCut)
{
    ChatManager* client = make();
    ChatManager* server = make();
    EXPECT_FALSE(client->postChat("", 0));
    EXPECT_EQ(client->getOutgoingCount(), 0u);
    // A long line is shortened, not refused: the length field has 6 bits, so 63 characters are the
    // most it can tell.
    EXPECT_TRUE(client->postChat(std::string(100, 'x'), 0));
    LossyLink link(*client, *server, 0);
    link.step(false);
    const auto lines = drain(*server);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string(63, 'x'));
}

// A link that cannot keep up loses its oldest lines: short lines meet the bound on their
// number, long ones the bound on their bytes, and the newest lines are the ones that still go.
TEST_F(ChatTest, AFullQueueDropsItsOldestLines)
{
    const struct
    {
        u32 length;
        u32 kept;
    } cases[] = {{5, ChatManager::MaxQueuedLines},
                 // 1 + 6 + 63 * 8 + 1 + 8 bits: 65 bytes a line.
                 {63, ChatManager::MaxQueuedBytes / 65}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        ChatManager* server = make();
        ChatManager* client = make();
        // This has to exceed both kept counts, since posted - kept is unsigned, and stay below
        // 1000 for numbered().
        const u32 posted = 300;
        for (u32 i = 0; i < posted; ++i)
        {
            std::string text = numbered(i);
            // The number stays in front and dots fill up the rest, so the first three characters
            // identify a line of either length. A 5-character line takes 1 + 6 + 40 + 1 + 8 = 56
            // bits, 7 bytes against 65, so it reaches the bound on the number of lines first.
            text.resize(c.length, '.');
            ASSERT_TRUE(server->postChat(text, 0, 3));
        }
        EXPECT_EQ(server->getOutgoingCount(), c.kept);
        EXPECT_EQ(server->getDroppedLines(), u64(posted - c.kept));
        EXPECT_LE(server->getQueuedBytes(), ChatManager::MaxQueuedBytes);
        LossyLink link(*server, *client, 0);
        std::vector<Line> heard;
        // The limit of 100 packets ends the test if the queue does not drain.
        for (int i = 0; i < 100 && server->getOutgoingCount() > 0; ++i)
        {
            link.step(false, 0);
            for (const Line& l : drain(*client))
                heard.push_back(l);
        }
        // Has to stop the test on a mismatch, because front() and back() need a line to be there.
        ASSERT_EQ(heard.size(), c.kept);
        EXPECT_EQ(heard.front().text.substr(0, 3), numbered(posted - c.kept));
        EXPECT_EQ(heard.back().text.substr(0, 3), numbered(posted - 1));
        EXPECT_EQ(server->getQueuedBytes(), 0u);
    }
}

// What a received line shows: control characters (below 32, and 127) go, the rest stays, and a
// length field past the buffer never reads beyond its 63 characters.
TEST(ChatShownText, ControlCharactersAreDroppedAndTheLengthBounded)
{
    struct Case
    {
        std::string sent;
        u32 claimedLength;
        std::string shown;
    };
    // Of an escape sequence just the escape character goes; the "[2J" behind it is printable and
    // stays.
    const Case cases[] = {
        {"hello", 5, "hello"},
        {"a\nquit\r\x1b[2J\x7f b", 0, "aquit[2J b"},
        {std::string(63, 'y'), 1000, std::string(63, 'y')},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        vesk::tyr3::net::ChatMessage line;
        line.setText(c.sent);
        // Replaces the length that setText() stored, here 1000 for 63 characters. A 0 in the table
        // keeps the stored one.
        if (c.claimedLength) line.textLength = c.claimedLength;
        EXPECT_EQ(line.shownText(), c.shown) << c.sent;
    }
}

TEST_F(ChatTest, SixteenLinesAPacket)
{
    ChatManager* client = make();
    ChatManager* server = make();
    for (int i = 0; i < 20; ++i)
        client->postChat("line " + std::to_string(i), 0);
    LossyLink link(*client, *server, 0);
    link.step(false);
    // Twenty lines need two packets, 16 and then 4; the third step has nothing to send and gives
    // 0.
    EXPECT_EQ(drain(*server).size(), 16u);
    link.step(false);
    const auto rest = drain(*server);
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_EQ(rest[0].text, "line 16");
    EXPECT_EQ(link.step(false), 0);
}

TEST_F(ChatTest, ALineThatDoesNotFitWaitsWithThoseBehindIt)
{
    ChatManager* server = make();
    ChatManager* client = make();
    server->postChat("hi", 0, 3);
    server->postChat(std::string(63, 'y'), 0, 4);
    server->postChat("after", 0, 5);
    LossyLink link(*server, *client, 0);
    // 5 + (1+6+16+1+8) = 37 bits; the long line needs 1+6+504+1+8 more.
    link.step(false, 40);
    EXPECT_EQ(drain(*client), (std::vector<Line>{{"hi", false, 3}}));
    // "after" waits although it is shorter, because sending it past the long line would change the
    // order.
    EXPECT_EQ(server->getOutgoingCount(), 2u);
    // Here 0 sets no such small bound: both lines go in 5 + 520 + 56 = 581 bits.
    link.step(false, 0);
    const auto rest = drain(*client);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].text.size(), 63u);
    EXPECT_EQ(rest[1], (Line{"after", false, 5}));
}

TEST_F(ChatTest, ALostPacketLosesItsLines)
{
    ChatManager* client = make();
    ChatManager* server = make();
    client->postChat("gone", 0);
    LossyLink link(*client, *server, 0);
    // A line leaves the queue when its packet is written, and nothing sends it again after a loss.
    link.step(true);
    client->postChat("kept", 0);
    link.step(false);
    EXPECT_EQ(drain(*server), (std::vector<Line>{{"kept", false, -1}}));
}

TEST_F(ChatTest, ABrokenSectionIsAnErrorAndKeepsTheLinesBeforeIt)
{
    BitStream s(128);
    // A section written by hand: the line count in 5 bits, then for each line a team bit, the
    // length in 6 bits, the characters and a bit that tells whether a player id follows. Three
    // lines are announced, one is complete.
    s.writeUInt(3, 5);
    s.writeUInt(0, 1);
    s.writeUInt(2, 6);
    s.writeBits("ok", 16);
    s.writeUInt(0, 1);
    s.writeUInt(1, 1);
    s.writeUInt(40, 6); // 40 characters announced, none there
    ChatManager* server = make();
    BitStream in(128);
    in.load(s.getBuffer(), s.getByteSize());
    // The read fails at the second line, yet the first has already been queued and can still be
    // popped.
    EXPECT_FALSE(server->read(&in));
    EXPECT_EQ(server->getErrorState(), 2u);
    EXPECT_EQ(drain(*server), (std::vector<Line>{{"ok", false, -1}}));
}

TEST_F(ChatTest, ALineReachesEveryoneOrOnlyTheSendersTeam)
{
    // A client of team 1 speaks; the server relays to three clients of teams 1, 2, 1.
    ChatManager* speaker = make();
    ChatManager* serverIn = make();
    const i32 teams[] = {1, 2, 1};
    std::vector<ChatRecipient> recipients;
    std::vector<ChatManager*> clients;
    for (i32 team : teams)
    {
        // Each client has two managers under the same index: the server's end here, with the team
        // the relay goes by, and the client's own end in `clients`.
        recipients.push_back({make(), team});
        clients.push_back(make());
    }
    speaker->postChat("to all", 0);
    speaker->postChat("to team", ChatMessage::TeamChat, 99); // a forged id
    LossyLink up(*speaker, *serverIn, 0);
    up.step(false);
    while (ChatMessage* line = serverIn->popIncomingChat())
    {
        // The relay is told the speaker's id 7 and team 1 and uses these, not what the line says:
        // the 99 posted above arrives as 7. The line itself stays with the caller, who destroys
        // it.
        relayChatLine(*line, 7, 1, recipients);
        destroyNetMessage(line);
    }
    std::vector<std::vector<Line>> heard;
    for (size_t i = 0; i < clients.size(); ++i)
    {
        LossyLink down(*recipients[i].chat, *clients[i], 0);
        down.step(false);
        heard.push_back(drain(*clients[i]));
    }
    const std::vector<Line> both = {{"to all", false, 7}, {"to team", true, 7}};
    // The client of team 2 gets the open line and not the team line.
    const std::vector<Line> allOnly = {{"to all", false, 7}};
    EXPECT_EQ(heard[0], both);
    EXPECT_EQ(heard[1], allOnly);
    EXPECT_EQ(heard[2], both);
}
} // namespace
