// The meeting point of the program and its matchmaking plug-ins (server browsing and server
// reporting libraries loaded at run time). A plug-in exports its factory and release with C
// linkage, returns a service object, and works on the records below only through the inline
// methods of this header, which it compiles into itself; nothing else crosses the boundary.
// The records are a memory-layout contract: program and plug-ins are built by one compiler
// with the same flags, and no field, slot or callback signature changes without rebuilding
// every library.
//
//   extern "C" IJoinService* CreateJoinClass(std::string serviceId, JoinMatchmaking* owner);
//   ServerData* data = owner->findServer(address, port);
//   if (!data) data = owner->addServerData(serviceId, nextId++, address, port, handle);
//   data->setValue("info", "hostname", name);
//   owner->newServerData(data, percent, isNew);
//
// The program's side (loading, forwarding to services by name, releasing) is in
// MatchmakingLibraries.cpp and is never compiled into a plug-in.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vesk::matchmaking
{
class JoinMatchmaking;
class HostMatchmaking;

// Query kinds handed on to the service's own queries; the program uses 5 for one server.
enum QueryType : unsigned
{
    QueryType0 = 0,
    QueryType1 = 1,
    QueryType2 = 2,
    QueryType3 = 3,
    QueryType4 = 4,
    QuerySingleServer = 5,
    QueryType6 = 6,
};

// Sort comparisons: 0 integers, 1 floating point, 2 texts with case, 3 texts without.
enum CompareMode : unsigned
{
    CompareNumeric = 0,
    CompareMode1 = 1,
    CompareText = 2,
    CompareTextNoCase = 3,
};

// ---- services (slot order is part of the contract; no virtual destructor)
class IService
{
public:
    // Per-frame work; the owner calls it once a frame.
    virtual void update() = 0;
    // The service id the service was created with.
    virtual std::string getName() = 0;

protected:
    IService() = default;
    IService(const IService&) = default;
    IService& operator=(const IService&) { return *this; }
    ~IService() = default;
};

class IJoinService : public IService
{
public:
    // Empties the own list, fetches the whole server list and queries every server.
    virtual void serverListFullUpdate() = 0;
    // Queries the known servers again (all of them with an empty filter).
    virtual void serverListInfoUpdate(const std::string& filter, QueryType type) = 0;
    // Queries one server.
    virtual void serverListAuxUpdate(const std::string& address, unsigned port, QueryType type) = 0;
    // Forgets the own server list; the records stay.
    virtual void clearServers() = 0;
    // Ends the running browse.
    virtual void stopUpdate() = 0;
    // Adds a server known in advance with its backslash key/value text; no callback.
    virtual void addServer(const std::string& address, unsigned port, unsigned ping,
                           const std::string& keyValues) = 0;
    // Sorts the own list by a key and announces every server again in that order.
    virtual void sortServers(bool ascending, const std::string& key, CompareMode mode) = 0;

protected:
    ~IJoinService() = default;
};

class IHostService : public IService
{
public:
    // Starts reporting the server and answering queries; nothing when already active.
    virtual void start() = 0;
    // Stops reporting; nothing when not active.
    virtual void stop() = 0;
    // Tells the matchmaking service at once that the server's state changed.
    virtual void stateChange() = 0;
    // Reporting is running.
    virtual bool active() const = 0;

protected:
    ~IHostService() = default;
};

// The exports every plug-in has, looked up by these names.
using CreateJoinClassFunction = IJoinService* (*)(std::string serviceId, JoinMatchmaking* owner);
using ReleaseJoinClassFunction = void (*)(IJoinService* service);
using CreateHostClassFunction = IHostService* (*)(std::string serviceId, HostMatchmaking* owner,
                                                  std::string address, unsigned port);
using ReleaseHostClassFunction = void (*)(IHostService* service);
inline constexpr const char* CreateJoinClassName = "CreateJoinClass";
inline constexpr const char* ReleaseJoinClassName = "ReleaseJoinClass";
inline constexpr const char* CreateHostClassName = "CreateHostClass";
inline constexpr const char* ReleaseHostClassName = "ReleaseHostClass";

// ---- the records' doubly linked lists (head, tail, count), new nodes in front
template <class Node> void linkInFront(Node*& head, Node*& tail, unsigned& count, Node* node)
{
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr) head->prev = node;
    head = node;
    if (tail == nullptr) tail = node;
    ++count;
}

