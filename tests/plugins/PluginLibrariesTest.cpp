// The built plug-in libraries, loaded from the program's folder by the program's loader, in
// a working folder of the test's own that holds their key map and settings.
#include "PluginWorkFolder.h"
#include "platform/win32/DynamicLibrary.h"
#include "session/matchmaking/Matchmaking.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace vesk::matchmaking;
namespace fs = std::filesystem;

// The slots that follow the interfaces' in the libraries' services. Not in an unnamed
// namespace: the compiler would take them for classes nobody derives from.
namespace plugintest
{
// Names the virtual functions that come after the interface's own, so that a test can call them on
// a service which a library made. A virtual call goes by the function's place in the table, not by
// its name, so the order and signatures here have to match the libraries' classes; swapping two
// lines would call a different function.
class JoinSlots : public IJoinService
{
public:
    virtual bool isRidezurezirZeve() = 0;
    virtual void newServerData(ServerData* data, unsigned progress, bool isNew) = 0;
    virtual void serverStateChanged(unsigned state) = 0;
};
class HostSlots : public IHostService
{
public:
    virtual bool isRidezurezirZeve() = 0;
};
} // namespace plugintest

namespace
{
using plugintest::HostSlots;
using plugintest::JoinSlots;

// The macro is the program's path, and the helper takes its parent folder. An empty name therefore
// gives the plug-in folder itself, with a slash at the end.
std::string builtLibrary(const char* name)
{
    return plugintest::builtLibrary(KV2031_PROGRAM, name);
}

// True while the library at the path is loaded in the process.
bool isLoaded(const std::string& path)
{
    // RTLD_NOLOAD finds a library that is already in the process and loads nothing. A handle it
    // returns still counts as one more reference, so it is closed again below; otherwise the
    // question itself would keep the library loaded and spoil the next answer.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// The word before the dot picks the record's table, the word after it is the program's key, and
// the text between '=' and ';' is the service's key. With `players.playername=player;` the pair
// "\player_0\Ann" is read back as players.getIndexed(0, "playername") == "Ann".
const char* const TestKeyMap = "# the program's keys and the service's\n"
                               "info.hostname=hostname;\n"
                               "info.mapname=mapname;\n"
                               "info.gametype=gametype\n" // no ';': names no service key
                               "info.hostport=hostport;\n"
                               "players.playername=player;\n"
                               "players.kills=kills;\n"
                               "teams.teamname_0=teamname_0;\n";

// The test's working folder with the key map above and a test key.
class WorkFolder : public plugintest::WorkFolder
{
public:
    explicit WorkFolder(const char* keyMap = TestKeyMap, const char* settings = "game.key=tK3yQ9;\n")
        : plugintest::WorkFolder(keyMap, settings)
    {
    }
};

// Filled by the callbacks through the pointer handed to JoinMatchmaking. Declare it before the
// matchmaker, so that it is destroyed after it.
struct Recorder
{
    std::vector<std::string> names; // the "hostname" of each announced record
    std::vector<unsigned> states;
};

std::unique_ptr<JoinMatchmaking> makeJoin(Recorder& recorder)
{
    // The lambdas capture nothing, and the recorder reaches them as the last argument `r` instead.
    return std::make_unique<JoinMatchmaking>(
        [](ServerData* data, unsigned, bool, void* r)
        { static_cast<Recorder*>(r)->names.push_back(data->info.get("hostname")); },
        [](unsigned state, void* r) { static_cast<Recorder*>(r)->states.push_back(state); }, &recorder, 10,
        "kvrath2031d", "kvrath2031d");
}

std::unique_ptr<HostMatchmaking> makeHost()
{
    return std::make_unique<HostMatchmaking>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             "kvrath2031d", "kvrath2031d");
}

// Walks the linked entries and gives the first one with the id, or null when there is none.
IJoinService* serviceOf(JoinMatchmaking& join, const char* id)
{
    for (ServiceEntry* entry = join.serviceHead; entry != nullptr; entry = entry->next)
        if (entry->serviceId == id) return static_cast<IJoinService*>(entry->service);
    return nullptr;
}
} // namespace

