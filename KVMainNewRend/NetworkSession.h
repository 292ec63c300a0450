// The network and the game session as the shell starts them: the networkable information
// manager and the socket layer at start-up, the server start of a dedicated or graphics-less
// run. The session library registers its implementation;
// without it the start-up goes on without a network and no server is started.
//
//   if (!networkSession().createSocketLayer()) return false;
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

namespace kv
{
class Setup;

class NetworkSession
{
public:
    virtual ~NetworkSession() = default;
    // ---- start-up; false stops the start-up
    virtual bool createNetworkableInfoManager() = 0;
    virtual bool createSocketLayer() = 0;
    // ---- session
    // Server settings, map list, host page and the server start of a run without menus.
    virtual void startServerFromSettings(Setup& setup) = 0;
};

class NullNetworkSession final : public NetworkSession
{
public:
    bool createNetworkableInfoManager() override { return true; }
    bool createSocketLayer() override { return true; }
    void startServerFromSettings(Setup& setup) override;
};

using NetworkSessionSlot = SubsystemSlot<NetworkSession, NullNetworkSession>;
inline NetworkSession& networkSession()
{
    return NetworkSessionSlot::get();
}
} // namespace kv
