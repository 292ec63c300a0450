// SocketLayer: the process's factory of game sockets. It starts and stops the socket
// library (interface version 1.1), makes UdpSockets bound to a local address, aimed at a
// remote one or on any port, names the local host and waits on a set of sockets. One
// instance for the process, reached through net::socketLayer (io/NetworkSettings.h).
//
//   if (!socketLayer->startup()) return 5;
//   UdpSocket* s = socketLayer->createSocketAt("0.0.0.0:14567", false);
//   socketLayer->waitForData({s}, 3.0f);
#pragma once

#include "net/UdpSocket.h"

#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class SocketLayer
{
public:
    static constexpr u32 MaxWaitSockets = 64;

    virtual ~SocketLayer() = default;
    // True only when the library starts with version 1.1.
    virtual bool startup();
    virtual void shutdown();
    virtual std::string getHostName();
    // Null (nothing left open) on any failure.
    virtual UdpSocket* createSocketTo(const std::string& addressText);
    virtual UdpSocket* createSocketAt(const std::string& addressText, bool blocking);
    virtual UdpSocket* createSocket();
    // Ready sockets, 0 after the time-out, -1 on error. Each handle counts once; at most 64.
    virtual int waitForData(const std::vector<UdpSocket*>& sockets, float timeoutSeconds);
};
} // namespace vesk::tyr3::net
