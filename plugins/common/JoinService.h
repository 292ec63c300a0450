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
    // Steps the list once while updating.
    void update() override;
    void stopUpdate() override;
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
    // A found entry the program made itself (id 0) gets the id and record when `number`.
    ServerData* entryFor(ServerRecord& record, bool& isNew, bool number = true);
    // Copies the record's values into the entry through the key map: every key-map entry's
    // value under its group and key, per player for "players", "(NONE)" when missing.
    void fillEntry(ServerData& entry, const ServerRecord& record) const;

protected:
    // Not virtual: no slot may come before the ones above. The library deletes its own class.
    ~JoinService();

    // The list's reports: a state change is passed on as the program's state, an answered
    // server is mirrored into the program's entry.
    static void onListMessage(ServerList& list, int message, void* instance, ServerRecord* record, int progress);
    void listStateChanged(ListState state);
    // Mirrors the answered record; LAN services list only servers of the game.
    void serverAnswered(ServerRecord& record, int progress);
    // True for the LAN service (set by it): broadcast listing, servers of the game only.
    bool lan = false;

    std::string serviceId;
    JoinMatchmaking* owner;
    PluginSettings settings;
    std::unique_ptr<KeyMap> keys;
    std::unique_ptr<ServerList> list;
    char gameKey[PluginSettings::GameKeyLength + 1] = {};
    bool updating = false;
};
} // namespace vesk::matchmaking::lobby
