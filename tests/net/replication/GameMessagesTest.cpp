// The game's message catalogue: every type round-trips bit for bit through the registry,
// the wire orders that differ from the objects', the counted texts that must not overrun
// their buffers, the split of object ranges and statistics, and the hooks that tell the
// game what a client holds.
#include "MessageTestTypes.h"
#include "ReplicationFakes.h"

#include "net/replication/ConnectionMessages.h"
#include "net/replication/NetGame.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace msgtest;

namespace
{
// Keeps the exact bit count beside the bytes, because the bytes are rounded up to whole ones: a
// 59-bit message fills 8 bytes and leaves 5 bits of padding.
struct Wire
{
    std::vector<u8> bytes;
    u32 bits = 0;
    bool written = false;
};

Wire writeOut(NetMessage& m)
{
    // The stream is new for each call, so the type id starts at bit 0 and the body at bit 7. The
    // bit positions used in the tests below count from there.
    BitStream out(1024);
    Wire w;
    w.written = m.write(out);
    // A value the message refuses also leaves the error code at 0, so this does not catch it. The
    // refusal is kept in written, and a caller that cares has to look there.
    EXPECT_EQ(out.getErrorCode(), 0u);
    w.bits = out.getEndOfData();
    w.bytes.assign(out.getBuffer(), out.getBuffer() + out.getByteSize());
    return w;
}

// Bits [from, from + count) of a written message, least significant first.
u32 bitsAt(const Wire& w, u32 from, u32 count)
{
    // Bit 9, for example, is bit 1 of byte 1. Nothing checks the range: from + count must stay
    // inside the bytes, and count may be at most 32, the width of the result.
    u32 v = 0;
    for (u32 i = 0; i < count; ++i)
        v |= u32(w.bytes[(from + i) / 8] >> ((from + i) % 8) & 1u) << i;
    return v;
}

// The message the registry makes for the wire's type id, read from the wire; null (and a
// failure) when that did not work.
NetMessage* readBack(const Wire& w, bool expectRead = true)
{
    BitStream in(1024);
    in.load(w.bytes.data(), u32(w.bytes.size()));
    // The size is in bytes, so the stream also lets a read run into the padding after the last
    // real bit. The position check further down is there for that.
    in.setSize(u32(w.bytes.size()));
    // The id has to be taken off first: a message's read starts at its body, while its write puts
    // the id in front.
    const u32 id = in.readUInt(NetMessage::TypeIdBits);
    NetMessageFactory* factory = NetTypeRegistry::instance().findFactory(id);
    EXPECT_NE(factory, nullptr) << "type " << id;
    // An unregistered id is the one case that returns null. After a failed read the message is
    // still returned, and the caller has to destroy it just the same.
    if (!factory) return nullptr;
    NetMessage* m = factory->create();
    EXPECT_EQ(m->getTypeId(), id);
    const bool ok = m->read(in);
    EXPECT_EQ(ok, expectRead) << "type " << id;
    // Holds for refused messages too: read reports a bad body through its result and leaves the
    // stream itself unfailed.
    EXPECT_FALSE(in.hasFailed());
    if (ok && expectRead)
    {
        // Compared in bits, so a read that takes a few padding bits too many is noticed although
        // the stream allowed it.
        EXPECT_LE(in.getReadPosition(), w.bits) << "type " << id;
    }
    return m;
}

class GameMessagesTest : public ::testing::Test
{
protected:
    // readBack finds its factories in the registry, so the types have to be registered before a
    // test body runs.
    void SetUp() override { registerTestTypes(); }