// Looks at the built files and their folder first, then loads copies that differ in nothing but
// their permission bits, to show which bits make the loader refuse.
TEST(PluginLibraries, TheBuildsFilesAreTrustedAndAGroupWritableCopyIsNot)
{
    const std::string folder = builtLibrary("");
    for (const char* name : {"LobbyJoin.so", "LobbyLanJoin.so", "LobbyHost.so"})
    {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_TRUE(platform::win32::isTrustedLibraryFile(builtLibrary(name), &error)) << error;
        // `struct` has to be written out, because plain `stat` would name the function of the same
        // name.
        struct stat info
        {
        };
        ASSERT_EQ(::stat(builtLibrary(name).c_str(), &info), 0);
        // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
        // regular file's 0100755 becomes 0755. A copy with an extra setgid bit would fail here.
        EXPECT_EQ(info.st_mode & 07777, 0755u);
    }
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // 022 holds the write bits of group and others. A folder of mode 0775 would leave 020 and
    // fail.
    EXPECT_EQ(info.st_mode & 022, 0u);

    // 0775 adds the write bit for the group, 0757 the one for others, and 0755 has neither, as the
    // case that must load.
    for (mode_t mode : {mode_t(0775), mode_t(0757), mode_t(0755)})
    {
        SCOPED_TRACE(mode);
        // The folder gets 0755 before the copy is made, so a refusal can come from the file's mode
        // alone.
        testsupport::TempDir copy("kvplugcopy");
        ::chmod(copy.path().c_str(), 0755);
        const std::string path = copy / "LobbyJoin.so";
        fs::copy_file(builtLibrary("LobbyJoin.so"), path);
        ::chmod(path.c_str(), mode);
        WorkFolder work;
        Recorder recorder;
        testsupport::LogCapture log;
        auto join = makeJoin(recorder);
        const bool trusted = mode == 0755;
        // Result, entry count and log are checked together: a refusal must leave no entry and must
        // mention "writable", so that a load failing for another reason does not pass as the
        // expected one.
        EXPECT_EQ(join->loadJoinService(path, "internet"), trusted);
        EXPECT_EQ(join->serviceCount, trusted ? 1u : 0u);
        EXPECT_EQ(log.contains("writable"), !trusted);
    }
}

TEST(PluginLibraries, ServicesAreMadeNamedAndReleasedBeforeTheirLibrariesGo)
{
    WorkFolder work;
    Recorder recorder;
    {
        // The matchmakers live in an inner block, while the recorder and the working folder stand
        // outside it and outlive them. The unload check at the end depends on this block being
        // closed.
        auto join = makeJoin(recorder);
        ASSERT_TRUE(join->loadJoinService(builtLibrary("LobbyJoin.so"), "internet"));
        ASSERT_TRUE(join->loadJoinService(builtLibrary("LobbyLanJoin.so"), "lan"));
        auto host = makeHost();
        // One library file serves two ids here, which gives the host two entries and two services.
        ASSERT_TRUE(host->loadHostService("internet", builtLibrary("LobbyHost.so"), "127.0.0.1", 23000));
        ASSERT_TRUE(host->loadHostService("lan", builtLibrary("LobbyHost.so"), "127.0.0.1", 22000));
        EXPECT_TRUE(isLoaded(builtLibrary("LobbyJoin.so")));

        for (const char* id : {"internet", "lan"})
        {
            SCOPED_TRACE(id);
            auto* service = static_cast<JoinSlots*>(serviceOf(*join, id));
            ASSERT_NE(service, nullptr);
            EXPECT_EQ(service->getName(), id);
            EXPECT_TRUE(service->isRidezurezirZeve());
            service->serverStateChanged(2);
            service->update();
        }
        // One 2 from each of the two services: serverStateChanged reaches the program's state
        // callback.
        EXPECT_EQ(recorder.states, (std::vector<unsigned>{2, 2}));

        std::vector<std::string> hostNames;
        for (ServiceEntry* entry = host->serviceHead; entry != nullptr; entry = entry->next)
        {
            auto* service = static_cast<HostSlots*>(entry->service);
            hostNames.push_back(service->getName());
            EXPECT_TRUE(service->isRidezurezirZeve());
        }
        // New host entries go to the front of the list, so "lan", loaded second, comes first. The
        // check on serviceHead after stopService("lan") relies on this.
        EXPECT_EQ(hostNames, (std::vector<std::string>{"lan", "internet"}));
        // An empty id starts both services, as the loop below confirms.
        host->startService({});
        for (ServiceEntry* entry = host->serviceHead; entry != nullptr; entry = entry->next)
            EXPECT_TRUE(static_cast<IHostService*>(entry->service)->active());
        host->stopService("lan");
        EXPECT_FALSE(static_cast<IHostService*>(host->serviceHead->service)->active());
        host->updateServices();
        join->updateServices();
    }
    // Both matchmakers are gone by now. LobbyHost.so was loaded under two ids, so a single
    // reference left behind would still show it as loaded.
    for (const char* name : {"LobbyJoin.so", "LobbyLanJoin.so", "LobbyHost.so"})
        EXPECT_FALSE(isLoaded(builtLibrary(name))) << name;
}

