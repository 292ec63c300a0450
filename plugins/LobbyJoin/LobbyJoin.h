// The internet join service: lists the servers of the game through the master server and
// queries each one, mirroring every server into the program's JoinMatchmaking.
#pragma once

#include "plugins/common/JoinService.h"

namespace vesk::matchmaking::lobby
{
class LobbyJoin final : public JoinService
{
public:
    LobbyJoin(std::string serviceId, JoinMatchmaking* owner) : JoinService(std::move(serviceId), owner) {}
};
} // namespace vesk::matchmaking::lobby