    // Owns a message made by a registry factory and gives it back through destroyNetMessage at the
    // end of the scope. It must not be copied, since both copies would destroy the same message;
    // roundTrip returns it as a temporary, which makes no copy.
    template <class T> struct Owned
    {
        T* m = nullptr;
        ~Owned() { destroyNetMessage(m); }
        T* operator->() const { return m; }
    };
    template <class T> Owned<T> roundTrip(T& sent)
    {
        NetMessage* m = readBack(writeOut(sent));
        // Backs the static_cast below: the class was chosen by the id on the wire, not by T.
        EXPECT_TRUE(m && m->getTypeId() == T::TypeId);
        return Owned<T>{static_cast<T*>(m)};
    }
};

// One message to send and the exact length it must have on the wire, the 7 bits of the type id
// included.
struct Case
{
    const char* name;
    std::function<std::unique_ptr<NetMessage>()> make;
    u32 bits;
};

// Fields that fill leaves alone keep the defaults of T. The caller has to name T, because nothing
// can be deduced from a generic lambda.
template <class T> std::unique_ptr<NetMessage> with(std::function<void(T&)> fill)
{
    auto m = std::make_unique<T>();
    fill(*m);
    return m;
}

std::string repeated(char c, size_t n)
{
    return std::string(n, c);
}

// The bit counts are mostly written as sums of field widths, starting with the 7-bit type id, so a
// changed width can be found in its term. Each catalogue type needs at least one case here, since
// the round-trip test compares the ids it saw with the full set.
std::vector<Case> catalogueCases()
{
    const u32 max32 = 0xFFFFFFFFu;
    return {
        {"range, count 15, top ids",
         []
         {
             // 15 is the most that the 4-bit count holds; 16 is refused on writing. The sum is 59
             // bits, the same as for a count of 1 below.
             return with<CreateObjectRangeMessage>(
                 [](auto& m) { m.templateId = 0xFFFFFFFF, m.firstNetId = 0xFFFF, m.count = 15; });
         },
         7 + 32 + 16 + 4},
        {"range, count 1",
         []
         {
             return with<CreateObjectRangeMessage>([](auto& m)
                                                   { m.templateId = 7, m.firstNetId = 600, m.count = 1; });
         },
         59},
        {"destroy", [] { return with<DestroyObjectMessage>([](auto& m) { m.netId = 0xFFFF; }); }, 7 + 16},
        {"create without transform",
         [] { return with<CreateObjectMessage>([](auto& m) { m.templateId = 12, m.netId = 3; }); },
         7 + 32 + 16 + 1},
        {"create with transform",
         []
         {
             return with<CreateObjectMessage>(
                 [](auto& m)
                 {
                     m.templateId = max32, m.netId = 65535, m.hasTransform = true;
                     m.position = Vec3(-1.5f, 1e9f, 0.0f);
                     // Negative zero compares equal to zero as a float, so a lost sign would
                     // escape a comparison of values. The test compares bytes, where it shows.
                     m.rotation = Vec3(3.14159f, -0.0f, 1e-30f);
                 });
         },
         7 + 32 + 16 + 1 + 192},
        {"enter",
         [] { return with<EnterVehicleMessage>([](auto& m) { m.playerId = 255, m.netId = 65535; }); }, 31},
        {"enter notice",
         [] { return with<EnterVehicleNoticeMessage>([](auto& m) { m.playerId = 1, m.netId = 2; }); }, 31},
        {"exit", [] { return with<ExitVehicleMessage>([](auto& m) { m.playerId = 255, m.flag = true; }); },
         16},
        {"pickup kit", [] { return with<PickupKitMessage>([](auto& m) { m.playerId = 0, m.netId = 1; }); },
         31},
        {"vehicle request",
         [] { return with<VehicleRequestMessage>([](auto& m) { m.playerId = 9, m.netId = 0x8001; }); }, 31},
        {"global ids",
         []
         {
             return with<GlobalObjectIdsMessage>(
                 [](auto& m) { m.spawnPointManagerNetId = 1, m.scoreManagerNetId = 65535; });
         },
         39},
        {"client ready", [] { return std::unique_ptr<NetMessage>(new ClientReadyMessage); }, 7},
        {"spawner effect, top id",
         [] { return with<SpawnerEffectMessage>([](auto& m) { m.spawnerId = 0xFFFFFFFF; }); }, 15},
        {"player info, full",
         []
         {
             return with<PlayerInfoMessage>(
                 [](auto& m)
                 {
                     // Team 7 and group 15 fill their 3 and 4 bits. The 64 in the sum is the
                     // player number and the three network ids at 16 bits each.
                     m.team = 7, m.spawnGroup = 15, m.known = true, m.playerId = 255, m.playerNumber = 65535;
                     m.secondaryObjectNetId = 1, m.controlObjectNetId = 65535, m.extraObjectNetId = 300;
                     m.isBot = true;
                     // 31 characters and a terminator fill the 32 bytes, 256 bits, of the name.
                     // The field has a fixed size: the short name in the next case gives the same
                     // 344 bits.
                     m.setName(repeated('n', 31).c_str());
                 });
         },
         7 + 3 + 4 + 1 + 8 + 64 + 1 + 256},
        {"player info, from a client",
         [] { return with<PlayerInfoMessage>([](auto& m) { m.team = 2, m.setName("Kowalski"); }); }, 344},
        {"player left", [] { return with<PlayerLeftMessage>([](auto& m) { m.value = 255; }); }, 15},
        {"created ack", [] { return with<PlayerCreatedAckMessage>([](auto& m) { m.value = 0; }); }, 15},
        {"kit selection", [] { return with<KitSelectionMessage>([](auto& m) { m.value = 200; }); }, 15},
        {"name change, empty", [] { return with<PlayerNameChangeMessage>([](auto& m) { m.playerId = 3; }); },
         7 + 8 + 8 + 8},
        {"name change, 32 characters",
         []
         {
             // Of the 40 characters 32 are kept, and the terminator travels with them, hence 33
             // bytes. This text holds one character more than the name in the player info.
             return with<PlayerNameChangeMessage>(
                 [](auto& m) { m.setName(repeated('z', 40).c_str()), m.playerId = 255; });
         },
         7 + 8 + 33 * 8 + 8},
        {"flag carrier",
         [] { return with<FlagCarrierMessage>([](auto& m) { m.pickedUp = true, m.playerId = 77; }); }, 16},
        {"signal 3", [] { return with<SoldierSignalMessage>([](auto& m) { m.code = 3; }); }, 9},
        {"kill of kind 3",
         []
         {
             return with<KillMessage>(
                 [](auto& m) {
                     // The other player, the weapon and the extra byte add 48 bits to the 19 that
                     // a kill message of another kind takes.
                     m.kind = 3, m.playerId = 1, m.otherPlayerId = 255, m.weaponTemplateId = 0xFFFFFFFF,
                     m.extra = 255;
                 });
         },
         7 + 4 + 8 + 8 + 32 + 8},
        {"kill of kind 8", [] { return with<KillMessage>([](auto& m) { m.kind = 8, m.playerId = 255; }); },
         7 + 4 + 8},
        {"kill of kind 0", [] { return with<KillMessage>([](auto& m) { m.kind = 0, m.playerId = 4; }); }, 19},
        {"spawn selection",
         [] { return with<SpawnSelectionMessage>([](auto& m) { m.spawnGroup = 255, m.kit = 255; }); }, 23},
        {"vehicles destroyed",
         []
         {
             return with<VehiclesDestroyedStatsMessage>(
                 [](auto& m)
                 {
                     // The last index is that of the last used entry, so 9 means ten entries. An
                     // entry is a 32-bit key and a 16-bit count, and all ten slots travel even
                     // when one is used: the next case has the same 503 bits.
                     m.lastIndex = 9, m.playerId = 8;
                     for (u32 i = 0; i < 10; ++i)
                         m.keys[i] = 0xFFFFFFF0u + i, m.counts[i] = u16(65535 - i);
                 });
         },
         7 + 16 + 10 * 48},
        {"bullets fired",
         [] { return with<BulletsFiredStatsMessage>([](auto& m) { m.keys[0] = 5, m.counts[0] = 1; }); }, 503},
        {"bullets giving damage",
         []
         { return with<BulletsGivingDamageStatsMessage>([](auto& m) { m.lastIndex = 1, m.playerId = 2; }); },
         503},
        {"team change", [] { return with<TeamChangeMessage>([](auto& m) { m.playerId = 255, m.team = 2; }); },
         23},
        {"clock", [] { return with<ClockSyncMessage>([](auto& m) { m.flag = true, m.clock = 86399.5f; }); },
         40},
        {"clock, negative",
         [] { return with<ClockSyncMessage>([](auto& m) { m.flag = false, m.clock = -1.0f; }); }, 40},
        {"connection type 5",
         [] { return with<ConnectionTypeMessage>([](auto& m) { m.connectionType = 5; }); }, 7 + 3},
        {"connection type 6",
         [] { return with<ConnectionTypeMessage>([](auto& m) { m.connectionType = 6; }); }, 10},
        {"packet rate", [] { return with<PacketRateMessage>([](auto& m) { m.value = 10; }); }, 15},
        {"map list entry, 63 characters",
         [] { return with<MapListEntryMessage>([](auto& m) { m.setLevelName(repeated('m', 63).c_str()); }); },
         7 + 1 + 8 + 63 * 8},
        {"map list entry, not added",
         [] { return with<MapListEntryMessage>([](auto& m) { m.add = false, m.setLevelName("dunes"); }); },
         7 + 1 + 8 + 40},
        {"connection label",
         [] {
             // Nine letters and the literal's own terminator make the 10 bytes, 80 bits, of this
             // field.
             return with<ConnectionLabelMessage>([](auto& m)
                                                 { std::memcpy(m.connectionName, "qwertyuio", 10); });
         },
         7 + 80},
        {"file check",
         []
         {
             return with<FileCheckMessage>(
                 [](auto& m)
                 {
                     m.checks[0] = 0, m.checks[1] = 0xFFFFFFFF, m.checks[2] = 0x12345678;
                     // Index 72 is the last of the 73 filler bytes (584 bits), so a filler cut
                     // short by one byte would lose the mark.
                     m.filler[72] = 0xAB;
                 });
         },
         7 + 584 + 96},
        {"game settings",
         []
         {
             return with<GameSettingsMessage>(
                 [](auto& m)
                 {
                     m.soldierFFRatio = 0.5f, m.externalViews = true, m.allowNoseCam = false;
                     m.secondRatio = 1.0f, m.timeLimit = 0xFFFFFFFF, m.clock = 1234;
                 });
         },
         7 + 32 + 1 + 1 + 32 + 32 + 32},
        {"welcome line, 63 characters, index 9",
         [] {
             // Cut from 80 to 63 characters, and the terminator is counted and sent: 64 bytes. The
             // map list entry above sends 63 bytes for the same number of characters.
             return with<WelcomeLineMessage>([](auto& m)
                                             { m.setLine(repeated('w', 80).c_str()), m.index = 9; });
         },
         7 + 8 + 64 * 8 + 8},
        {"welcome line, empty, index -127",
         [] { return with<WelcomeLineMessage>([](auto& m) { m.index = -127; }); }, 7 + 8 + 8 + 8},
        {"regression status", [] { return with<RegressionStatusMessage>([](auto& m) { m.status = 65535; }); },
         39},
        {"game state", [] { return with<GameStateMessage>([](auto& m) { m.value = 5; }); }, 15},
        {"time limit",
         [] { return with<TimeLimitMessage>([](auto& m) { m.timeLimit = 1800, m.clock = 0xFFFFFFFF; }); },
         71},
        {"server info",
         []
         {
             return with<ServerInfoMessage>(
                 [](auto& m)
                 {
                     // Both texts take their full 64 bytes whatever their length, which gives the
                     // 1024 bits in the sum.
                     copyFixedText(m.levelName, 64, repeated('l', 63).c_str());
                     copyFixedText(m.secondText, 64, "conquest");
                     m.setting1 = 255, m.rate1 = 255.0f, m.rate2 = 65535.0f, m.setting2 = 1;
                     m.setting3 = 65535, m.setting4 = 2, m.setting5 = 3, m.timeLimit = 0xFFFFFFFF,
                     m.setting6 = 0xFEDCBA98;
                 });
         },
         7 + 1024 + 8 + 8 + 16 + 8 + 16 + 16 + 8 + 32 + 32},
        {"client id",
         [] {
             return with<ClientIdMessage>([](auto& m)
                                          { copyFixedText(m.clientIdText, 64, "server_ClientID_63"); });
         },
         7 + 512},
        {"damage direction",
         [] { return with<DamageDirectionMessage>([](auto& m) { m.sector = 7, m.strength = 255; }); }, 18},
        {"poll vote", [] { return with<PollVoteMessage>([](auto& m) { m.choice = 255, m.kind = 3; }); },
         7 + 8 + 3},
        {"reserved pair",
         [] { return with<ReservedPairMessage>([](auto& m) { m.first = 1, m.second = 255; }); }, 23},
        {"self kill", [] { return std::unique_ptr<NetMessage>(new SelfKillRequestMessage); }, 7},
        {"radio",
         []
         { return with<RadioChatMessage>([](auto& m) { m.code = 65535, m.team = true, m.playerId = 255; }); },
         7 + 16 + 1 + 8},
        {"admin command",
         []
         { return with<AdminCommandMessage>([](auto& m) { m.set("12345678", repeated('c', 63).c_str()); }); },
         7 + 72 + 512},
    };
}

TEST_F(GameMessagesTest, EveryTypeRoundTripsBitForBit)
{
    std::set<u32> seen;
    for (const Case& c : catalogueCases())
    {
        SCOPED_TRACE(c.name);
        // This message comes from make_unique and is freed by its pointer. The two made by the
        // registry below have to go through destroyNetMessage instead.
        std::unique_ptr<NetMessage> sent = c.make();
        const Wire first = writeOut(*sent);
        ASSERT_TRUE(first.written);
        EXPECT_EQ(first.bits, c.bits);
        EXPECT_EQ(bitsAt(first, 0, 7), sent->getTypeId());
        NetMessage* back = readBack(first);
        ASSERT_NE(back, nullptr);
        // Compares wire with wire, so a value that the first write already cut down goes unnoticed
        // here: spawner id 0xFFFFFFFF is sent as 255 and comes back as 255. The tests of single
        // fields below cover such losses.
        const Wire second = writeOut(*back);
        EXPECT_EQ(second.bits, first.bits);
        EXPECT_EQ(second.bytes, first.bytes);
        // A pool copy of the received message writes the same bits again.
        NetMessage* copy = NetTypeRegistry::instance().findFactory(back->getTypeId())->clone(*back);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(writeOut(*copy).bytes, first.bytes);
        destroyNetMessage(copy);
        destroyNetMessage(back);
        seen.insert(sent->getTypeId());
    }
    // 4-13, 15-24, 30, 35-39, 41, 42 and 47-62 except 56.
    std::set<u32> catalogue = {30, 41, 42};
    for (auto [from, to] : {std::pair{4u, 13u}, {15u, 24u}, {35u, 39u}, {47u, 62u}})
        for (u32 id = from; id <= to; ++id)
            catalogue.insert(id);
    // The four ranges give 10 + 10 + 5 + 16 = 41 ids and the three single ones make 44; without
    // 56, which lies inside the last range, 43 are left.
    catalogue.erase(56);
    EXPECT_EQ(catalogue.size(), 43u);
    EXPECT_EQ(seen, catalogue);
    for (u32 id : catalogue)
        EXPECT_NE(NetTypeRegistry::instance().findFactory(id), nullptr) << id;
    // Ids in the gaps and at both ends. The types that registerTestTypes adds for other tests must
    // stay off these numbers as well.
    for (u32 id : {0u, 14u, 25u, 56u, 63u})
        EXPECT_EQ(NetTypeRegistry::instance().findFactory(id), nullptr) << id;
}

TEST_F(GameMessagesTest, FieldsComeBackWithTheirValues)
{
    PlayerInfoMessage info;
    info.team = 2, info.spawnGroup = 9, info.known = true, info.playerId = 17, info.playerNumber = 4242;
    // Neighbouring 16-bit ids get different values, so two of them exchanged between write and
    // read would show.
    info.secondaryObjectNetId = 11, info.controlObjectNetId = 12, info.extraObjectNetId = 13,
    info.isBot = true;
    info.setName("Kowalski");
    auto i = roundTrip(info);
    EXPECT_EQ(i->team, 2);
    EXPECT_EQ(i->spawnGroup, 9);
    EXPECT_TRUE(i->known);
    EXPECT_EQ(i->playerId, 17);
    EXPECT_EQ(i->playerNumber, 4242);
    EXPECT_EQ(i->secondaryObjectNetId, 11);
    EXPECT_EQ(i->controlObjectNetId, 12);
    EXPECT_EQ(i->extraObjectNetId, 13);
    EXPECT_TRUE(i->isBot);
    EXPECT_STREQ(i->name, "Kowalski");

    ServerInfoMessage server;
    copyFixedText(server.levelName, 64, "Harbour");
    // 30.9 would round to 31, so the 30 expected below shows that the fraction is cut off. The
    // negative rate becomes 0 and does not wrap round to a large number.
    server.rate1 = 30.9f, server.rate2 = -4.0f, server.timeLimit = 600, server.setting6 = 77;
    auto s = roundTrip(server);
    EXPECT_STREQ(s->levelName, "Harbour");
    EXPECT_EQ(s->rate1, 30.0f); // whole numbers on the wire
    EXPECT_EQ(s->rate2, 0.0f);
    EXPECT_EQ(s->timeLimit, 600u);
    EXPECT_EQ(s->setting6, 77u);

    WelcomeLineMessage line;
    line.setLine("Welcome, soldier");
    line.index = 10;
    auto l = roundTrip(line);
    EXPECT_STREQ(l->line, "Welcome, soldier");
    EXPECT_EQ(l->index, 10); // carried; the client keeps only 0 to 9
}

// A round trip passes with any field order that write and read share. Looking at fixed bit
// positions is what pins the order itself.
TEST_F(GameMessagesTest, WireOrdersThatDifferFromTheObjects)
{
    ExitVehicleMessage exit;
    // 0x80 has its lowest bit clear. If the player id went first, bit 7 would be 0, so the 1 found
    // there can only be the flag.
    exit.playerId = 0x80, exit.flag = true;
    const Wire e = writeOut(exit);
    EXPECT_EQ(bitsAt(e, 7, 1), 1u);
    EXPECT_EQ(bitsAt(e, 8, 8), 0x80u);

    TeamChangeMessage team;
    team.playerId = 5, team.team = 2;
    const Wire t = writeOut(team);
    // The team comes first on the wire although the object is filled with the player first: 2 at
    // bit 7, then 5 at bit 15.
    EXPECT_EQ(bitsAt(t, 7, 8), 2u);
    EXPECT_EQ(bitsAt(t, 15, 8), 5u);

    ServerInfoMessage info;
    info.timeLimit = 0x11111111, info.setting6 = 0x66666666;
    const Wire s = writeOut(info);
    // Counted back from the end, which spares adding up the two texts and the settings in front:
    // the time limit is followed by setting6 as the last field.
    EXPECT_EQ(bitsAt(s, s.bits - 64, 32), 0x11111111u);
    EXPECT_EQ(bitsAt(s, s.bits - 32, 32), 0x66666666u);

    GameSettingsMessage settings;
    settings.soldierFFRatio = 2.0f, settings.externalViews = true, settings.allowNoseCam = false;
    const Wire g = writeOut(settings);
    // The ratio travels as the raw bits of the float and ends at bit 39, where the two flags
    // begin.
    EXPECT_EQ(bitsAt(g, 7, 32), std::bit_cast<u32>(2.0f));
    // Both flags are read as one number: 1 means the first, externalViews, is set and the second,
    // allowNoseCam, is not.
    EXPECT_EQ(bitsAt(g, 39, 2), 1u);

    PlayerNameChangeMessage name;
    name.setName("abc");
    name.playerId = 9;
    const Wire n = writeOut(name);
    // The length counts the terminator, so "abc" gives 4. The letters follow from bit 15, the zero
    // is at bit 39 and the player id comes after it at bit 47.
    EXPECT_EQ(bitsAt(n, 7, 8), 4u);
    EXPECT_EQ(bitsAt(n, 15, 8), u32('a'));
    EXPECT_EQ(bitsAt(n, 31, 8), u32('c'));
    EXPECT_EQ(bitsAt(n, 39, 8), 0u);
    EXPECT_EQ(bitsAt(n, 47, 8), 9u);
}

TEST_F(GameMessagesTest, TextsAreCutToTheirFields)
{
    PlayerInfoMessage info;
    info.setName(repeated('x', 40).c_str());
    auto i = roundTrip(info);
    EXPECT_EQ(std::string(i->name), repeated('x', 31));

    MapListEntryMessage entry;
    entry.setLevelName(repeated('m', 70).c_str());
    const Wire w = writeOut(entry);
    // The length starts at bit 8 because the add flag takes bit 7, directly after the type id.
    EXPECT_EQ(bitsAt(w, 8, 8), 63u);
    EXPECT_EQ(w.bits, 7u + 1 + 8 + 63 * 8); // no terminator travels
    auto m = roundTrip(entry);
    EXPECT_EQ(std::string(m->levelName), repeated('m', 63));
    EXPECT_EQ(m->length, 63);

    EXPECT_EQ(makeClientIdText("srv", 12), "srv_ClientID_12");
    // 60 characters, the 10 of "_ClientID_" and 10 digits would make 80. The text is cut to 63,
    // which leaves room for a terminator in the 64-byte field of the message.
    EXPECT_EQ(makeClientIdText(repeated('s', 60), 4294967295u).size(), 63u);
}

// A message body after the type id: an 8-bit length and that many bytes, then extra.
Wire countedBody(u32 typeId, bool leadingFlag, u32 length, u32 trailingBits)
{
    // Built by hand because the messages' own setters cut a text to its field and so cannot
    // produce a length that is too large.
    BitStream out(1024);
    out.writeUInt(typeId, 7);
    // Stands for the add flag, which the map list entry has in front of its length.
    if (leadingFlag) out.writeBool(true);
    out.writeUInt(length, 8);
    // As many bytes follow as the length claims, so a refusal comes from the length itself and not
    // from a body that ends too early.
    for (u32 i = 0; i < length; ++i)
        out.writeUInt('a', 8);
    out.writeUInt(0, trailingBits);
    Wire w;
    // written stays false, since no message wrote this; readBack does not look at it.
    w.bits = out.getEndOfData();
    w.bytes.assign(out.getBuffer(), out.getBuffer() + out.getByteSize());
    return w;
}

TEST_F(GameMessagesTest, CountedTextsLongerThanTheirBuffersAreDropped)
{
    struct Row
    {
        u32 type;
        bool flag;
        u32 longest; // the last length taken
        u32 trailing;
    };
    // The limits follow from what each text counts: 32 characters and a terminator, 63 characters
    // without one, 63 and a terminator. The 8 trailing bits are the player id or the line index
    // after the text.
    for (const Row& r :
         {Row{PlayerNameChangeMessage::TypeId, false, 33, 8}, Row{MapListEntryMessage::TypeId, true, 63, 0},
          Row{WelcomeLineMessage::TypeId, false, 64, 8}})
    {
        SCOPED_TRACE(r.type);
        NetMessage* ok = readBack(countedBody(r.type, r.flag, r.longest, r.trailing));
        destroyNetMessage(ok);
        // One byte past the limit, and 255, the largest length that 8 bits can claim.
        for (u32 length : {r.longest + 1, 255u})
        {
            // A new capture for each length, so the message has to come from this very read.
            testsupport::LogCapture log;
            // The refused message is still handed back and has to be destroyed like any other.
            destroyNetMessage(readBack(countedBody(r.type, r.flag, length, r.trailing), false));
            EXPECT_TRUE(log.contains("does not fit")) << length;
        }
    }
}

TEST_F(GameMessagesTest, ATruncatedMessageFailsWithZerosInTheMissingFields)
{
    TimeLimitMessage limit;
    limit.timeLimit = 900, limit.clock = 55;
    Wire w = writeOut(limit);
    // 5 bytes are 40 bits: 7 for the id, 32 for the time limit and a single bit of the clock,
    // which is too little for its 32-bit read.
    w.bytes.resize(5); // the type id and the time limit
    testsupport::LogCapture log;
    BitStream in(64);
    in.load(w.bytes.data(), u32(w.bytes.size()));
    in.setSize(5);
    ASSERT_EQ(in.readUInt(7), TimeLimitMessage::TypeId);
    TimeLimitMessage back;
    // Read by hand rather than through readBack, so that the clock can hold 99 beforehand. The 0
    // expected afterwards was therefore put there by read and is no default.
    back.clock = 99;
    EXPECT_FALSE(back.read(in));
    // The stream does not count as failed after the underrun, so the result of read is what tells
    // a caller that the message is incomplete.
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(back.timeLimit, 900u);
    EXPECT_EQ(back.clock, 0u);
    EXPECT_TRUE(log.contains("Buffer underrun numBits 32"));
}

TEST_F(GameMessagesTest, RangedFieldsOutOfRangeFailTheWriteWithoutAnError)
{
    KillMessage kill;
    // 9 would fit the 4 bits of the kind, and 7 and 4 the 3 bits of the next type and the vote
    // kind. Only the range's 16 is too wide for its field, so the width alone would not stop the
    // others.
    kill.kind = 9;
    ConnectionTypeMessage type;
    type.connectionType = 7;
    CreateObjectRangeMessage range;
    range.count = 16;
    PollVoteMessage vote;
    vote.kind = 4;
    for (NetMessage* m : std::initializer_list<NetMessage*>{&kill, &type, &range, &vote})
    {
        SCOPED_TRACE(m->getTypeId());
        BitStream out(1024);
        // Three bits in front of the mark show that cancelling goes back to the mark and not to
        // the start of the stream.
        out.writeUInt(0x5, 3);
        out.beginMarkedWrite();
        EXPECT_FALSE(m->write(out));
        EXPECT_FALSE(out.hasFailed());
        EXPECT_EQ(out.getErrorCode(), 0u);
        // A refused write may already have put its first fields into the stream. Its caller has to
        // set a mark before and cancel it after, or those bits would stay in the packet.
        out.cancelMarkedWrite();
        EXPECT_EQ(out.getEndOfData(), 3u);
    }
}

TEST_F(GameMessagesTest, ObjectRangesAreSplitIntoMessagesOfFifteen)
{
    struct Row
    {
        u32 count;
        u16 first;
        std::vector<std::pair<u16, u32>> expected;
    };
    // No objects give no message, and exactly 15 give no empty second one. The last row wraps in
    // 16 bits: 65530 + 15 = 65545, which is 9 after taking off 65536; then 24 with the remaining
    // 10.
    for (const Row& r : {Row{0, 10, {}}, Row{15, 600, {{600, 15}}}, Row{16, 600, {{600, 15}, {615, 1}}},
                         Row{40, 65530, {{65530, 15}, {9, 15}, {24, 10}}}})
    {
        SCOPED_TRACE(r.count);
        std::vector<std::pair<u16, u32>> got;
        for (CreateObjectRangeMessage& m : splitObjectRange(77, r.first, r.count))
        {
            EXPECT_EQ(m.templateId, 77u);
            EXPECT_TRUE(writeOut(m).written);
            got.emplace_back(m.firstNetId, m.count);
        }
        EXPECT_EQ(got, r.expected);
    }
}

TEST_F(GameMessagesTest, CreateWithoutTransformReadsZeroPlacement)
{
    CreateObjectMessage create;
    create.templateId = 3, create.netId = 4;
    // hasTransform stays false, so these values must not travel.
    create.position = Vec3(1, 2, 3), create.rotation = Vec3(4, 5, 6);
    const Wire w = writeOut(create);
    CreateObjectMessage back;
    // Filled beforehand, so the zeros checked below show that read clears the placement when the
    // flag is off, instead of leaving old values in a reused message.
    back.position = Vec3(9, 9, 9), back.rotation = Vec3(9, 9, 9);
    BitStream in(64);
    in.load(w.bytes.data(), u32(w.bytes.size()));
    in.setSize(u32(w.bytes.size()));
    in.readUInt(7);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.position.x, 0.0f);
    EXPECT_EQ(back.position.z, 0.0f);
    EXPECT_EQ(back.rotation.y, 0.0f);
}

