// What the internet and LAN join services share: the service id, the program's
// JoinMatchmaking, the key map, the game key and the server list, and the operations that
// need no network: servers known in advance, sorting, clearing, and mirroring a record into
// the program's ServerData under the program's key names.
//
// The slots after IJoinService's are isRidezurezirZeve, newServerData and
// serverStateChanged, in that order; the program calls none of them.
#pragma once

#include "plugins/common/KeyMap.h"
#include "plugins/common/PluginSettings.h"
#include "plugins/common/ServerList.h"
#include "session/matchmaking/Matchmaking.h"

#include <memory>
#include <string>

namespace vesk::matchmaking::lobby
{
// The value shown for a key a server did not send.
inline constexpr const char* MissingValue = "(NONE)";

// The list's query code for the program's QueryType, and its compare code for a CompareMode.
int listQueryOf(QueryType type);
int listCompareOf(CompareMode mode);

class JoinService : public IJoinService
{
public:
    JoinService(std::string serviceId, JoinMatchmaking* owner);

    std::string getName() override { return serviceId; }
    // The master server's list, the broadcast listing and the queries come with the list's
    // network side; until then a request leaves the list idle and tells the program so.
    void update() override {}
    void serverListFullUpdate() override;
    void serverListInfoUpdate(const std::string& filter, QueryType type) override;
    void serverListAuxUpdate(const std::string& address, unsigned port, QueryType type) override;
    void stopUpdate() override { updating = false; }
    void clearServers() override;
    void addServer(const std::string& address, unsigned port, unsigned ping,
                   const std::string& keyValues) override;
    void sortServers(bool ascending, const std::string& key, CompareMode mode) override;

    virtual bool isRidezurezirZeve() { return true; }
    virtual void newServerData(ServerData* data, unsigned progress, bool isNew);
    virtual void serverStateChanged(unsigned state);

    const std::string& getServiceId() const { return serviceId; }
    JoinMatchmaking* getJoinMatchmaking() const { return owner; }
    const KeyMap& getKeyMap() const { return *keys; }
    ServerList& getServerList() { return *list; }
    const PluginSettings& getSettings() const { return settings; }
    const char* getGameKey() const { return gameKey; }
    bool isUpdating() const { return updating; }
    void setUpdating(bool on) { updating = on; }

    // The program's entry for the record: found by dotted address and port, or made and
    // numbered with the record's query port. isNew says which; null when it cannot be made.
    ServerData* entryFor(ServerRecord& record, bool& isNew);
    // Copies the record's values into the entry through the key map: every key-map entry's
    // value under its group and key, per player for "players", "(NONE)" when missing.
    void fillEntry(ServerData& entry, const ServerRecord& record) const;

protected:
    // Not virtual: no slot may come before the ones above. The library deletes its own class.
    ~JoinService();

    // The request is over: the list is idle again.
    void endRequest();

    std::string serviceId;
    JoinMatchmaking* owner;
    PluginSettings settings;
    std::unique_ptr<KeyMap> keys;
    std::unique_ptr<ServerList> list;
    char gameKey[PluginSettings::GameKeyLength + 1] = {};
    bool updating = false;
};
} // namespace vesk::matchmaking::lobby
