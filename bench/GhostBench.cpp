// Ghost replication: a server with 32 client stream sets and 500 networked units, 10% of
// them changing every frame. One iteration is one replication update (every client's
// packet built and acknowledged); the counters give the bytes each client receives per
// second at the stream set's packet rate. The plain alternative sends every unit's full
// state to every client each frame.
#include "net/BitStream.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/NetworkableDescriptorManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
constexpr int Clients = 32;
constexpr int Units = 500;
constexpr int ChangesPerFrame = Units / 10;

// A free-standing unit whose state is one 16-bit value.
class BenchNetworkable final : public RefCounted<INetworkable>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == INetworkable::IID ? static_cast<INetworkable*>(this) : nullptr;
    }
    void bind(world::IObject*) override {}
    void setNetworkableInfo(world::NetworkableInfo*) override {}
    void setBasePriority(float) override {}
    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override { *out = 1; }
    bool write(BitStream* stream, GhostBaseline*, u32, u32) override
    {
        stream->writeUInt(value, 16);
        return !stream->hasFailed();
    }
    void read(BitStream* stream, u32, u32, GhostBaseline*) override { value = u16(stream->readUInt(16)); }
    bool appendBaseline(GhostBaseline* baseline) override
    {
        u16* at = baseline->reserve(1);
        if (at) *at = value;
        return at != nullptr;
    }
    u32 maskBitCount() override { return 16; }
    u16 getNetworkId() override { return id; }
    void setNetworkId(u16 n) override { id = n; }
    world::NetworkableInfo* getNetworkableInfo() override { return nullptr; }
    float getBasePriority() override { return 1.0f; }
    u8 getMark() override { return 0; }
    void setMark(u8) override {}

    u16 value = 0;
    u16 id = 0;
};

class GhostFactory final : public IStreamManagerFactory
{
public:
    StreamManager* createStreamManager(StreamKind kind) override
    {
        if (kind == StreamKind::Ghosts) return new GhostManager;
        return new NullStreamManager;
    }
};

struct World
{
    World()
    {
        registry = createNetworkableDescriptorManager();
        for (int i = 0; i < Units; ++i)
        {
            units.push_back(new BenchNetworkable);
            registry->registerNetworkable(units.back());
            descriptors.push_back(registry->getDescriptor(units.back()->id));
        }
    }
    ~World()
    {
        destroyNetworkableDescriptorManager();
        for (BenchNetworkable* n : units)
            n->release();
    }
    // The units changed this frame.
    std::vector<GhostManager::DirtyChange> change(u32 frame)
    {
        std::vector<GhostManager::DirtyChange> changes;
        for (int k = 0; k < ChangesPerFrame; ++k)
        {
            const u32 i = (frame * 37u + u32(k) * 10u) % Units;
            ++units[i]->value;
            changes.push_back({descriptors[i], StateMask{{1}, 1}});
        }
        return changes;
    }

    NetworkableDescriptorManager* registry = nullptr;
    std::vector<BenchNetworkable*> units;
    std::vector<NetworkableDescriptor*> descriptors;
};

void BM_GhostReplicationUpdate(benchmark::State& state)
{
    World world;
    GhostFactory factory;
    setStreamManagerFactory(&factory);
    std::vector<std::unique_ptr<NetStreamConnection>> links;
    for (int c = 0; c < Clients; ++c)
    {
        links.push_back(std::make_unique<NetStreamConnection>(LinkSide::Server));
        auto* ghosts = static_cast<GhostManager*>(links.back()->ghostManager);
        for (NetworkableDescriptor* d : world.descriptors)
            ghosts->addGhost(d, 1.0f, false);
    }
    u32 frame = 0;
    auto update = [&]() -> u64
    {
        const auto changes = world.change(++frame);
        u64 bytes = 0;
        const bool delivered = true;
        for (auto& link : links)
        {
            auto* ghosts = static_cast<GhostManager*>(link->ghostManager);
            ghosts->markDirty(changes);
            ghosts->prepareCandidates(frame);
            link->transmit();
            bytes += link->writeStream->getByteSize();
            while (link->getOutstandingPackets() > 0)
                link->notifyPacketDelivery(&delivered);
        }
        return bytes;
    };
    // The first state of every unit goes out before the measured frames.
    for (int i = 0; i < 40; ++i)
        update();
    u64 bytes = 0;
    for (auto _ : state)
        bytes += update();
    const double perClientFrame = double(bytes) / double(state.iterations()) / Clients;
    state.counters["bytes/client/s"] = perClientFrame * NetStreamConnection::DefaultPacketRate;
    links.clear();
    setStreamManagerFactory(nullptr);
}
BENCHMARK(BM_GhostReplicationUpdate)->Unit(benchmark::kMicrosecond);

// The plain alternative: every unit's id and state to every client every frame.
void BM_FullSnapshotUpdate(benchmark::State& state)
{
    World world;
    BitStream stream(Units * 4 + 16);
    u32 frame = 0;
    u64 bytes = 0;
    for (auto _ : state)
    {
        world.change(++frame);
        for (int c = 0; c < Clients; ++c)
        {
            stream.clear();
            for (int i = 0; i < Units; ++i)
            {
                stream.writeUInt(world.units[size_t(i)]->id, 16);
                world.registry->writeDescriptor(&stream, world.descriptors[size_t(i)], nullptr, 3, false);
            }
            bytes += stream.getByteSize();
            benchmark::DoNotOptimize(stream.getBuffer());
        }
    }
    const double perClientFrame = double(bytes) / double(state.iterations()) / Clients;
    state.counters["bytes/client/s"] = perClientFrame * NetStreamConnection::DefaultPacketRate;
}
BENCHMARK(BM_FullSnapshotUpdate)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