TEST_F(GameMessagesTest, AdminCommandsLongerThanTheirFieldsAreNotPosted)
{
    AdminCommandMessage m;
    // 8 and 63 characters are the longest accepted; with their terminators they fill the 9 and 64
    // bytes on the wire.
    EXPECT_TRUE(m.set("12345678", repeated('c', 63).c_str()));
    // One character too many refuses the whole command, where the texts above are cut. The result
    // of set has to be checked before posting.
    EXPECT_FALSE(m.set("123456789", "game.x"));
    EXPECT_FALSE(m.set("pw", repeated('c', 64).c_str()));
    EXPECT_EQ(std::string(m.command), repeated('c', 63)); // unchanged by the refused calls
}

TEST_F(GameMessagesTest, SpawnerIdsTravelInTheirLowByte)
{
    // 300 is 256 + 44 and arrives as 44, so spawners whose ids differ by 256 look the same to the
    // receiver.
    for (u32 id : {0u, 44u, 255u, 300u, 0xFFFFFFFFu})
    {
        SpawnerEffectMessage m;
        m.spawnerId = id;
        EXPECT_EQ(roundTrip(m)->spawnerId, id & 0xFFu) << id;
    }
}

TEST_F(GameMessagesTest, KillMessagesCarryTheKillFieldsOnlyForKindThree)
{
    for (u32 kind = 0; kind <= KillMessage::MaxKind; ++kind)
    {
        KillMessage m;
        // The fields are filled for each kind, so the 0 expected below for kinds other than 3
        // shows that the 7 was not sent, not that it was never set.
        m.kind = kind, m.playerId = 6, m.otherPlayerId = 7, m.weaponTemplateId = 8, m.extra = 9;
        const Wire w = writeOut(m);
        EXPECT_EQ(w.bits, kind == 3 ? 7u + 4 + 8 + 8 + 32 + 8 : 7u + 4 + 8) << kind;
        auto back = roundTrip(m);
        EXPECT_EQ(back->kind, kind);
        EXPECT_EQ(back->otherPlayerId, kind == 3 ? 7 : 0);
    }
}

