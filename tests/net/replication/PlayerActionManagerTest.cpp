/*
 * Checks how an input snapshot becomes a PlayerAction, how two actions are folded into one, and
 * how a pair of PlayerActionManagers carries actions across a link. In the fixture tests a client
 * manager is given numbered actions, a LossyLink step makes a packet, and what the server accepts
 * lands in a RecordingSink. That sink is installed globally through setPlayerActionSink, so a
 * manager needs no reference to it. Sequence numbers tie it together: a packet repeats recent
 * actions to cover losses, and the receiver appends the ones above its last received sequence.
 */
#include "MessageTestTypes.h"

#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/PlayerActionManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace msgtest;

namespace
{
// Collects what reaches the players' action queues.
class RecordingSink final : public IPlayerActionSink
{
public:
    void appendPlayerAction(IPlayer* player, const PlayerAction& action) override
    {
        // players and actions grow together, so players[i] belongs to actions[i]. Tests that clear
        // only actions break this pairing and must not compare the two by index afterwards.
        players.push_back(player);
        actions.push_back(action);
    }
    std::vector<i32> sequences() const
    {
        std::vector<i32> s;
        for (const auto& a : actions)
            s.push_back(a.sequence);
        return s;
    }
    std::vector<IPlayer*> players;
    std::vector<PlayerAction> actions;
};

// Builds a snapshot in which exactly the listed inputs are mapped. A value without its mask bit is
// treated as absent, so both have to be set here.
io::PlayerInputSnapshot inputWith(std::initializer_list<std::pair<u32, f32>> values)
{
    io::PlayerInputSnapshot input;
    for (const auto& [id, v] : values)
    {
        // The one is widened to 64 bits before the shift because the tests use ids up to 51;
        // shifting a 32-bit one that far is undefined.
        input.mappedMask |= u64(1) << id;
        input.values[id] = v;
    }
    return input;
}

// The axes keep what the default constructor gives them, the centre step 2047.
PlayerAction numbered(i32 sequence, u32 buttons = 0)
{
    PlayerAction a;
    a.sequence = sequence;
    a.buttons = buttons;
    return a;
}

class PlayerActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink is global state, so it is set before a test can deliver anything.
        setPlayerActionSink(&sink);
        client->setPlayer(fakePlayer);
        server->setPlayer(fakePlayer);
    }
    void TearDown() override
    {
        // Cleared first: the sink is a member of the fixture and dies with it, and the global
        // pointer must not outlive it.
        setPlayerActionSink(nullptr);
        client->release();
        server->release();
    }

    // A stand-in address: the managers only pass the player on.
    IPlayer* fakePlayer = reinterpret_cast<IPlayer*>(alignof(std::max_align_t));
    RecordingSink sink;
    PlayerActionManager* client = new PlayerActionManager;
    PlayerActionManager* server = new PlayerActionManager;
};

// An axis maps -16..16 onto 0..4095, clamped at both ends and truncated: 8 gives 24 / 32 * 4095 =
// 3071.25, so 3071. Zero falls on 2047.5 and becomes 2047, which is also what an unmapped axis
// gets, whatever its value.
TEST(PlayerActionBuild, AxesAreQuantisedOverSixteen)
{
    struct Case
    {
        f32 value;
        bool mapped;
        u16 expected;
    };
    const Case cases[] = {{16.0f, true, 4095}, {-16.0f, true, 0}, {0.0f, true, 2047}, {5.0f, false, 2047},
                          {32.0f, true, 4095}, {-40.0f, true, 0}, {8.0f, true, 3071}};
    for (const Case& c : cases)
        for (u32 axis = 0; axis < PlayerAction::AxisCount; ++axis)
        {
            io::PlayerInputSnapshot input;
            input.values[axis] = c.value;
            if (c.mapped) input.mappedMask = u64(1) << axis;
            EXPECT_EQ(PlayerAction(input).axes[axis], c.expected) << c.value << " axis " << axis;
        }
    EXPECT_EQ(PlayerAction().axes[3], 2047);
}

