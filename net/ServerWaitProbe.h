// Waiting for a server that may still be starting: the probe sends a small probe packet
// (transport type 9) to the server every few seconds and reports, once a frame, whether
// the server answered (type 10), the wait timed out or sending failed. Only datagrams from
// the probed server's address count as answers.
//
//   ServerWaitProbe probe;
//   if (!probe.start("10.0.0.2:14567", 180.0f)) KV_LOG_ERROR << "Wait for server failed.";
//   switch (probe.update(dt)) { case ServerWaitProbe::Answered: connect(); ... }
#pragma once

#include "net/UdpSocket.h"

#include <memory>
#include <string>

namespace vesk::tyr3::net
{
class ServerWaitProbe
{
public:
    // Results of update (the client switches on them).
    enum Result : u32
    {
        Waiting = 0,
        Answered = 1,
        TimedOut = 2,
        Closed = 3,
        SendFailed = 4,
    };
    static constexpr u32 ReceiveBufferSize = 1472;
    static constexpr u32 ProbeSize = 7;
    // The first probe goes out this long after start, then one every resend interval.
    static constexpr float FirstProbeDelay = 16.0f;
    static constexpr float ResendInterval = 3.0f;

    ServerWaitProbe() = default;
    ~ServerWaitProbe() { close(); }
    ServerWaitProbe(const ServerWaitProbe&) = delete;
    ServerWaitProbe& operator=(const ServerWaitProbe&) = delete;

    // Forgets the socket and the buffer; the probe is closed.
    void close();
    // A socket to the address from the socket layer; false (closed) without a socket layer
    // or a socket.
    bool start(const std::string& address, float timeLimit);
    // One frame of dt seconds.
    Result update(float dt);

    bool isClosed() const { return state == Closed; }
    float getTimeLeft() const { return timeLeft; }

private:
    // An answer of the probed server, read from the socket; other datagrams are dropped.
    bool receivedAnswer();

    std::unique_ptr<UdpSocket> socket;
    NetAddress server;
    float timeLeft = 0.0f;
    float resendInterval = ResendInterval;
    float resendTimer = 0.0f;
    std::unique_ptr<u8[]> receiveBuffer;
    Result state = Closed;
};
} // namespace vesk::tyr3::net
