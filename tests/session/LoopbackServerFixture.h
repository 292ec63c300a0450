// A game server on a loopback port with test clients joining it: the socket layer, an
// application object with a two-level map list, and server frames interleaved with client
// steps until a condition holds.
//
//   start();
//   LoopbackClient& c = connect("Viper", 2);
//   ASSERT_TRUE(run([&] { return joined(c); }));
#pragma once

#include "LoopbackClient.h"
#include "ServerTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "io/NetworkSettings.h"
#include "net/SocketLayer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace servertest
{
class LoopbackServerFixture : public ServerFixture
{
protected:
    static constexpr f32 Tick = 1.0f / 30.0f;

    LoopbackServerFixture()
    {
        net::socketLayer->startup();
        useNetworkedCameras();
        savedSetup = kv::theSetup;
        setup.emplace();
        setup->mapList = {"Alpha", "Bravo"};
        kv::theSetup = &*setup;
    }
    ~LoopbackServerFixture() override
    {
        clients.clear();
        server->stopServer();
        setup.reset();
        kv::theSetup = savedSetup;
        net::socketLayer->shutdown();
    }
    void start() { ASSERT_TRUE(server->startServer("127.0.0.1", 0, "", 0)); }
    LoopbackClient& connect(const std::string& name, u8 team)
    {
        clients.push_back(std::make_unique<LoopbackClient>());
        EXPECT_TRUE(
            clients.back()->connect(server->getBoundPort(), name, team, server->getJoinValidationWords()));
        return *clients.back();
    }
    // Server frames and client steps until done (bounded).
    template <class Done> bool run(Done done, int frames = 3000)
    {
        for (int i = 0; i < frames; ++i)
        {
            server->update(1, Tick);
            for (auto& c : clients)
                c->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // As run, with each frame a tick of the wall clock long, as a running server paces them.
    // The server sends by the wall clock and counts game time by the frame: a wait that needs
    // both (packets before a game timer runs out) must not run frames faster than ticks.
    template <class Done> bool runPaced(Done done, int frames)
    {
        const auto tick = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<f32>(Tick));
        auto next = std::chrono::steady_clock::now();
        return run(
            [&]
            {
                if (done()) return true;
                next += tick;
                std::this_thread::sleep_until(next);
                return false;
            },
            frames);
    }
    void runFor(double seconds)
    {
        const double end = getTime() + seconds;
        run([end] { return getTime() >= end; });
    }
    bool joined(LoopbackClient& c) { return c.count(net::ClockSyncMessage::TypeId) > 0; }
    kv::game::KVPlayer* playerOf(const LoopbackClient& c) { return player(c.ownPlayerId); }

    // The recorded messages stay recorded; these clients hear the real ones.
    kv::session::ScopedServerMessages realMessages{nullptr};
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    std::optional<kv::Setup> setup;
    kv::Setup* savedSetup = nullptr;
};
} // namespace servertest