// The button bit is the input id minus 8, so input 23 sets bit 15. A press needs a value strictly
// above 0.5: 0.5 is none, 0.5001 is one. Ids 6 and 7 lie below the range, and the listed ids from
// 34 up set no bit in either word.
TEST(PlayerActionBuild, ButtonsAreInputsEightToThirtyThree)
{
    struct Case
    {
        u32 input;
        f32 value;
        u32 buttons;
    };
    const Case cases[] = {{8, 1.0f, 1u << 0},   {23, 1.0f, 1u << 15}, {29, 1.0f, 1u << 21},
                          {33, 1.0f, 1u << 25}, {8, 0.5f, 0},         {8, 0.5001f, 1u << 0},
                          {6, 1.0f, 0},         {7, 1.0f, 0},         {34, 1.0f, 0},
                          {47, 1.0f, 0},        {49, 1.0f, 0},        {51, 1.0f, 0}};
    for (const Case& c : cases)
    {
        const PlayerAction a(inputWith({{c.input, c.value}}));
        EXPECT_EQ(a.buttons, c.buttons) << c.input << " " << c.value;
        EXPECT_EQ(a.buttonsHigh, 0u) << c.input;
    }
    // A full value alone is no press; the mask bit is missing.
    io::PlayerInputSnapshot unmapped;
    unmapped.values[8] = 1.0f;
    EXPECT_EQ(PlayerAction(unmapped).buttons, 0u);
}

TEST(PlayerActionBuild, CommunicationIsLoggedAndKeptInTheHighWord)
{
    // The capture has to exist before the action is built, since the message is logged during
    // construction.
    testsupport::LogCapture log;
    const PlayerAction a(inputWith({{48, 1.0f}}));
    EXPECT_TRUE(
        log.contains("playeraction, input out of range, only supports 32:buttons at the momemnt. bit:40"));
    EXPECT_EQ(a.buttons, 0u);
    // Input 48 is bit 40, and the low word ends at bit 31, so it lands in the high word as bit 40
    // - 32 = 8. isPressed takes the combined bit number.
    EXPECT_EQ(a.buttonsHigh, 1u << 8);
    EXPECT_TRUE(a.isPressed(40));
}

TEST_F(PlayerActionTest, TheNewestThreeTravelInEveryPacket)
{
    LossyLink link(*client, *server, 0);
    for (i32 s = 0; s < 3; ++s)
        client->pushAction(numbered(s, 1u << s));
    link.step(false);
    EXPECT_EQ(sink.sequences(), (std::vector<i32>{0, 1, 2}));
    EXPECT_EQ(sink.actions[2].buttons, 4u);
    EXPECT_EQ(sink.players[0], fakePlayer);
    // The section is the count, the first sequence and three actions.
    EXPECT_EQ(link.packets[0].bits, 4u + 32u + 3 * PlayerAction::WireBits);

    // The packet now holds sequences 1, 2 and 3. The receiver already has 1 and 2, so the sink
    // gains only 3, while the wire still shows a count of 3 and a first sequence of 1.
    client->pushAction(numbered(3));
    link.step(false);
    EXPECT_EQ(sink.sequences(), (std::vector<i32>{0, 1, 2, 3}));
    BitStream in(64);
    in.load(link.packets[1].bytes.data(), u32(link.packets[1].bytes.size()));
    EXPECT_EQ(in.readUInt(4), 3u);
    EXPECT_EQ(in.readSigned(32), 1);
}

// Three actions a packet bridge two losses: packets 1 and 2 are lost and packet 3 brings 1, 2 and
// 3. A third loss in a row would drop an action for good, and the last packet must arrive or the
// final count falls short.
TEST_F(PlayerActionTest, ActionsSurviveLostPacketsAndHighButtonsStayBehind)
{
    // One action a packet; never more than two packets lost in a row.
    const bool lost[] = {false, true, true, false, true, false, true, true, false, false, true, false};
    LossyLink link(*client, *server, 0);
    i32 next = 0;
    for (bool l : lost)
    {
        ++next;
        PlayerAction a = numbered(next - 1, u32(next) * 3);
        // Set on the sending side only; the high word is not transmitted and must arrive as zero.
        a.buttonsHigh = 0xFF;
        a.axes[5] = u16(next);
        client->pushAction(a);
        link.step(l);
    }
    ASSERT_EQ(sink.actions.size(), size_t(next));
    for (i32 i = 0; i < next; ++i)
    {
        EXPECT_EQ(sink.actions[size_t(i)].sequence, i);
        EXPECT_EQ(sink.actions[size_t(i)].buttons, u32(i + 1) * 3);
        EXPECT_EQ(sink.actions[size_t(i)].axes[5], u16(i + 1));
        EXPECT_EQ(sink.actions[size_t(i)].buttonsHigh, 0u);
    }
}