TEST(PluginLibraries, ServersKnownInAdvanceAreMirroredThroughTheKeyMap)
{
    WorkFolder work;
    Recorder recorder;
    auto join = makeJoin(recorder);
    ASSERT_TRUE(join->loadJoinService(builtLibrary("LobbyJoin.so"), "internet"));

    // 23000 is the query port and 40 the ping. The game port, 14567, comes from "hostport" in the
    // text.
    join->addServer("internet", "10.0.0.1", 23000, 40,
                    "\\hostname\\Alpha\\mapname\\Zulu\\gametype\\ctf\\numplayers\\2\\player_0\\Ann"
                    "\\player_1\\Bob\\kills_1\\7\\teamname_0\\red\\hostport\\14567");
    ASSERT_EQ(join->serverCount, 1u);
    ServerData* data = join->serverHead;
    EXPECT_EQ(data->serviceId, "internet");
    EXPECT_EQ(data->address, "10.0.0.1");
    EXPECT_EQ(data->port, 23000u);
    EXPECT_EQ(data->id, 23000u); // numbered with its query port
    EXPECT_NE(data->handle, nullptr);
    EXPECT_EQ(data->info.get("hostname"), "Alpha");
    EXPECT_EQ(data->info.get("mapname"), "Zulu");
    // The text does hold "ctf", but the map's gametype line names no service key, so the record
    // gets "(NONE)" in its place.
    EXPECT_EQ(data->info.get("gametype"), "(NONE)");
    EXPECT_EQ(data->info.get("ping"), "40");
    EXPECT_EQ(data->players.getIndexed(0, "playername"), "Ann");
    EXPECT_EQ(data->players.getIndexed(1, "playername"), "Bob");
    EXPECT_EQ(data->players.getIndexed(1, "kills"), "7");
    // Ann is within the player count but sent no "kills_0", which gives "(NONE)". Index 2 lies
    // beyond the two players, so nothing was stored there and the answer is empty.
    EXPECT_EQ(data->players.getIndexed(0, "kills"), "(NONE)");
    EXPECT_EQ(data->players.getIndexed(2, "playername"), "");
    EXPECT_EQ(data->teams.get("teamname_0"), "red");
    // Looked up by address and game port, the entry answers with its id, which is the query port.
    EXPECT_EQ(join->findServerId("10.0.0.1", "14567"), 23000u);
    EXPECT_TRUE(recorder.names.empty()); // no announcement for servers known in advance

    // A server with no players gets no player values; an entry the program made is numbered.
    ServerData* own = join->addServerData("internet", 0, "10.0.0.2", 23001, nullptr);
    // Address and port match the entry just made, so that entry is filled and the count stays at
    // 2. Its id 0 becomes 23001.
    join->addServer("internet", "10.0.0.2", 23001, 20, "\\hostname\\Bravo\\numplayers\\0\\player_0\\Ghost");
    EXPECT_EQ(join->serverCount, 2u);
    EXPECT_EQ(own->id, 23001u);
    EXPECT_EQ(own->info.get("hostname"), "Bravo");
    EXPECT_EQ(own->players.count, 0u);

    // Bad input: no record, no entry.
    join->addServer("internet", "not an address", 23002, 0, "\\hostname\\X");
    // 70000 does not fit a port. Cut to 16 bits it would become 4464 and pass for a real one.
    join->addServer("internet", "10.0.0.3", 70000, 0, "\\hostname\\X");
    EXPECT_EQ(join->serverCount, 2u);

    // Sorting announces the entries again in the new order, by the service's key.
    join->addServer("internet", "10.0.0.3", 23000, 5, "\\hostname\\Charlie");
    join->sortServers("internet", true, "ping", CompareNumeric);
    // The pings are 5, 20 and 40, ascending. The recorder was still empty before this sort, so
    // these three names come from it.
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));
    recorder.names.clear();
    join->sortServers("internet", false, "hostname", CompareText);
    // Descending by name gives the same sequence as the ping did, so the list is cleared in
    // between to keep the two results apart.
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));
    recorder.names.clear();
    join->sortServers("internet", true, "nosuchkey", CompareTextNoCase);
    // With a key that no server has, the order is left open and just the three announcements are
    // counted.
    EXPECT_EQ(recorder.names.size(), 3u);

    // The program frees what the library allocated.
    join->clearServers("internet");
    EXPECT_EQ(join->serverCount, 0u);
    join->addServer("internet", "10.0.0.4", 23000, 1, "\\hostname\\Delta");
    // Adding again after the clear shows that the service still takes servers once its list was
    // emptied.
    EXPECT_EQ(join->serverCount, 1u);
}

TEST(PluginLibraries, WithoutKeyMapOnlyThePingIsCopied)
{
    WorkFolder work(nullptr, nullptr);
    Recorder recorder;
    auto join = makeJoin(recorder);
    // The messages are written while the library loads, so the capture has to begin before that
    // call.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(join->loadJoinService(builtLibrary("LobbyLanJoin.so"), "lan"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string keyMap = (work.dir / "RidezurezirServers/MatchmakingKeyMap.ini");
    EXPECT_NE(err.find("Error: Couldn't find Key Map file: " + keyMap), std::string::npos) << err;
    EXPECT_NE(err.find("built-in settings"), std::string::npos) << err;

    join->addServer("lan", "192.168.0.5", 22000, 12, "\\hostname\\Echo\\numplayers\\1\\player_0\\Ann");
    ASSERT_EQ(join->serverCount, 1u);
    // The ping comes from addServer's own argument and needs no map. "hostname" and the player are
    // in the text, but without a map no program key leads to them.
    EXPECT_EQ(join->serverHead->info.count, 1u);
    EXPECT_EQ(join->serverHead->info.get("ping"), "12");
    EXPECT_EQ(join->serverHead->players.count, 0u);
}
