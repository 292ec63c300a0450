// The LAN join service: lists the servers of the game on the local network by a broadcast
// of "\status\" to 11 ports and queries each one that answers, mirroring every server of the
// game into the program's JoinMatchmaking. A request while the list is busy is dropped.
#pragma once

#include "plugins/common/JoinService.h"

namespace vesk::matchmaking::lobby
{
class LobbyLanJoin final : public JoinService
{
public:
    LobbyLanJoin(std::string serviceId, JoinMatchmaking* owner) : JoinService(std::move(serviceId), owner)
    {
        lan = true;
    }

    void serverListFullUpdate() override;
    void serverListInfoUpdate(const std::string& filter, QueryType type) override;
    void serverListAuxUpdate(const std::string& address, unsigned port, QueryType type) override;

    static constexpr unsigned ListedPorts = 11;

private:
    // The broadcast listing; an idle list is emptied first when `clear`.
    void listLan(bool clear);
};
} // namespace vesk::matchmaking::lobby