// The mouse's axes as an action carries them.
u16 mouseAxis(f32 value)
{
    return PlayerAction(inputWith({{io::c_PIMouseLookX, value}})).axes[io::c_PIMouseLookX];
}

TEST(PlayerActionFold, APressInEitherCountsTheMouseAddsUpAndTheRestIsTheLaterOnes)
{
    struct Case
    {
        f32 earlierMouse, laterMouse, summed;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f}, {1.5f, 2.0f, 3.5f}, {-3.0f, 1.0f, -2.0f}, {12.0f, 10.0f, 16.0f}};
    for (const Case& c : cases)
    {
        PlayerAction earlier = numbered(4, 1u << 2), later = numbered(5, 1u << 15);
        earlier.axes[io::c_PIMouseLookX] = earlier.axes[io::c_PIMouseLookY] = mouseAxis(c.earlierMouse);
        later.axes[io::c_PIMouseLookX] = later.axes[io::c_PIMouseLookY] = mouseAxis(c.laterMouse);
        earlier.axes[io::c_PIThrottle] = 4095;
        later.axes[io::c_PIThrottle] = 100;
        earlier.buttonsHigh = 1u << 8;
        // The later action supplies the sequence and the throttle, while the buttons of both words
        // are joined with or.
        const PlayerAction folded = foldActions(earlier, later);
        EXPECT_EQ(folded.buttons, (1u << 2) | (1u << 15)) << c.earlierMouse;
        EXPECT_EQ(folded.buttonsHigh, 1u << 8);
        EXPECT_EQ(folded.sequence, 5);
        EXPECT_EQ(folded.axes[io::c_PIThrottle], 100);
        for (u32 axis : {io::c_PIMouseLookX, io::c_PIMouseLookY})
            EXPECT_NEAR(folded.axes[axis], mouseAxis(c.summed), 1) << c.earlierMouse << " + " << c.laterMouse;
    }
}

// A client whose frame makes more ticks than the history holds sends one packet for them all:
// a press of the first tick (a key bound as non-repeating) still reaches the server, once, in
// the oldest action the packet carries; the actions that went out before are not sent again.
TEST_F(PlayerActionTest, APressOfOneTickInAFrameOfManyTicksArrivesOnce)
{
    // Buttons are numbered from FirstButtonInput, so the subtraction turns the input id into the
    // bit that both the mask and isPressed use.
    constexpr u32 Use = 1u << (io::c_PIUse - PlayerAction::FirstButtonInput);
    for (i32 ticks : {1, 2, 3, 4, 7, 10})
    {
        sink.actions.clear();
        // A new pair for each tick count: the numbering restarts at 0, and a receiver that
        // remembered the previous round would drop those sequences as old.
        PlayerActionManager* sender = new PlayerActionManager;
        sender->setPlayer(fakePlayer);
        PlayerActionManager* receiver = new PlayerActionManager;
        receiver->setPlayer(fakePlayer);
        LossyLink link(*sender, *receiver, 0);
        i32 next = 0;
        for (i32 frame = 0; frame < 4; ++frame)
        {
            for (i32 t = 0; t < ticks; ++t, ++next)
                sender->pushAction(numbered(next, frame == 1 && t == 0 ? Use : 0));
            link.step(false);
        }
        i32 presses = 0;
        for (const PlayerAction& a : sink.actions)
            presses += a.isPressed(io::c_PIUse - PlayerAction::FirstButtonInput);
        EXPECT_EQ(presses, 1) << ticks << " ticks a frame";
        ASSERT_FALSE(sink.actions.empty());
        // However many ticks were folded, the newest action keeps its own sequence and arrives
        // last.
        EXPECT_EQ(sink.actions.back().sequence, next - 1) << ticks;
        sender->release();
        receiver->release();
    }
}

