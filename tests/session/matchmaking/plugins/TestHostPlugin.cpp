// A host plug-in for tests. While active, each update answers the four queries: it calls the
// record's reply callbacks and writes the groups in the protocol's form, keys translated by
// the key map beside the library. TestHostReply reads the last answers; TestSetReleaseCounter
// names a counter that each release raises; TestStateChanges counts a service's state changes.
#include "TestPluginText.h"

#include <dlfcn.h>

using namespace vesk::matchmaking;

namespace
{
// Answers host queries without a network: the front creates a service through the exported
// functions, and each update of an active one asks the owner's callbacks for data, then turns the
// owner's groups into text. The replies and the release counter belong to the library, not to a
// service, so with two active services the last one updated determines what TestHostReply returns.
int* releaseCounter = nullptr;
std::string lastReplies[4];

// Asks the dynamic linker which library contains this very function and returns its folder with
// the slash, so "/a/b/LobbyHost.so" gives "/a/b/". If that fails the result is empty.
std::string libraryFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    // Without a slash, npos + 1 wraps to 0 and the folder is empty.
    return path.substr(0, path.find_last_of('/') + 1);
}

class TestHostService : public IHostService
{
public:
    TestHostService(std::string id, HostMatchmaking* owner, std::string address, unsigned port)
        : id(std::move(id)), owner(owner), address(std::move(address)), port(port),
          keys(libraryFolder() + lobby::KeyMap::FileName)
    {
    }
    virtual ~TestHostService() { stop(); }

    void update() override
    {
        // An inactive service leaves the last replies untouched.
        if (!isActive) return;
        char buffer[4096];
        basicRequest(buffer, sizeof(buffer));
        lastReplies[0] = buffer;
        infoRequest(buffer, sizeof(buffer));
        lastReplies[1] = buffer;
        playersRequest(buffer, sizeof(buffer));
        lastReplies[2] = buffer;
        rulesRequest(buffer, sizeof(buffer));
        lastReplies[3] = buffer;
    }
    std::string getName() override { return id + "@" + address + ":" + std::to_string(port); }
    void start() override { isActive = true; }
    void stop() override { isActive = false; }
    void stateChange() override { ++stateChanges; }
    bool active() const override { return isActive; }

    virtual void basicRequest(char* buffer, int size)
    {
        // The callback has to run first, as it is what brings the owner's data up to date before
        // it is written.
        owner->callBasic(0);
        put(buffer, size, testplugin::writeGroup(owner->hostData.basic, keys));
    }
    virtual void infoRequest(char* buffer, int size)
    {
        owner->callInfo(0);
        put(buffer, size, testplugin::writeGroup(owner->hostData.info, keys));
    }
    virtual void playersRequest(char* buffer, int size)
    {
        // Players and teams share one reply, so both callbacks run before either group is written.
        owner->callPlayers(0);
        owner->callTeams(0);
        put(buffer, size,
            testplugin::writeGroup(owner->hostData.players, keys) +
                testplugin::writeGroup(owner->hostData.teams, keys));
    }
    virtual void rulesRequest(char* buffer, int size)
    {
        owner->callRules(0);
        put(buffer, size, testplugin::writeGroup(owner->hostData.rules, keys));
    }

private:
    static void put(char* buffer, int size, const std::string& text)
    {
        // Text that does not fit is cut and still ends in a zero. Passing it through "%s" keeps
        // percent signs in host texts from being read as formats.
        std::snprintf(buffer, std::size_t(size), "%s", text.c_str());
    }

public:
    int stateChanges = 0;

private:
    std::string id;
    HostMatchmaking* owner;
    std::string address;
    unsigned port;
    bool isActive = false;
    lobby::KeyMap keys;
};
} // namespace

extern "C" __attribute__((visibility("default"))) IHostService*
CreateHostClass(std::string serviceId, HostMatchmaking* owner, std::string address, unsigned port)
{
    return new TestHostService(std::move(serviceId), owner, std::move(address), port);
}

extern "C" __attribute__((visibility("default"))) void ReleaseHostClass(IHostService* service)
{
    if (service == nullptr) return;
    // The cast holds only for services made by CreateHostClass. Deleting here keeps allocation and
    // release in the same library.
    delete static_cast<TestHostService*>(service);
    if (releaseCounter != nullptr) ++*releaseCounter;
}

extern "C" __attribute__((visibility("default"))) void TestSetReleaseCounter(int* counter)
{
    // The pointer is kept, so the integer must outlive the releases; null turns counting off.
    releaseCounter = counter;
}

extern "C" __attribute__((visibility("default"))) int TestStateChanges(IHostService* service)
{
    return static_cast<TestHostService*>(service)->stateChanges;
}

// The last answer to the basic (0), info (1), players and teams (2) or rules (3) query.
extern "C" __attribute__((visibility("default"))) const char* TestHostReply(int kind)
{
    // The pointer is good until an update writes this reply again. Other numbers give an empty
    // text.
    return kind >= 0 && kind < 4 ? lastReplies[kind].c_str() : "";
}
