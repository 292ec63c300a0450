// The replicated state of players and spawn groups: an update written by a server's copy
// and read by a client's reproduces what changed, values outside a field's range are
// clamped by the writer and dropped by the reader, and a short update applies nothing.
#include "GameTestSupport.h"

#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "net/BitStream.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"
#include "world/WorldConsoleModule.h"

#include <functional>

using namespace vesk::tyr3;
using namespace kv::game;
using net::BitStream;

namespace
{
// Moves bytes from a written stream into a new read stream.
void transfer(const BitStream& out, BitStream& in)
{
    // On failure this leaves the helper alone, not the test that called it.
    ASSERT_TRUE(in.load(out.getBuffer(), out.getByteSize()));
}

class PlayerReplicationTest : public gametest::GameFixture
{
protected:
    PlayerReplicationTest()
    {
        // Both copies take their first snapshot from the same fresh state, so later masks show
        // just what a test has changed.
        server->initNetworkable();
        client->initNetworkable();
    }
    ~PlayerReplicationTest() override
    {
        // The players come straight from the class registry and not from the player manager, so
        // the fixture holds these references and must give them back.
        server->release();
        client->release();
    }

    // Member initialisers run before the constructor's body, so both players exist when it
    // initialises them.
    KVPlayer* server = makePlayer();
    KVPlayer* client = makePlayer();

private:
    static KVPlayer* makePlayer()
    {
        IPlayer* p = classRegistry().create<IPlayer>(KVPlayer::ClassId);
        return KVPlayer::from(p);
    }
};

// The first snapshot lands in the row the history starts at, so the first update compares
// against the live values of that moment.
TEST_F(PlayerReplicationTest, InitialisingFillsTheCurrentRowWithoutAdvancing)
{
    // The fixture's players are already initialised, so a new one is needed to watch the first
    // snapshot.
    IPlayer* made = classRegistry().create<IPlayer>(KVPlayer::ClassId);
    KVPlayer* p = KVPlayer::from(made);
    ASSERT_TRUE(p);
    // Set before initialising: the row shows 321 only if it was filled from the live values.
    p->setPing(321);
    ASSERT_TRUE(p->initNetworkable());
    EXPECT_EQ(p->getHistory().getCurrentIndex(), 0u);
    EXPECT_EQ(p->getHistory().current().ping, 321);
    u32 mask = 0;
    p->updateStateMask(mask);
    EXPECT_EQ(mask, 0u) << "nothing changed since the first snapshot";
    p->release();
}

TEST_F(PlayerReplicationTest, AnUpdateCarriesWhatChangedWithinItsFieldRanges)
{
    struct Case
    {
        const char* what;
        std::function<void(KVPlayer&)> change;
        u32 mask;
        u32 bits;
        std::function<void(KVPlayer&)> check;
    };
    // An update is a 22-bit mask, the changed fields and a closing joined bit, so 23 bits go out
    // even when nothing changed. The spawn group adds 8 bits and the kit 9, which makes 40 for the
    // second case.
    const Case cases[] = {
        {"nothing", [](KVPlayer&) {}, 0, 23, [](KVPlayer& c) { EXPECT_FALSE(c.isJoined()); }},
        {"kit and group, joined",
         [](KVPlayer& s)
         {
             s.setKit(3);
             s.setSpawnGroup(5);
             // Sets no mask bit, because the joined flag travels with every update.
             s.setJoined(true);
         },
         0x2 | 0x200000, 23 + 8 + 9,
         [](KVPlayer& c)
         {
             EXPECT_EQ(c.getKit(), 3);
             EXPECT_EQ(c.getSpawnGroup(), 5);
             EXPECT_TRUE(c.isJoined());
         }},
        {"counters at their limit", [](KVPlayer& s) { s.roundCounters().deaths = 255; }, 0x8, 23 + 9,
         [](KVPlayer& c) { EXPECT_EQ(c.roundCounters().deaths, 255); }},
        {"counters beyond it stay at the limit", [](KVPlayer& s) { s.roundCounters().deaths = 256; }, 0, 23,
         [](KVPlayer& c) { EXPECT_EQ(c.roundCounters().deaths, 255); }},
        {"negative score",
         [](KVPlayer& s)
         {
             // The kills take 9 bits and the score 16, so the update has 48. The score is the
             // field here that must keep its sign.
             s.roundCounters().score = -40;
             s.roundCounters().kills = 7;
         },
         0x10 | 0x200, 23 + 9 + 16,
         [](KVPlayer& c)
         {
             EXPECT_EQ(c.roundCounters().score, -40);
             EXPECT_EQ(c.roundCounters().kills, 7);
         }},
        {"countdown, ping and outside time",
         [](KVPlayer& s)
         {
             // Fractions are cut off, not rounded: 12.7 arrives as 12 and 3.9 as 3. The ping is
             // held at its limit of 1023.
             s.setStartCountdown(12.7f);
             s.setPing(2000);
             s.setOutsideTime(3.9f);
         },
         0x800 | 0x4000 | 0x20000, 23 + 8 + 11 + 9,
         [](KVPlayer& c)
         {
             EXPECT_EQ(c.getStartCountdown(), 12.0f);
             EXPECT_EQ(c.getPing(), 1023);
             EXPECT_EQ(c.getOutsideTime(), 3.0f);
         }},
        {"flags and places",
         [](KVPlayer& s)
         {
             // Three flags of one bit and two place counts of 9 bits add 21. The second place did
             // not change and is not sent.
             s.setHasFlag(true);
             s.setFiring(true);
             s.setAltFiring(true);
             s.placeCount(1) = 2;
             s.placeCount(3) = 1;
         },
         0x4 | 0x1000 | 0x2000 | 0x40000 | 0x100000, 23 + 3 + 18,
         [](KVPlayer& c)
         {
             EXPECT_TRUE(c.getHasFlag());
             EXPECT_TRUE(c.isFiring());
             EXPECT_TRUE(c.isAltFiring());
             EXPECT_EQ(c.getFirstPlaces(), 2);
             EXPECT_EQ(c.getThirdPlaces(), 1);
         }},
        {"a group beyond 127 travels as 0", [](KVPlayer& s) { s.setSpawnGroup(200); }, 0x2, 23 + 8,
         [](KVPlayer& c) { EXPECT_EQ(c.getSpawnGroup(), 0); }},
        {"and sets no bit while it stays", [](KVPlayer&) {}, 0, 23, [](KVPlayer&) {}},
    };
    for (const Case& c : cases)
    {
        // The cases share both players and build on each other, so their order matters. Deaths go
        // from 255 to 256, which is clamped to 255 again and sets no bit. A group of 200 becomes 0
        // in the snapshot: that differs from the earlier 5 once, and then no more while the live
        // value stays 200.
        c.change(*server);
        u32 mask = 0;
        server->updateStateMask(mask);
        EXPECT_EQ(mask, c.mask) << c.what;
        BitStream out(64);
        EXPECT_TRUE(server->writeState(out, mask)) << c.what;
        // The position counts bits, so a field written with the wrong width shows here even if the
        // reader makes the same mistake.
        EXPECT_EQ(out.getWritePosition(), c.bits) << c.what;
        BitStream in(64);
        transfer(out, in);
        // The 7 is the stamp that the new history row must carry.
        client->readState(in, 7, false);
        c.check(*client);
        EXPECT_EQ(client->getHistory().current().stamp, 7u);
        // Stops at the first failing case, since the later ones depend on the state it should have
        // left.
        if (HasFailure()) FAIL() << c.what;
    }
}

TEST_F(PlayerReplicationTest, AMedicRequestIsRaisedOnlyForTheLocalPlayersTeam)
{
    KVPlayer* local = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, "me", -1));
    ASSERT_NE(local, nullptr);
    local->setTeam(1);
    players().setLocalPlayer(local);
    // Team 2 comes first and must not raise the request, then the local player's own team 1 must.
    for (i32 team : {2, 1})
    {
        client->setTeam(team);
        // Clears the request, so the result of the check comes from this update alone.
        client->markMedicRequest(false);
        BitStream in(64);
        BitStream crafted(64);
        // Built by hand: a mask with just the medic bit, the request flag, then the closing joined
        // bit.
        crafted.writeUInt(0x400, 22);
        crafted.writeBool(true);
        crafted.writeBool(false);
        transfer(crafted, in);
        client->readState(in, 1, false);
        EXPECT_EQ(client->hasMedicRequest(), team == 1) << team;
    }
    BitStream cleared(64);
    // The same mask bit with a false flag withdraws the request raised in the last round of the
    // loop and sets its time back to 0.
    cleared.writeUInt(0x400, 22);
    cleared.writeBool(false);
    cleared.writeBool(false);
    BitStream in(64);
    transfer(cleared, in);
    client->readState(in, 2, false);
    EXPECT_FALSE(client->hasMedicRequest());
    EXPECT_EQ(client->getMedicRequestTime(), 0.0);
    players().setLocalPlayer(nullptr);
}

