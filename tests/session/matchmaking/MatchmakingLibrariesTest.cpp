/*
 * Checks how matchmaking plug-ins are loaded, called and released, and how the records around them
 * behave. A successful load puts a ServiceEntry at the head of the owner's linked list, so the
 * newest service comes first, and several expected results rest on that order. The loading tests
 * build temporary folders of test plug-ins and look at the list, the answer and the log. The join
 * and host tests then send calls through the list by service id and read counters exported by the
 * plug-ins. The last tests use DataStorage, ServerData and the file name check without loading a
 * library.
 */
#include "PluginTestSupport.h"

#include "session/matchmaking/PluginFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vesk::matchmaking;
using mmtest::PluginFolder;

namespace
{
// The callbacks are null, so this suits tests of loading and lookup. The forwarding test needs a
// callback and builds its own object.
std::unique_ptr<JoinMatchmaking> makeJoin()
{
    return std::make_unique<JoinMatchmaking>(nullptr, nullptr, nullptr, 10, "kvrath2031d", "kvrath2031d");
}

// All five reply callbacks and their context are null; the tests that use this host never call
// updateServices.
std::unique_ptr<HostMatchmaking> makeHost()
{
    return std::make_unique<HostMatchmaking>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             "kvrath2031d", "kvrath2031d");
}

// The test host plug-in as "internet" and "lan".
bool loadBothHosts(PluginFolder& folder, HostMatchmaking& host)
{
    // One library file serves both ids, so each id must get its own service from it. "lan" is
    // loaded second and becomes the head.
    std::string path = folder.add("TestHostPlugin", "LobbyHost.so");
    return host.loadHostService("internet", path, "127.0.0.1", 23000) &&
           host.loadHostService("lan", path, "127.0.0.1", 22000);
}

// Goes from head to tail, so the library loaded last comes first.
std::vector<std::string> libraryPaths(const Matchmaking& list)
{
    std::vector<std::string> paths;
    for (ServiceEntry* entry = list.serviceHead; entry != nullptr; entry = entry->next)
        paths.push_back(entry->libraryPath);
    return paths;
}

// Asks the entry's own library for the counts of its service. The service is cast to IJoinService,
// so the entry must come from a join list. Both numbers are overwritten, not added to.
void counters(const ServiceEntry* entry, int& updates, int& clears)
{
    mmtest::exportOf<void (*)(IJoinService*, int*, int*)>(entry, "TestCounters")(
        static_cast<IJoinService*>(entry->service), &updates, &clears);
}
} // namespace

// One bad library makes the whole call answer false, yet the good ones stay loaded. A caller can't
// take false to mean that nothing was loaded.
TEST(MatchmakingLoading, FolderWithABrokenPluginKeepsTheOthersAndAnswersFalse)
{
    PluginFolder folder;
    // The file holds a join plug-in under the host library's name. The folder load goes by known
    // names and then by what the library exports, so it is accepted.
    folder.add("TestJoinPlugin", "LobbyHost.so");
    folder.add("TestNoReleasePlugin", "LobbyJoin.so");
    folder.add("TestJoinPlugin", "LobbyLanJoin.so");
    folder.add("TestJoinPlugin", "Unknown.so"); // not a plug-in the program knows: never loaded
    testsupport::LogCapture log;
    auto join = makeJoin();

    EXPECT_FALSE(join->loadJoinService(folder.path, "internet"));

    // An assertion that stops the test, because the checks below follow the head and tail
    // pointers.
    ASSERT_EQ(join->serviceCount, 2u);
    // The list is the reverse of the loading order: LobbyHost.so went in first and was pushed back
    // by LobbyLanJoin.so.
    EXPECT_EQ(libraryPaths(*join),
              (std::vector<std::string>{folder.file("LobbyLanJoin.so"), folder.file("LobbyHost.so")}));
    for (ServiceEntry* entry = join->serviceHead; entry != nullptr; entry = entry->next)
    {
        EXPECT_EQ(entry->owner, join.get());
        // The id given to the load reaches the plug-in, whose test service uses it as its name.
        EXPECT_EQ(entry->service->getName(), "internet");
    }
    EXPECT_EQ(join->serviceTail->next, nullptr);
    EXPECT_EQ(join->serviceHead->prev, nullptr);
    EXPECT_TRUE(log.contains("lacks its release export"));
}

