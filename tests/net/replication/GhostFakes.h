// The fixture of the ghost tests: a server and a client ghost manager over one descriptor
// registry (the client's copy of a unit is what its networkables received), units made of
// one object with a one-value networkable, and a wire that carries a section from one to
// the other.
#pragma once

#include "ReplicationFakes.h"

#include "net/replication/GhostManager.h"
#include "net/replication/GhostSection.h"

namespace reptest
{
// Control-object hooks that answer a chosen action sequence and count the corrections.
class RecordingControlHooks final : public IGhostControlHooks
{
public:
    RecordingControlHooks() { setGhostControlHooks(this); }
    ~RecordingControlHooks() override { setGhostControlHooks(nullptr); }
    i32 lastAppliedActionSequence(IPlayer*) override { return sequence; }
    bool correctControlObject(BitStream*, u16 id, i32 actionSequence) override
    {
        corrections.push_back({id, actionSequence});
        return acceptCorrection;
    }

    i32 sequence = -1;
    bool acceptCorrection = true;
    std::vector<std::pair<u16, i32>> corrections;
};

class GhostFixture : public RegistryFixture
{
protected:
    static constexpr u32 UnitClass = 4200;

    GhostFixture() : unitTemplate(makeTemplate(UnitClass, "unit"))
    {
        server = new GhostManager;
        client = new GhostManager;
    }
    ~GhostFixture() override
    {
        server->release();
        client->release();
    }

    // A registered unit whose state is `value`; its network id.
    u16 spawn(u16 value, world::NetworkableInfo* info = nullptr)
    {
        FakeObject* o = make(unitTemplate, nullptr, -1, info);
        net(o)->value = value;
        objects.push_back(o);
        return registry->registerObject(o);
    }
    NetworkableDescriptor* descriptor(u16 id) { return registry->getDescriptor(id); }
    FakeNetworkable* unit(u16 id) { return net(registry->getObject(id)); }
    FakeObject* object(u16 id) { return static_cast<FakeObject*>(registry->getObject(id)); }

    // The server writes a section into `wire` (budget 0: the stream's own limit); the bytes
    // it grew by.
    i32 writeSection(u32 stamp = 0, u32 limitBytes = 0)
    {
        wire.clear();
        wire.setWriteLimit(limitBytes);
        server->prepareCandidates(stamp);
        record = SentPacketRecord{};
        return server->write(&wire, &record, 0);
    }
    // Hands the written section to the client; its read result.
    bool deliver()
    {
        BitStream in(1024);
        in.load(wire.getBuffer(), wire.getByteSize());
        return client->read(&in);
    }
    void report(bool delivered) { server->packetDelivered(&record, &delivered); }

    FakeTemplate* unitTemplate;
    GhostManager* server = nullptr;
    GhostManager* client = nullptr;
    BitStream wire{1024};
    SentPacketRecord record;
    std::vector<FakeObject*> objects;
};
} // namespace reptest
