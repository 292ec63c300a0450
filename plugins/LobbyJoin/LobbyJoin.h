// The internet join service: lists the servers of the game through the master server and
// queries each one, mirroring every server into the program's JoinMatchmaking. The list
// takes one update at a time: a full or info request that finds it busy halts the running
// update and is made again on the following frames until the list takes it.
#pragma once

#include "plugins/common/JoinService.h"

namespace vesk::matchmaking::lobby
{
// A request waiting for the list to be idle.
struct RetryUpdateData
{
    std::string filter;
    std::string address;
    unsigned port = 0;
    QueryType type = QuerySingleServer;
};

class LobbyJoin final : public JoinService
{
public:
    LobbyJoin(std::string serviceId, JoinMatchmaking* owner) : JoinService(std::move(serviceId), owner) {}

    void update() override;
    void serverListFullUpdate() override;
    void serverListInfoUpdate(const std::string& filter, QueryType type) override;
    void serverListAuxUpdate(const std::string& address, unsigned port, QueryType type) override;
    void stopUpdate() override;

    // 0 none, 1 a full update, 2 an info update.
    int pendingRetry() const { return retry; }

private:
    int retry = 0;
    RetryUpdateData retryData;
};
} // namespace vesk::matchmaking::lobby
