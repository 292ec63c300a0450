// Players and objects coming and going while the server's connections write, lose and
// acknowledge ghost packets, in seeded random orders: joins that take the player id (and so
// the network id) a leaving player just gave back, leaves by disconnect and by time-out, a
// rejoin in the same frame, objects made and destroyed, scoping passes. Whatever the order, no
// ghost keeps a descriptor the registry no longer has (the sanitizers see any use of one).
#include "GhostFakes.h"

#include "game/Game.h"

#include <deque>
#include <memory>
#include <random>
#include <set>

using namespace reptest;

namespace
{
constexpr u32 Slots = 6;

// One connection of the server: its ghost manager and the packets it has in flight.
struct Connection
{
    GhostManager* ghosts = nullptr;
    // Written packets not yet reported delivered or lost, oldest first.
    u32 inFlight = 0;
    // A silent client: the server neither writes to it nor hears about its packets.
    bool silent = false;
};

// The game server's part in the churn: what the registry tells it reaches every connection's
// ghost manager, as the server's scope operations do.
class ChurnServer final : public IGameServerScope
{
public:
    u32 addRef() override { return 1; }
    u32 release() override { return 1; }
    IBase* queryInterface(u32) override { return nullptr; }

    void scopeRangedDescriptor(NetworkableDescriptor* d) override
    {
        for (auto& c : connections)
            if (c) c->ghosts->addGhost(d, 1.5f, false);
    }
    void removeDescriptor(NetworkableDescriptor* d) override
    {
        for (auto& c : connections)
            if (c) c->ghosts->removeGhost(d);
    }
    void addGlobalDescriptor(NetworkableDescriptor* d) override
    {
        for (auto& c : connections)
            if (c) c->ghosts->addGhost(d, -1.0f, false);
    }

    std::unique_ptr<Connection> connections[Slots];
};

class GhostChurnTest : public GhostFixture
{
protected:
    GhostChurnTest()
    {
        game = startRecordingServer();
        if (game) game->relay = &scope;
    }
    ~GhostChurnTest() override
    {
        for (u32 slot = 0; slot < Slots; ++slot)
            dropConnection(slot);
        if (game) game->relay = nullptr;
        kv::game::releaseGameInstance();
    }

    static u16 playerNetworkId(u32 slot) { return u16(2 * slot + 1); }

    // A client joins on the slot's connection: his player's networkable takes the slot's
    // network id, and his ghost manager gets every game-wide descriptor.
    void join(u32 slot)
    {
        auto c = std::make_unique<Connection>();
        c->ghosts = new GhostManager;
        scope.connections[slot] = std::move(c);
        registry->registerNetworkable(freeStanding(-1.0f), playerNetworkId(slot));
        for (const auto& [id, d] : registry->getGlobalDescriptorMap())
            scope.connections[slot]->ghosts->addGhost(d, -1.0f, false);
    }
    // The player leaves the game, then his connection goes (the order of a pending drop).
    void leave(u32 slot)
    {
        registry->unregister(playerNetworkId(slot));
        dropConnection(slot);
    }
    void dropConnection(u32 slot)
    {
        if (!scope.connections[slot]) return;
        scope.connections[slot]->ghosts->release();
        scope.connections[slot].reset();
    }
    void writePacket(Connection& c, u32 budget)
    {
        BitStream stream(1024);
        stream.setWriteLimit(budget);
        SentPacketRecord sent;
        c.ghosts->prepareCandidates(0);
        if (c.ghosts->write(&stream, &sent, 0) > 0) ++c.inFlight;
    }
    void reportOldest(Connection& c, bool delivered)
    {
        if (c.inFlight == 0) return;
        SentPacketRecord sent;
        c.ghosts->packetDelivered(&sent, &delivered);
        --c.inFlight;
    }
    void scopingPass(Connection& c, std::mt19937& random)
    {
        c.ghosts->beginScopingPass();
        for (const auto& [id, d] : registry->getRangedDescriptorMap())
            if (random() % 2) c.ghosts->addGhost(d, 1.0f + f32(random() % 4), random() % 2 == 0);
    }
    std::vector<u16> rangedIds() const
    {
        std::vector<u16> ids;
        for (const auto& [id, d] : registry->getRangedDescriptorMap())
            ids.push_back(id);
        return ids;
    }