TEST_F(PlayerReplicationTest, ReceivedValuesOutsideTheirRangeAreDropped)
{
    // Known values that differ from the defaults, so a dropped field can be told from one reset to
    // 0.
    client->setKit(2);
    client->setSpawnGroup(4);
    testsupport::LogCapture log;
    BitStream out(64);
    // The fields must follow in the order the reader takes them: group, deaths, kit, and the
    // joined bit last.
    out.writeUInt(0x2 | 0x8 | 0x200000, 22);
    out.writeUInt(200, 8); // spawn group above 127
    out.writeUInt(9, 9);   // deaths
    out.writeUInt(300, 9); // kit above 255
    out.writeBool(true);
    BitStream in(64);
    transfer(out, in);
    client->readState(in, 1, false);
    // The bad values are still read at their full width, which keeps the stream in step. The
    // deaths between them and the joined bit after them arrive correctly.
    EXPECT_EQ(client->getSpawnGroup(), 4);
    EXPECT_EQ(client->getKit(), 2);
    EXPECT_EQ(client->roundCounters().deaths, 9);
    EXPECT_TRUE(client->isJoined());
    EXPECT_TRUE(log.contains("out of range"));
}

TEST_F(PlayerReplicationTest, AShortUpdateAppliesNothing)
{
    server->roundCounters().kills = 5;
    server->setKit(4);
    server->setJoined(true);
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    ASSERT_TRUE(server->writeState(out, mask));
    testsupport::LogCapture log;
    BitStream in(64);
    // Four bytes are 32 bits. The mask takes 22 and the kills 9, which leaves a single bit for the
    // kit's 9.
    ASSERT_TRUE(in.load(out.getBuffer(), 4)); // the mask and the kills, not the kit
    client->readState(in, 1, false);
    EXPECT_TRUE(log.contains("read error"));
    // The kills were read in full before the data ran out and still must not be applied. The
    // reader has to finish the whole update before it changes the player.
    EXPECT_EQ(client->roundCounters().kills, 0);
    EXPECT_EQ(client->getKit(), 0);
    EXPECT_FALSE(client->isJoined());
}

