// The loopback clients of the game-server benchmarks: they join a running server while the
// benchmark's frames run, then receive what it sends.
//
//   LoopbackClientGroup group;
//   group.join(*server, 32, [&] { server->update(1, tick); });
//   ... server frame ...; group.step();
#pragma once

#include "LoopbackClient.h"

#include "session/server/GameServer.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport
{
struct LoopbackClientGroup
{
    // Connects `count` clients (teams 1 and 2 in turn) and runs `frame`, then steps the
    // clients, until every client has the server's clock; false when that does not happen.
    template <class Frame> bool join(kv::session::GameServer& server, int count, Frame frame)
    {
        // Every client comes from the one loopback address.
        if (server.getMaxPlayersPerAddress() < vesk::tyr3::u32(count))
            server.setMaxPlayersPerAddress(vesk::tyr3::u32(count), false);
        for (int i = 0; i < count; ++i)
        {
            clients.push_back(std::make_unique<servertest::LoopbackClient>());
            if (!clients.back()->connect(server.getBoundPort(), "Bench" + std::to_string(i),
                                         vesk::tyr3::u8(1 + i % 2), server.getJoinValidationWords()))
                return false;
        }
        for (int i = 0; i < 20000; ++i)
        {
            frame();
            step();
            bool all = true;
            for (auto& c : clients)
                all = all && c->count(vesk::tyr3::net::ClockSyncMessage::TypeId) > 0;
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    void step()
    {
        for (auto& c : clients)
            c->step();
    }
    vesk::tyr3::u64 bytesReceived() const
    {
        vesk::tyr3::u64 sum = 0;
        for (const auto& c : clients)
            sum += c->bytes;
        return sum;
    }

    std::vector<std::unique_ptr<servertest::LoopbackClient>> clients;
};
} // namespace benchsupport
