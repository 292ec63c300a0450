// A join plug-in for tests: it browses the servers given to it with addServer. A service
// made with the id "null" is not made. TestSetReleaseCounter names a counter that each
// release raises.
#include "TestPluginText.h"

#include <vector>

using namespace vesk::matchmaking;

namespace
{
int* releaseCounter = nullptr;

struct KnownServer
{
    std::string address;
    unsigned port = 0;
    unsigned ping = 0;
    std::string keyValues;
};

class TestJoinService : public IJoinService
{
public:
    TestJoinService(std::string id, JoinMatchmaking* owner) : id(std::move(id)), owner(owner) {}
    virtual ~TestJoinService() = default;

    void update() override { ++updates; }
    std::string getName() override { return id; }
    void serverListFullUpdate() override
    {
        owner->serverStateChanged(4);
        for (std::size_t i = 0; i < servers.size(); ++i)
            announce(servers[i], unsigned((i + 1) * 100 / servers.size()));
        owner->serverStateChanged(1);
    }
    void serverListInfoUpdate(const std::string&, QueryType) override
    {
        for (const KnownServer& server : servers)
            announce(server, 100);
    }
    void serverListAuxUpdate(const std::string& address, unsigned port, QueryType) override
    {
        if (ServerData* data = owner->findServer(address, port)) data->setValue("info", "ping", "9999");
        for (const KnownServer& server : servers)
            if (server.address == address && server.port == port) announce(server, 100);
    }
    void clearServers() override { ++clears; }
    void stopUpdate() override {}
    void addServer(const std::string& address, unsigned port, unsigned ping,
                   const std::string& keyValues) override
    {
        servers.push_back({address, port, ping, keyValues});
        record(servers.back());
    }
    void sortServers(bool, const std::string&, CompareMode) override
    {
        for (const KnownServer& server : servers)
            owner->refresh(server.address, server.port);
    }
    // The further slots of a join class.
    virtual void newServerData(ServerData* data, unsigned percent, bool isNew)
    {
        owner->newServerData(data, percent, isNew);
    }
    virtual void serverStateChanged(unsigned state) { owner->serverStateChanged(state); }

    int updates = 0;
    int clears = 0;

private:
    ServerData* record(const KnownServer& server, bool* isNew = nullptr)
    {
        ServerData* data = owner->findServer(server.address, server.port);
        if (isNew != nullptr) *isNew = data == nullptr;
        if (data == nullptr) data = owner->addServerData(id, ++lastId, server.address, server.port, nullptr);
        if (data == nullptr) return nullptr;
        if (data->id == 0) data->id = ++lastId;
        for (const auto& [key, value] : testplugin::splitKeyValues(server.keyValues))
            testplugin::storePair(*data, key, value);
        data->setValue("info", "ping", std::to_string(server.ping).c_str());
        return data;
    }
    void announce(const KnownServer& server, unsigned percent)
    {
        bool isNew = false;
        if (ServerData* data = record(server, &isNew)) newServerData(data, percent, isNew);
    }

    std::string id;
    JoinMatchmaking* owner;
    std::vector<KnownServer> servers;
    unsigned lastId = 0;
};
} // namespace

extern "C" __attribute__((visibility("default"))) IJoinService* CreateJoinClass(std::string serviceId,
                                                                                JoinMatchmaking* owner)
{
    if (serviceId == "null") return nullptr;
    return new TestJoinService(std::move(serviceId), owner);
}

extern "C" __attribute__((visibility("default"))) void ReleaseJoinClass(IJoinService* service)
{
    if (service == nullptr) return;
    delete static_cast<TestJoinService*>(service);
    if (releaseCounter != nullptr) ++*releaseCounter;
}

extern "C" __attribute__((visibility("default"))) void TestSetReleaseCounter(int* counter)
{
    releaseCounter = counter;
}

// The per-frame updates and the clearServers calls the service has had.
extern "C" __attribute__((visibility("default"))) void TestCounters(IJoinService* service, int* updates,
                                                                    int* clears)
{
    *updates = static_cast<TestJoinService*>(service)->updates;
    *clears = static_cast<TestJoinService*>(service)->clears;
}