TEST_F(PlayerReplicationTest, AnUpdateThatDoesNotFitIsNotWritten)
{
    server->roundCounters().kills = 5;
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    out.setWriteLimit(3); // 24 bits; the update needs 32
    EXPECT_FALSE(server->writeState(out, mask));
    // No part of the update may stay in the stream, not even the mask.
    EXPECT_EQ(out.getWritePosition(), 0u);
}

TEST_F(PlayerReplicationTest, TheClientKeepsSixteenSnapshots)
{
    // Seventeen updates are more than the history's 16 rows, so the held count stops at 16 and the
    // oldest rows are overwritten.
    for (int i = 1; i <= 17; ++i)
    {
        BitStream out(64);
        // An empty mask and the joined bit form the smallest complete update.
        out.writeUInt(0, 22);
        out.writeBool(true);
        BitStream in(64);
        transfer(out, in);
        client->readState(in, u32(i), false);
    }
    EXPECT_EQ(client->getHistory().getHeld(), 16u);
    EXPECT_EQ(client->getHistory().getOldestIndex(), 1u);
    EXPECT_EQ(client->getHistory().current().stamp, 17u);
}

// A terrain of a given extent.
class SizedTerrain final : public geom::NullTerrain
{
public:
    // The extent sets the scale of sent positions: each coordinate travels as a step from 0 to 255
    // across it.
    SizedTerrain(float x, float z) : x(x), z(z) {}
    float getWorldSizeX() override { return x; }
    float getWorldSizeZ() override { return z; }

private:
    float x, z;
};

