// The host service: makes a hosted server findable, answering status queries on the first
// free port from its base port and, as the internet service, announcing it to the master
// server with heartbeats. The program makes it twice: "internet" on 23000 and "lan" on
// 22000 (no periodic heartbeats); each has its own reporter, so both run at once.
//
// A query's part is written over several calls when its pairs do not fit one buffer: the
// program's group is filled on the first call and the next call goes on at the pair's
// index; a call that writes nothing ends the part.
//
// The slots after IHostService's are isRidezurezirZeve, then the four request functions;
// the program calls none of them.
#pragma once

#include "plugins/common/KeyMap.h"
#include "plugins/common/PluginSettings.h"
#include "plugins/common/QueryReporter.h"
#include "session/matchmaking/Matchmaking.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

namespace vesk::matchmaking::lobby
{
class LobbyHost final : public IHostService
{
public:
    LobbyHost(std::string serviceId, HostMatchmaking* owner, std::string address, unsigned basePort);
    // Not virtual: no slot may come before isRidezurezirZeve.
    ~LobbyHost();

    void update() override;
    std::string getName() override { return serviceId; }
    void start() override;
    void stop() override;
    void stateChange() override;
    bool active() const override { return isActive; }
    virtual bool isRidezurezirZeve() { return true; }

    virtual void basicRequest(char* buffer, int length);
    virtual void infoRequest(char* buffer, int length);
    virtual void playersRequest(char* buffer, int length);
    virtual void rulesRequest(char* buffer, int length);

    HostMatchmaking* getHostMatchmaking() const { return owner; }
    const std::string& getAddress() const { return address; }
    unsigned getBasePort() const { return basePort; }
    const KeyMap& getKeyMap() const { return *keys; }
    const PluginSettings& getSettings() const { return settings; }
    // The reporter of a started service (its query port, counters and clock).
    QueryReporter& getReporter() { return reporter; }

private:
    using Fill = void (HostMatchmaking::*)(int);
    // False when the call writes nothing (an inactive service empties the buffer); on a
    // part's first call the program's groups are filled.
    bool beginCall(std::initializer_list<Fill> fills, char* buffer, int length);
    void createLobbyNetOutput(const DataStorage& storage, char* buffer, int length);
    void createLobbyNetPlayersOutput(const DataStorage& players, const DataStorage& teams, char* buffer,
                                     int length);
    // Appends the pair text to the buffer, or remembers the pair's index when it does not fit;
    // false then. A pair too long for an empty buffer is skipped with a line on stderr.
    bool putPair(std::size_t index, char* buffer, std::size_t& used, int length);
    // The pairs of the storages in order from the resume index; indexed pairs are written
    // "\key_index\value".
    void writePairs(std::initializer_list<const DataStorage*> storages, bool indexed, char* buffer,
                    int length);
    bool startsPart();

    std::string serviceId;
    HostMatchmaking* owner;
    std::string address;
    unsigned basePort;
    PluginSettings settings;
    std::unique_ptr<KeyMap> keys;
    bool isActive = false;
    bool replyDone = false;
    bool replyContinuing = false;
    std::size_t resumeIndex = 0;
    std::string pairText;
    QueryReporter reporter;
};
} // namespace vesk::matchmaking::lobby