    // Every live ghost (one that packets may write) names the descriptor its id has in the
    // registry.
    ::testing::AssertionResult ghostsNameLiveDescriptors()
    {
        for (const auto& [id, d] : registry->getDescriptorMap())
            used.insert(id);
        for (u32 slot = 0; slot < Slots; ++slot)
        {
            if (!scope.connections[slot]) continue;
            for (u16 id : used)
            {
                const GhostRecord* g = scope.connections[slot]->ghosts->findGhost(id);
                if (g && g->state == GhostWire::KindUpdate && g->descriptor != registry->getDescriptor(id))
                    return ::testing::AssertionFailure()
                           << "connection " << slot << " writes a gone descriptor under id " << id;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // One step of the churn, chosen by the generator.
    void step(std::mt19937& random)
    {
        const u32 slot = random() % Slots;
        Connection* c = scope.connections[slot].get();
        switch (random() % 10)
        {
        case 0:
            if (!c) join(slot);
            break;
        case 1:
            // A disconnect, and a new client takes the id in the same frame.
            if (c)
            {
                leave(slot);
                if (random() % 2) join(slot);
            }
            break;
        case 2:
            // A time-out: the client went silent a while ago and is dropped now.
            if (c && c->silent)
                leave(slot);
            else if (c)
                c->silent = true;
            break;
        case 3:
            objects.push_back(make(unitTemplate, nullptr, -1, makeInfo(false, false, 1.0f)));
            registry->registerObject(objects.back());
            break;
        case 4:
            if (const std::vector<u16> ids = rangedIds(); !ids.empty())
                registry->unregister(ids[random() % ids.size()]);
            break;
        case 5:
            if (c) scopingPass(*c, random);
            break;
        case 6:
        case 7:
            if (c && !c->silent) writePacket(*c, 8 + random() % 120);
            break;
        case 8:
            if (c && !c->silent) reportOldest(*c, random() % 3 != 0);
            break;
        case 9:
        {
            std::vector<GhostManager::DirtyChange> changes;
            for (const auto& [id, d] : registry->getDescriptorMap())
                if (random() % 3 == 0) changes.push_back({d, StateMask{{u32(random()) | 1u}, 1}});
            for (auto& conn : scope.connections)
                if (conn) conn->ghosts->markDirty(changes);
            break;
        }
        }
    }

    ChurnServer scope;
    RecordingServerGame* game = nullptr;
    // Every id a descriptor had since the registry's last reset.
    std::set<u16> used;
};

TEST_F(GhostChurnTest, NoGhostOutlivesItsDescriptorWhateverTheOrderOfJoinsLeavesAndTimeOuts)
{
    ASSERT_NE(game, nullptr);
    for (const u32 seed : {1u, 2u, 3u, 17u, 208u, 4711u, 90210u, 123456u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 2000; ++i)
        {
            step(random);
            ASSERT_TRUE(ghostsNameLiveDescriptors()) << "after step " << i;
        }
        for (u32 slot = 0; slot < Slots; ++slot)
            if (scope.connections[slot]) leave(slot);
        registry->reset();
        used.clear();
    }
}

// The case the churn found: a player leaves and, before his ghost's removal went out, a new
// player takes his id. The ghost now speaks for the new player's descriptor, with its whole
// state to send.
TEST_F(GhostChurnTest, APlayerIdTakenAgainBeforeTheRemovalWentOutGhostsTheNewPlayer)
{
    ASSERT_NE(game, nullptr);
    join(0);
    join(1);
    Connection& watcher = *scope.connections[0];
    writePacket(watcher, 200);
    reportOldest(watcher, true);
    const u16 id = playerNetworkId(1);
    ASSERT_NE(watcher.ghosts->findGhost(id), nullptr);

    leave(1);
    EXPECT_EQ(watcher.ghosts->findGhost(id)->state, GhostWire::KindRemoval);
    EXPECT_EQ(watcher.ghosts->findGhost(id)->descriptor, nullptr) << "the removed descriptor is forgotten";
    join(1);
    const GhostRecord* g = watcher.ghosts->findGhost(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, GhostWire::KindUpdate);
    EXPECT_EQ(g->descriptor, registry->getDescriptor(id));
    EXPECT_EQ(g->dirty.words[0], 0xFFFFFFFFu) << "the new player's whole state goes";

    FakeNetworkable* newcomer = static_cast<FakeNetworkable*>(registry->getDescriptor(id)->lead());
    const u32 before = newcomer->writes;
    writePacket(watcher, 200);
    EXPECT_EQ(newcomer->writes, before + 1);
    EXPECT_TRUE(ghostsNameLiveDescriptors());
}
} // namespace