TEST_F(GameMessagesTest, AKillMessageOfAKindAboveEightIsRefusedOnReading)
{
    // Four bits hold 9 to 15 as well: no server sends them.
    for (u32 kind = 8; kind < 16; ++kind)
    {
        // The body is written without a type id, because read starts after it. Kind and player id
        // are the complete body for kind 8, so the refusal of 9 to 15 is due to the kind and not
        // to missing bits.
        BitStream in(64);
        in.writeUInt(kind, 4);
        in.writeUInt(6, 8);
        KillMessage m;
        EXPECT_EQ(m.read(in), kind == 8) << kind;
    }
}

TEST_F(GameMessagesTest, StatisticsGoOutTenEntriesAtATime)
{
    struct Row
    {
        u32 entries;
        std::vector<u8> lastIndexes;
    };
    // 23 entries go out as 10, 10 and 3, and the last index is one less than each: 9, 9, 2. An
    // empty map makes no message, as the last index could not express zero entries.
    for (const Row& r : {Row{0, {}}, Row{1, {0}}, Row{10, {9}}, Row{11, {9, 0}}, Row{23, {9, 9, 2}}})
    {
        SCOPED_TRACE(r.entries);
        // The keys are inserted from 1000 downwards, so the ascending order checked below is not
        // the order of insertion. The lowest, 1000 - 22 * 7 = 846, stays clear of the key 1 used
        // below.
        std::map<u32, u16> counts;
        for (u32 i = 0; i < r.entries; ++i)
            counts[1000 - i * 7] = u16(i + 1);
        const auto messages = makeStatisticsMessages<BulletsFiredStatsMessage>(4, counts);
        std::vector<u8> lasts;
        // Starts with an entry of its own, which the messages do not carry; it has to survive
        // applyTo, so the entries are merged in and do not replace the map.
        std::map<u32, u16> received = {{1, 1}};
        // Lives outside the loop over the messages, so the order is also checked from the last key
        // of one message to the first key of the next.
        u32 previousKey = 0;
        for (const BulletsFiredStatsMessage& m : messages)
        {
            lasts.push_back(m.lastIndex);
            EXPECT_EQ(m.playerId, 4);
            for (u32 i = 0; i <= m.lastIndex; ++i)
            {
                EXPECT_GT(m.keys[i], previousKey); // ascending key order
                previousKey = m.keys[i];
            }
            // writeOut takes a message it may change, and the loop variable is const.
            BulletsFiredStatsMessage copy = m;
            roundTrip(copy)->applyTo(received);
        }
        EXPECT_EQ(lasts, r.lastIndexes);
        // Added only after the messages were made, to match the entry that received began with.
        counts[1] = 1;
        EXPECT_EQ(received, counts);
    }

    // A last index past the tenth entry applies the ten entries only.
    VehiclesDestroyedStatsMessage wide;
    // 200 has to pass through the round trip, as the field is a full byte. The limit therefore
    // belongs in applyTo, which would otherwise run past the ten slots.
    wide.lastIndex = 200;
    for (u32 i = 0; i < 10; ++i)
        wide.keys[i] = i + 1, wide.counts[i] = 2;
    std::map<u32, u16> target;
    roundTrip(wide)->applyTo(target);
    EXPECT_EQ(target.size(), 10u);
}