template <class Node> void unlinkNode(Node*& head, Node*& tail, unsigned& count, Node* node)
{
    (node->prev != nullptr ? node->prev->next : head) = node->next;
    (node->next != nullptr ? node->next->prev : tail) = node->prev;
    --count;
}

// ---- key/value groups
class DataStorage;

// One key/value pair; index, key and value are C-allocated copies.
struct DataStorageEntry
{
    DataStorage* owner = nullptr;
    char* index = nullptr;
    char* key = nullptr;
    char* value = nullptr;
    DataStorageEntry* next = nullptr;
    DataStorageEntry* prev = nullptr;
};

// The pairs of one group, newest first; a key set again is rewritten in place.
class DataStorage
{
public:
    DataStorage() = default;
    ~DataStorage() { clear(); }
    DataStorage(const DataStorage&) = delete;
    DataStorage& operator=(const DataStorage&) = delete;

    // Replaces the value of the first entry with that key (whatever its index) or adds one.
    const char* set(const char* key, const char* value) { return store(nullptr, key, value, false); }
    // The same for the entry with that index text and key.
    const char* setGrouped(const char* group, const char* key, const char* value)
    {
        return store(group, key, value, true);
    }
    const char* setIndexed(int index, const char* key, const char* value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%i", index);
        return setGrouped(text, key, value);
    }
    // The value of the first entry with that key; empty when there is none.
    std::string get(const char* key) const
    {
        for (const DataStorageEntry* entry = head; entry != nullptr; entry = entry->next)
            if (std::strcmp(entry->key, key) == 0) return entry->value;
        return {};
    }
    std::string getGrouped(const char* group, const char* key) const
    {
        const DataStorageEntry* entry = find(group, key, true);
        return entry != nullptr ? entry->value : std::string();
    }
    std::string getIndexed(int index, const char* key) const
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%i", index);
        return getGrouped(text, key);
    }
    void clear()
    {
        while (head != nullptr)
            remove(head);
    }
    // Adds an entry in front without looking for one of the same index and key: for a
    // caller that knows there is none. Returns the stored value.
    const char* addInFront(const char* group, const char* key, const char* value)
    {
        if (key == nullptr) return nullptr;
        auto* entry = static_cast<DataStorageEntry*>(std::calloc(1, sizeof(DataStorageEntry)));
        if (entry == nullptr) return nullptr;
        entry->owner = this;
        entry->index = copy(group);
        entry->key = copy(key);
        entry->value = copy(value != nullptr ? value : "");
        if (entry->key == nullptr || entry->value == nullptr || (group != nullptr && entry->index == nullptr))
        {
            release(entry);
            return nullptr;
        }
        linkInFront(head, tail, count, entry);
        return entry->value;
    }
    // Gives the entry the value: an equal one stays, a shorter one goes into its place.
    static const char* rewrite(DataStorageEntry* entry, const char* value)
    {
        if (value == nullptr) value = "";
        if (std::strcmp(entry->value, value) == 0) return entry->value;
        const std::size_t length = std::strlen(value);
        if (length <= std::strlen(entry->value))
        {
            std::memcpy(entry->value, value, length + 1);
            return entry->value;
        }
        char* text = copy(value);
        if (text == nullptr) return entry->value;
        std::free(entry->value);
        entry->value = text;
        return text;
    }

    DataStorageEntry* head = nullptr;
    DataStorageEntry* tail = nullptr;
    unsigned count = 0;

private:
    static bool sameText(const char* a, const char* b)
    {
        if (a == nullptr || b == nullptr) return a == b;
        return std::strcmp(a, b) == 0;
    }
    DataStorageEntry* find(const char* group, const char* key, bool byGroup) const
    {
        for (DataStorageEntry* entry = head; entry != nullptr; entry = entry->next)
            if (std::strcmp(entry->key, key) == 0 && (!byGroup || sameText(entry->index, group)))
                return entry;
        return nullptr;
    }
    static char* copy(const char* text) { return text != nullptr ? ::strdup(text) : nullptr; }
    const char* store(const char* group, const char* key, const char* value, bool byGroup)
    {
        if (key == nullptr) return nullptr;
        if (DataStorageEntry* entry = find(group, key, byGroup)) return rewrite(entry, value);
        return addInFront(group, key, value);
    }
    void remove(DataStorageEntry* entry)
    {
        unlinkNode(head, tail, count, entry);
        release(entry);
    }
    static void release(DataStorageEntry* entry)
    {
        std::free(entry->index);
        std::free(entry->key);
        std::free(entry->value);
        std::free(entry);
    }
};

