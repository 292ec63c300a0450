// The host service: makes a hosted server findable, answering status queries on the first
// free port from its base port and, as the internet service, announcing it to the master
// server. The program makes it twice: "internet" on 23000 and "lan" on 22000.
//
// The slot after IHostService's is isRidezurezirZeve; the program never calls it.
#pragma once

#include "plugins/common/KeyMap.h"
#include "plugins/common/PluginSettings.h"
#include "session/matchmaking/Matchmaking.h"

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

    // Query answers and heartbeats come with the query-and-reporting layer; until then a
    // started service only holds its game key.
    void update() override {}
    std::string getName() override { return serviceId; }
    void start() override;
    void stop() override;
    void stateChange() override {}
    bool active() const override { return isActive; }
    virtual bool isRidezurezirZeve() { return true; }

    HostMatchmaking* getHostMatchmaking() const { return owner; }
    const std::string& getAddress() const { return address; }
    unsigned getBasePort() const { return basePort; }
    const KeyMap& getKeyMap() const { return *keys; }
    const PluginSettings& getSettings() const { return settings; }

private:
    std::string serviceId;
    HostMatchmaking* owner;
    std::string address;
    unsigned basePort;
    PluginSettings settings;
    std::unique_ptr<KeyMap> keys;
    bool isActive = false;
    char gameKey[PluginSettings::GameKeyLength + 1] = {};
};
} // namespace vesk::matchmaking::lobby
