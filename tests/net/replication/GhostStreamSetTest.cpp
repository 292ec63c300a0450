// Ghosts between a server stream set and a client stream set over a lossy in-memory link:
// units appear under their network ids, changes lost on the way are sent again until the
// client's copy matches, and removals (300 in one frame too) arrive without the sections
// falling out of step.
#include "GhostFakes.h"

#include "net/replication/NetStreamConnection.h"

using namespace reptest;

namespace
{
// Ghost managers for the ghost stream, stand-ins for the others.
class GhostOnlyFactory final : public IStreamManagerFactory
{
public:
    // Registers itself for as long as it lives, so it has to exist before the stream connections
    // that get their managers from it.
    GhostOnlyFactory() { setStreamManagerFactory(this); }
    ~GhostOnlyFactory() override { setStreamManagerFactory(nullptr); }
    StreamManager* createStreamManager(StreamKind kind) override
    {
        if (kind == StreamKind::Ghosts) return new GhostManager;
        return new NullStreamManager;
    }
};

// Runs both ends in one process over a shared registry. The tests work with the ghost managers
// inside the two connections and not with the fixture's own server and client.
class GhostStreamSetTest : public GhostFixture
{
protected:
    GhostStreamSetTest()
    {
        serverLink = std::make_unique<NetStreamConnection>(LinkSide::Server);
        clientLink = std::make_unique<NetStreamConnection>(LinkSide::Client);
        // The cast holds because the factory answers a GhostManager for the ghost stream.
        serverGhosts = static_cast<GhostManager*>(serverLink->ghostManager);
        clientLink->setPlayer(&localPlayer);
    }

    // One server frame: the packet goes out and is lost with the given fraction (a fixed
    // sequence, the same on every run); answers whether a packet was sent.
    bool frame(f64 lossFraction)
    {
        serverGhosts->prepareCandidates(++clock);
        EXPECT_TRUE(serverLink->transmit());
        const u32 bytes = serverLink->writeStream->getByteSize();
        // A frame with nothing to send ends here: it has no delivery to report and takes no step
        // in the random sequence.
        if (bytes == 0) return false;
        seed = seed * 1103515245u + 12345u;
        // The draw is one of 0 to 32767, so the quotient lies from 0 up to but not including 1.
        // With a fraction of 0.3, draws up to 9830 lose the packet.
        const bool delivered = f64((seed >> 16) & 0x7FFF) / 32768.0 >= lossFraction;
        if (delivered)
        {
            clientLink->readStream->load(serverLink->writeStream->getBuffer(), bytes);
            EXPECT_TRUE(clientLink->readPacketHeader());
            EXPECT_TRUE(clientLink->readSections());
        }
        // Lost packets are reported as well, since the loss report is what makes the server send
        // their changes again. It comes within the same frame, so no more than one packet is in
        // flight.
        EXPECT_TRUE(serverLink->notifyPacketDelivery(&delivered));
        ++packets;
        lost += delivered ? 0 : 1;
        return true;
    }
    bool clientMatches(const std::vector<u16>& ids)
    {
        for (u16 id : ids)
            if (unit(id)->received != unit(id)->value) return false;
        return true;
    }