// The server's groups and a client's, built alike by the same level script.
class SpawnReplicationTest : public gametest::GameFixture
{
protected:
    SpawnReplicationTest()
    {
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
        server = getSpawnPointManager();
        // The manager is a global that the next call replaces, so this reference keeps the
        // server's copy alive. The client's copy stays the current one and needs none, which is
        // why the destructor releases just the server's.
        server->addRef();
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
        client = getSpawnPointManager();
        // Groups are matched by their place in the list, not by number, so both sides need the
        // same ones in the same order. Groups 1, 4 and 9 have the mask bits 0x1, 0x2 and 0x4.
        for (u32 n : {1u, 4u, 9u})
        {
            server->selectGroup(n);
            client->selectGroup(n);
        }
        server->initNetworkable();
        client->initNetworkable();
        terrain->release(); // the scope holds it
    }
    ~SpawnReplicationTest() override
    {
        server->release();
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
    }

    // One pass on the server (as the server) and its delivery (as a client).
    u32 pass(bool reset = false)
    {
        // Both ends run in one process, so the game's role is switched between writing and
        // reading. It is left as a client afterwards.
        game->server = true;
        u32 mask = 0;
        server->updateStateMask(mask);
        BitStream out(256);
        EXPECT_TRUE(server->writeState(out, mask));
        lastBits = out.getWritePosition();
        game->server = false;
        BitStream in(256);
        transfer(out, in);
        client->readState(in, reset);
        return mask;
    }

    // Has to be declared before scope, whose initialiser uses it.
    SizedTerrain* terrain = new SizedTerrain(1000.0f, 2000.0f);
    geom::ScopedCurrentTerrain scope{terrain};
    KVSpawnPointManager* server = nullptr;
    KVSpawnPointManager* client = nullptr;
    u32 lastBits = 0;
};