TEST(MatchmakingLoading, FolderOfGoodPluginsAnswersTrue)
{
    PluginFolder folder;
    folder.add("TestJoinPlugin", "LobbyJoin.so");
    folder.add("TestJoinPlugin", "LobbyLanJoin.so");
    auto join = makeJoin();
    // The folder path may end in a slash.
    EXPECT_TRUE(join->loadJoinService(folder.path + "/", "lan"));
    EXPECT_EQ(join->serviceCount, 2u);
}

// Each case spoils one thing about a load and names a piece of the log message, so a refusal for
// some other reason fails the test.
TEST(MatchmakingLoading, RefusedLibrariesLeaveNoEntry)
{
    struct Case
    {
        const char* what;
        const char* plugin;   // null: no file
        const char* fileName; // as loaded
        mode_t mode;
        mode_t folderMode;
        const char* serviceId;
        bool relative;
        const char* logged;
    };
    // In 0757 the last digit lets others write the file, and in 0775 the middle digit lets the
    // group do so. The 0777 case leaves the file at 0755 and opens only the folder, which is
    // enough for a refusal, since whoever can write to a folder can replace the files in it.
    const Case cases[] = {
        {"unknown file name", "TestJoinPlugin", "Other.so", 0755, 0755, "lan", false, "not a known"},
        {"file writable by others", "TestJoinPlugin", "LobbyJoin.so", 0757, 0755, "lan", false, "writable"},
        {"file writable by the group", "TestJoinPlugin", "LobbyJoin.so", 0775, 0755, "lan", false,
         "writable"},
        {"folder writable by others", "TestJoinPlugin", "LobbyJoin.so", 0755, 0777, "lan", false, "folder"},
        {"missing file", nullptr, "LobbyJoin.so", 0755, 0755, "lan", false, "refused"},
        {"relative path", "TestJoinPlugin", "LobbyJoin.so", 0755, 0755, "lan", true, "not an absolute path"},
        {"no join factory", "TestHostPlugin", "LobbyJoin.so", 0755, 0755, "lan", false, "factory"},
        {"no release", "TestNoReleasePlugin", "LobbyJoin.so", 0755, 0755, "lan", false, "release"},
        {"null service", "TestJoinPlugin", "LobbyJoin.so", 0755, 0755, "null", false, "made no service"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginFolder folder;
        // The file is added before the folder's mode changes. The "missing file" case leaves the
        // folder empty but still builds the path.
        if (c.plugin != nullptr) folder.add(c.plugin, c.fileName, c.mode);
        ::chmod(folder.path.c_str(), c.folderMode);
        std::string path = folder.file(c.fileName);
        // Points to the same file, seen from the current directory, so only the form of the path
        // is refused.
        if (c.relative) path = std::filesystem::relative(path).string();
        testsupport::LogCapture log;
        auto join = makeJoin();
        EXPECT_FALSE(join->loadJoinService(path, c.serviceId));
        // Count, head and tail are checked together: a refused library must not leave a
        // half-linked entry behind.
        EXPECT_EQ(join->serviceCount, 0u);
        EXPECT_EQ(join->serviceHead, nullptr);
        EXPECT_EQ(join->serviceTail, nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

// Finding nothing to load counts as a failure, although no library was refused.
TEST(MatchmakingLoading, EmptyFolderAnswersFalse)
{
    PluginFolder folder;
    auto join = makeJoin();
    EXPECT_FALSE(join->loadJoinService(folder.path, "lan"));
    EXPECT_EQ(join->serviceCount, 0u);
}

// The path "install.2031" looks like a file name with an extension, but it must still be searched
// as a folder.
TEST(MatchmakingLoading, AFolderNameWithADotIsStillAFolder)
{
    PluginFolder outer;
    std::string dotted = outer.file("install.2031");
    // The mode of a new folder depends on the process's umask, and a load refuses what others can
    // write to, so the modes are set outright below.
    ASSERT_TRUE(std::filesystem::create_directory(dotted));
    ::chmod(dotted.c_str(), 0755);
    std::filesystem::copy_file(mmtest::builtPlugin("TestJoinPlugin"), dotted + "/LobbyJoin.so");
    ::chmod((dotted + "/LobbyJoin.so").c_str(), 0755);
    auto join = makeJoin();
    EXPECT_TRUE(join->loadJoinService(dotted, "internet"));
    EXPECT_EQ(join->serviceCount, 1u);
}

TEST(MatchmakingLoading, EveryServiceIsReleasedBeforeItsLibraryIsUnloaded)
{
    PluginFolder folder;
    // These stand outside the inner block because the releases are counted while it ends. The
    // folder is outside too, so the files last as long as the loaded libraries.
    int joinReleases = 0, hostReleases = 0;
    {
        auto join = makeJoin();
        ASSERT_TRUE(join->loadJoinService(folder.add("TestJoinPlugin", "LobbyJoin.so"), "internet"));
        ASSERT_TRUE(join->loadJoinService(folder.add("TestJoinPlugin", "LobbyLanJoin.so"), "lan"));
        mmtest::countReleases(*join, &joinReleases);
        auto host = makeHost();
        // Here one library serves two services, while the join side uses two files. Both must give
        // two releases.
        std::string hostPath = folder.add("TestHostPlugin", "LobbyHost.so");
        ASSERT_TRUE(host->loadHostService("internet", hostPath, "127.0.0.1", 23000));
        ASSERT_TRUE(host->loadHostService("lan", hostPath, "127.0.0.1", 22000));
        mmtest::countReleases(*host, &hostReleases);
        // An empty id starts both services, so the host is destroyed while they are active.
        host->startService({});
    }
    // Two services on each side give two releases: one too few is a leak, one too many a double
    // release. A release after unloading would run code that is no longer mapped.
    EXPECT_EQ(joinReleases, 2);
    EXPECT_EQ(hostReleases, 2);
}

// Loads "lan" and then "internet", so the head is the internet service, and checks which of the
// two each call reaches.
TEST(MatchmakingJoin, ForwardingPicksTheServiceByNameOrTheNewest)
{
    PluginFolder folder;
    int newData = 0;
    // The context pointer is the address of newData, so the callback counts the servers reported.
    JoinMatchmaking join([](ServerData*, unsigned, bool, void* count) { ++*static_cast<int*>(count); },
                         nullptr, &newData, 10, "kvrath2031d", "kvrath2031d");
    ASSERT_TRUE(join.loadJoinService(folder.add("TestJoinPlugin", "LobbyLanJoin.so"), "lan"));
    ASSERT_TRUE(join.loadJoinService(folder.add("TestJoinPlugin", "LobbyJoin.so"), "internet"));
    ServiceEntry* internet = join.serviceHead;
    ServiceEntry* lan = internet->next;
    ASSERT_EQ(internet->serviceId, "internet");

    join.addServer("lan", "10.0.0.1", 14567, 20, "\\hostname\\Alpha\\hostport\\14567");
    ASSERT_EQ(join.serverCount, 1u);
    EXPECT_EQ(join.serverHead->serviceId, "lan");
    EXPECT_EQ(newData, 0); // addServer makes no callback

    // The search goes to the service with the given id, while the clearing goes to the head of the
    // list, so the two counters differ.
    join.serverListFullUpdate("lan");
    int updates = 0, clears = 0;
    counters(internet, updates, clears);
    EXPECT_EQ(clears, 1); // the browsed list is emptied and the newest service told so
    // The clear count falls from 1 to 0 because this call overwrites it with the LAN service's own
    // number.
    counters(lan, updates, clears);
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(join.serverCount, 1u); // the LAN service found its server again
    EXPECT_EQ(newData, 1);

    join.updateServices();
    join.updateServices();
    counters(internet, updates, clears);
    EXPECT_EQ(updates, 2);

    join.serverListAuxUpdate("nobody", "10.0.0.1", 14567, QuerySingleServer); // no such service: nothing
    EXPECT_EQ(newData, 1);
    // A known id reaches its service, which reports the server once more: newData goes from 1 to
    // 2.
    join.serverListAuxUpdate("lan", "10.0.0.1", 14567, QuerySingleServer);
    EXPECT_EQ(newData, 2);

    join.clearServers("lan");
    EXPECT_EQ(join.serverCount, 0u);
    EXPECT_EQ(join.serverHead, nullptr);
    EXPECT_EQ(join.serverTail, nullptr);
}

// Servers 1 and 2 share an address. Server 1 has the port text only in its "rules" group, which is
// not searched, so the answer is 2.
TEST(MatchmakingJoin, FindServerIdMatchesTheInfoHostPortTextExactly)
{
    auto join = makeJoin();
    ServerData* first = join->addServerData("lan", 1, "10.0.0.1", 22000, nullptr);
    first->setValue("rules", "hostport", "14567");
    ServerData* second = join->addServerData("lan", 2, "10.0.0.1", 22001, nullptr);
    second->setValue("info", "hostport", "14567");
    ServerData* third = join->addServerData("lan", 3, "10.0.0.2", 22000, nullptr);
    third->setValue("info", "hostport", "123");

    EXPECT_EQ(join->findServerId("10.0.0.1", "14567"), 2u);
    EXPECT_EQ(join->findServerId("10.0.0.2", "123"), 3u);
    // The port is compared as text, so "0123" does not match "123". An id of 0 means that no
    // server was found.
    EXPECT_EQ(join->findServerId("10.0.0.2", "0123"), 0u);
    EXPECT_EQ(join->findServerId("10.0.0.3", "123"), 0u);
    // This lookup uses the numeric port given to addServerData, not the "hostport" text.
    EXPECT_EQ(join->findServer("10.0.0.1", 22001), second);
    EXPECT_EQ(join->findServer("10.0.0.1", 22002), nullptr);
}

TEST(MatchmakingHost, StartAndStopByServiceId)
{
    PluginFolder folder;
    auto host = makeHost();
    ASSERT_TRUE(loadBothHosts(folder, *host));
    // Answers false for an id that is not loaded as well as for a stopped service; loadBothHosts
    // has made sure that both exist.
    auto active = [&](const char* id)
    {
        for (ServiceEntry* entry = host->serviceHead; entry != nullptr; entry = entry->next)
            if (entry->serviceId == id) return static_cast<IHostService*>(entry->service)->active();
        return false;
    };
    // The head is "lan", the one loaded last, and its name shows that the address and port reached
    // the plug-in.
    EXPECT_EQ(host->serviceHead->service->getName(), "lan@127.0.0.1:22000");

    host->startService("internet");
    EXPECT_TRUE(active("internet"));
    EXPECT_FALSE(active("lan"));
    // An empty id means all services. The internet service is already running and must still be
    // active afterwards.
    host->startService({});
    EXPECT_TRUE(active("lan"));
    host->stopService("lan");
    EXPECT_FALSE(active("lan"));
    EXPECT_TRUE(active("internet"));
    host->stopService({});
    EXPECT_FALSE(active("internet"));
}

TEST(MatchmakingHost, StateChangesReachTheServicesById)
{
    PluginFolder folder;
    auto host = makeHost();
    ASSERT_TRUE(loadBothHosts(folder, *host));
    // Gives -1 for an id that is not loaded, so 0 means a loaded service that was not told of a
    // change.
    auto changes = [&](const char* id)
    {
        for (ServiceEntry* entry = host->serviceHead; entry != nullptr; entry = entry->next)
            if (entry->serviceId == id)
                return mmtest::exportOf<int (*)(IHostService*)>(entry, "TestStateChanges")(
                    static_cast<IHostService*>(entry->service));
        return -1;
    };
    host->stateChangeService("lan");
    EXPECT_EQ(changes("lan"), 1);
    EXPECT_EQ(changes("internet"), 0);
    host->stateChangeService({});
    EXPECT_EQ(changes("lan"), 2);
    EXPECT_EQ(changes("internet"), 1);
    // No service has this id, so nothing is counted: the sum stays 2 + 1 = 3.
    host->stateChangeService("beacon");
    EXPECT_EQ(changes("lan") + changes("internet"), 3);
}

// Covers overwriting, indexed entries, list order and clearing in one group.
TEST(MatchmakingRecords, DataStorageSetsAndGets)
{
    DataStorage group;
    EXPECT_EQ(group.get("missing"), "");
    group.set("hostname", "one");
    group.set("hostname", "two");
    // Setting a key again changes its entry and adds none.
    EXPECT_EQ(group.count, 1u);
    EXPECT_EQ(group.get("hostname"), "two");
    // Longer, shorter and equal values replace the old one whole.
    for (const char* value : {"a longer name", "x", "x", "", "back to long"})
    {
        group.set("hostname", value);
        EXPECT_EQ(group.get("hostname"), value);
    }
    group.set("hostname", "two");

    group.setIndexed(0, "playername", "Ann");
    group.setIndexed(1, "playername", "Bob");
    group.setIndexed(1, "playername", "Ben");
    // One hostname and two indexed players make 3; changing Bob to Ben rewrote the entry at index
    // 1.
    EXPECT_EQ(group.count, 3u);
    EXPECT_EQ(group.getIndexed(0, "playername"), "Ann");
    EXPECT_EQ(group.getIndexed(1, "playername"), "Ben");
    // The same lookup with the index given as text.
    EXPECT_EQ(group.getGrouped("1", "playername"), "Ben");
    EXPECT_EQ(group.getIndexed(2, "playername"), "");
    // Newest first; a rewritten entry keeps its place.
    EXPECT_STREQ(group.head->index, "1");
    // The hostname was written first and is still the tail, although it was rewritten many times.
    EXPECT_STREQ(group.tail->key, "hostname");
    EXPECT_EQ(group.head->owner, &group);

    // A plain set matches a key whatever its index.
    group.set("playername", "Cid");
    // No fourth entry appears: the value goes to the player at index 1, the newest entry with that
    // key.
    EXPECT_EQ(group.count, 3u);
    EXPECT_EQ(group.getIndexed(1, "playername"), "Cid");

    group.clear();
    EXPECT_EQ(group.count, 0u);
    EXPECT_EQ(group.head, nullptr);
    EXPECT_EQ(group.tail, nullptr);
}

// Group names are case-sensitive, so the value for "Basic" is dropped and the basic group keeps
// one pair. An unknown name such as "bogus" is ignored in the same way, and asking for a group by
// an unknown or null name gives null.
TEST(MatchmakingRecords, ServerDataGroupsByExactName)
{
    ServerData data;
    data.setValue("basic", "gamename", "kvrath2031d");
    data.setValue("Basic", "gamever", "1.0");
    data.setValue("info", "hostname", "Alpha");
    data.setValue("players", 3, "playername", "Ann");
    data.setValue("bogus", "x", "y");
    EXPECT_EQ(data.basic.count, 1u);
    EXPECT_EQ(data.basic.get("gamever"), "");
    EXPECT_EQ(data.info.get("hostname"), "Alpha");
    EXPECT_EQ(data.players.getIndexed(3, "playername"), "Ann");
    EXPECT_EQ(data.group("Info"), nullptr);
    EXPECT_EQ(data.group(nullptr), nullptr);
}

// A name must match in full and in case, and a path in front of it is refused, so a known name
// can't lead to another folder.
TEST(MatchmakingRecords, KnownPluginFiles)
{
    using namespace kv::matchmaking;
    EXPECT_TRUE(isKnownPluginFile("LobbyJoin.so"));
    EXPECT_TRUE(isKnownPluginFile("LobbyLanJoin.so"));
    EXPECT_TRUE(isKnownPluginFile("LobbyHost.so"));
    EXPECT_FALSE(isKnownPluginFile(BeaconHostLibrary));
    EXPECT_FALSE(isKnownPluginFile("lobbyjoin.so"));
    EXPECT_FALSE(isKnownPluginFile("../LobbyJoin.so"));
    // The folder ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(pluginFolder().back(), '/');
    EXPECT_NE(pluginFolder().find("/RidezurezirServers/"), std::string::npos);
}