    // Declared before the connections, so it is still registered while they are destroyed.
    GhostOnlyFactory factory;
    FakeNetPlayer localPlayer{1, nullptr};
    std::unique_ptr<NetStreamConnection> serverLink, clientLink;
    GhostManager* serverGhosts = nullptr;
    u32 clock = 0;
    // The start value fixes which packets are lost, and the loss count checked below depends on
    // it.
    u32 seed = 75;
    u32 packets = 0;
    u32 lost = 0;
};

TEST_F(GhostStreamSetTest, ChangesLostAtAFractionOfPointThreeAreResentUntilTheClientMatches)
{
    std::vector<u16> ids;
    for (int i = 0; i < 30; ++i)
    {
        ids.push_back(spawn(u16(100 + i)));
        serverGhosts->addGhost(descriptor(ids.back()), 1.0f + f32(i), false);
    }
    for (int f = 0; f < 60; ++f)
    {
        std::vector<GhostManager::DirtyChange> changes;
        for (int k = 0; k < 3; ++k)
        {
            // Picks three different units per frame and moves on by seven: frame 0 changes units
            // 0, 11 and 22, frame 1 changes 7, 18 and 29.
            const u16 id = ids[(f * 7 + k * 11) % ids.size()];
            ++unit(id)->value;
            changes.push_back({descriptor(id), StateMask{{1}, 1}});
        }
        serverGhosts->markDirty(changes);
        frame(0.3);
    }
    // No more changes are made from here, so only resends and updates still waiting are left to go
    // out.
    for (int f = 0; f < 200 && !clientMatches(ids); ++f)
        frame(0.3);
    EXPECT_TRUE(clientMatches(ids));
    // Makes sure that the link did lose packets; without losses the match would prove nothing
    // about resending.
    EXPECT_GT(lost, 10u);
    EXPECT_EQ(clientLink->ghostManager->getErrorState(), 0u);
}

TEST_F(GhostStreamSetTest, ARemovalReachesTheClientThroughLosses)
{
    FakeNetPlayer viewer{2, nullptr};
    const u16 own = spawn(1);
    // The viewer sits in another unit, because a removal does not hide the object the local player
    // is in.
    viewer.vehicle = object(own);
    clientLink->setPlayer(&viewer);
    clientLink->ghostManager->setPlayer(&viewer);
    const u16 id = spawn(7);
    serverGhosts->addGhost(descriptor(id), 1.0f, false);
    for (int f = 0; f < 100 && unit(id)->received != 7; ++f)
        frame(0.3);
    ASSERT_EQ(unit(id)->received, 7);
    EXPECT_EQ(unit(id)->mark, 1);

    serverGhosts->removeGhost(descriptor(id));
    // A lost removal is sent again by network id until one arrives and the client clears the mark.
    for (int f = 0; f < 100 && unit(id)->mark != 0; ++f)
        frame(0.3);
    EXPECT_EQ(unit(id)->mark, 0);
    EXPECT_NE(object(id)->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(serverGhosts->findGhost(id), nullptr);
}

TEST_F(GhostStreamSetTest, ThreeHundredRemovalsInOneFrameStayInStep)
{
    FakeNetPlayer viewer{2, nullptr};
    const u16 own = spawn(1);
    viewer.vehicle = object(own);
    clientLink->ghostManager->setPlayer(&viewer);
    std::vector<u16> ids;
    for (int i = 0; i < 300; ++i)
    {
        ids.push_back(spawn(u16(i)));
        serverGhosts->addGhost(descriptor(ids.back()), 1.0f, false);
    }
    // Each unit must have reached the client before the removals start. At forty updates a packet
    // that takes at least eight delivered frames.
    for (int f = 0; f < 400 && !clientMatches(ids); ++f)
        frame(0.3);
    ASSERT_TRUE(clientMatches(ids));

    for (u16 id : ids)
        serverGhosts->removeGhost(descriptor(id));
    const u32 before = packets;
    auto allGone = [&]
    {
        for (u16 id : ids)
            if (unit(id)->mark != 0) return false;
        return true;
    };
    for (int f = 0; f < 400 && !allGone(); ++f)
        frame(0.3);
    EXPECT_TRUE(allGone());
    // Two packets are the least for 300 removals at 255 entries each, so more than two means that
    // some were split further or sent again.
    EXPECT_GT(packets - before, 2u);
    EXPECT_EQ(serverGhosts->getGhostCount(), 0u);
    // A section read out of step would have left an error state on the client.
    EXPECT_EQ(clientLink->ghostManager->getErrorState(), 0u);
}
} // namespace
