// A join plug-in for tests: it browses the servers given to it with addServer, sorts them
// by a record key as the compare mode says, and writes each request it gets as a line that
// TestRequests reads. A service made with the id "null" is not made. TestSetReleaseCounter
// names a counter that each release raises.
#include "TestPluginText.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <vector>

using namespace vesk::matchmaking;

namespace
{
// Plays a join service whose servers are known beforehand. What addServer stores is announced by
// the updates: record finds or makes the owner's record and fills it, then newServerData passes it
// to the owner with a progress value. Sorting reorders the service's own list and refreshes the
// records in that order. Services are made and released through the exported functions, and the
// release counter is shared by those of one library.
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
        requests += "full\n";
        owner->serverStateChanged(4);
        // Progress is the share of servers announced so far: three servers give 33, 66 and 100.
        // With no servers the loop is not entered, so nothing is divided by 0, and both state
        // changes are still sent.
        for (std::size_t i = 0; i < servers.size(); ++i)
            announce(servers[i], unsigned((i + 1) * 100 / servers.size()));
        owner->serverStateChanged(1);
    }
    void serverListInfoUpdate(const std::string& filter, QueryType type) override
    {
        requests += "info " + filter + " " + std::to_string(type) + "\n";
        // The filter is written down but not applied, and each answer carries 100 percent.
        for (const KnownServer& server : servers)
            announce(server, 100);
    }
    // The port given is the record's query port or its id.
    void serverListAuxUpdate(const std::string& address, unsigned port, QueryType type) override
    {
        requests += "aux " + address + " " + std::to_string(port) + " " + std::to_string(type) + "\n";
        // Marks the ping before the answer. A server known here gets its own ping back from
        // announce, so 9999 stays only on a record whose server does not answer.
        if (ServerData* data = owner->findServer(address, port)) data->setValue("info", "ping", "9999");
        for (const KnownServer& server : servers)
            if (server.address == address && (server.port == port || idOf(server) == port))
                announce(server, 100);
    }
    void clearServers() override { ++clears; }
    void stopUpdate() override { requests += "stop\n"; }
    void addServer(const std::string& address, unsigned port, unsigned ping,
                   const std::string& keyValues) override
    {
        requests += "add " + address + " " + std::to_string(port) + " " + std::to_string(ping) + " " +
                    keyValues + "\n";
        servers.push_back({address, port, ping, keyValues});
        // The record exists from here on, so a later browse announces the server as already known.
        record(servers.back());
    }
    void sortServers(bool ascending, const std::string& key, CompareMode mode) override
    {
        requests += "sort " + key + " " + (ascending ? "up " : "down ") + std::to_string(mode) + "\n";
        auto value = [&](const KnownServer& server)
        {
            ServerData* data = owner->findServer(server.address, server.port);
            // A server without a record sorts as an empty text, which the numeric modes read as 0.
            return data != nullptr ? data->info.get(key.c_str()) : std::string();
        };
        // 0 integers, 1 floating point, 2 texts with case, 3 texts without.
        auto before = [&](const KnownServer& a, const KnownServer& b)
        {
            std::string x = value(a), y = value(b);
            if (mode == 0) return std::atol(x.c_str()) < std::atol(y.c_str());
            if (mode == 1) return std::atof(x.c_str()) < std::atof(y.c_str());
            if (mode == 3) return ::strcasecmp(x.c_str(), y.c_str()) < 0;
            return x < y;
        };
        // Descending order swaps the arguments instead of negating the result, since a negated
        // test would call equal servers smaller than each other and break the sort. Servers with
        // equal values keep their order both ways.
        std::stable_sort(servers.begin(), servers.end(),
                         [&](const KnownServer& a, const KnownServer& b)
                         { return ascending ? before(a, b) : before(b, a); });
        // The owner learns the new order only from the sequence of these calls, so they must come
        // after the sort.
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
    std::string requests;

private:
    unsigned idOf(const KnownServer& server) const
    {
        ServerData* data = owner->findServer(server.address, server.port);
        return data != nullptr ? data->id : 0;
    }
    ServerData* record(const KnownServer& server, bool* isNew = nullptr)
    {
        ServerData* data = owner->findServer(server.address, server.port);
        // Has to be read before the record is made below, or it would never be true.
        if (isNew != nullptr) *isNew = data == nullptr;
        if (data == nullptr)
            data = owner->addServerData(id, server.port, server.address, server.port, nullptr);
        if (data == nullptr) return nullptr;
        // 0 counts as no id yet. Numbers start at 1 within a service, and a record that already
        // has one keeps it.
        if (data->id == 0) data->id = ++lastId;
        // The pairs are stored at each announcement, so an answer overwrites values changed in the
        // record since.
        for (const auto& [key, value] : testplugin::splitKeyValues(server.keyValues))
            testplugin::storePair(*data, key, value);
        // Stored after the pairs, so the ping given to addServer wins over a "ping" key in the
        // text.
        data->setValue("info", "ping", std::to_string(server.ping).c_str());
        return data;
    }
    void announce(const KnownServer& server, unsigned percent)
    {
        bool isNew = false;
        // When the owner gives no record, the server is passed over in silence.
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
    // Lets a test see how the loader copes with a library that makes no service.
    if (serviceId == "null") return nullptr;
    return new TestJoinService(std::move(serviceId), owner);
}

extern "C" __attribute__((visibility("default"))) void ReleaseJoinClass(IJoinService* service)
{
    // Null is accepted and not counted, so the counter equals the services really deleted.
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

// The requests the service has had, one line each, and forgets them.
extern "C" __attribute__((visibility("default"))) void TestRequests(IJoinService* service, std::string* out)
{
    auto* test = static_cast<TestJoinService*>(service);
    *out = test->requests;
    // Emptied after the copy, so the next call returns only newer requests.
    test->requests.clear();
}