TEST_F(PlayerActionTest, OlderOrRepeatedActionsAreDropped)
{
    LossyLink link(*client, *server, 0);
    for (i32 s = 3; s <= 5; ++s)
        client->pushAction(numbered(s));
    link.step(false);
    sink.actions.clear();
    PlayerActionManager* late = new PlayerActionManager;
    late->setPlayer(fakePlayer);
    for (i32 s = 4; s <= 6; ++s)
        late->pushAction(numbered(s));
    // A second sender on its own link reaches the same server manager. The server holds 5 as its
    // last sequence, so of 4, 5 and 6 only 6 passes.
    LossyLink other(*late, *server, 0);
    other.step(false);
    EXPECT_EQ(sink.sequences(), (std::vector<i32>{6}));
    EXPECT_EQ(server->getLastReceivedSequence(), 6);
    late->release();
}

TEST_F(PlayerActionTest, ANegativeFirstSequenceIsSentWithItsSign)
{
    LossyLink link(*client, *server, 0);
    client->pushAction(numbered(-2));
    client->pushAction(numbered(-1));
    // A fresh receiver expects sequences above -1.
    link.step(false);
    BitStream in(64);
    in.load(link.packets[0].bytes.data(), u32(link.packets[0].bytes.size()));
    EXPECT_EQ(in.readUInt(4), 2u);
    // The sequence travels as a sign bit followed by a 31-bit magnitude, not as two's complement:
    // -2 is a 1 and then 2.
    EXPECT_EQ(in.readUInt(1), 1u);
    EXPECT_EQ(in.readUInt(31), 2u);
    EXPECT_TRUE(sink.actions.empty());
}

TEST_F(PlayerActionTest, NothingIsWrittenWithoutPlayerOrActions)
{
    BitStream out(1024);
    SentPacketRecord record;
    EXPECT_EQ(client->write(&out, &record, 0), 0); // no actions yet
    EXPECT_EQ(out.getEndOfData(), 0u);
    client->pushAction(numbered(0));
    // The action is still queued, so here the missing player alone keeps the section out.
    client->setPlayer(nullptr);
    EXPECT_EQ(client->write(&out, &record, 0), 0);
    EXPECT_EQ(out.getEndOfData(), 0u);
}

TEST_F(PlayerActionTest, ASectionThatDoesNotFitIsRemovedAndLogged)
{
    client->pushAction(numbered(0));
    BitStream out(1024);
    // Three bits stand in the stream before the section. After the failed write they must be all
    // that is left, hence one byte and a stream that is not in a failed state.
    out.writeUInt(0x5, 3);
    SentPacketRecord record;
    testsupport::LogCapture log;
    EXPECT_EQ(client->write(&out, &record, 5), 0);
    EXPECT_TRUE(log.contains("PlayerActionManager failed to write stream size"));
    EXPECT_EQ(client->getErrorState(), 2u);
    EXPECT_EQ(out.getByteSize(), 1u);
    EXPECT_FALSE(out.hasFailed());
}

TEST_F(PlayerActionTest, BadSectionsAppendNothing)
{
    // Forges a section that announces count actions but carries the bits of a possibly different
    // number, less cutBits. The contents are all ones.
    auto section = [](u32 count, u32 actions, u32 cutBits)
    {
        BitStream s(128);
        s.writeUInt(count, 4);
        s.writeSigned(0, 32);
        for (u32 i = 0; i < actions * PlayerAction::WireBits - cutBits; ++i)
            s.writeUInt(1, 1);
        return std::vector<u8>(s.getBuffer(), s.getBuffer() + s.getByteSize());
    };
    // In turn: a count of 4 with all four present, a count of 15 with three, three actions cut
    // short, and a count of 2 with one present. The cut is 20 bits because the bytes are rounded
    // up, and a cut of under a byte could be hidden by the padding.
    const std::vector<u8> cases[] = {section(4, 4, 0), section(15, 3, 0), section(3, 3, 20),
                                     section(2, 1, 0)};
    for (const auto& bytes : cases)
    {
        // A new manager for each case, so an error state left by the previous one cannot satisfy
        // the check.
        PlayerActionManager* m = new PlayerActionManager;
        BitStream in(128);
        in.load(bytes.data(), u32(bytes.size()));
        testsupport::LogCapture log;
        EXPECT_FALSE(m->read(&in));
        EXPECT_EQ(m->getErrorState(), 2u);
        m->release();
    }
    EXPECT_TRUE(sink.actions.empty());
}
} // namespace