// ---- one server
class ServerData
{
public:
    ServerData() = default;
    ServerData(const ServerData&) = delete;
    ServerData& operator=(const ServerData&) = delete;

    // The group of that exact name ("basic", "info", "players", "teams", "rules"); null else.
    DataStorage* group(const char* name)
    {
        if (name == nullptr) return nullptr;
        if (std::strcmp(name, "basic") == 0) return &basic;
        if (std::strcmp(name, "info") == 0) return &info;
        if (std::strcmp(name, "players") == 0) return &players;
        if (std::strcmp(name, "teams") == 0) return &teams;
        if (std::strcmp(name, "rules") == 0) return &rules;
        return nullptr;
    }
    // DataStorage::set on the named group; nothing for another name.
    void setValue(const char* groupName, const char* key, const char* value)
    {
        if (DataStorage* storage = group(groupName)) storage->set(key, value);
    }
    void setValue(const char* groupName, int index, const char* key, const char* value)
    {
        if (DataStorage* storage = group(groupName)) storage->setIndexed(index, key, value);
    }

    ServerData* next = nullptr;
    ServerData* prev = nullptr;
    JoinMatchmaking* owner = nullptr;
    std::string serviceId;
    std::string address;
    unsigned port = 0;
    unsigned id = 0;
    void* handle = nullptr;
    DataStorage basic;
    DataStorage info;
    DataStorage players;
    DataStorage teams;
    DataStorage rules;
};

// ---- the program's records
class Matchmaking;

// One loaded plug-in library and the service it made.
struct ServiceEntry
{
    ServiceEntry* next = nullptr;
    ServiceEntry* prev = nullptr;
    std::string serviceId;
    Matchmaking* owner = nullptr;
    IService* service = nullptr;
    void* library = nullptr;
    std::string libraryPath;
};

// The loaded services of one kind, newest first. Destroying it releases every service
// through its library and unloads the library (the program's side).
class Matchmaking
{
public:
    virtual ~Matchmaking();
    Matchmaking(const Matchmaking&) = delete;
    Matchmaking& operator=(const Matchmaking&) = delete;

    ServiceEntry* serviceHead = nullptr;
    ServiceEntry* serviceTail = nullptr;
    unsigned serviceCount = 0;
    std::string gameName;
    std::string engineName;
    bool isHost = false;

protected:
    Matchmaking(std::string gameName, std::string engineName, bool isHost)
        : gameName(std::move(gameName)), engineName(std::move(engineName)), isHost(isHost)
    {
    }
    // Loads one library (a file) or every plug-in of a folder; the program's side.
    bool loadServices(const std::string& serviceId, const std::string& path, const std::string& hostText,
                      unsigned port);
    // Unlinks the entry, releases its service, unloads its library and frees it.
    void unloadEntry(ServiceEntry* entry);
    // The first entry with that service id, or the newest for an empty id; null when none.
    ServiceEntry* pickEntry(const std::string& serviceId) const;

private:
    bool loadEntry(const std::string& serviceId, const std::string& path, const std::string& hostText,
                   unsigned port);
};

class JoinMatchmaking : public Matchmaking
{
public:
    // A server answered: its record (never null) and the browse done in percent. The browse
    // has ended when the state changes to 1 (idle).
    using NewServerDataCallback = void (*)(ServerData* data, unsigned percent, bool isNew, void* userData);
    using ServerStateCallback = void (*)(unsigned state, void* userData);

    JoinMatchmaking(NewServerDataCallback onNewServerData, ServerStateCallback onServerStateChanged,
                    void* userData, unsigned maxConcurrentUpdates, std::string gameName,
                    std::string engineName)
        : Matchmaking(std::move(gameName), std::move(engineName), false),
          maxConcurrentUpdates(maxConcurrentUpdates), userData(userData), onNewServerData(onNewServerData),
          onServerStateChanged(onServerStateChanged)
    {
    }
    ~JoinMatchmaking() override;