TEST_F(GameMessagesTest, DeliveryTellsTheGameWhatTheClientHolds)
{
    reptest::RecordingServerGame* game = reptest::startRecordingServer();
    ASSERT_NE(game, nullptr);
    NetMessageManager sender, receiver;
    CreateObjectRangeMessage range;
    range.templateId = 5, range.firstNetId = 600, range.count = 3;
    CreateObjectMessage single;
    single.netId = 9;
    RegressionStatusMessage regression;
    // The posting order matters: the calls recorded below are expected in the same order.
    ASSERT_TRUE(sender.postMessage(range));
    ASSERT_TRUE(sender.postMessage(single));
    ASSERT_TRUE(sender.postMessage(regression));
    // Set after the messages were posted, yet their calls carry the 7: the connection is looked up
    // on delivery, not on posting.
    sender.setConnection(7);
    LossyLink link(sender, receiver, 0);
    link.step(false);
    // The game hears of a message once its delivery is reported back to the sender, so the reports
    // have to arrive before the calls are compared.
    link.flushReports();
    // The range of three gives one call for each network id, 600 to 602, so the game does not need
    // to know how the objects were grouped.
    EXPECT_EQ(game->calls, (std::vector<std::string>{"created 7 600", "created 7 601", "created 7 602",
                                                     "created 7 9", "resync 7"}));
    drainValues([&] { return receiver.popIncomingMessage(); });
    // Has to come after the comparison above, which still reads the game's calls, and before the
    // two direct onDelivered calls, which are to find no game.
    kv::game::releaseGameInstance();
    // No game: nothing to tell, nothing breaks.
    range.onDelivered(0);
    regression.onDelivered(0);
}

TEST_F(GameMessagesTest, RegressionStatusMismatchIsLogged)
{
    RegressionStatusMessage m;
    // The status in the message is the server's; the second argument of the check is the client's
    // own. The logged text names them in the opposite order: 118, then 120 as the server's.
    m.status = 120;
    testsupport::LogCapture log;
    EXPECT_TRUE(checkRegressionStatus(m, 120));
    // Checked before the mismatch, while the capture can hold nothing but the output of the
    // matching call.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_FALSE(checkRegressionStatus(m, 118));
    EXPECT_TRUE(log.contains(" Client has invalid regressionstatus 118 (server):120"));
}
} // namespace