TEST_F(SpawnReplicationTest, GroupTeamsAvailabilityAndPositionsReachTheClient)
{
    // The first pass sends every group that differs from the zeroed history (team -1).
    EXPECT_EQ(pass(), 0x7u);
    // The team travels in too few bits for a sign: -1 arrives as 15, its low four bits.
    EXPECT_EQ(client->getGroup(1)->team, 15);
    EXPECT_FALSE(client->getGroup(1)->active); // no points: not available on the server
    EXPECT_EQ(pass(), 0u);
    // With no change, six fixed bits and one bit for each of the three groups remain.
    EXPECT_EQ(lastBits, 6u + 3u);

    SpawnGroup& g = *server->getGroup(4);
    g.team = 2;
    g.position = Vec3(500.0f, 30.0f, -5.0f);
    // Marks the position as up to date, so the value set by hand is the one sent.
    g.positionDirty = false;
    EXPECT_EQ(pass(), 0x2u);
    // A changed group adds 21 bits, so this pass takes 30.
    EXPECT_EQ(lastBits, 6u + 3u + 21u);
    const SpawnGroup& c = *client->getGroup(4);
    EXPECT_EQ(c.team, 2);
    // 500 of 1000 is step 127.5, cut to 127, which reads back as about 498.04.
    EXPECT_NEAR(c.position.x, 127.0f / 255.0f * 1000.0f, 1e-3f);
    // The height is not sent, so the server's 30 becomes 0. The z of -5 lies below the extent and
    // is clamped to 0.
    EXPECT_EQ(c.position.y, 0.0f);
    EXPECT_EQ(c.position.z, 0.0f);

    // Beyond the extent: 255. A team the client may not change keeps its own.
    g.position = Vec3(5000.0f, 0.0f, 2000.0f);
    g.team = 1;
    client->getGroup(4)->teamChangeable = false;
    EXPECT_EQ(pass(), 0x2u);
    EXPECT_EQ(c.team, 2);
    EXPECT_EQ(c.position.x, 1000.0f);
    EXPECT_EQ(c.position.z, 2000.0f);
}

TEST_F(SpawnReplicationTest, AClientWithOtherGroupsNoticesAndAppliesNothing)
{
    // The client now has four groups and the server three.
    client->selectGroup(20);
    testsupport::LogCapture log;
    server->getGroup(1)->team = 2;
    pass();
    EXPECT_TRUE(log.contains("spawn group update ignored"));
    // Still the initial -1, not the 15 that an applied update would have brought.
    EXPECT_EQ(client->getGroup(1)->team, -1);
}

TEST_F(SpawnReplicationTest, MoreThanThirtyTwoGroupsAreCappedWithALogLine)
{
    // Makes 43 groups on both sides, so the lists match and the limit is what is tested. The first
    // 32 are 1, 4, 9 and 10 to 38; group 49 lies beyond and keeps its -1.
    for (u32 n = 10; n < 50; ++n)
    {
        server->selectGroup(n);
        client->selectGroup(n);
    }
    testsupport::LogCapture log;
    EXPECT_EQ(pass(), 0xffffffffu);
    EXPECT_TRUE(log.contains("More than 32 spawn groups"));
    EXPECT_EQ(client->getGroup(1)->team, 15);
    EXPECT_EQ(client->getGroup(49)->team, -1);
}

TEST_F(SpawnReplicationTest, AShortUpdateChangesNoGroup)
{
    // Brings the client's groups to team 15, so an unchanged group can be recognised below.
    pass();
    // Needed again because pass() leaves the game as a client.
    game->server = true;
    server->getGroup(9)->team = 1;
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    ASSERT_TRUE(server->writeState(out, mask));
    testsupport::LogCapture log;
    BitStream in(64);
    // One byte is 8 bits, one fewer than the 9 that even an update without changes needs.
    ASSERT_TRUE(in.load(out.getBuffer(), 1));
    game->server = false;
    client->readState(in, false);
    EXPECT_TRUE(log.contains("read error"));
    EXPECT_EQ(client->getGroup(9)->team, 15);
}

TEST_F(SpawnReplicationTest, WithoutATerrainExtentEveryCoordinateIsSentAs255)
{
    // An extent of -1 gives no scale. Dividing by it would turn 10 into a negative step, but 255
    // is sent instead.
    SizedTerrain* flat = new SizedTerrain(-1.0f, -1.0f);
    // Covers the fixture's terrain until the test ends and holds its own reference, so the one
    // from new can be released.
    geom::ScopedCurrentTerrain negative(flat);
    flat->release();
    server->getGroup(1)->position = Vec3(10.0f, 0.0f, 10.0f);
    server->getGroup(1)->positionDirty = false;
    pass();
    // Row entry 0 belongs to group 1, the first one selected.
    EXPECT_EQ(client->getHistory().current()[0].x, 255);
    EXPECT_EQ(client->getHistory().current()[0].z, 255);
}
} // namespace
