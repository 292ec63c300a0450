// The game server's frame with 32 test clients joined over loopback and 200 moving
// objects, beside the same server and objects with no client. The frame time is the
// server's update alone (the clients' receiving is not timed); the counter gives the bytes
// each client receives per second of real time at its packet rate.
#include "io/NetworkSettings.h"

#include "LoopbackClient.h"
#include "ServerTestSupport.h"

#include "foundation/Timer.h"
#include "net/SocketLayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace vesk::tyr3;

namespace
{
constexpr int MovingObjects = 200;
constexpr f32 Tick = 1.0f / 30.0f;

// The test fixture's server set-up, outside a test.
class BenchServer final : public servertest::ServerFixture
{
public:
    BenchServer()
    {
        net::socketLayer->startup();
        useNetworkedCameras();
        server->setMaxNrOfPlayers(64);
        server->startServer("127.0.0.1", 0, "", 0);
        world::IObjectTemplate* jeep = netBox("BenchJeep");
        for (int i = 0; i < MovingObjects; ++i)
        {
            const Vec3 at(f32(i % 20) * 10.0f - 100.0f, 0.0f, f32(i / 20) * 10.0f - 50.0f);
            world::IObject* o = server->createReplicatedObject(jeep, at, Vec3{}, true, 0);
            objects.push_back({o, dynamic_cast<servertest::TestNetworkable*>(net::networkableOf(o)), at});
        }
    }
    ~BenchServer() override
    {
        clients.clear();
        server->stopServer();
        net::socketLayer->shutdown();
    }
    void TestBody() override {}

    bool join(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clients.push_back(std::make_unique<servertest::LoopbackClient>());
            if (!clients.back()->connect(server->getBoundPort(), "Bench" + std::to_string(i), u8(1 + i % 2),
                                         server->getJoinValidationWords()))
                return false;
        }
        for (int frame = 0; frame < 20000; ++frame)
        {
            frameOf();
            stepClients();
            bool all = true;
            for (auto& c : clients)
                all = all && c->count(net::ClockSyncMessage::TypeId) > 0;
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // Every object moves; then one server frame.
    void frameOf()
    {
        ++frame;
        for (Moving& m : objects)
        {
            if (!m.networkable) continue;
            ++m.networkable->value;
            Mat4 matrix = Mat4::identity();
            matrix.rows[3] = Vec4(m.start.x + f32(frame % 100) * 0.1f, m.start.y, m.start.z, 1.0f);
            m.object->setAbsoluteMatrix(matrix);
        }
        server->update(1, Tick);
    }
    void stepClients()
    {
        for (auto& c : clients)
            c->step();
    }
    u64 bytesReceived() const
    {
        u64 sum = 0;
        for (const auto& c : clients)
            sum += c->bytes;
        return sum;
    }

    struct Moving
    {
        world::IObject* object;
        servertest::TestNetworkable* networkable;
        Vec3 start;
    };
    // The fixture records the server's messages; the clients need the real ones.
    kv::session::ScopedServerMessages realMessages{nullptr};
    std::vector<Moving> objects;
    std::vector<std::unique_ptr<servertest::LoopbackClient>> clients;
    u32 frame = 0;
};

void BM_ServerFrame(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    BenchServer bench;
    if (!bench.join(clientCount))
    {
        state.SkipWithError("the clients did not join");
        return;
    }
    const u64 bytesBefore = bench.bytesReceived();
    const f64 began = getTime();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bench.frameOf();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        bench.stepClients();
    }
    const f64 seconds = getTime() - began;
    const f64 perClient =
        clientCount > 0 ? f64(bench.bytesReceived() - bytesBefore) / clientCount / seconds : 0.0;
    state.counters["bytes/client/s"] = perClient;
    state.counters["clients"] = clientCount;
}
BENCHMARK(BM_ServerFrame)->Arg(0)->Arg(32)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
