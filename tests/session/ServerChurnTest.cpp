// Clients of an in-process game server coming and going in numbers, round after round, across
// round restarts: some disconnect, some go silent and are timed out, one lags, and new clients
// take the connections (and so the player and network ids) the leavers gave back, all within
// a frame or two. The server keeps serving everyone who
// stays; the sanitizers see any use of what a leaver's player left behind.
#include "LoopbackServerFixture.h"

#include "session/server/GameServer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
class ServerChurnTest : public servertest::LoopbackServerFixture
{
protected:
    static constexpr size_t Crowd = 12;

    void fill()
    {
        while (clients.size() < Crowd)
        {
            // Each can go silent: its transport hears the server only while it steps.
            clients.push_back(std::make_unique<LoopbackClient>());
            clients.back()->pumped = true;
            std::string name = "Churn";
            name += std::to_string(made);
            ASSERT_TRUE(clients.back()->connect(server->getBoundPort(), name, u8(1 + made % 2),
                                                server->getJoinValidationWords()));
            ++made;
        }
    }
    bool allJoined()
    {
        return std::all_of(clients.begin(), clients.end(), [&](const auto& c) { return joined(*c); });
    }
    // Takes the client out of the stepped ones: it neither receives nor acknowledges.
    std::unique_ptr<LoopbackClient> silence(size_t index)
    {
        std::unique_ptr<LoopbackClient> c = std::move(clients[index]);
        clients.erase(clients.begin() + std::ptrdiff_t(index));
        return c;
    }
    // A jeep that moves every frame: every client in range has an update to receive. A round
    // restart takes it away: it is made again.
    void moveJeep()
    {
        if (jeep && jeep->isRemoved()) jeep.reset();
        if (!jeep)
            if (world::IObject* created =
                    server->createReplicatedObject(netBox("Jeep"), Vec3(10.0f, 0.0f, 5.0f), Vec3{}, true, 0))
            {
                created->addRef();
                jeep = RefPtr<world::IObject>(created);
            }
        auto* n = jeep ? dynamic_cast<servertest::TestNetworkable*>(net::networkableOf(jeep.get())) : nullptr;
        if (!n) return;
        ++n->value;
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(10.0f + f32(n->value % 100) * 0.1f, 0.0f, 5.0f, 1.0f);
        jeep->setAbsoluteMatrix(m);
    }
    template <class Done> bool runMoving(Done done, int frames = 3000)
    {
        return run(
            [&]
            {
                moveJeep();
                return done();
            },
            frames);
    }

    int made = 0;
    RefPtr<world::IObject> jeep;
};

TEST_F(ServerChurnTest, ClientsThatDisconnectOrTimeOutAndNewOnesTakingTheirIdsLeaveTheOthersServed)
{
    start();
    server->setMaxPlayersPerAddress(64, false);
    server->setMaxNrOfPlayers(32);
    std::ptrdiff_t reused = 0;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        fill();
        ASSERT_TRUE(runMoving([&] { return allJoined(); }));

        // A round restart: each client is ghosted again once it has taken the restarted ids.
        // One lags meanwhile and another goes silent for good.
        std::unique_ptr<LoopbackClient> lags = silence(clients.size() - 1);
        std::unique_ptr<LoopbackClient> timesOut = silence(0);
        server->restartMap();

        // Three disconnect and the silent one is timed out in one frame; the next, new clients
        // connect and take the ids given back.
        std::vector<i32> gone = {timesOut->ownPlayerId};
        for (int i = 0; i < 3; ++i)
        {
            gone.push_back(clients.front()->ownPlayerId);
            clients.front()->transport->disconnect(0);
            clients.erase(clients.begin());
        }
        server->dropClient(timesOut->ownPlayerId, kv::session::DropReason::TimedOut);
        int settled = 0;
        runMoving([&] { return ++settled == 2; });
        timesOut.reset();
        fill();
        ASSERT_TRUE(runMoving([&] { return allJoined(); }));
        // The lagging client catches up.
        clients.push_back(std::move(lags));

        // Those who left are gone, new players have their ids, and everyone keeps hearing the
        // server.
        ASSERT_EQ(server->getClients().size(), Crowd + 1);
        reused += std::count_if(
            clients.begin(), clients.end(),
            [&](const auto& c) { return std::find(gone.begin(), gone.end(), c->ownPlayerId) != gone.end(); });
        std::string line = "Round ";
        line += std::to_string(round);
        server->sendChat(-1, line, false);
        ASSERT_TRUE(runMoving(
            [&]
            {
                return std::all_of(clients.begin(), clients.end(),
                                   [&](const auto& c) {
                                       return !c->chatLines.empty() &&
                                              c->chatLines.back() == "-1 all " + line;
                                   });
            }));
    }
    EXPECT_GT(reused, 0) << "no id was taken again";
    for (const auto& c : clients)
        EXPECT_EQ(c->badPackets, 0u);
}
} // namespace
