// The LAN join service: lists the servers of the game on the local network by broadcast
// and queries each one, mirroring every server into the program's JoinMatchmaking.
#pragma once

#include "plugins/common/JoinService.h"

namespace vesk::matchmaking::lobby
{
class LobbyLanJoin final : public JoinService
{
public:
    LobbyLanJoin(std::string serviceId, JoinMatchmaking* owner) : JoinService(std::move(serviceId), owner) {}
};
} // namespace vesk::matchmaking::lobby