    // ---- used by the join plug-ins
    // The first record with that address and port; null when none.
    ServerData* findServer(const std::string& address, unsigned port) const
    {
        for (ServerData* data = serverHead; data != nullptr; data = data->next)
            if (data->port == port && data->address == address) return data;
        return nullptr;
    }
    // A new record at the head of the list; null when it cannot be allocated.
    ServerData* addServerData(const std::string& serviceId, unsigned id, const std::string& address,
                              unsigned port, void* handle)
    {
        auto* data = new (std::nothrow) ServerData;
        if (data == nullptr) return nullptr;
        data->owner = this;
        data->serviceId = serviceId;
        data->address = address;
        data->port = port;
        data->id = id;
        data->handle = handle;
        linkInFront(serverHead, serverTail, serverCount, data);
        return data;
    }
    void newServerData(ServerData* data, unsigned percent, bool isNew)
    {
        if (onNewServerData != nullptr) onNewServerData(data, percent, isNew, userData);
    }
    void serverStateChanged(unsigned state)
    {
        if (onServerStateChanged != nullptr) onServerStateChanged(state, userData);
    }
    // Announces the record with that address and port again (after a sort).
    void refresh(const std::string& address, unsigned port)
    {
        if (ServerData* data = findServer(address, port)) newServerData(data, 100, true);
    }

    // ---- the program's side: forwarding to the service of that id (the newest for "")
    void updateServices();
    void serverListFullUpdate(const std::string& name);
    void serverListInfoUpdate(const std::string& name, const std::string& address, QueryType type);
    void serverListAuxUpdate(const std::string& name, const std::string& address, unsigned port,
                             QueryType type);
    // Deletes every browsed record, then clearServers on the service.
    void clearServers(const std::string& name);
    void stopUpdate(const std::string& name);
    void addServer(const std::string& name, const std::string& address, unsigned port, unsigned ping,
                   const std::string& keyValues);
    void sortServers(const std::string& name, bool ascending, const std::string& key, CompareMode mode);
    // Loads one join library, or every plug-in of a folder.
    bool loadJoinService(const std::string& path, const std::string& serviceId)
    {
        return loadServices(serviceId, path, {}, 0);
    }
    // The id of the first browsed server at that address whose "info" holds exactly that
    // "hostport" text; 0 when none.
    unsigned findServerId(const std::string& address, const std::string& port) const;

    ServerData* serverHead = nullptr;
    ServerData* serverTail = nullptr;
    unsigned serverCount = 0;
    unsigned maxConcurrentUpdates = 0;
    void* userData = nullptr;
    NewServerDataCallback onNewServerData = nullptr;
    ServerStateCallback onServerStateChanged = nullptr;

private:
    IJoinService* joinService(const std::string& name) const;
};

class HostMatchmaking : public Matchmaking
{
public:
    using ReplyCallback = void (*)(void* userData, int argument);

    HostMatchmaking(ReplyCallback onBasic, ReplyCallback onInfo, ReplyCallback onPlayers,
                    ReplyCallback onTeams, ReplyCallback onRules, void* userData, std::string gameName,
                    std::string engineName)
        : Matchmaking(std::move(gameName), std::move(engineName), true), userData(userData), onBasic(onBasic),
          onInfo(onInfo), onPlayers(onPlayers), onTeams(onTeams), onRules(onRules)
    {
    }
    ~HostMatchmaking() override;

    // ---- used by the host plug-ins: the reply callbacks, each when set
    void callBasic(int argument) { call(onBasic, argument); }
    void callInfo(int argument) { call(onInfo, argument); }
    void callPlayers(int argument) { call(onPlayers, argument); }
    void callTeams(int argument) { call(onTeams, argument); }
    void callRules(int argument) { call(onRules, argument); }

    // ---- the program's side
    // Loads one host library, or every plug-in of a folder, answering queries on the
    // address and port.
    bool loadHostService(const std::string& serviceId, const std::string& path, const std::string& hostText,
                         unsigned port)
    {
        return loadServices(serviceId, path, hostText, port);
    }
    void updateServices();
    // start/stop on every host service of that id, or on all for "".
    void startService(const std::string& serviceId);
    void stopService(const std::string& serviceId);
    // stateChange on every host service of that id, or on all for "".
    void stateChangeService(const std::string& serviceId);

    void* reserved[3] = {nullptr, nullptr, nullptr};
    ServerData hostData;
    void* userData = nullptr;
    ReplyCallback onBasic = nullptr;
    ReplyCallback onInfo = nullptr;
    ReplyCallback onPlayers = nullptr;
    ReplyCallback onTeams = nullptr;
    ReplyCallback onRules = nullptr;

private:
    void call(ReplyCallback callback, int argument)
    {
        if (callback != nullptr) callback(userData, argument);
    }
};

} // namespace vesk::matchmaking
