// The game server's frame with 32 test clients joined over loopback and 200 moving
// objects, beside the same server and objects with no client. The frame time is the
// server's update alone (the clients' receiving is not timed); the counters give the bytes
// each client receives per second of real time at its packet rate and the objects moved per
// frame.
#include "io/NetworkSettings.h"

#include "LoopbackClientGroup.h"
#include "ServerTestSupport.h"

#include "foundation/Timer.h"
#include "net/SocketLayer.h"
#include "net/replication/NetworkableDescriptorManager.h"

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
        // The moving objects stand in the level before the server starts, as the level's own
        // objects do: the server numbers them and the round's restarts leave them.
        world::IObjectTemplate* jeep = netBox("BenchJeep");
        std::vector<std::pair<world::IObject*, Vec3>> made;
        for (int i = 0; i < MovingObjects; ++i)
        {
            const Vec3 at(f32(i % 20) * 10.0f - 100.0f, 0.0f, f32(i / 20) * 10.0f - 50.0f);
            world::IObject* o = jeep->createObject();
            if (!o) continue;
            o->setAbsolutePosition(at);
            o->init();
            made.push_back({o, at});
        }
        server->startServer("127.0.0.1", 0, "", 0);
        for (const auto& [o, at] : made)
            if (net::INetworkable* n = net::networkableOf(o); n && n->getNetworkId() != 0)
                objects.push_back({dynamic_cast<servertest::TestNetworkable*>(n), at, n->getNetworkId()});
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
        return group.join(*server, count, [&] { frameOf(); });
    }
    // Every object moves; then one server frame. An object is looked up by its network id, so
    // that one the server took away is not touched.
    void frameOf()
    {
        ++frame;
        net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
        for (Moving& m : objects)
        {
            world::IObject* object = descriptors ? descriptors->getObject(m.id) : nullptr;
            if (!object || !m.networkable) continue;
            ++m.networkable->value;
            Mat4 matrix = Mat4::identity();
            matrix.rows[3] = Vec4(m.start.x + f32(frame % 100) * 0.1f, m.start.y, m.start.z, 1.0f);
            object->setAbsoluteMatrix(matrix);
            ++moved;
        }
        server->update(1, Tick);
    }
    void stepClients() { group.step(); }
    u64 bytesReceived() const { return group.bytesReceived(); }

    struct Moving
    {
        servertest::TestNetworkable* networkable;
        Vec3 start;
        u16 id;
    };
    // The fixture records the server's messages; the clients need the real ones.
    kv::session::ScopedServerMessages realMessages{nullptr};
    std::vector<Moving> objects;
    benchsupport::LoopbackClientGroup group;
    std::vector<std::unique_ptr<servertest::LoopbackClient>>& clients = group.clients;
    u32 frame = 0;
    u64 moved = 0;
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
    if (bench.objects.size() != MovingObjects)
    {
        state.SkipWithError("the objects have no network ids");
        return;
    }
    const u64 movedBefore = bench.moved;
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
    state.counters["moved_per_frame"] = f64(bench.moved - movedBefore) / f64(state.iterations());
}
BENCHMARK(BM_ServerFrame)->Arg(0)->Arg(32)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
