/*
 * Loads matchmaking plug-ins at run time and passes the program's calls on to the services they
 * make. loadServices accepts a library or a folder and gives each accepted file to loadEntry,
 * which links an entry, opens the library, finds its exports and calls the factory. An entry that
 * fails on the way goes back through unloadEntry, so entries that stay in the list have a service
 * and the loops here call it without a null check. The join side picks one service by id and also
 * owns the browsed records; the host side addresses all services that share an id.
 */
#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include "foundation/Log.h"
#include "platform/win32/DynamicLibrary.h"
#include "platform/win32/Files.h"
#include "platform/win32/ProcessStart.h"

#include <sys/stat.h>

#include <vector>

namespace kv::matchmaking
{
// Matches the bare file name exactly, case included, so callers strip the folder first.
bool isKnownPluginFile(std::string_view fileName)
{
    for (const char* known : {InternetJoinLibrary, LanJoinLibrary, HostLibrary})
        if (fileName == known) return true;
    return false;
}

std::string pluginFolder()
{
    return platform::win32::executableDirectory() + "/" + PluginFolderName + "/";
}
} // namespace kv::matchmaking

namespace vesk::matchmaking
{
namespace win32 = platform::win32;

namespace
{
bool isFolder(const std::string& path)
{
    // The struct keyword is needed: stat is also the name of the function called below.
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a folder counts as one. A path that cannot be read
    // gives false and is then treated as a file.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "plugins/a.so" gives "a.so", a name without a slash comes back whole, and a trailing slash gives
// an empty text.
std::string fileNameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

Matchmaking::~Matchmaking()
{
    while (serviceHead != nullptr)
        unloadEntry(serviceHead);
}

bool Matchmaking::loadServices(const std::string& serviceId, const std::string& path,
                               const std::string& hostText, unsigned port)
{
    if (!isFolder(path))
    {
        if (!kv::matchmaking::isKnownPluginFile(fileNameOf(path)))
        {
            KV_LOG_AT(tyr3::LogWarning) << "\"" << path << "\" is not a known matchmaking plug-in";
            return false;
        }
        return loadEntry(serviceId, path, hostText, port);
    }
    // The path is not empty here, since stat fails on an empty one, so back() has a character to
    // read.
    std::string folder = path.back() == '/' ? path : path + "/";
    std::vector<win32::DirEntry> entries;
    win32::listDirectory(folder, entries);
    std::vector<std::string> files;
    for (const win32::DirEntry& entry : entries)
        if (!entry.isDirectory && kv::matchmaking::isKnownPluginFile(entry.name)) files.push_back(entry.name);
    // A folder without a known plug-in counts as a failure.
    bool allLoaded = !files.empty();
    // loadEntry stands left of && so that it still runs after an earlier failure: if the second of
    // three files fails, the third is loaded all the same and the result is false.
    for (const std::string& file : files)
        allLoaded = loadEntry(serviceId, folder + file, hostText, port) && allLoaded;
    return allLoaded;
}

bool Matchmaking::loadEntry(const std::string& serviceId, const std::string& path,
                            const std::string& hostText, unsigned port)
{
    auto* entry = new ServiceEntry;
    entry->serviceId = serviceId;
    entry->owner = this;
    entry->libraryPath = path;
    // Linked before anything can fail, because unloadEntry, the clean-up for each failure below,
    // unlinks the entry first.
    linkInFront(serviceHead, serviceTail, serviceCount, entry);

    std::string error;
    entry->library = win32::loadLibrary(path, &error);
    if (entry->library == nullptr)
    {
        KV_LOG_AT(tyr3::LogWarning) << "matchmaking plug-in refused: " << error;
        unloadEntry(entry);
        return false;
    }
    // A library that cannot release what it makes is not used: every service is released
    // before its library goes.
    void* create = win32::getProcAddress(entry->library, isHost ? CreateHostClassName : CreateJoinClassName);
    void* release =
        win32::getProcAddress(entry->library, isHost ? ReleaseHostClassName : ReleaseJoinClassName);
    if (create == nullptr || release == nullptr)
    {
        KV_LOG_AT(tyr3::LogWarning) << "matchmaking plug-in \"" << path << "\" lacks its "
                                    << (create == nullptr ? "factory" : "release") << " export";
        unloadEntry(entry);
        return false;
    }
    // isHost, set by the derived constructor, decides both the export looked up and the cast of
    // this; the two must agree, as the factory is called through an unchecked function pointer.
    if (isHost)
        entry->service = reinterpret_cast<CreateHostClassFunction>(create)(
            serviceId, static_cast<HostMatchmaking*>(this), hostText, port);
    else
        entry->service =
            reinterpret_cast<CreateJoinClassFunction>(create)(serviceId, static_cast<JoinMatchmaking*>(this));
    if (entry->service == nullptr)
    {
        KV_LOG_AT(tyr3::LogWarning) << "matchmaking plug-in \"" << path << "\" made no service";
        unloadEntry(entry);
        return false;
    }
    return true;
}

// Also takes half-loaded entries: without a library it just unlinks and deletes, without a service
// it skips the release. The service must go before freeLibrary, because its code, the release
// function included, lives in the library.
void Matchmaking::unloadEntry(ServiceEntry* entry)
{
    unlinkNode(serviceHead, serviceTail, serviceCount, entry);
    if (entry->library != nullptr)
    {
        if (entry->service != nullptr)
        {
            if (isHost)
            {
                if (auto release = reinterpret_cast<ReleaseHostClassFunction>(
                        win32::getProcAddress(entry->library, ReleaseHostClassName)))
                    release(static_cast<IHostService*>(entry->service));
            }
            else if (auto release = reinterpret_cast<ReleaseJoinClassFunction>(
                         win32::getProcAddress(entry->library, ReleaseJoinClassName)))
            {
                release(static_cast<IJoinService*>(entry->service));
            }
        }
        win32::freeLibrary(entry->library);
    }
    delete entry;
}

// New entries are linked in front, so of two services loaded under the same id the later one is
// found.
ServiceEntry* Matchmaking::pickEntry(const std::string& serviceId) const
{
    if (serviceId.empty()) return serviceHead;
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        if (entry->serviceId == serviceId) return entry;
    return nullptr;
}

// ---- join side
JoinMatchmaking::~JoinMatchmaking()
{
    // Both steps run here and not in the base destructor, while the join members still exist for a
    // plug-in that uses its owner pointer during release. The base loop then finds an empty list.
    clearServers({});
    while (serviceHead != nullptr)
        unloadEntry(serviceHead);
}

IJoinService* JoinMatchmaking::joinService(const std::string& name) const
{
    ServiceEntry* entry = pickEntry(name);
    return entry != nullptr ? static_cast<IJoinService*>(entry->service) : nullptr;
}

void JoinMatchmaking::updateServices()
{
    // next is read after update returns, so a service must not cause its own entry to be unloaded
    // from within update.
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        entry->service->update();
}

void JoinMatchmaking::serverListFullUpdate(const std::string& name)
{
    // The records are deleted even when no service has that name; pointers to them held from
    // earlier callbacks are invalid from here on.
    clearServers({});
    if (IJoinService* service = joinService(name)) service->serverListFullUpdate();
}

void JoinMatchmaking::serverListInfoUpdate(const std::string& name, const std::string& address,
                                           QueryType type)
{
    if (IJoinService* service = joinService(name)) service->serverListInfoUpdate(address, type);
}

void JoinMatchmaking::serverListAuxUpdate(const std::string& name, const std::string& address, unsigned port,
                                          QueryType type)
{
    if (IJoinService* service = joinService(name)) service->serverListAuxUpdate(address, port, type);
}

void JoinMatchmaking::clearServers(const std::string& name)
{
    while (serverHead != nullptr)
    {
        ServerData* data = serverHead;
        // The head moves on before the delete, since next lies in the record being freed.
        serverHead = data->next;
        delete data;
    }
    // The loop bypasses unlinkNode, so tail and count are reset by hand; with a stale tail,
    // linkInFront would keep pointing at a deleted record.
    serverTail = nullptr;
    serverCount = 0;
    if (IJoinService* service = joinService(name)) service->clearServers();
}

void JoinMatchmaking::stopUpdate(const std::string& name)
{
    if (IJoinService* service = joinService(name)) service->stopUpdate();
}

void JoinMatchmaking::addServer(const std::string& name, const std::string& address, unsigned port,
                                unsigned ping, const std::string& keyValues)
{
    if (IJoinService* service = joinService(name)) service->addServer(address, port, ping, keyValues);
}

void JoinMatchmaking::sortServers(const std::string& name, bool ascending, const std::string& key,
                                  CompareMode mode)
{
    if (IJoinService* service = joinService(name)) service->sortServers(ascending, key, mode);
}

unsigned JoinMatchmaking::findServerId(const std::string& address, const std::string& port) const
{
    for (ServerData* data = serverHead; data != nullptr; data = data->next)
    {
        if (data->address != address) continue;
        // Servers may share an address and differ in port, so a mismatch moves on to the next
        // record. Ports are compared as text: "080" does not match "80".
        for (DataStorageEntry* entry = data->info.head; entry != nullptr; entry = entry->next)
            if (std::strcmp(entry->key, "hostport") == 0 && port == entry->value) return data->id;
    }
    return 0;
}

// ---- host side
HostMatchmaking::~HostMatchmaking()
{
    while (serviceHead != nullptr)
        unloadEntry(serviceHead);
}

void HostMatchmaking::updateServices()
{
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        entry->service->update();
}

void HostMatchmaking::startService(const std::string& serviceId)
{
    // Does not stop at the first match: loading a folder gives all its plug-ins the same id, and
    // each of them is to start.
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        if (serviceId.empty() || entry->serviceId == serviceId)
            static_cast<IHostService*>(entry->service)->start();
}

void HostMatchmaking::stopService(const std::string& serviceId)
{
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        if (serviceId.empty() || entry->serviceId == serviceId)
            static_cast<IHostService*>(entry->service)->stop();
}

void HostMatchmaking::stateChangeService(const std::string& serviceId)
{
    for (ServiceEntry* entry = serviceHead; entry != nullptr; entry = entry->next)
        if (serviceId.empty() || entry->serviceId == serviceId)
            static_cast<IHostService*>(entry->service)->stateChange();
}
} // namespace vesk::matchmaking
